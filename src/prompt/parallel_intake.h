#pragma once

#include "anonymize/anonymization_rule.h"
#include "prompt/inclusion_report.h"

#include <QList>
#include <QStringList>
#include <QThreadPool>
#include <deque>
#include <future>

namespace tavrin {

class DocumentWriter;
class FileIntake;

// Compressing and anonymising a file costs far more than reading it. With several cores, the
// files of one document are taken in on worker threads, a few ahead of the writer, and come
// out in their order with exactly the lines, debug lines and applied rules that one thread
// taking them in turn would give. At most a few files are held in memory at any time.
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
    };

    void startNext();

    const FileIntake& m_prepared;
    const QStringList& m_paths;
    qsizetype m_started = 0;
    std::deque<std::future<Part>> m_parts; // in the order of the paths
    QThreadPool m_pool; // last: its end waits for every running task
};

} // namespace tavrin
