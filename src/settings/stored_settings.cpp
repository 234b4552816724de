/*
 * Moves settings between a StoredSettings and the preferences store by walking settingKeys, so
 * reading and writing visit the same keys under the same names. Each key's variant holds a pointer
 * to a StoredSettings member, and that member's type picks the store call: text, text list or
 * flag. Reading fills absent values with defaults, except that an optional text stays none.
 */
#include "settings/stored_settings.h"

#include "settings/preferences_store.h"
#include "settings/settings_keys.h"

namespace tavrin {

namespace {
// Joins several lambdas into one visitor. The using line puts their call operators into one
// overload set; without it a call would be ambiguous between the bases.
template <typename... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

StoredSettings readStoredSettings(const PreferencesStore& store)
{
    StoredSettings settings;
    for (const SettingKey& key : settingKeys) {
        const QStringView name(key.name);
        // A variant alternative without a matching lambda fails to compile, so a new field type
        // needs a branch both here and in the writer.
        std::visit(
            Overloaded{
                [&](std::optional<QString> StoredSettings::*field) { settings.*field = store.readText(name); },
                [&](QString StoredSettings::*field) { settings.*field = store.readText(name).value_or(QString()); },
                [&](QStringList StoredSettings::*field) {
                    settings.*field = store.readTextList(name).value_or(QStringList());
                },
                [&](bool StoredSettings::*field) { settings.*field = store.readBool(name).value_or(false); },
            },
            key.value);
    }
    return settings;
}

void writeStoredSettings(const StoredSettings& settings, PreferencesStore& store)
{
    for (const SettingKey& key : settingKeys) {
        const QStringView name(key.name);
        std::visit(Overloaded{
                       [&](std::optional<QString> StoredSettings::*field) {
                           const std::optional<QString>& value = settings.*field;
                           // With the flag unset, none is written as empty text, and the store
                           // then no longer tells none from an empty string.
                           if (!value && key.keptOnlyWhenSet)
                               store.remove(name);
                           else
                               store.writeText(name, value.value_or(QString()));
                       },
                       [&](QString StoredSettings::*field) { store.writeText(name, settings.*field); },
                       [&](QStringList StoredSettings::*field) { store.writeTextList(name, settings.*field); },
                       [&](bool StoredSettings::*field) { store.writeBool(name, settings.*field); },
                   },
                   key.value);
    }
}

} // namespace tavrin
