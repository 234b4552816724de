#pragma once

#include "anonymize/anonymization_rule.h"

#include <QList>
#include <QString>

namespace tavrin {

// Applies `rules` in list order, each on the result of the ones before it. Every rule that
// occurs in the text is appended to `appliedRules` unless a rule with its id is there already.
// A rule whose original string is blank never applies.
QString _applyAnonymizationRules(QString text, const QList<AnonymizationRule>& rules,
                                 QList<AnonymizationRule>& appliedRules);

} // namespace tavrin
