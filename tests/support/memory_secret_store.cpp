#include "support/memory_secret_store.h"

#include "common/failure.h"

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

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
    co_await QCoro::sleepFor(0ms);
    requireAvailable(available);
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    co_await QCoro::sleepFor(0ms);
    requireAvailable(available);
    entries.insert(key, value);
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    co_await QCoro::sleepFor(0ms);
    requireAvailable(available);
    entries.remove(key);
}

} // namespace tavrin::test
