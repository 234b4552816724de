#include "settings/settings_operations.h"

#include "browser/browsing_operations.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "common/paths.h"
#include "history/prompt_files.h"
#include "settings/preferences_store.h"
#include "settings/secret_store.h"
#include "settings/settings_keys.h"
#include "settings/stored_settings.h"
#include "workspace/document_text.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"
#include "workspace/prompt_display_document.h"

#include <QFileInfo>
#include <QTextDocument>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

QString orNull(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

bool isExistingFolder(const std::optional<QString>& path)
{
    return path && QFileInfo(*path).isDir();
}

const QString tokenEntry = QString::fromUtf16(keys::userApiToken);

// A damaged preferences file still holds the user's question, texts, rules and modes: before
// the first save replaces it, it is copied aside and the user is told where, once.
void keepDamagedPreferences(PreferencesStore& store, PlatformServices& platform)
{
    if (!store.holdsDamagedFile())
        return;
    const std::optional<QString> copy = store.keepDamagedFile(platform.currentDateTime());
    if (!copy)
        return;
    console::writeLine(u"The damaged preferences file was kept as "_qs + *copy);
    platform.showMessage(u"设置文件已损坏，无法读取，已另存为: "_qs + *copy, MessageTone::warning, 4s);
}

} // namespace

SettingsOperations::SettingsOperations(MyHomePageState& state, PreferencesStore& preferences, SecretStore& secrets,
                                       PlatformServices& platform)
    : m_state(state)
    , m_preferences(preferences)
    , m_secrets(secrets)
    , m_platform(platform)
{
}

QCoro::Task<> SettingsOperations::loadState()
{
    console::writeLine(u"Attempting to load state..."_qs);
    try {
        PreferencesStore& store = m_preferences;
        store.reload();

        const StoredSettings stored = readStoredSettings(store);

        std::optional<QString> storedToken;
        bool tokenRead = false;
        try {
            storedToken = co_await guarded(&m_state, m_secrets.read(tokenEntry));
            tokenRead = true;
        } catch (const Failure& failure) {
            // Without a credential store the rest of the settings must still come back: a
            // restore stopped here would have the next save write defaults over them all.
            console::writeLine(u"Failed to read the access token: "_qs + failure.description());
        }
        // A store that cannot be read holds nothing this program could delete either.
        if (!tokenRead || !storedToken)
            m_tokenMayBeStored = false;
        const bool entryHoldsNothing = !storedToken || storedToken->isEmpty();
        if (entryHoldsNothing && store.contains(keys::userApiToken)) {
            storedToken = store.readText(keys::userApiToken);
            bool moved = false;
            try {
                co_await guarded(&m_state, m_secrets.write(tokenEntry, storedToken.value_or(QString())));
                moved = true;
            } catch (const Failure& failure) {
                // The legacy key stays until the credential store can take the token.
                console::writeLine(u"Failed to move the access token to the credential store: "_qs
                                   + failure.description());
            }
            if (moved) {
                m_tokenMayBeStored = true;
                store.remove(keys::userApiToken);
                store.commit();
            }
        }

        m_state._loadAnonymizationRules(store);

        m_state.setState([&] {
            m_state.initialDirectoryPath = stored.initialDirectoryPath;
            m_state.currentDirectoryPath = store.contains(keys::currentDirectoryPath) ? stored.currentDirectoryPath
                                                                                      : stored.initialDirectoryPath;
            m_state.selectedFilePaths = OrderedPathSet(stored.selectedPaths);
            m_state.projectIntroController->setPlainText(stored.projectIntro);
            m_state.promptTextController->setPlainText(stored.promptText);
            m_state.codeGenerationMode = codeGenerationModeFromName(stored.codeGenerationMode);
            m_state.directoryMode = directoryModeFromName(stored.directoryMode);
            m_state.sendMode = sendModeFromName(stored.sendMode);
            m_state.isLoggedIn = stored.isLoggedIn;
            m_state.userPhoneNumber = stored.userPhoneNumber;
            m_state.userApiToken = storedToken;
            if (m_state.isLoggedIn) {
                console::writeLine(u"User is logged in. Phone: "_qs + orNull(m_state.userPhoneNumber)
                                   + u", Token: ***");
                m_state.phoneNumberController->setText(m_state.userPhoneNumber.value_or(QString()));
            } else {
                console::writeLine(u"User is not logged in."_qs);
            }
        });

        console::writeLine(u"State loaded: initialDir="_qs + orNull(m_state.initialDirectoryPath) + u", currentDir="
                           + orNull(m_state.currentDirectoryPath) + u", selections="
                           + QString::number(m_state.selectedFilePaths.size()) + u", dirMode=DirectoryMode."
                           + enumName(m_state.directoryMode));

        if (m_state.initialDirectoryPath && !m_state.initialDirectoryPath->isEmpty())
            m_state.promptsSaveDirectoryPath = promptFolderPath(*m_state.initialDirectoryPath);

        if (isExistingFolder(m_state.currentDirectoryPath)) {
            console::writeLine(u"Loading directory contents for: "_qs + *m_state.currentDirectoryPath);
            m_state._loadDirectoryContents(*m_state.currentDirectoryPath, true);
            co_return;
        }
        if (isExistingFolder(m_state.initialDirectoryPath)) {
            console::writeLine(u"Current directory invalid or missing, loading initial directory: "_qs
                               + *m_state.initialDirectoryPath);
            m_state._loadDirectoryContents(*m_state.initialDirectoryPath, true);
            co_return;
        }
        console::writeLine(u"Both initial and current directory paths are invalid or missing."_qs);
        m_state.setState([this] {
            resetToNoProject(m_state);
            m_state.isLoading = false;
        });
        co_await guarded(&m_state, saveState());
        co_await guarded(&m_state, m_state._loadSavedPrompts());
    } catch (const Failure& failure) {
        console::writeLine(u"Failed to load state: "_qs + failure.description());
        m_state.setState([this] { m_state.isLoading = false; });
    }
}

QCoro::Task<> SettingsOperations::saveState()
{
    try {
        co_await guarded(&m_state, storeSettings());
    } catch (const Failure& failure) {
        console::writeLine(u"Failed to save state: "_qs + failure.description());
    }
}

QCoro::Task<> SettingsOperations::storeSettings()
{
    PreferencesStore& store = m_preferences;
    keepDamagedPreferences(store, m_platform);
    StoredSettings settings;
    settings.initialDirectoryPath = m_state.initialDirectoryPath.value_or(QString());
    settings.currentDirectoryPath = m_state.currentDirectoryPath.value_or(QString());
    settings.selectedPaths = m_state.selectedFilePaths.toList();
    settings.projectIntro = documentText(m_state.projectIntroController);
    settings.promptText = documentText(m_state.promptTextController);
    settings.codeGenerationMode = enumName(m_state.codeGenerationMode);
    settings.directoryMode = enumName(m_state.directoryMode);
    settings.sendMode = enumName(m_state.sendMode);
    settings.isLoggedIn = m_state.isLoggedIn;
    if (m_state.isLoggedIn)
        settings.userPhoneNumber = m_state.userPhoneNumber.value_or(QString());
    writeStoredSettings(settings, store);
    m_state._saveAnonymizationRules(store);
    if (m_state.isLoggedIn) {
        // The preferences reach the disk in one durable write before the credential store
        // is asked, so a failing credential store cannot cost the other settings.
        store.commit();
        m_tokenMayBeStored = true; // from the moment the write is asked for
        co_await guarded(&m_state, m_secrets.write(tokenEntry, m_state.userApiToken.value_or(QString())));
    } else {
        store.remove(keys::userApiToken);
        store.commit();
        // Without a credential store, or with nothing in it, there is nothing to delete, and a
        // save that asked anyway would fail on every change.
        if (m_tokenMayBeStored)
            co_await guarded(&m_state, m_secrets.remove(tokenEntry));
    }
}

} // namespace tavrin
