/*
 * Turns the bytes of a reply into text, a JSON object and single values, and throws Failure where
 * the input does not fit. The Content-Type header picks the charset, the decoded text goes through
 * parseJsonObject(), and jsonText() and isNumberEqualTo() then read values out of that object. The
 * functions share no state.
 */
#include "account/reply_text.h"

#include "common/failure.h"
#include "common/json_text.h"
#include "common/utf8_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <array>

namespace tavrin {

namespace {

enum class Charset { utf8, ascii, latin1 };

Charset charsetOf(QByteArrayView contentTypeHeader)
{
    const QByteArray name = charsetParameter(contentTypeHeader);
    if (name == "utf-8" || name == "utf8")
        return Charset::utf8;
    // The registered names of US-ASCII.
    static constexpr std::array<const char*, 11> asciiNames{
        "us-ascii",  "ascii", "iso-ir-6", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso_646.irv:1991",
        "iso646-us", "us",    "ibm367",   "cp367",          "csascii"};
    if (std::any_of(asciiNames.begin(), asciiNames.end(), [&](const char* ascii) { return name == ascii; }))
        return Charset::ascii;
    return Charset::latin1;
}

} // namespace

QByteArray charsetParameter(QByteArrayView contentTypeHeader)
{
    const QList<QByteArray> fields = contentTypeHeader.toByteArray().split(';');
    // Field 0 is the media type, so the search starts after it. For 'text/plain; Charset="UTF-8"'
    // the second field gives utf-8.
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QByteArray field = fields[i].trimmed();
        const qsizetype equals = field.indexOf('=');
        if (equals < 0 || field.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = field.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // The first charset parameter decides, even when its value is empty; later ones are not
        // looked at.
        return value.trimmed().toLower();
    }
    return {};
}

QString decodeByContentType(QByteArrayView body, QByteArrayView contentTypeHeader)
{
    switch (charsetOf(contentTypeHeader)) {
    case Charset::utf8:
        return decodeUtf8Body(body);
    case Charset::ascii:
        // Where char is signed, a byte such as 0xE9 is negative and would slip past the comparison
        // without the cast.
        if (std::any_of(body.begin(), body.end(), [](char byte) { return static_cast<unsigned char>(byte) > 0x7f; }))
            throw Failure(u"响应体含有 US-ASCII 以外的字节"_qs);
        // Below 0x80 Latin-1 and ASCII are the same, so the Latin-1 conversion serves here too.
        return QString::fromLatin1(body);
    case Charset::latin1:
        break;
    }
    return QString::fromLatin1(body);
}

QString decodeUtf8Body(QByteArrayView body)
{
    std::optional<QString> text = decodeUtf8Strict(body);
    if (!text)
        throw Failure(u"响应体不是有效的 UTF-8"_qs);
    return *std::move(text);
}

QJsonObject parseJsonObject(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = parseJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(u"响应不是有效的 JSON: "_qs + error.errorString() + u" (位置 "_qs + QString::number(error.offset)
                      + u')');
    // An array such as [1] is valid JSON and passes the check above, but has no fields to read.
    if (!document.isObject())
        throw Failure(u"响应不是 JSON 对象"_qs);
    return document.object();
}

QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Qt writes JSON only for whole documents: wrap the value in an array and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The first and the last byte are the brackets: 42 is written as [42], four bytes, and the two
    // from index 1 are kept.
    return QString::fromUtf8(wrapped.sliced(1, wrapped.size() - 2));
}

bool isNumberEqualTo(const QJsonValue& value, double number)
{
    return value.isDouble() && value.toDouble() == number;
}

} // namespace tavrin
