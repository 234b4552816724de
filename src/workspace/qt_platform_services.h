#pragma once

#include "workspace/platform_services.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tavrin {

// PlatformServices on Qt: dialogs owned by the main window, the system clipboard and
// browser, and the window service of our own frameless window.
class QtPlatformServices final : public QObject, public PlatformServices
{
    Q_OBJECT
public:
    explicit QtPlatformServices(QObject* parent = nullptr);

    // The window that owns dialogs and receives close requests; `destroy` really closes it.
    void attachWindow(QWidget* window, std::function<void()> destroy);
    // The window forwards every close request here.
    void deliverCloseRequest();

    QCoro::Task<std::optional<QString>> pickDirectory(QString title, std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> pickImageFile(QString title, QString filter) override;
    QCoro::Task<bool> runLoginDialog(MyHomePageState& state) override;
    void showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration) override;
    void withdrawMessage(const QString& text) override;
    void showOpenableMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration,
                             std::function<void()> open) override;
    void showSkippedFiles(const InclusionReport& report, const std::optional<QString>& root) override;
    void setClipboardText(const QString& text) override;
    void setClipboardUtf8(const QByteArray& text) override;
    bool openUrl(const QUrl& url) override;
    QCoro::Task<> pause(std::chrono::milliseconds duration) override;
    QDateTime currentDateTime() const override;
    qint64 currentMSecsSinceEpoch() const override;
    void setCloseRequestListener(std::function<void()> listener) override;
    bool isClosePreventionOn() const override { return m_closePrevention; }
    void setClosePrevention(bool on) override { m_closePrevention = on; }
    QCoro::Task<> destroyWindow() override;

Q_SIGNALS:
    void messageRequested(const QString& text, tavrin::MessageTone tone, std::chrono::milliseconds duration);
    void messageWithdrawn(const QString& text);
    // Connected directly: the action is a plain function, never queued.
    void openableMessageRequested(const QString& text, tavrin::MessageTone tone, std::chrono::milliseconds duration,
                                  const std::function<void()>& open);

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_destroyWindow;
    std::function<void()> m_closeListener;
    bool m_closePrevention = false;
};

} // namespace tavrin
