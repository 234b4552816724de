#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// Replaces the file at `path` with `bytes` in one step: the data goes to a temporary file
// beside it, is flushed to the disk, and is then renamed over the old file. A crash at any
// moment leaves either the old or the new file. Throws Failure on any error.
void writeFileDurably(const QString& path, const QByteArray& bytes);

// Same, for text: UTF-8 without a byte-order mark.
void writeTextFileDurably(const QString& path, const QString& text);

} // namespace tavrin
