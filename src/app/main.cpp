/*
 * Answers a version query, or else builds the settings stores, the platform services, the state
 * and the window, and runs the event loop. The window is shown from a timer that can fire only
 * once that loop is running, after initState() has been called.
 */
#include "app/application_setup.h"
#include "app/main_window.h"
#include "build_settings.h"
#include "common/debug_console.h"
#include "settings/keychain_secret_store.h"
#include "settings/preferences_store.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered before the application starts, so that it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::printf("tavrin %s\n", tavrin::build::version) < 0 || std::fflush(stdout) != 0 ? 1 : 0;

    QApplication app(argc, argv);
    tavrin::setUpApplication(app);

    const QString preferencesPath = tavrin::PreferencesStore::defaultFilePath();
    if (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).isEmpty())
        tavrin::console::writeLine(u"No settings location on this system; settings will not be kept."_qs);

    // The order of these locals matters: they are destroyed in reverse, so the window goes before
    // the state and the platform it holds references to, and the state before what it was given.
    tavrin::PreferencesStore preferences(preferencesPath);
    tavrin::KeychainSecretStore secrets;
    tavrin::QtPlatformServices platform;
    tavrin::MyHomePageState state(platform, preferences, secrets);
    tavrin::MyHomePage window(state, platform);

    window.applyInitialWindowOptions();
    state.initState();
    // After the first pass of the event loop the panels have their first content.
    QTimer::singleShot(0, &window, [&window] { window.applyFinalWindowOptionsAndShow(); });
    return app.exec();
}
