/*
 * Converts rules to and from their stored JSON text. encodeAnonymizationRules() writes each object
 * by hand to fix the member order and leaves only the escaping of strings to QJsonDocument.
 * decodeAnonymizationRules() parses the whole text and builds each rule through fromJson(), which
 * looks members up by name, so their order does not matter there.
 */
#include "anonymize/anonymization_rule.h"

#include "common/failure.h"
#include "common/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavrin {

namespace {
// Tells a missing member from one of the wrong type; QJsonValue::toString() alone would turn both
// into a null string without an error.
QString stringMember(const QJsonObject& object, QLatin1StringView name)
{
    const auto it = object.constFind(name);
    if (it == object.constEnd())
        throw Failure(u"rule member \""_qs + name + u"\" is missing");
    if (!it->isString())
        throw Failure(u"rule member \""_qs + name + u"\" is not a string");
    return it->toString();
}
} // namespace

QJsonObject AnonymizationRule::toJson() const
{
    // QJsonObject sorts its keys, which would not keep the member order; the encoder below
    // writes the members itself.
    return QJsonObject{{u"id"_qs, id}, {u"originalString"_qs, originalString}, {u"placeholder"_qs, placeholder}};
}

AnonymizationRule AnonymizationRule::fromJson(const QJsonObject& object)
{
    // Braced initializers run left to right, so with several bad members the first in this order
    // is the one reported.
    return AnonymizationRule{stringMember(object, QLatin1StringView("id")),
                             stringMember(object, QLatin1StringView("originalString")),
                             stringMember(object, QLatin1StringView("placeholder"))};
}

namespace {
// A JSON string literal, escaped as RFC 8259 requires.
QString jsonString(const QString& text)
{
    // QJsonDocument escapes correctly; wrap the text in an array and strip the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The text a"b is serialized as ["a\"b"]; dropping the first and last byte leaves the quoted
    // literal "a\"b".
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
} // namespace

QString encodeAnonymizationRules(const QList<AnonymizationRule>& rules)
{
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const AnonymizationRule& rule = rules[i];
        if (i > 0)
            text += u',';
        text += u"{\"id\":" + jsonString(rule.id) + u",\"originalString\":" + jsonString(rule.originalString)
            + u",\"placeholder\":" + jsonString(rule.placeholder) + u'}';
    }
    text += u']';
    return text;
}

QList<AnonymizationRule> decodeAnonymizationRules(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = parseJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(u"not valid JSON: "_qs + error.errorString());
    if (!document.isArray())
        throw Failure(u"not a JSON array"_qs);
    QList<AnonymizationRule> rules;
    const QJsonArray array = document.array();
    rules.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            throw Failure(u"an element is not a JSON object"_qs);
        // A bad element throws and discards the rules read so far: the caller gets the full list
        // or none.
        rules.append(AnonymizationRule::fromJson(element.toObject()));
    }
    return rules;
}

} // namespace tavrin
