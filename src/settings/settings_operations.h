#pragma once

#include <QCoro/QCoroTask>

namespace tavrin {

class MyHomePageState;
class PlatformServices;
class PreferencesStore;
class SecretStore;

// Restoring the workspace from the stored settings and storing it back: the preferences file
// for everything but the access token, which goes to the credential store.
class SettingsOperations
{
public:
    SettingsOperations(MyHomePageState& state, PreferencesStore& preferences, SecretStore& secrets,
                       PlatformServices& platform);

    QCoro::Task<> loadState();
    // Stores every setting; a failure is logged, never thrown.
    QCoro::Task<> saveState();
    // Writes every setting; throws Failure at the first step that fails.
    QCoro::Task<> storeSettings();

private:
    MyHomePageState& m_state;
    PreferencesStore& m_preferences;
    SecretStore& m_secrets;
    PlatformServices& m_platform;
    // False while the credential store holds no token of this program's: its read at start-up
    // found none or failed, and no write has been asked for since.
    bool m_tokenMayBeStored = true;
};

} // namespace tavrin
