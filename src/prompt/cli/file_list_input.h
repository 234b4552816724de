#pragma once

#include <QByteArrayView>
#include <QStringList>

namespace tavrin {

// The paths of a file list: one a line, as bytes, decoded as the window decodes file names
// (a name that is not UTF-8 still names its file). Empty lines are skipped and a carriage
// return before a line's end is dropped, so lists written on Windows read the same.
QStringList pathsInList(QByteArrayView list);

// The longest line a file list may have, in bytes: far beyond any path a system accepts.
inline constexpr qsizetype longestListLine = 1024 * 1024;

// The list in the file `source`, or on standard input for "-", without a leading byte-order mark. Throws Failure when
// it cannot be read or has a line longer than `longestListLine`.
QStringList readFileList(const QString& source);

} // namespace tavrin
