#pragma once

#include "settings/preferences_store.h"
#include "support/fake_platform_services.h"
#include "support/memory_secret_store.h"
#include "workspace/my_home_page_state.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <memory>

namespace tavrin::test {

// A workspace state on fakes, with its preferences file in a temporary folder.
struct TestWorkspace
{
    TestWorkspace();
    // Drops the state and lets the work it started finish while the stores and the platform
    // still exist: a waiting save would otherwise resume on them after they are gone.
    ~TestWorkspace();

    QString preferencesPath() const { return configDir.filePath(u"preferences.json"_qs); }
    // Writes a preferences file (a JSON text) before the state restores it.
    void writePreferences(const QByteArray& json) const;
    // The stored preferences as JSON, read back from the disk.
    QJsonObject storedPreferences() const;

    // Creates the state and runs its initialisation; waits until the restore has settled.
    MyHomePageState& start();
    // The same, restoring `root` as the project and showing `current` (the root when empty).
    MyHomePageState& startOn(const QString& root, const QString& current = {});
    // Lets every pending deferred step, save and listing finish.
    static void settle();

    QTemporaryDir configDir;
    FakePlatformServices platform;
    MemorySecretStore secrets;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<MyHomePageState> state;
};

// Runs a task to its end on the event loop.
template <typename T>
auto finish(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// The whole content of a file, or "<unreadable>".
QByteArray readAll(const QString& path);

// Makes a file with the given bytes, creating folders as needed; returns its path.
QString makeFile(const QString& path, const QByteArray& bytes = {});
QString makeFolder(const QString& path);

} // namespace tavrin::test
