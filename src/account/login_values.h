#pragma once

#include <QStringView>

namespace tavrin {

// The phone number and the token both go into the upload's Cookie header as they are, so
// each is checked before it is taken: a value with a ';', a space or a line break would add
// cookies or headers of its own to the request.

// A phone number: an optional leading '+' and 3 to 20 ASCII digits, nothing else.
bool isPhoneNumber(QStringView text);

// A token the Cookie header can carry unquoted: only the printable ASCII characters a cookie
// value allows (no space, '"', ',', ';' or '\'); the empty text too.
bool isCookieValue(QStringView text);

} // namespace tavrin
