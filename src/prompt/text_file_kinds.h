#pragma once

#include <QString>

namespace tavrin {

// Whether a file's contents go into a prompt, judged by the lower-cased extension of its
// last path component alone (either slash separates components). No file is touched.
bool _isLikelyTextFile(const QString& path);

// The extension as the text-file test sees it: from the last dot of the last component,
// dot included; empty when there is no dot or the only dot leads the name (".gitignore").
QString textFileExtension(QStringView path);

} // namespace tavrin
