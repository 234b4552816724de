#pragma once

#include "anonymize/anonymization_rule.h"
#include "prompt/inclusion_report.h"

#include <QList>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace tavrin {

class DocumentWriter;
class FileIntake;

// Compressing and anonymising a file costs far more than reading it. With several cores, the
// files of one document are taken in on worker threads, a few ahead of the writer, and come
// out in their order with exactly the lines, debug lines and applied rules that one thread
// taking them in turn would give. A few hundred files, or a few tens of megabytes, wait at most.
//
// A project holds thousands of small files, so handing one over must cost next to nothing:
// each worker lives for the whole document and takes the next path by itself, and a thread
// sleeps only when it has nothing to do, so that most files pass without waking anyone.
class ParallelIntake
{
public:
    // `prepared` and `paths` must outlive this object.
    ParallelIntake(const FileIntake& prepared, const QStringList& paths);
    ~ParallelIntake();
    ParallelIntake(const ParallelIntake&) = delete;
    ParallelIntake& operator=(const ParallelIntake&) = delete;

    // Whether taking in these files side by side is worth it here.
    static bool pays(qsizetype fileCount);

    // Appends the content lines of the next path, in the order of `paths`, waiting for them,
    // writes its debug lines and adds its rules to `appliedRules` as one thread would, and
    // returns what became of the file. Throws when `out` fails.
    FileOutcome appendNext(DocumentWriter& out, QList<AnonymizationRule>& appliedRules);

private:
    struct Part
    {
        QByteArray lines;
        QList<AnonymizationRule> appliedRules;
        QStringList debugLines;
        FileOutcome outcome;
        QString failure; // the intake itself failed (not a problem with the file)
        std::atomic<int> ready{0}; // the writer waits on it
    };

    void work();
    bool mayTake(qsizetype index, qsizetype written) const;
    void wakeWorkers();

    const FileIntake& m_prepared;
    const QStringList& m_paths;
    const qsizetype m_fewAhead; // how many parts may always wait for the writer
    const qsizetype m_ahead; // how many may wait while they hold few bytes
    std::unique_ptr<Part[]> m_parts; // in the order of the paths
    std::atomic<qsizetype> m_claimed{0}; // the next path a worker takes
    std::atomic<qsizetype> m_written{0}; // the parts the writer has taken; workers wait on it
    std::atomic<qint64> m_waitingBytes{0}; // in the parts ready for the writer
    std::atomic<bool> m_stopping{false};
    qsizetype m_wokenAt = 0; // m_written when the writer last woke the workers
    QThreadPool m_pool; // last: its end waits for every worker
};

} // namespace tavrin
