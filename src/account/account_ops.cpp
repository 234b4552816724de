/*
 * Handles login and logout as coroutines of MyHomePageState itself, working directly on its
 * fields. _performLogin raises isLoggingIn, sends the request through a LoginClient on the context
 * from network(), then turns the outcome into state changes, a save after an accepted or refused
 * login, and a message. _showLoginDialog prepares the input fields and hands over to the
 * platform's dialog, while _performLogout clears the login and saves.
 */
#include "account/login_client.h"
#include "account/network_context.h"
#include "account/tls_trust.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <build_settings.h>

using namespace std::chrono_literals;

namespace tavrin {

// Builds the context on the first call and keeps it in m_network, even when the extra CA file
// could not be read.
std::shared_ptr<NetworkContext> MyHomePageState::network()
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

QCoro::Task<bool> MyHomePageState::_showLoginDialog()
{
    if (userPhoneNumber && phoneNumberController->text().isEmpty())
        phoneNumberController->setText(*userPhoneNumber);
    passwordController->setText(QString());
    const bool accepted = co_await guarded(this, m_platform.runLoginDialog(*this));
    // The dialog may close while a login is still pending; the busy flag must not outlast it.
    if (isLoggingIn)
        setState([this] { isLoggingIn = false; });
    co_return accepted;
}

QCoro::Task<bool> MyHomePageState::_performLogin(QString phone, QString password)
{
    setState([this] { isLoggingIn = true; });

    // The client and its network manager stay alive with this frame, so a late reply after
    // the window has gone still lands somewhere.
    const std::shared_ptr<NetworkContext> context = network();
    LoginClient client(context->manager, m_endpoints.loginService, m_endpoints.loginLimit, context->tls);
    // Captures a QPointer instead of a bare this, so the check still works after the state has
    // been destroyed.
    client.setReceiverCheck([self = QPointer(this)] { return !self.isNull(); });
    const LoginOutcome outcome = co_await guarded(this, client.login(phone, password));
    // Once the state is gone no member may be touched, so this return has to precede the switch.
    if (outcome.kind == LoginOutcome::Kind::receiverGone)
        co_return false;

    bool accepted = false;
    switch (outcome.kind) {
    case LoginOutcome::Kind::accepted:
        // Number and token are set together with isLoggedIn, before _saveState is called, so the
        // save does not start from half a login.
        setState([&] {
            isLoggedIn = true;
            userPhoneNumber = phone;
            userApiToken = outcome.token;
            isLoggingIn = false;
        });
        co_await guarded(this, _saveState());
        m_platform.showMessage(u"登录成功"_qs, MessageTone::success, 4s);
        accepted = true;
        break;
    // A refusal erases the remembered login, whereas a time-out or HTTP error leaves an earlier
    // one in place.
    case LoginOutcome::Kind::refused:
        setState([&] {
            isLoggedIn = false;
            userPhoneNumber.reset();
            userApiToken.reset();
            isLoggingIn = false;
        });
        co_await guarded(this, _saveState());
        m_platform.showMessage(u"登录失败: "_qs + outcome.reason, MessageTone::error, 4s);
        break;
    case LoginOutcome::Kind::httpError:
        setState([this] { isLoggingIn = false; });
        m_platform.showMessage(u"登录请求失败: "_qs + QString::number(outcome.statusCode), MessageTone::warning, 4s);
        break;
    case LoginOutcome::Kind::timedOut:
        setState([this] { isLoggingIn = false; });
        m_platform.showMessage(u"登录超时，请检查网络连接"_qs, MessageTone::warning, 4s);
        break;
    case LoginOutcome::Kind::receiverGone:
    case LoginOutcome::Kind::failed:
        setState([this] { isLoggingIn = false; });
        m_platform.showMessage(u"登录时发生错误: "_qs + outcome.reason, MessageTone::error, 4s);
        break;
    }
    if (isLoggingIn)
        setState([this] { isLoggingIn = false; });
    co_return accepted;
}

QCoro::Task<> MyHomePageState::_performLogout()
{
    console::writeLine(u"Performing logout..."_qs);
    // Has to run before the save, which would otherwise start while the number and token are still
    // set.
    setState([this] {
        isLoggedIn = false;
        userPhoneNumber.reset();
        userApiToken.reset();
        passwordController->setText(QString());
    });
    co_await guarded(this, _saveState());
    m_platform.showMessage(u"已成功注销"_qs, MessageTone::logout, 4s);
    console::writeLine(u"Logout successful and state saved."_qs);
}

} // namespace tavrin
