/*
 * Uploads screenshots for the page and tells the user how it went. It asks for a login when none
 * is complete, runs an UploadClient with the stored phone number and token, and turns the outcome
 * into a message; the caller gets the server's file names, or nullopt for every other ending.
 */
#include "account/network_context.h"
#include "account/upload_client.h"
#include "common/debug_console.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

using namespace std::chrono_literals;

namespace tavrin {

QCoro::Task<std::optional<QStringList>> MyHomePageState::_uploadScreenshots(QStringList paths)
{
    // Reads the members anew at each call, so the second check sees what the login changed. Both
    // values must be set because they are dereferenced below.
    const auto loginComplete = [this] { return isLoggedIn && userPhoneNumber && userApiToken; };

    console::writeLine(u"检测到 "_qs + QString::number(paths.size()) + u" 张截图，开始上传...");
    if (!loginComplete()) {
        console::writeLine(u"错误：用户未登录，无法上传截图。"_qs);
        m_platform.showMessage(u"需要登录才能上传截图，请检查登录状态"_qs, MessageTone::error, 4s);
        const bool loggedIn = co_await guarded(this, _showLoginDialog());
        if (!loggedIn)
            co_return std::nullopt;
        if (!loginComplete()) {
            console::writeLine(u"错误：登录后状态仍无效，中止上传。"_qs);
            m_platform.showMessage(u"登录状态异常，无法上传"_qs, MessageTone::error, 4s);
            co_return std::nullopt;
        }
    }

    // Held in this frame through the wait, because upload() needs the network manager to outlive
    // its task.
    const std::shared_ptr<NetworkContext> context = network();
    UploadClient client(context->manager, m_endpoints.imageUploadServer, m_endpoints.uploadHeadLimit, context->tls);
    const UploadOutcome outcome = co_await guarded(this, client.upload(paths, *userPhoneNumber, *userApiToken));

    switch (outcome.kind) {
    case UploadOutcome::Kind::uploaded:
        // Counts the names the server returned, not the paths passed in.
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
    // Each unsuccessful kind breaks out to here after its message.
    co_return std::nullopt;
}

} // namespace tavrin
