#pragma once

#include "support/lifetime.h"
#include "workspace/platform_services.h"

#include <QList>
#include <QQueue>

namespace tavrin::test {

struct ShownMessage
{
    QString text;
    MessageTone tone;
    std::chrono::milliseconds duration;
    std::function<void()> open; // set for a message the user can open
};

// Answers pickers from a queue, records messages, clipboard and opened URLs, and keeps a
// clock that tests set. Pauses complete on the next turn of the event loop.
class FakePlatformServices final : public PlatformServices
{
public:
    // The next folder pick answers this (none: the user cancels).
    void queueDirectoryPick(std::optional<QString> answer) { m_directoryAnswers.enqueue(std::move(answer)); }
    // The next folder pick fails with this text.
    void queueDirectoryPickFailure(const QString& text) { m_directoryFailures.enqueue(text); }

    // The next image pick answers this (none: the user cancels).
    void queueImagePick(std::optional<QString> answer) { m_imageAnswers.enqueue(std::move(answer)); }

    QCoro::Task<std::optional<QString>> pickDirectory(QString title, std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> pickImageFile(QString title, QString filter) override;
    // Runs `loginDialog` when set; without it the user closes the dialog (false).
    QCoro::Task<bool> runLoginDialog(MyHomePageState& state) override;
    void showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration) override;
    void withdrawMessage(const QString& text) override { withdrawnMessages.append(text); }
    void showOpenableMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration,
                             std::function<void()> open) override;
    void showSkippedFiles(const InclusionReport& report, const std::optional<QString>& root) override
    {
        shownSkippedFiles.append({report, root});
    }
    void setClipboardText(const QString& text) override { clipboard = text; }
    void setClipboardUtf8(const QByteArray& text) override { clipboard = QString::fromUtf8(text); }
    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return openUrlAnswer;
    }
    QCoro::Task<> pause(std::chrono::milliseconds duration) override;
    QDateTime currentDateTime() const override { return now; }
    qint64 currentMSecsSinceEpoch() const override { return now.toMSecsSinceEpoch(); }
    void setCloseRequestListener(std::function<void()> listener) override { closeListener = std::move(listener); }
    bool isClosePreventionOn() const override { return closePrevention; }
    void setClosePrevention(bool on) override { closePrevention = on; }
    QCoro::Task<> destroyWindow() override;

    bool hasMessage(const QString& text) const;

    QList<ShownMessage> messages;
    QStringList withdrawnMessages;
    QList<std::pair<InclusionReport, std::optional<QString>>> shownSkippedFiles; // report, root
    QList<std::pair<QString, std::optional<QString>>> directoryPickRequests; // title, start folder
    QList<std::pair<QString, QString>> imagePickRequests; // title, filter
    std::function<QCoro::Task<bool>(MyHomePageState&)> loginDialog;
    int loginDialogCount = 0;
    QString clipboard;
    QList<QUrl> openedUrls;
    bool openUrlAnswer = true; // false: the system refuses to open the address
    QList<std::chrono::milliseconds> pauses;
    QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(14, 25, 7));
    std::function<void()> closeListener;
    bool closePrevention = false;
    int destroyCount = 0;

private:
    QQueue<std::optional<QString>> m_directoryAnswers;
    QQueue<QString> m_directoryFailures;
    QQueue<std::optional<QString>> m_imageAnswers;
    Lifetime m_lifetime;
};

} // namespace tavrin::test
