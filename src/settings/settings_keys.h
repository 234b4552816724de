#pragma once

namespace tavrin::keys {

// Every stored key. Types and defaults: paths are texts (the empty text for none, missing
// means none; a missing current folder falls back to the root), selectedPaths a list of
// texts (missing: empty), the two request texts texts (missing: empty), the three modes
// their value names (missing or unknown: the first value), anonymizationRules the compact
// JSON array of rules (missing: none), isLoggedIn yes/no (missing: no), userPhoneNumber a
// text present only while logged in. The token lives in the credential store under
// userApiToken; the preferences key of that name is a legacy one that is moved out.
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

} // namespace tavrin::keys
