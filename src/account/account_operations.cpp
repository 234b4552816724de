/*
 * Runs login, logout and screenshot upload as coroutines that read and change one MyHomePageState
 * and tell the user the result through PlatformServices. Login and upload each take the shared
 * NetworkContext from network(), build a short-lived client on it and map its outcome to a message
 * and, for login, to state changes. An accepted login stores the phone number and token that an
 * upload needs, and an upload without them opens the login dialog first.
 */
#include "account/account_operations.h"

#include "account/login_client.h"
#include "account/network_context.h"
#include "account/tls_trust.h"
#include "account/upload_client.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <build_settings.h>

using namespace std::chrono_literals;

namespace tavrin {

// Only the two addresses and the CA file come from the build; the time limits keep the struct's
// defaults, 15000 ms for login and 60000 ms for the upload head.
AccountEndpoints AccountEndpoints::fromBuildSettings()
{
    AccountEndpoints endpoints;
    endpoints.loginService = QUrl(QString::fromUtf8(build::loginServiceHost));
    endpoints.imageUploadServer = QUrl(QString::fromUtf8(build::imageUploadServer));
    endpoints.extraCaFile = QString::fromUtf8(build::extraCaFile);
    return endpoints;
}

AccountOperations::AccountOperations(MyHomePageState& state, PlatformServices& platform)
    : m_state(state)
    , m_platform(platform)
{
}

void AccountOperations::setEndpoints(AccountEndpoints endpoints)
{
    m_endpoints = std::move(endpoints);
    // The context's trust was set up for the old endpoints, so it is dropped and rebuilt on
    // demand. A request already running holds its own shared_ptr and keeps the old one alive.
    m_network.reset();
}

// Created on first use and then reused. A CA file that cannot be read is reported once per
// context, since the stored context is returned from then on without another attempt.
std::shared_ptr<NetworkContext> AccountOperations::network()
{
    if (!m_network) {
        m_network = std::make_shared<NetworkContext>();
        try {
            configureTrust(m_network->tls, m_endpoints.extraCaFile);
        } catch (const Failure& failure) {
            // The system's authorities still apply; only the extra one is missing.
            console::writeLine(u"Cannot read the extra CA file: "_qs + failure.description());
        }
    }
    return m_network;
}

QCoro::Task<bool> AccountOperations::showLoginDialog()
{
    // A number already typed is kept; the remembered one only fills an empty field.
    if (m_state.userPhoneNumber && m_state.phoneNumberController->text().isEmpty())
        m_state.phoneNumberController->setText(*m_state.userPhoneNumber);
    m_state.passwordController->setText(QString());
    const bool accepted = co_await guarded(&m_state, m_platform.runLoginDialog(m_state));
    // Clears a busy flag that a login still pending when the dialog closed would leave set.
    if (m_state.isLoggingIn)
        m_state.setState([this] { m_state.isLoggingIn = false; });
    co_return accepted;
}

// Returns true only for an accepted login. The arguments are taken by value so that they live in
// the coroutine's frame across its suspensions.
QCoro::Task<bool> AccountOperations::performLogin(QString phone, QString password)
{
    m_state.setState([this] { m_state.isLoggingIn = true; });

    // The client and its network manager stay alive with this frame, so a late reply after
    // the window has gone still lands somewhere.
    const std::shared_ptr<NetworkContext> context = network();
    LoginClient client(context->manager, m_endpoints.loginService, m_endpoints.loginLimit, context->tls);
    // The QPointer turns null when the state is destroyed, so the client can ask without touching
    // m_state.
    client.setReceiverCheck([self = QPointer<MyHomePageState>(&m_state)] { return !self.isNull(); });
    const LoginOutcome outcome = co_await guarded(&m_state, client.login(phone, password));
    // Must come before the switch: the branches there use m_state, which may no longer exist for
    // this outcome.
    if (outcome.kind == LoginOutcome::Kind::receiverGone)
        co_return false;

    bool accepted = false;
    switch (outcome.kind) {
    case LoginOutcome::Kind::accepted:
        m_state.setState([&] {
            m_state.isLoggedIn = true;
            m_state.userPhoneNumber = phone;
            m_state.userApiToken = outcome.token;
            m_state.isLoggingIn = false;
        });
        co_await guarded(&m_state, m_state._saveState());
        m_platform.showMessage(u"登录成功"_qs, MessageTone::success, 4s);
        accepted = true;
        break;
    // Only a refusal clears the stored login. After an HTTP error, a time-out or another failure,
    // an earlier number and token stay in place.
    case LoginOutcome::Kind::refused:
        m_state.setState([&] {
            m_state.isLoggedIn = false;
            m_state.userPhoneNumber.reset();
            m_state.userApiToken.reset();
            m_state.isLoggingIn = false;
        });
        co_await guarded(&m_state, m_state._saveState());
        m_platform.showMessage(u"登录失败: "_qs + outcome.reason, MessageTone::error, 4s);
        break;
    case LoginOutcome::Kind::httpError:
        m_state.setState([this] { m_state.isLoggingIn = false; });
        m_platform.showMessage(u"登录请求失败: "_qs + QString::number(outcome.statusCode), MessageTone::warning, 4s);
        break;
    case LoginOutcome::Kind::timedOut:
        m_state.setState([this] { m_state.isLoggingIn = false; });
        m_platform.showMessage(u"登录超时，请检查网络连接"_qs, MessageTone::warning, 4s);
        break;
    case LoginOutcome::Kind::receiverGone:
    case LoginOutcome::Kind::failed:
        m_state.setState([this] { m_state.isLoggingIn = false; });
        m_platform.showMessage(u"登录时发生错误: "_qs + outcome.reason, MessageTone::error, 4s);
        break;
    }
    if (m_state.isLoggingIn)
        m_state.setState([this] { m_state.isLoggingIn = false; });
    co_return accepted;
}

QCoro::Task<> AccountOperations::performLogout()
{
    console::writeLine(u"Performing logout..."_qs);
    // The login is cleared before _saveState is called, so the save starts from the logged-out
    // values.
    m_state.setState([this] {
        m_state.isLoggedIn = false;
        m_state.userPhoneNumber.reset();
        m_state.userApiToken.reset();
        m_state.passwordController->setText(QString());
    });
    co_await guarded(&m_state, m_state._saveState());
    m_platform.showMessage(u"已成功注销"_qs, MessageTone::logout, 4s);
    console::writeLine(u"Logout successful and state saved."_qs);
}

QCoro::Task<std::optional<QStringList>> AccountOperations::uploadScreenshots(QStringList paths)
{
    const auto loginComplete = [this] { return m_state.isLoggedIn && m_state.userPhoneNumber && m_state.userApiToken; };

    console::writeLine(u"检测到 "_qs + QString::number(paths.size()) + u" 张截图，开始上传...");
    if (!loginComplete()) {
        console::writeLine(u"错误：用户未登录，无法上传截图。"_qs);
        m_platform.showMessage(u"需要登录才能上传截图，请检查登录状态"_qs, MessageTone::error, 4s);
        const bool loggedIn = co_await guarded(&m_state, showLoginDialog());
        if (!loggedIn)
            co_return std::nullopt;
        // An accepted dialog alone does not prove that number and token are set, so the condition
        // is tested again before both are dereferenced below.
        if (!loginComplete()) {
            console::writeLine(u"错误：登录后状态仍无效，中止上传。"_qs);
            m_platform.showMessage(u"登录状态异常，无法上传"_qs, MessageTone::error, 4s);
            co_return std::nullopt;
        }
    }

    const std::shared_ptr<NetworkContext> context = network();
    UploadClient client(context->manager, m_endpoints.imageUploadServer, m_endpoints.uploadHeadLimit, context->tls);
    const UploadOutcome outcome
        = co_await guarded(&m_state, client.upload(paths, *m_state.userPhoneNumber, *m_state.userApiToken));

    // Only the uploaded case returns names. The others show their message and leave the switch to
    // return nullopt; a status code of 503, for example, is shown as a server error with that
    // number.
    switch (outcome.kind) {
    case UploadOutcome::Kind::uploaded:
        m_platform.showMessage(u"截图上传成功 ("_qs + QString::number(outcome.names.size()) + u" 张)",
                               MessageTone::success, 4s);
        co_return outcome.names;
    case UploadOutcome::Kind::preparationFailed:
        m_platform.showMessage(u"准备文件 "_qs + outcome.failedPath + u" 失败: " + outcome.reason, MessageTone::warning,
                               4s);
        break;
    case UploadOutcome::Kind::refused:
        m_platform.showMessage(u"截图上传失败: "_qs + outcome.reason, MessageTone::error, 4s);
        break;
    case UploadOutcome::Kind::httpError:
        m_platform.showMessage(u"截图上传失败: 服务器错误 "_qs + QString::number(outcome.statusCode),
                               MessageTone::error, 4s);
        break;
    case UploadOutcome::Kind::timedOut:
        m_platform.showMessage(u"截图上传超时，请检查网络"_qs, MessageTone::warning, 4s);
        break;
    case UploadOutcome::Kind::failed:
        m_platform.showMessage(u"截图上传时出错: "_qs + outcome.reason, MessageTone::error, 4s);
        break;
    }
    co_return std::nullopt;
}

} // namespace tavrin
