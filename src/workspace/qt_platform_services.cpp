#include "workspace/qt_platform_services.h"

#include "account/login_dialog.h"
#include "prompt/skipped_files_dialog.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

namespace tavrin {

QtPlatformServices::QtPlatformServices(QObject* parent)
    : QObject(parent)
{
}

void QtPlatformServices::attachWindow(QWidget* window, std::function<void()> destroy)
{
    m_window = window;
    m_destroyWindow = std::move(destroy);
}

void QtPlatformServices::deliverCloseRequest()
{
    if (m_closeListener)
        m_closeListener();
}

namespace {

// Freed with deleteLater(): the dialog's own signal resumes the waiting coroutine. Watched
// rather than owned outright, since the window deletes its dialogs when it goes first.
class FileDialogOwner
{
public:
    explicit FileDialogOwner(QFileDialog* dialog)
        : m_dialog(dialog)
    {
    }
    FileDialogOwner(FileDialogOwner&&) = default;
    FileDialogOwner(const FileDialogOwner&) = delete;
    FileDialogOwner& operator=(const FileDialogOwner&) = delete;
    FileDialogOwner& operator=(FileDialogOwner&&) = delete;
    ~FileDialogOwner()
    {
        if (m_dialog)
            m_dialog->deleteLater();
    }

    QFileDialog* get() const { return m_dialog; }
    QFileDialog* operator->() const { return m_dialog; }

private:
    QPointer<QFileDialog> m_dialog;
};

// Tells once that a dialog has ended: finished, or deleted before it could finish. A wait on
// `finished` alone would never return, and never free its coroutine, when the dialog went
// with its window.
class DialogEndRelay : public QObject
{
    Q_OBJECT
public:
    void end(int result)
    {
        if (m_ended)
            return;
        m_ended = true;
        Q_EMIT ended(result);
    }

Q_SIGNALS:
    void ended(int result);

private:
    bool m_ended = false;
};

// Opens `dialog` over its window and gives the one path chosen, or nothing when cancelled or
// when the dialog went before an answer.
QCoro::Task<std::optional<QString>> chosenPath(FileDialogOwner dialog)
{
    dialog->setWindowModality(Qt::WindowModal);
    DialogEndRelay relay;
    QObject::connect(dialog.get(), &QDialog::finished, &relay, &DialogEndRelay::end);
    QObject::connect(dialog.get(), &QObject::destroyed, &relay, [&relay] { relay.end(QDialog::Rejected); });
    auto ended = qCoro(&relay, &DialogEndRelay::ended);
    dialog->open();
    const int result = co_await std::move(ended);
    if (result != QDialog::Accepted || !dialog.get() || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    // Qt's dialogs answer with '/' on every platform; the program's paths are in the host's
    // form, so that a root and the paths joined to it never mix separators on Windows.
    co_return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

} // namespace

QCoro::Task<std::optional<QString>> QtPlatformServices::pickDirectory(QString title, std::optional<QString> startFolder)
{
    FileDialogOwner dialog(new QFileDialog(m_window, title, startFolder.value_or(QString())));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    QCoro::Task<std::optional<QString>> choosing = chosenPath(std::move(dialog));
    co_return co_await std::move(choosing);
}

QCoro::Task<std::optional<QString>> QtPlatformServices::pickImageFile(QString title, QString filter)
{
    FileDialogOwner dialog(new QFileDialog(m_window, title));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(filter);
    dialog->setOption(QFileDialog::ReadOnly, false);
    QCoro::Task<std::optional<QString>> choosing = chosenPath(std::move(dialog));
    co_return co_await std::move(choosing);
}

QCoro::Task<bool> QtPlatformServices::runLoginDialog(MyHomePageState& state)
{
    // The dialog is drawn inside the window; without one there is nowhere to ask.
    if (!m_window)
        co_return false;
    co_return co_await LoginDialog::run(state, m_window);
}

void QtPlatformServices::showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration)
{
    Q_EMIT messageRequested(text, tone, duration);
}

void QtPlatformServices::withdrawMessage(const QString& text)
{
    Q_EMIT messageWithdrawn(text);
}

void QtPlatformServices::showOpenableMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration,
                                             std::function<void()> open)
{
    Q_EMIT openableMessageRequested(text, tone, duration, open);
}

void QtPlatformServices::showSkippedFiles(const InclusionReport& report, const std::optional<QString>& root)
{
    if (m_window)
        _showSkippedFilesDialog(report, root, m_window);
}

void QtPlatformServices::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtPlatformServices::setClipboardUtf8(const QByteArray& text)
{
    // Plain text kept as UTF-8 bytes is what Qt hands to other programs and decodes for this
    // one when it is pasted: the bytes go on shared, never copied or decoded here.
    auto* data = new QMimeData;
    data->setData(u"text/plain;charset=utf-8"_qs, text);
    data->setData(u"text/plain"_qs, text);
    QGuiApplication::clipboard()->setMimeData(data);
}

bool QtPlatformServices::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QCoro::Task<> QtPlatformServices::pause(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

QDateTime QtPlatformServices::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

qint64 QtPlatformServices::currentMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

void QtPlatformServices::setCloseRequestListener(std::function<void()> listener)
{
    m_closeListener = std::move(listener);
}

QCoro::Task<> QtPlatformServices::destroyWindow()
{
    if (m_destroyWindow)
        m_destroyWindow();
    co_return;
}

} // namespace tavrin

#include "qt_platform_services.moc"
