/*
 * Reads, writes and deletes secrets, each through a one-shot QtKeychain job. An operation builds
 * its job with makeJob, awaits it in run, and only then looks at the job's error and data.
 * Failures other than a missing entry are thrown as Failure.
 */
#include "settings/keychain_secret_store.h"

#include "common/failure.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace tavrin {

namespace {

struct DeleteLater
{
    // The coroutine can resume inside the job's own finished signal, where a direct delete would
    // destroy an object still emitting.
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename JobType>
using JobHolder = std::unique_ptr<JobType, DeleteLater>;

template <typename JobType>
JobHolder<JobType> makeJob(const QString& service, const QString& key)
{
    JobHolder<JobType> job(new JobType(service));
    // The holder is the sole owner: a self-deleting job could be gone before the caller reads its
    // error, then be deleted twice.
    job->setAutoDelete(false);
    // Never let QtKeychain fall back to a plain-text file when no secret service answers.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Takes no ownership: the caller's holder must outlive the await.
QCoro::Task<> run(QKeychain::Job* job)
{
    // Subscribe before start(): some back ends can finish synchronously.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

Failure storeFailure(const QKeychain::Job& job)
{
    return Failure(u"credential store unavailable ("_qs + QString::number(job.error()) + u"): " + job.errorString());
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString serviceName)
    : m_serviceName(std::move(serviceName))
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_serviceName, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw storeFailure(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_serviceName, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw storeFailure(*job);
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_serviceName, key);
    co_await run(job.get());
    // An absent entry already is the wanted result, so removing a key twice succeeds.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw storeFailure(*job);
}

} // namespace tavrin
