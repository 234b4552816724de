/*
 * Answers a workspace's platform calls from what a test has set up and records what was asked. The
 * pickers, the login dialog and the pause record the call, then wait in nextTurn with a watch on
 * m_lifetime. Queues and the dialog callback are touched after that wait, which throws if the
 * double has gone meanwhile.
 */
#include "support/fake_platform_services.h"

#include "common/failure.h"
#include "support/lifetime.h"

namespace tavrin::test {

QCoro::Task<std::optional<QString>> FakePlatformServices::pickDirectory(QString title,
                                                                        std::optional<QString> startFolder)
{
    // Recorded before the wait, so a test can see the request while the pick is still pending.
    directoryPickRequests.append({title, startFolder});
    // A real picker returns on a later turn of the event loop.
    co_await nextTurn(m_lifetime.watch());
    // A queued failure goes ahead of a queued answer, which stays for the next pick.
    if (!m_directoryFailures.isEmpty())
        throw Failure(m_directoryFailures.dequeue());
    if (m_directoryAnswers.isEmpty())
        co_return std::nullopt;
    co_return m_directoryAnswers.dequeue();
}

QCoro::Task<std::optional<QString>> FakePlatformServices::pickImageFile(QString title, QString filter)
{
    imagePickRequests.append({title, filter});
    co_await nextTurn(m_lifetime.watch());
    if (m_imageAnswers.isEmpty())
        co_return std::nullopt;
    co_return m_imageAnswers.dequeue();
}

QCoro::Task<bool> FakePlatformServices::runLoginDialog(MyHomePageState& state)
{
    ++loginDialogCount;
    co_await nextTurn(m_lifetime.watch());
    // Looked up after the wait, so a dialog set while the call is pending still runs.
    if (!loginDialog)
        co_return false;
    co_return co_await loginDialog(state);
}

void FakePlatformServices::showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration)
{
    messages.append({text, tone, duration, {}});
}

void FakePlatformServices::showOpenableMessage(const QString& text, MessageTone tone,
                                               std::chrono::milliseconds duration, std::function<void()> open)
{
    messages.append({text, tone, duration, std::move(open)});
}

QCoro::Task<> FakePlatformServices::pause(std::chrono::milliseconds duration)
{
    // The duration is noted but not waited out, so long pauses cost a test no time.
    pauses.append(duration);
    co_await nextTurn(m_lifetime.watch());
}

QCoro::Task<> FakePlatformServices::destroyWindow()
{
    ++destroyCount;
    co_return;
}

bool FakePlatformServices::hasMessage(const QString& text) const
{
    for (const ShownMessage& message : messages) {
        if (message.text == text)
            return true;
    }
    return false;
}

} // namespace tavrin::test
