#include "support/memory_secret_store.h"

#include "common/failure.h"
#include "support/lifetime.h"

namespace tavrin::test {

namespace {
void requireAvailable(bool available)
{
    if (!available)
        throw Failure(u"The name org.freedesktop.secrets was not provided by any .service files"_qs);
}
} // namespace

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    co_await nextTurn(m_lifetime.watch());
    requireAvailable(available);
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    co_await nextTurn(m_lifetime.watch());
    requireAvailable(available);
    entries.insert(key, value);
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    co_await nextTurn(m_lifetime.watch());
    requireAvailable(available);
    entries.remove(key);
}

} // namespace tavrin::test
