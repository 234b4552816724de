#pragma once

#include "settings/stored_settings.h"

#include <array>
#include <variant>

namespace tavrin {

namespace keys {

// The names of the stored keys. The token lives in the credential store under userApiToken;
// the preferences key of that name is a legacy one that is moved out. anonymizationRules holds
// the compact JSON array of rules (missing: none).
inline constexpr char16_t initialDirectoryPath[] = u"initialDirectoryPath";
inline constexpr char16_t currentDirectoryPath[] = u"currentDirectoryPath";
inline constexpr char16_t selectedPaths[] = u"selectedPaths";
inline constexpr char16_t projectIntro[] = u"projectIntro";
inline constexpr char16_t promptText[] = u"promptText";
inline constexpr char16_t codeGenerationMode[] = u"codeGenerationMode";
inline constexpr char16_t directoryMode[] = u"directoryMode";
inline constexpr char16_t sendMode[] = u"sendMode";
inline constexpr char16_t anonymizationRules[] = u"anonymizationRules";
inline constexpr char16_t isLoggedIn[] = u"isLoggedIn";
inline constexpr char16_t userPhoneNumber[] = u"userPhoneNumber";
inline constexpr char16_t userApiToken[] = u"userApiToken";

} // namespace keys

// One stored key and the value it keeps. The kind and the default follow from the value's
// type: an optional text (missing: none; none is stored as the empty text unless the key is
// kept only when set), a text (missing: empty), a list of texts (missing: empty) or yes/no
// (missing: no).
struct SettingKey
{
    using Value = std::variant<std::optional<QString> StoredSettings::*, QString StoredSettings::*,
                               QStringList StoredSettings::*, bool StoredSettings::*>;

    const char16_t* name;
    Value value;
    bool keptOnlyWhenSet = false;
};

// Every key of the preferences file but the rules', in the order the restore reads them: a
// file with more than one damaged key reports the first of these.
inline constexpr std::array<SettingKey, 10> settingKeys{{
    {keys::initialDirectoryPath, &StoredSettings::initialDirectoryPath},
    {keys::currentDirectoryPath, &StoredSettings::currentDirectoryPath},
    {keys::selectedPaths, &StoredSettings::selectedPaths},
    {keys::projectIntro, &StoredSettings::projectIntro},
    {keys::promptText, &StoredSettings::promptText},
    {keys::codeGenerationMode, &StoredSettings::codeGenerationMode},
    {keys::directoryMode, &StoredSettings::directoryMode},
    {keys::sendMode, &StoredSettings::sendMode},
    {keys::isLoggedIn, &StoredSettings::isLoggedIn},
    {keys::userPhoneNumber, &StoredSettings::userPhoneNumber, true},
}};

} // namespace tavrin
