/*
 * Checks character by character whether a phone number or a token has the form a request header
 * needs.
 */
#include "account/login_values.h"

namespace tavrin {

bool isPhoneNumber(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    // The '+' is already gone, so digits alone count: "+12" fails with two, and so do "" and "+".
    if (text.size() < 3 || text.size() > 20)
        return false;
    for (const QChar c : text) {
        // Comparing with the ASCII range refuses digits of other scripts, which QChar::isDigit()
        // would accept.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool isCookieValue(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = u > 0x20 && u < 0x7F && u != u'"' && u != u',' && u != u';' && u != u'\\';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace tavrin
