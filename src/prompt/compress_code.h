#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// Shrinks source text for a prompt: trailing white space goes from every line ("\r\n"
// becomes "\n"), runs of blank lines become one empty line, and the whole text is trimmed.
// Exactly the result of these ECMAScript steps, written as linear passes because regex
// engines either recurse per character or give up on long runs of blank lines:
//   text.split("\n").map(trimEnd).join("\n")
//       .replace(/^\s+$/gm, "").replace(/(\r?\n){2,}/g, "\n\n").trim()
// where both trims remove Unicode white space and U+FEFF.
QString compressCode(QString text);

// The same steps on valid UTF-8, without the round trip through UTF-16: the result is the
// UTF-8 of compressCode's and lies within `buffer`, which keeps its room from call to call.
QByteArrayView compressCodeUtf8(QByteArrayView text, QByteArray& buffer);

} // namespace tavrin
