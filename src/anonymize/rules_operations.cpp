#include "anonymize/rules_operations.h"

#include "anonymize/anonymization_rule.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "settings/preferences_store.h"
#include "settings/settings_keys.h"
#include "workspace/my_home_page_state.h"

namespace tavrin {

RulesOperations::RulesOperations(MyHomePageState& state)
    : m_state(state)
{
}

void RulesOperations::loadAnonymizationRules(PreferencesStore& store)
{
    // A value that is not a text throws out of here and stops the restore.
    const std::optional<QString> stored = store.readText(keys::anonymizationRules);
    if (!stored) {
        m_state.anonymizationRules.clear();
        return;
    }
    try {
        m_state.anonymizationRules = decodeAnonymizationRules(*stored);
        console::writeLine(u"Loaded "_qs + QString::number(m_state.anonymizationRules.size())
                           + u" anonymization rules.");
    } catch (const Failure& failure) {
        console::writeLine(u"Error loading anonymization rules: "_qs + failure.description());
        m_state.anonymizationRules.clear();
        store.markDamaged();
    }
}

void RulesOperations::saveAnonymizationRules(PreferencesStore& store)
{
    store.writeText(keys::anonymizationRules, encodeAnonymizationRules(m_state.anonymizationRules));
}

void RulesOperations::applyRules(QList<AnonymizationRule> rules)
{
    m_state.setState([&] { m_state.anonymizationRules = std::move(rules); });
    m_state._saveState();
}

} // namespace tavrin
