#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tavrin {

// One replacement: every occurrence of `originalString` becomes `placeholder`.
// Rules are told apart by `id` alone.
struct AnonymizationRule
{
    QString id;
    QString originalString;
    QString placeholder;

    QJsonObject toJson() const;
    // Throws Failure when a member is missing or not a JSON string; other members are ignored.
    static AnonymizationRule fromJson(const QJsonObject& object);
};

// The stored form of a rule list: a compact JSON array of rule objects, "[]" for none.
QString encodeAnonymizationRules(const QList<AnonymizationRule>& rules);
// Throws Failure when the text is not such an array.
QList<AnonymizationRule> decodeAnonymizationRules(const QString& text);

} // namespace tavrin
