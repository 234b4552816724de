/*
 * Keeps secrets in a hash; each call counts itself, waits in answer() and then checks `available`,
 * so a failing call is counted too.
 */
#include "support/memory_secret_store.h"

#include "common/failure.h"
#include "support/lifetime.h"

#include <QCoro/QCoroTimer>

namespace tavrin::test {

namespace {
void requireAvailable(bool available)
{
    if (!available)
        throw Failure(u"The name org.freedesktop.secrets was not provided by any .service files"_qs);
}
} // namespace

QCoro::Task<> MemorySecretStore::answer()
{
    // Taken before the first wait, because m_lifetime may be gone after the delay; nextTurn then
    // finds the token expired and throws.
    const std::weak_ptr<const int> owner = m_lifetime.watch();
    if (answerDelay.count() > 0)
        co_await QCoro::sleepFor(answerDelay);
    co_await nextTurn(owner);
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    ++reads;
    co_await answer();
    // Checked after the wait, so clearing `available` makes a pending call fail as well.
    requireAvailable(available);
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    ++writes;
    co_await answer();
    requireAvailable(available);
    entries.insert(key, value);
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    ++removes;
    co_await answer();
    requireAvailable(available);
    entries.remove(key);
}

} // namespace tavrin::test
