#include "prompt/compress_code.h"

#include <cstring>

namespace tavrin {

namespace {

// ECMAScript's \s: WhiteSpace (tab, VT, FF, space, U+FEFF, the Zs category) and LineTerminator.
inline bool isRegexSpace(char16_t c)
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0xA0)
        return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The set the trims remove: Unicode White_Space (which, unlike \s, has U+0085) plus U+FEFF.
inline bool isTrimSpace(char16_t c)
{
    return isRegexSpace(c) || c == 0x85;
}

inline bool isLineTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

inline qsizetype nextLineFeed(const char16_t* text, qsizetype size, qsizetype from)
{
    return QStringView(text, size).indexOf(u'\n', from);
}

inline void moveDown(char16_t* buffer, qsizetype to, qsizetype from, qsizetype count)
{
    if (to != from && count > 0)
        std::memmove(buffer + to, buffer + from, static_cast<size_t>(count) * sizeof(char16_t));
}

// Step 1: right-trim every "\n"-separated piece. Returns the new length; works in place.
qsizetype trimLineEnds(char16_t* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype start = 0;
    while (true) {
        qsizetype end = nextLineFeed(text, size, start);
        const bool last = end < 0;
        if (last)
            end = size;
        qsizetype kept = end;
        while (kept > start && isTrimSpace(text[kept - 1]))
            --kept;
        moveDown(text, written, start, kept - start);
        written += kept - start;
        if (last)
            return written;
        text[written++] = u'\n';
        start = end + 1;
    }
}

// Where a /^\s+$/m match that begins at `start` ends, or -1 when none begins there. The
// greedy \s+ gives back characters until $ holds, that is at the text's end or just
// before a line terminator.
qsizetype blankMatchEnd(const char16_t* text, qsizetype size, qsizetype start)
{
    qsizetype runEnd = start;
    while (runEnd < size && isRegexSpace(text[runEnd]))
        ++runEnd;
    if (runEnd == start)
        return -1;
    if (runEnd == size)
        return size;
    // text[runEnd] is not \s, so it is no line terminator: back off to the last one inside.
    for (qsizetype end = runEnd - 1; end > start; --end) {
        if (isLineTerminator(text[end]))
            return end;
    }
    return -1;
}

// Step 2: text.replace(/^\s+$/gm, ""). In place; returns the new length. The anchors look at
// the original text, so a removed part's last character still decides whether ^ holds
// right after it; reads never fall behind the write position.
qsizetype removeBlankRuns(char16_t* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype copyFrom = 0;
    qsizetype position = 0;
    while (position < size) {
        const bool anchored = position == 0 || isLineTerminator(text[position - 1]);
        if (anchored) {
            const qsizetype end = blankMatchEnd(text, size, position);
            if (end >= 0) {
                moveDown(text, written, copyFrom, position - copyFrom);
                written += position - copyFrom;
                copyFrom = end;
                position = end;
                continue;
            }
        }
        // The next place where ^ can hold is just after the next line terminator.
        while (position < size && !isLineTerminator(text[position]))
            ++position;
        ++position;
    }
    moveDown(text, written, copyFrom, size - copyFrom);
    return written + (size - copyFrom);
}

// Step 3: text.replace(/(\r?\n){2,}/g, "\n\n"). Each repetition is either "\r\n" or "\n".
qsizetype squeezeLineBreaks(char16_t* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype copyFrom = 0;
    qsizetype position = 0;
    while (position < size) {
        const char16_t c = text[position];
        if (c != u'\n' && c != u'\r') {
            ++position;
            continue;
        }
        qsizetype end = position;
        int breaks = 0;
        while (end < size) {
            if (text[end] == u'\n') {
                end += 1;
            } else if (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') {
                end += 2;
            } else {
                break;
            }
            ++breaks;
        }
        if (breaks < 2) {
            ++position;
            continue;
        }
        moveDown(text, written, copyFrom, position - copyFrom);
        written += position - copyFrom;
        text[written++] = u'\n';
        text[written++] = u'\n';
        copyFrom = end;
        position = end;
    }
    moveDown(text, written, copyFrom, size - copyFrom);
    return written + (size - copyFrom);
}

// Steps 2 and 3 for a text whose only line terminator is "\n", after step 1. Every non-empty
// line then ends in a character that is not white space, so /^\s+$/m matches only runs of
// empty lines, and it leaves one line feed of each: together with step 3, every run of three
// or more line feeds becomes two. Runs at the ends may stay longer; step 4 removes them.
qsizetype collapseEmptyLines(char16_t* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype copyFrom = 0;
    qsizetype position = nextLineFeed(text, size, 0);
    while (position >= 0) {
        qsizetype end = position + 1;
        while (end < size && text[end] == u'\n')
            ++end;
        if (end - position >= 3) {
            moveDown(text, written, copyFrom, position + 2 - copyFrom);
            written += position + 2 - copyFrom;
            copyFrom = end;
        }
        position = nextLineFeed(text, size, end);
    }
    moveDown(text, written, copyFrom, size - copyFrom);
    return written + (size - copyFrom);
}

bool hasOtherLineTerminators(QStringView text)
{
    return text.contains(u'\r') || text.contains(QChar(0x2028)) || text.contains(QChar(0x2029));
}

} // namespace

QString compressCode(QString text)
{
    if (text.isEmpty())
        return text;
    char16_t* buffer = reinterpret_cast<char16_t*>(text.data());
    qsizetype size = trimLineEnds(buffer, text.size());
    if (hasOtherLineTerminators(QStringView(buffer, size))) {
        size = removeBlankRuns(buffer, size);
        size = squeezeLineBreaks(buffer, size);
    } else {
        size = collapseEmptyLines(buffer, size);
    }

    // Step 4: trim the whole text.
    qsizetype start = 0;
    while (start < size && isTrimSpace(buffer[start]))
        ++start;
    while (size > start && isTrimSpace(buffer[size - 1]))
        --size;
    text.truncate(size);
    text.remove(0, start);
    return text;
}

} // namespace tavrin
