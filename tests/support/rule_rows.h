#pragma once

#include "anonymize/anonymization_rule.h"

#include <QStringList>

namespace tavrin::test {

// Rules written "id|originalString|placeholder", as the test tables give them.
inline QList<AnonymizationRule> rulesFrom(const QStringList& rows)
{
    QList<AnonymizationRule> rules;
    for (const QString& row : rows) {
        const QStringList parts = row.split(u'|');
        rules.append(AnonymizationRule{parts.at(0), parts.at(1), parts.at(2)});
    }
    return rules;
}

} // namespace tavrin::test
