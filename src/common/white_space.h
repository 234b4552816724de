#pragma once

#include <QString>
#include <QStringView>

namespace tavrin {

// The white space that the trims of the program remove: Unicode's White_Space and U+FEFF,
// which editors and pasted text leave at the start of a line without showing it.
// QString::trimmed() keeps U+FEFF.
bool isWhiteSpace(QChar c);

// `text` without the white space at either end.
QString trimmedText(const QString& text);

// Nothing is left once the white space at the ends is removed.
bool isBlankText(QStringView text);

} // namespace tavrin
