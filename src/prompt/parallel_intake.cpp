#include "prompt/parallel_intake.h"

#include "anonymize/apply_rules.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "prompt/document_writer.h"
#include "prompt/file_intake.h"

#include <QThread>
#include <algorithm>
#include <exception>

namespace tavrin {

namespace {

// Beyond the next few, parts wait for the writer only up to this many bytes in all, so that a
// run of large files does not fill the memory.
constexpr qint64 mostWaitingBytes = 64 * 1024 * 1024;

int workerCount()
{
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

ParallelIntake::ParallelIntake(const FileIntake& prepared, const QStringList& paths)
    : m_prepared(prepared)
    , m_paths(paths)
    , m_fewAhead(2 * static_cast<qsizetype>(workerCount()))
    , m_ahead(16 * static_cast<qsizetype>(workerCount()))
    , m_parts(std::make_unique<Part[]>(static_cast<size_t>(paths.size())))
{
    const int workers = static_cast<int>(std::min<qsizetype>(paths.size(), workerCount()));
    m_pool.setMaxThreadCount(workers);
    for (int i = 0; i < workers; ++i)
        m_pool.start([this] { work(); });
}

ParallelIntake::~ParallelIntake()
{
    // The writer may have given up half way (the device failed): the workers stop at their
    // next path, and the pool's end waits for them.
    m_stopping = true;
    m_written = m_paths.size();
    m_written.notify_all();
}

bool ParallelIntake::pays(qsizetype fileCount)
{
    return fileCount > 1 && workerCount() > 1;
}

// The part the writer waits for is always among the next few.
bool ParallelIntake::mayTake(qsizetype index, qsizetype written) const
{
    return index < written + m_fewAhead || (index < written + m_ahead && m_waitingBytes.load() < mostWaitingBytes);
}

void ParallelIntake::work()
{
    // One intake per worker keeps its buffers from file to file.
    QList<AnonymizationRule> appliedRules;
    QStringList debugLines;
    FileIntake intake(m_prepared, appliedRules, debugLines);
    DocumentWriter out;
    for (;;) {
        const qsizetype index = m_claimed.fetch_add(1);
        if (index >= m_paths.size())
            return;
        // The wait returns at once when the writer has moved on since `written` was read.
        for (qsizetype written = m_written.load(); !mayTake(index, written); written = m_written.load())
            m_written.wait(written);
        if (m_stopping)
            return;
        Part& part = m_parts[static_cast<size_t>(index)];
        try {
            part.outcome = intake.appendFileContent(out, m_paths.at(index));
            part.lines = out.takeBytes();
        } catch (const Failure& failure) {
            part.failure = failure.description();
        } catch (const std::exception& error) {
            part.failure = QString::fromLocal8Bit(error.what());
        }
        if (!part.failure.isEmpty())
            out.takeBytes(); // what the failed file left behind
        part.appliedRules.swap(appliedRules);
        part.debugLines.swap(debugLines);
        appliedRules.clear();
        debugLines.clear();
        m_waitingBytes += part.lines.size();
        part.ready = 1;
        part.ready.notify_one();
    }
}

// Waiting workers are woken once the writer has moved half the way ahead, not at
// every part, and always before the writer itself waits: the part it waits for may be one
// of theirs.
void ParallelIntake::wakeWorkers()
{
    m_wokenAt = m_written.load();
    m_written.notify_all();
}

FileOutcome ParallelIntake::appendNext(DocumentWriter& out, QList<AnonymizationRule>& appliedRules)
{
    const qsizetype index = m_written.load();
    Part& part = m_parts[static_cast<size_t>(index)];
    if (part.ready.load() == 0) {
        wakeWorkers();
        part.ready.wait(0);
    }
    Part taken;
    taken.lines.swap(part.lines);
    taken.appliedRules.swap(part.appliedRules);
    taken.debugLines.swap(part.debugLines);
    taken.failure.swap(part.failure);
    m_waitingBytes -= taken.lines.size();
    m_written = index + 1;
    if (index + 1 - m_wokenAt >= m_ahead / 2)
        wakeWorkers();
    if (!taken.failure.isEmpty())
        throw Failure(taken.failure);
    for (const QString& line : std::as_const(taken.debugLines))
        console::writeLine(line);
    for (const AnonymizationRule& rule : std::as_const(taken.appliedRules))
        recordApplied(rule, appliedRules);
    out.append(QByteArrayView(taken.lines));
    return part.outcome;
}

} // namespace tavrin
