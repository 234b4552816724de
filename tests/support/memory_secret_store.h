#pragma once

#include "settings/secret_store.h"
#include "support/lifetime.h"

#include <QHash>

namespace tavrin::test {

// A credential store in memory; `available` false makes every call fail as a missing
// secret service does.
class MemorySecretStore final : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> entries;
    bool available = true;

private:
    Lifetime m_lifetime;
};

} // namespace tavrin::test
