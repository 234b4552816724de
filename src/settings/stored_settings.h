#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

class PreferencesStore;

// The workspace as the preferences file holds it. The anonymisation rules are kept by their
// own operations, which read them after the access token has been dealt with, and the token
// lives in the credential store.
struct StoredSettings
{
    std::optional<QString> initialDirectoryPath;
    std::optional<QString> currentDirectoryPath;
    QStringList selectedPaths;
    QString projectIntro;
    QString promptText;
    // The modes by their value names; an unknown name stands for the first value.
    std::optional<QString> codeGenerationMode;
    std::optional<QString> directoryMode;
    std::optional<QString> sendMode;
    bool isLoggedIn = false;
    std::optional<QString> userPhoneNumber; // present only while logged in
};

// Reads every key of the table in its order, a missing one as its default. Throws Failure at
// the first key that holds a value of another kind.
StoredSettings readStoredSettings(const PreferencesStore& store);
// Writes every key of the table; a key kept only when set goes while its value is none.
void writeStoredSettings(const StoredSettings& settings, PreferencesStore& store);

} // namespace tavrin
