#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace tavrin {

class MyHomePageState;
class PlatformServices;
class PreferencesStore;
class PreferencesWriter;
class SecretStore;
struct StoredSettings;

// Restoring the workspace from the stored settings and storing it back: the preferences file
// for everything but the access token, which goes to the credential store.
class SettingsOperations
{
public:
    SettingsOperations(MyHomePageState& state, PreferencesStore& preferences, SecretStore& secrets,
                       PlatformServices& platform);
    // Waits a bounded time for the preferences writes asked for.
    ~SettingsOperations();

    QCoro::Task<> loadState();
    // Stores every setting; a failure is logged, never thrown. The file is written on a worker
    // thread, saves asked for meanwhile taken together; the task ends when the settings it
    // gathered are on the disk. A change of the token goes to the credential store on its own,
    // without holding up the caller.
    QCoro::Task<> saveState();
    // Writes every setting and waits until the credential store holds the token too (the
    // close: nothing may be left half-written); throws Failure at the first step that fails,
    // and when the file is not written within a few seconds.
    QCoro::Task<> storeSettings();

private:
    // The credential store entry as the workspace wants it now: the token to write, the empty
    // text for none, or a deletion (nullopt inside).
    struct TokenChange
    {
        std::optional<QString> entry;
        std::optional<QString> token; // the field's value the entry stands for
    };

    // Takes the workspace's settings into the store, on the UI thread.
    void gatherPreferences();
    // Writes the store as it is now, on the worker; throws Failure when the write fails.
    QCoro::Task<> commitPreferences();
    // The damaged file is kept aside at the start and the user told there, where it can be
    // read; a later save only retries keeping it and says so on the console.
    void keepDamagedFile(bool tellUser);
    // After a restore that could not read the stored login: the credential store decides.
    void restoreLoginOfDamagedFile(const std::optional<QString>& storedToken, bool tokenRead);

    std::optional<TokenChange> pendingTokenChange() const;
    // Brings the credential store in line with the workspace, one call at a time, until it
    // agrees; throws Failure at the first call that fails.
    QCoro::Task<> syncToken();
    // Starts syncToken without waiting for it; its failure is logged.
    QCoro::Task<> syncTokenInBackground();
    QCoro::Task<> applyTokenChange(TokenChange change);

    // A call to the credential store that, when it has not answered after a moment, tells the
    // user what the program waits for (a desktop unlock prompt, a keyring that does not answer),
    // and again while it waits; after such a notice a failure is shown too.
    enum class CredentialCall { read, write, remove };
    template <typename T>
    QCoro::Task<T> awaitCredentialStore(QCoro::Task<T> call, CredentialCall kind);

    MyHomePageState& m_state;
    PreferencesStore& m_preferences;
    SecretStore& m_secrets;
    PlatformServices& m_platform;
    // The token this run knows the credential store to hold (as read at the start or last
    // written); a save writes the token only when the workspace's differs from it, so a
    // locked keyring is not asked at every save.
    std::optional<QString> m_tokenInStore;
    // False while the credential store holds no token of this program's: its read at start-up
    // found none or failed, or the entry was deleted since, and no write has been asked for.
    bool m_tokenMayBeStored = true;
    bool m_syncingToken = false;
    // The change whose write failed last; saves do not ask the credential store again for the
    // same change (the close does).
    std::optional<std::optional<QString>> m_failedEntry;
    std::unique_ptr<PreferencesWriter> m_writer;
};

} // namespace tavrin
