#pragma once

#include <QByteArray>

namespace tavrin {

// Past this many bytes a line is shown cut. The editor lays a line out whole on every paint
// and key press that touches it, at a cost that grows with its length: some 20 ms at 64 KiB,
// seconds at a few MiB.
inline constexpr qsizetype longLineLimit = 64 * 1024;

// A prompt as the viewer holds it: the file's own bytes (strict UTF-8, line ends as written),
// and the text the editor is given to show.
struct PromptText
{
    QByteArray bytes;
    bool cut = false;
    QByteArray shown; // while cut: a copy of `bytes` with every over-long line cut and noted

    const QByteArray& shownBytes() const { return cut ? shown : bytes; }

    bool operator==(const PromptText&) const = default;
};

// Cuts every line longer than `lineLimit` bytes after its first `lineLimit` bytes (never
// inside a character) and puts a note in place of the rest; the line end stays. CR, LF and
// CR LF all end a line, as they do in the editor. Linear in the size of `bytes`.
PromptText promptTextFromBytes(QByteArray bytes, qsizetype lineLimit = longLineLimit);

} // namespace tavrin
