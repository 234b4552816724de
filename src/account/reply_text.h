#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QJsonObject;
class QJsonValue;

namespace tavrin {

// The charset parameter of a Content-Type header value, lower-case and without quotes;
// empty when the header names none.
QByteArray charsetParameter(QByteArrayView contentTypeHeader);

// Decodes a reply body by the charset its Content-Type header names: UTF-8 for UTF-8,
// US-ASCII for ASCII, and ISO-8859-1 for Latin-1, for a charset without support and when
// none is named. Bytes that the chosen charset cannot decode throw Failure.
QString decodeByContentType(QByteArrayView body, QByteArrayView contentTypeHeader);

// Decodes strict UTF-8 (a leading byte-order mark dropped); throws Failure on invalid bytes.
QString decodeUtf8Body(QByteArrayView body);

// Parses JSON text that must be an object; throws Failure otherwise.
QJsonObject parseJsonObject(const QString& text);

// The text form of a JSON value as the user sees it: a text as it is, anything else as
// compact JSON (42, 1.5, true, null, {"a":1}).
QString jsonText(const QJsonValue& value);

// True when the value is a JSON number equal to `number` (written 1 or 1.0 alike); a text
// holding the digits is not a number.
bool isNumberEqualTo(const QJsonValue& value, double number);

} // namespace tavrin
