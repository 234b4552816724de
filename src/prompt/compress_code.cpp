#include "prompt/compress_code.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

inline qsizetype nextLineFeed(const char* text, qsizetype size, qsizetype from)
{
    if (from >= size)
        return -1;
    const void* found = std::memchr(text + from, '\n', static_cast<size_t>(size - from));
    return found ? static_cast<const char*>(found) - text : -1;
}

// The first place at or after `from` that may start a line terminator (a line feed, a CR or
// the first byte of a separator) or, with `separators` false, that holds a line feed or a CR;
// `size` when none does. Texts with lone CRs and separators take the steps one after another,
// and this keeps their scans for line ends at memory speed.
inline qsizetype nextLineEndCandidate(const char16_t*, qsizetype, qsizetype from, bool)
{
    return from; // UTF-16 text is looked at unit by unit
}

inline qsizetype nextLineEndCandidate(const char* text, qsizetype size, qsizetype from, bool separators)
{
#ifdef __SSE2__
    const __m128i separator = _mm_set1_epi8(separators ? '\xE2' : '\n');
    for (; from + 16 <= size; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))),
            _mm_cmpeq_epi8(block, separator));
        if (const int mask = _mm_movemask_epi8(found))
            return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; from < size; ++from) {
        const char c = text[from];
        if (c == '\n' || c == '\r' || (separators && c == '\xE2'))
            return from;
    }
    return size;
}

template <typename Char>
inline void moveDown(Char* buffer, qsizetype to, qsizetype from, qsizetype count)
{
    if (to != from && count > 0)
        std::memmove(buffer + to, buffer + from, static_cast<size_t>(count) * sizeof(Char));
}

// The length of the trim space that ends at `end`, not reaching before `start`; 0 when none does.
inline qsizetype trimSpaceBefore(const char16_t* text, qsizetype start, qsizetype end)
{
    return end > start && isTrimSpace(text[end - 1]) ? 1 : 0;
}

// The same in UTF-8: U+0085 and U+00A0 take two bytes, the other non-ASCII spaces three.
// Lead bytes never occur inside a sequence, so a match of the last two or three bytes is a
// whole character.
inline bool isTrimSpace(unsigned char a, unsigned char b, unsigned char c)
{
    switch (a) {
    case 0xE1:
        return b == 0x9A && c == 0x80; // U+1680
    case 0xE2:
        return (b == 0x80 && (c <= 0x8A || c == 0xA8 || c == 0xA9 || c == 0xAF)) // U+2000..U+200A, U+2028,
                                                                                 // U+2029, U+202F
            || (b == 0x81 && c == 0x9F); // U+205F
    case 0xE3:
        return b == 0x80 && c == 0x80; // U+3000
    case 0xEF:
        return b == 0xBB && c == 0xBF; // U+FEFF
    default:
        return false;
    }
}

inline qsizetype trimSpaceBefore(const char* text, qsizetype start, qsizetype end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (end <= start)
        return 0;
    const unsigned char last = bytes[end - 1];
    if (last < 0x80)
        return isRegexSpace(last) ? 1 : 0;
    if (end - start >= 2 && bytes[end - 2] == 0xC2 && (last == 0x85 || last == 0xA0))
        return 2;
    if (end - start >= 3 && isTrimSpace(bytes[end - 3], bytes[end - 2], last))
        return 3;
    return 0;
}

inline qsizetype trimSpaceAt(const char16_t* text, qsizetype start, qsizetype end)
{
    return start < end && isTrimSpace(text[start]) ? 1 : 0;
}

inline qsizetype trimSpaceAt(const char* text, qsizetype start, qsizetype end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (start >= end)
        return 0;
    const unsigned char first = bytes[start];
    if (first < 0x80)
        return isRegexSpace(first) ? 1 : 0;
    if (end - start >= 2 && first == 0xC2 && (bytes[start + 1] == 0x85 || bytes[start + 1] == 0xA0))
        return 2;
    if (end - start >= 3 && isTrimSpace(first, bytes[start + 1], bytes[start + 2]))
        return 3;
    return 0;
}

// Step 1: right-trim every "\n"-separated piece. Returns the new length; works in place.
template <typename Char>
qsizetype trimLineEnds(Char* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype start = 0;
    while (true) {
        qsizetype end = nextLineFeed(text, size, start);
        const bool last = end < 0;
        if (last)
            end = size;
        qsizetype kept = end;
        while (const qsizetype space = trimSpaceBefore(text, start, kept))
            kept -= space;
        moveDown(text, written, start, kept - start);
        written += kept - start;
        if (last)
            return written;
        text[written++] = '\n';
        start = end + 1;
    }
}

// The length of the \s character at `at`, 0 when there is none.
inline qsizetype regexSpaceAt(const char16_t* text, qsizetype at, qsizetype /*size*/)
{
    return isRegexSpace(text[at]) ? 1 : 0;
}

// In UTF-8, \s is U+0085-free: of the two-byte spaces only U+00A0 belongs, and the three-byte
// ones are those the trims remove.
inline qsizetype regexSpaceAt(const char* text, qsizetype at, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char first = bytes[at];
    if (first < 0x80)
        return isRegexSpace(first) ? 1 : 0;
    if (first == 0xC2)
        return at + 1 < size && bytes[at + 1] == 0xA0 ? 2 : 0;
    return at + 2 < size && isTrimSpace(first, bytes[at + 1], bytes[at + 2]) ? 3 : 0;
}

// The length of the line terminator at `at`, 0 when there is none.
inline qsizetype lineTerminatorAt(const char16_t* text, qsizetype at, qsizetype /*size*/)
{
    return isLineTerminator(text[at]) ? 1 : 0;
}

inline qsizetype lineTerminatorAt(const char* text, qsizetype at, qsizetype size)
{
    const char first = text[at];
    if (first == '\n' || first == '\r')
        return 1;
    return first == '\xE2' && at + 2 < size && text[at + 1] == '\x80'
            && (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')
        ? 3
        : 0;
}

// Whether a line terminator ends just before `at`. In UTF-8 a lead byte never occurs inside a
// sequence, so the last three bytes matching a separator's are that separator.
inline bool lineTerminatorBefore(const char16_t* text, qsizetype at)
{
    return isLineTerminator(text[at - 1]);
}

inline bool lineTerminatorBefore(const char* text, qsizetype at)
{
    const char last = text[at - 1];
    if (last == '\n' || last == '\r')
        return true;
    return at >= 3 && (last == '\xA8' || last == '\xA9') && text[at - 2] == '\x80' && text[at - 3] == '\xE2';
}

// Where a /^\s+$/m match that begins at `start` ends, or -1 when none begins there. The
// greedy \s+ gives back characters until $ holds, that is at the text's end or just
// before a line terminator: the last one inside the run of \s, past its first character.
template <typename Char>
qsizetype blankMatchEnd(const Char* text, qsizetype size, qsizetype start)
{
    qsizetype runEnd = start;
    qsizetype lastTerminator = -1;
    while (runEnd < size) {
        const qsizetype space = regexSpaceAt(text, runEnd, size);
        if (space == 0)
            break;
        if (runEnd > start && lineTerminatorAt(text, runEnd, size))
            lastTerminator = runEnd;
        runEnd += space;
    }
    if (runEnd == start)
        return -1;
    return runEnd == size ? size : lastTerminator;
}

// Step 2: text.replace(/^\s+$/gm, ""). In place; returns the new length. The anchors look at
// the original text, so a removed part's last character still decides whether ^ holds
// right after it; reads never fall behind the write position, which stays at or before the
// start of the last removed part.
template <typename Char>
qsizetype removeBlankRuns(Char* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype copyFrom = 0;
    qsizetype position = 0;
    while (position < size) {
        const bool anchored = position == 0 || lineTerminatorBefore(text, position);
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
        qsizetype terminator = 0;
        while ((position = nextLineEndCandidate(text, size, position, true)) < size
               && (terminator = lineTerminatorAt(text, position, size)) == 0)
            ++position;
        position += terminator;
    }
    moveDown(text, written, copyFrom, size - copyFrom);
    return written + (size - copyFrom);
}

// Step 3: text.replace(/(\r?\n){2,}/g, "\n\n"). Each repetition is either "\r\n" or "\n".
template <typename Char>
qsizetype squeezeLineBreaks(Char* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype copyFrom = 0;
    qsizetype position = 0;
    while (position < size) {
        position = nextLineEndCandidate(text, size, position, false);
        if (position == size)
            break;
        const Char c = text[position];
        if (c != '\n' && c != '\r') {
            ++position;
            continue;
        }
        qsizetype end = position;
        int breaks = 0;
        while (end < size) {
            if (text[end] == '\n') {
                end += 1;
            } else if (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') {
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
        text[written++] = '\n';
        text[written++] = '\n';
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
template <typename Char>
qsizetype collapseEmptyLines(Char* text, qsizetype size)
{
    qsizetype written = 0;
    qsizetype copyFrom = 0;
    qsizetype position = nextLineFeed(text, size, 0);
    while (position >= 0) {
        qsizetype end = position + 1;
        while (end < size && text[end] == '\n')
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

// Step 4: trim the whole text. Returns the start of what is kept and shortens `size`.
template <typename Char>
qsizetype trimBothEnds(const Char* text, qsizetype& size)
{
    qsizetype start = 0;
    while (const qsizetype space = trimSpaceAt(text, start, size))
        start += space;
    while (const qsizetype space = trimSpaceBefore(text, start, size))
        size -= space;
    return start;
}

#ifdef __SSE2__
constexpr qsizetype blockBytes = 64;

// Copies 64 bytes and returns the mask of their line feeds, CRs and first bytes of separators.
inline std::uint64_t copyBlock(const char* from, char* to)
{
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * part), block);
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))),
            _mm_cmpeq_epi8(block, _mm_set1_epi8('\xE2')));
        mask |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(special))) << (16 * part);
    }
    return mask;
}

inline void moveBlock(const char* from, char* to)
{
    for (int part = 0; part < 4; ++part)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * part),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part)));
}
#else
constexpr qsizetype blockBytes = 0;
#endif

// Steps 1 to 3 in one pass from `text` into `out`, which has room for `size` + 64 bytes, for
// a text whose kept lines hold no lone CR and no line or paragraph separator (the usual
// case: then only line feeds end lines, and steps 2 and 3 leave at most two line feeds in a
// row). Returns the length written, or -1 when a kept line holds such a character.
//
// Bytes are copied 64 at a time: blocks of code then nearly always hold a line end, which keeps
// the processor's guess of that branch right. A block's line feeds, CRs and first bytes of a
// separator are taken from its mask one after another; at a line feed the line's trailing
// white space is taken back off `out`. Only when that moves the rest of the block (a trimmed
// line end, a dropped empty line) is the rest copied again.
qsizetype copyCompressedLines(const char* text, qsizetype size, char* out)
{
    qsizetype in = 0;
    qsizetype written = 0;
    qsizetype lineStart = 0; // where the current line begins in `out`
    qsizetype firstOdd = -1; // where the line's first CR or separator went, if any
    int feeds = 0; // line feeds written since the last line with text, at most two
    // A line ends where `written` is; false when it keeps a CR or separator.
    const auto endLine = [&] {
        while (const qsizetype space = trimSpaceBefore(out, lineStart, written))
            written -= space;
        if (firstOdd >= 0 && firstOdd < written)
            return false;
        if (written > lineStart) {
            out[written++] = '\n';
            feeds = 1;
        } else if (feeds < 2) {
            out[written++] = '\n';
            ++feeds;
        }
        lineStart = written;
        firstOdd = -1;
        return true;
    };
    // The CR or separator byte at `at` in `text` goes to `written`.
    const auto noteOdd = [&](qsizetype at) {
        if (firstOdd < 0
            && (text[at] == '\r'
                || (at + 2 < size && text[at + 1] == '\x80' && (text[at + 2] == '\xA8' || text[at + 2] == '\xA9'))))
            firstOdd = written;
    };
#ifdef __SSE2__
    while (in + blockBytes <= size) {
        const std::uint64_t special = copyBlock(text + in, out + written);
        if (special == 0) {
            in += blockBytes;
            written += blockBytes;
            continue;
        }
        std::uint64_t mask = special;
        const qsizetype blockStart = in;
        qsizetype behind = in - written; // a byte of the block at `i` went to `i - behind`
        while (mask != 0) {
            const qsizetype at = blockStart + __builtin_ctzll(mask);
            mask &= mask - 1;
            written = at - behind;
            if (text[at] != '\n') {
                noteOdd(at);
                continue;
            }
            if (!endLine())
                return -1;
            if (at + 1 - written != behind) {
                behind = at + 1 - written;
                // The rest of the block moved: copied again to where it now goes.
                if (at + 1 + blockBytes <= size)
                    moveBlock(text + at + 1, out + written);
                else
                    std::memcpy(out + written, text + at + 1, static_cast<size_t>(blockStart + blockBytes - at - 1));
            }
        }
        in = blockStart + blockBytes;
        written = in - behind;
    }
#endif
    while (in < size) {
        const char c = text[in];
        if (c == '\n') {
            if (!endLine())
                return -1;
            ++in;
            continue;
        }
        if (c == '\r' || c == '\xE2')
            noteOdd(in);
        out[written++] = c;
        ++in;
    }
    while (const qsizetype space = trimSpaceBefore(out, lineStart, written))
        written -= space;
    return firstOdd >= 0 && firstOdd < written ? -1 : written;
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

    const qsizetype start = trimBothEnds(buffer, size);
    text.truncate(size);
    text.remove(0, start);
    return text;
}

QByteArrayView compressCodeUtf8(QByteArrayView text, QByteArray& buffer)
{
    if (text.isEmpty())
        return {};
    buffer.resize(text.size() + 64);
    char* out = buffer.data();
    qsizetype size = copyCompressedLines(text.data(), text.size(), out);
    if (size < 0) {
        // A kept line holds a lone CR or a line or paragraph separator, which end lines for
        // the anchors of steps 2 and 3: the steps one after another, still on the bytes.
        std::memcpy(out, text.data(), static_cast<size_t>(text.size()));
        size = trimLineEnds(out, text.size());
        size = removeBlankRuns(out, size);
        size = squeezeLineBreaks(out, size);
    }
    const qsizetype start = trimBothEnds(out, size);
    return QByteArrayView(out + start, size - start);
}

} // namespace tavrin
