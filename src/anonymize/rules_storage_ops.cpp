#include "anonymize/anonymization_rule.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "settings/preferences_store.h"
#include "settings/settings_keys.h"
#include "workspace/my_home_page_state.h"

namespace tavrin {

void MyHomePageState::_loadAnonymizationRules(PreferencesStore& store)
{
    // A value that is not a text throws out of here and stops the restore.
    const std::optional<QString> stored = store.readText(keys::anonymizationRules);
    if (!stored) {
        anonymizationRules.clear();
        return;
    }
    try {
        anonymizationRules = decodeAnonymizationRules(*stored);
        console::writeLine(u"Loaded "_qs + QString::number(anonymizationRules.size()) + u" anonymization rules.");
    } catch (const Failure& failure) {
        console::writeLine(u"Error loading anonymization rules: "_qs + failure.description());
        anonymizationRules.clear();
        store.markDamaged();
    }
}

void MyHomePageState::_saveAnonymizationRules(PreferencesStore& store)
{
    store.writeText(keys::anonymizationRules, encodeAnonymizationRules(anonymizationRules));
}

} // namespace tavrin
