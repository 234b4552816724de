#include "prompt/parallel_intake.h"

#include "anonymize/apply_rules.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "prompt/document_writer.h"
#include "prompt/file_intake.h"

#include <QThread>
#include <algorithm>

namespace tavrin {

namespace {

int workerCount()
{
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

ParallelIntake::ParallelIntake(const FileIntake& prepared, const QStringList& paths)
    : m_prepared(prepared)
    , m_paths(paths)
{
    m_pool.setMaxThreadCount(workerCount());
    // Two files per worker keep every worker busy while the writer catches up.
    const qsizetype ahead = std::min<qsizetype>(paths.size(), 2 * workerCount());
    while (m_started < ahead)
        startNext();
}

ParallelIntake::~ParallelIntake()
{
    m_pool.clear(); // what has not begun never will; the pool's end waits for the rest
}

bool ParallelIntake::pays(qsizetype fileCount)
{
    return fileCount > 1 && workerCount() > 1;
}

void ParallelIntake::startNext()
{
    auto promise = std::make_shared<std::promise<Part>>();
    m_parts.push_back(promise->get_future());
    const QString path = m_paths.at(m_started++);
    m_pool.start([this, path, promise] {
        Part part;
        try {
            DocumentWriter out;
            FileIntake intake(m_prepared, part.appliedRules, part.debugLines);
            part.outcome = intake.appendFileContent(out, path);
            part.lines = out.takeBytes();
        } catch (const Failure& failure) {
            part.failure = failure.description();
        } catch (const std::exception& error) {
            part.failure = QString::fromLocal8Bit(error.what());
        }
        promise->set_value(std::move(part));
    });
}

FileOutcome ParallelIntake::appendNext(DocumentWriter& out, QList<AnonymizationRule>& appliedRules)
{
    Part part = m_parts.front().get();
    m_parts.pop_front();
    if (m_started < m_paths.size())
        startNext();
    if (!part.failure.isEmpty())
        throw Failure(part.failure);
    for (const QString& line : std::as_const(part.debugLines))
        console::writeLine(line);
    for (const AnonymizationRule& rule : std::as_const(part.appliedRules))
        recordApplied(rule, appliedRules);
    out.append(QByteArrayView(part.lines));
    return part.outcome;
}

} // namespace tavrin
