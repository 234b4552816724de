/*
 * Walks the bytes line by line and builds a separate text for display only if some line is over
 * the limit. The file's own bytes stay whole in `bytes`, and stretches between cuts are copied in
 * one piece.
 */
#include "history/prompt_text.h"

#include <QString>

namespace tavrin {

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// A cut that would fall inside a multi-byte character moves back to its start.
qsizetype characterStart(const QByteArray& bytes, qsizetype at)
{
    // UTF-8 continuation bytes have the form 10xxxxxx. For C3 A9, a cut at A9 moves back to C3.
    while (at > 0 && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

QByteArray cutNote(qsizetype lineLength)
{
    return u" …［此行过长（%1 字节），只显示开头部分；完整内容请在系统编辑器中查看］"_qs.arg(lineLength).toUtf8();
}

} // namespace

PromptText promptTextFromBytes(QByteArray bytes, qsizetype lineLimit)
{
    PromptText text{std::move(bytes), false, {}};
    const QByteArray& all = text.bytes;
    const qsizetype size = all.size();
    QByteArray shown;
    qsizetype copiedUpTo = 0; // bytes before this are in `shown` already
    qsizetype lineStart = 0;
    while (lineStart <= size) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && !isLineEnd(all[lineEnd]))
            ++lineEnd;
        if (lineEnd - lineStart > lineLimit) {
            const qsizetype cutAt = characterStart(all, lineStart + lineLimit);
            shown.append(all.constData() + copiedUpTo, cutAt - copiedUpTo);
            shown.append(cutNote(lineEnd - lineStart));
            // With a limit of 4, "abcdef\nxy" gives "abcd" and the note for 6 bytes; copying
            // resumes at 6, so "\nxy" follows unchanged.
            copiedUpTo = lineEnd;
            text.cut = true;
        }
        if (lineEnd == size)
            break;
        lineStart = lineEnd + (all[lineEnd] == '\r' && lineEnd + 1 < size && all[lineEnd + 1] == '\n' ? 2 : 1);
    }
    if (!text.cut)
        return text;
    shown.append(all.constData() + copiedUpTo, size - copiedUpTo);
    text.shown = std::move(shown);
    return text;
}

} // namespace tavrin
