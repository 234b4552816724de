#pragma once

#include "account/account_endpoints.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>

namespace tavrin {

class MyHomePageState;
struct NetworkContext;
class PlatformServices;

// Logging in and out of the account, and uploading screenshots with it.
class AccountOperations
{
public:
    AccountOperations(MyHomePageState& state, PlatformServices& platform);

    void setEndpoints(AccountEndpoints endpoints);

    QCoro::Task<bool> showLoginDialog();
    QCoro::Task<bool> performLogin(QString phone, QString password);
    QCoro::Task<> performLogout();
    // The service's names for the uploaded screenshots, or nothing when the upload stopped
    // (the user has been told why).
    QCoro::Task<std::optional<QStringList>> uploadScreenshots(QStringList paths);

private:
    // Shared with running requests, so that a reply that arrives after the state is gone
    // still finds its network manager.
    std::shared_ptr<NetworkContext> network();

    MyHomePageState& m_state;
    PlatformServices& m_platform;
    AccountEndpoints m_endpoints = AccountEndpoints::fromBuildSettings();
    std::shared_ptr<NetworkContext> m_network;
};

} // namespace tavrin
