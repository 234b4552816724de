#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tavrin {

// The platform's protected, per-user credential store. Every operation is asynchronous and
// throws Failure when the store cannot be used; there is never a plain-text fallback.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // Nothing when the entry does not exist.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting an entry that does not exist succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace tavrin
