#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrin {

// Decodes bytes as strict UTF-8: a leading byte-order mark is dropped, and any invalid
// sequence (overlong forms, surrogates, truncated sequences, code points past U+10FFFF)
// makes the whole decode fail. Returns nothing on failure.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// Reads a whole file as strict UTF-8; throws Failure with a readable text on any problem.
QString readUtf8File(const QString& path);

} // namespace tavrin
