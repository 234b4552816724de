/*
 * Adds and removes the image copies behind the state's screenshotPaths. Adding goes through login,
 * the limit, the save folder and the write-back of a prompt edit before the picker opens; the
 * chosen image is then copied into the folder and the copy's path appended. Removing deletes the
 * file and takes its path off the list. The list is changed inside the state's setState(), and a
 * Failure while picking, copying or deleting becomes a message to the user.
 */
#include "account/screenshot_operations.h"

#include "common/debug_console.h"
#include "common/durable_file.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/regular_file.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

// "screenshot_" + milliseconds since 1970 + the source name's last dot and what follows, case
// kept. Unlike a path's extension, a name that starts with its only dot (".png") keeps it.
QString screenshotCopyName(qint64 msecsSinceEpoch, const QString& source)
{
    // At 1000 ms "photo.old.PNG" becomes "screenshot_1000.PNG", and a name without a dot gets no
    // ending.
    const QString name = PathRules::host().baseName(source);
    const qsizetype dot = name.lastIndexOf(u'.');
    return u"screenshot_"_qs + QString::number(msecsSinceEpoch) + (dot < 0 ? QString() : name.mid(dot));
}

} // namespace

ScreenshotOperations::ScreenshotOperations(MyHomePageState& state, PlatformServices& platform)
    : m_state(state)
    , m_platform(platform)
{
}

QCoro::Task<> ScreenshotOperations::addScreenshot()
{
    if (!m_state.isLoggedIn) {
        console::writeLine(u"User not logged in. Showing login dialog."_qs);
        const bool loggedIn = co_await guarded(&m_state, m_state._showLoginDialog());
        if (!loggedIn) {
            console::writeLine(u"Login cancelled or failed. Aborting add screenshot."_qs);
            co_return;
        }
        console::writeLine(u"Login successful. Proceeding with add screenshot."_qs);
    }
    const QString limitMessage = u"最多只能添加 "_qs + QString::number(m_state.maxScreenshots) + u" 张截图";
    // Tested before the picker opens, so nobody chooses an image in vain. With a limit of 5, a
    // list of 4 still passes.
    if (m_state.screenshotPaths.size() >= m_state.maxScreenshots) {
        m_platform.showMessage(limitMessage, MessageTone::warning, 4s);
        co_return;
    }
    // The copy needs a folder to go to, so this is settled before the user is asked for an image.
    const std::optional<QString> folder = co_await guarded(&m_state, m_state._getOrCreatePromptsSaveDirectory());
    if (!folder) {
        console::writeLine(u"无法添加截图，因为提示词保存目录无效。"_qs);
        m_platform.showMessage(u"无法获取提示词保存目录，请先选择工作目录"_qs, MessageTone::error, 4s);
        co_return;
    }

    // After a native dialog the window may hear of no focus change: an edit is written first.
    co_await guarded(&m_state, m_state.writeBackPromptEdit());
    try {
        const std::optional<QString> source = co_await guarded(
            &m_state, m_platform.pickImageFile(u"选择截图文件"_qs, u"Images (*.bmp *.gif *.jpeg *.jpg *.png)"_qs));
        // Closing the picker without a choice is no error: it gets a console line and no message.
        if (!source) {
            console::writeLine(u"用户取消了截图选择。"_qs);
            co_return;
        }
        // The name comes from the clock and not from the source, so the same image added again
        // later gets a copy of its own.
        const QString copy
            = PathRules::host().join(*folder, screenshotCopyName(m_platform.currentMSecsSinceEpoch(), *source));
        // The user's own file is only read; the copy appears whole or not at all.
        writeFileDurably(copy, readExistingRegularFile(*source));
        console::writeLine(u"截图已复制到: "_qs + copy);
        // Another add may have finished while the picker was open: the limit holds all the same.
        if (m_state.screenshotPaths.size() >= m_state.maxScreenshots) {
            // This copy is not on the list, so nothing would show it or offer to remove it.
            QFile::remove(copy);
            m_platform.showMessage(limitMessage, MessageTone::warning, 4s);
            co_return;
        }
        // No wait lies between the limit test and this line; a co_await added here would let
        // another add fill the list in between.
        m_state.setState([&] { m_state.screenshotPaths.append(copy); });
        m_platform.showMessage(u"截图 \""_qs + QFileInfo(copy).fileName() + u"\" 已添加", MessageTone::standard, 2s);
    } catch (const Failure& failure) {
        // A Failure from the picker, the read or the write comes before the append, so the list is
        // as it was.
        console::writeLine(u"添加截图时出错: "_qs + failure.description());
        m_platform.showMessage(u"添加截图失败: "_qs + failure.description(), MessageTone::error, 4s);
    }
}

// The path is a copy because removeOne() may drop the very list entry a caller took it from.
QCoro::Task<> ScreenshotOperations::removeScreenshot(QString path)
{
    const QString name = QFileInfo(path).fileName();
    try {
        QFile file(path);
        // A file that is already gone does not stop the removal: its entry still leaves the list
        // and the user sees the usual message.
        if (file.exists()) {
            if (!file.remove())
                throw Failure(file.errorString() + u": " + path);
            console::writeLine(u"已删除截图文件: "_qs + path);
        } else {
            console::writeLine(u"尝试删除的截图文件不存在: "_qs + path);
        }
        m_state.setState([&] { m_state.screenshotPaths.removeOne(path); });
        m_platform.showMessage(u"截图 \""_qs + name + u"\" 已移除", MessageTone::standard, 2s);
    } catch (const Failure& failure) {
        console::writeLine(u"移除截图时出错 ("_qs + path + u"): " + failure.description());
        m_platform.showMessage(u"移除截图失败: "_qs + failure.description(), MessageTone::error, 4s);
        // The entry goes even when the file could not be deleted, so it does not keep taking up
        // one of the limited places. The file itself stays on disk.
        m_state.setState([&] { m_state.screenshotPaths.removeOne(path); });
    }
    // Nothing is awaited here; this statement is what makes the function a coroutine and so gives
    // it a Task to return.
    co_return;
}

} // namespace tavrin
