#pragma once

#include "anonymize/anonymization_rule.h"

#include <QList>

namespace tavrin {

class MyHomePageState;
class PreferencesStore;

// The anonymisation rules: kept with the other settings, and replaced as a whole from the
// rules editor.
class RulesOperations
{
public:
    explicit RulesOperations(MyHomePageState& state);

    void loadAnonymizationRules(PreferencesStore& store);
    void saveAnonymizationRules(PreferencesStore& store);
    // Makes `rules` the rules in force and stores the settings.
    void applyRules(QList<AnonymizationRule> rules);

private:
    MyHomePageState& m_state;
};

} // namespace tavrin
