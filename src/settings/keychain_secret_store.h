#pragma once

#include "settings/secret_store.h"

namespace tavrin {

// SecretStore on QtKeychain: the Secret Service on Linux, the Credential Manager on
// Windows, the Keychain on macOS. All entries live under one service name.
class KeychainSecretStore final : public SecretStore
{
public:
    explicit KeychainSecretStore(QString serviceName = QStringLiteral("Tavrin"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_serviceName;
};

} // namespace tavrin
