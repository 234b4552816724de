#pragma once

#include "prompt/inclusion_report.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace tavrin {

class MyHomePageState;

// The colour of a transient message.
enum class MessageTone {
    standard, // confirmations
    error, // red
    warning, // orange: warnings and actions that did not take place
    success, // green: a login or an upload
    logout, // blue-grey
};

// Everything an operation needs from the desktop. The program passes the Qt implementation;
// tests pass a fake that answers the pickers and records what was shown.
class PlatformServices
{
public:
    virtual ~PlatformServices() = default;

    // The native folder picker, owned by the main window. Nothing when the user cancels;
    // throws Failure when the picker cannot be shown.
    virtual QCoro::Task<std::optional<QString>> pickDirectory(QString title, std::optional<QString> startFolder) = 0;

    // The native open-file picker for one existing image file. Nothing when the user cancels;
    // throws Failure when the picker cannot be shown.
    virtual QCoro::Task<std::optional<QString>> pickImageFile(QString title, QString filter) = 0;

    // The login dialog over the main window, driven by the state's login fields and
    // operations. True only when a login made in it succeeded.
    virtual QCoro::Task<bool> runLoginDialog(MyHomePageState& state) = 0;

    // A transient message at the bottom of the main window.
    virtual void showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration) = 0;
    // A message still showing with this text goes: the notice of a wait that has ended.
    virtual void withdrawMessage(const QString& text) { Q_UNUSED(text); }
    // The same, and the user can open it (a click, or Enter or Space once it has the focus):
    // `open` runs then. Where messages cannot be opened it is a plain message.
    virtual void showOpenableMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration,
                                     std::function<void()> open)
    {
        Q_UNUSED(open);
        showMessage(text, tone, duration);
    }

    // The list of the files a generation left out, with reasons and sizes, over the main window;
    // paths inside `root` are shown relative to it.
    virtual void showSkippedFiles(const InclusionReport& report, const std::optional<QString>& root) = 0;

    virtual void setClipboardText(const QString& text) = 0;
    // The same for a text held as UTF-8 (a prompt of tens of megabytes), without decoding it.
    virtual void setClipboardUtf8(const QByteArray& text) = 0;
    virtual bool openUrl(const QUrl& url) = 0;

    // A timed wait on the event loop (the 50 ms pauses).
    virtual QCoro::Task<> pause(std::chrono::milliseconds duration) = 0;

    // The clock: local date and time, and milliseconds since 1970 (UTC).
    virtual QDateTime currentDateTime() const = 0;
    virtual qint64 currentMSecsSinceEpoch() const = 0;

    // The window service. The listener hears every request to close the window; an empty
    // function removes it.
    virtual void setCloseRequestListener(std::function<void()> listener) = 0;
    virtual bool isClosePreventionOn() const = 0;
    virtual void setClosePrevention(bool on) = 0;
    virtual QCoro::Task<> destroyWindow() = 0;
};

} // namespace tavrin
