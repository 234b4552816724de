#include "anonymize/apply_rules.h"

#include <algorithm>

namespace tavrin {

QString _applyAnonymizationRules(QString text, const QList<AnonymizationRule>& rules,
                                 QList<AnonymizationRule>& appliedRules)
{
    for (const AnonymizationRule& rule : rules) {
        if (rule.originalString.trimmed().isEmpty())
            continue;
        if (!text.contains(rule.originalString, Qt::CaseSensitive))
            continue;
        text.replace(rule.originalString, rule.placeholder, Qt::CaseSensitive);
        const bool listed = std::any_of(appliedRules.cbegin(), appliedRules.cend(),
                                        [&rule](const AnonymizationRule& applied) { return applied.id == rule.id; });
        if (!listed)
            appliedRules.append(rule);
    }
    return text;
}

} // namespace tavrin
