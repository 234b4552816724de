#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// File names on Unix are bytes, not texts. A name that is not valid UTF-8 is turned into a
// text with each stray byte as a lone surrogate U+DC80..U+DCFF, and back into the very same
// bytes when the file is opened, so that every file the program lists can also be read.
// (Qt's own decoding puts U+FFFD in place of such bytes, and the name is lost.)
// Valid UTF-8 names are plain UTF-8 both ways.
QString fileNameText(QByteArrayView bytes);
QByteArray fileNameBytes(QStringView text);

// Whether `path` names a folder, links followed; false when it cannot be examined.
bool isFolderPath(const QString& path);

} // namespace tavrin
