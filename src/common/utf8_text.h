#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrin {

// Decodes bytes as strict UTF-8: a leading byte-order mark is dropped, and any invalid
// sequence (overlong forms, surrogates, truncated sequences, code points past U+10FFFF)
// makes the whole decode fail. Returns nothing on failure.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// The same check without decoding; a byte-order mark counts as content.
bool isValidUtf8Strict(QByteArrayView bytes);

// The length of the valid UTF-8 sequence that starts at `i`, or 0 when it is invalid.
qsizetype validUtf8SequenceLength(const unsigned char* data, qsizetype size, qsizetype i);

// Reads a whole file as strict UTF-8; throws Failure with a readable text on any problem.
QString readUtf8File(const QString& path);

// The same check, keeping the file's bytes as they are (a leading byte-order mark dropped).
QByteArray readUtf8FileBytes(const QString& path);

} // namespace tavrin
