// Start-up to the first painted frame of the main window, and the memory it holds when idle.
// Builds the window exactly as main() does, with a settings file and a project given on the
// command line of this benchmark (the program itself takes no arguments).
//
//   startup_bench [PROJECT_ROOT]
//
// Prints "first_frame_ms=<n> peak_rss_mb=<n> idle_rss_mb=<n>".
#include "app/main_window.h"
#include "app/theme.h"
#include "common/debug_console.h"
#include "settings/preferences_store.h"
#include "settings/secret_store.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// In-memory secrets: the benchmark measures the window, not the keyring.
class NoSecrets final : public tavrin::SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

double rssMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<void()> onPaint)
        : m_onPaint(std::move(onPaint))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_onPaint) {
            auto done = std::move(m_onPaint);
            m_onPaint = nullptr;
            done();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPaint;
};

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    tavrin::console::setEchoToStandardError(false);
    tavrin::theme::apply(app);

    QTemporaryDir config;
    const QString preferencesPath = config.filePath(QStringLiteral("preferences.json"));
    if (argc > 1) {
        QFile file(preferencesPath);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("initialDirectoryPath"), QString::fromLocal8Bit(argv[1])}})
                       .toJson());
    }
    tavrin::PreferencesStore preferences(preferencesPath);
    NoSecrets secrets;
    tavrin::QtPlatformServices platform;
    tavrin::MyHomePageState state(platform, preferences, secrets);
    tavrin::MyHomePage window(state, platform);

    qint64 firstFrame = -1;
    FirstPaint watcher([&] { firstFrame = clock.elapsed(); });
    window.installEventFilter(&watcher);

    window.applyInitialWindowOptions();
    state.initState();
    QTimer::singleShot(0, &window, [&window] { window.applyFinalWindowOptionsAndShow(); });
    // Let the restore and the history settle, then read the figures.
    QTimer::singleShot(1500, &app, [&] {
        std::printf("first_frame_ms=%lld peak_rss_mb=%.1f idle_rss_mb=%.1f\n", static_cast<long long>(firstFrame),
                    rssMegabytes("VmHWM:"), rssMegabytes("VmRSS:"));
        app.quit();
    });
    return app.exec();
}
