#pragma once

#include "settings/secret_store.h"
#include "support/lifetime.h"

#include <QHash>
#include <chrono>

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
    // How long each call takes to answer (a keyring behind an unlock prompt takes minutes).
    std::chrono::milliseconds answerDelay{0};
    // The calls made so far, each counted when it is asked.
    int reads = 0;
    int writes = 0;
    int removes = 0;

private:
    QCoro::Task<> answer();

    Lifetime m_lifetime;
};

} // namespace tavrin::test
