#include "common/json_text.h"

namespace tavrin {

namespace {

constexpr char bomBytes[] = "\xEF\xBB\xBF";

// The bytes with every U+FEFF inside a string literal written as an escape; outside strings
// they stay as they were, so what the parser accepts or refuses there does not change.
QByteArray escapeByteOrderMarksInStrings(const QByteArray& bytes)
{
    QByteArray result;
    bool inString = false;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (!inString) {
            inString = c == '"';
        } else if (c == '\\') {
            ++i; // the escaped character cannot end the string
        } else if (c == '"') {
            inString = false;
        } else if (c == bomBytes[0] && QByteArrayView(bytes).sliced(i).startsWith(bomBytes)) {
            result += QByteArrayView(bytes).sliced(copied, i - copied);
            result += "\\ufeff";
            i += 2;
            copied = i + 1;
        }
    }
    if (copied == 0)
        return bytes;
    result += QByteArrayView(bytes).sliced(copied);
    return result;
}

} // namespace

QJsonDocument parseJson(const QByteArray& bytes, QJsonParseError* error)
{
    return QJsonDocument::fromJson(escapeByteOrderMarksInStrings(bytes), error);
}

} // namespace tavrin
