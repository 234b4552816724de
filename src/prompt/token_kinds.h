#pragma once

#include "prompt/token_estimate.h"

#include <QtGlobal>

// What the cut of a text for the token estimate knows of a character: the piece it belongs to,
// and for a letter its script and case. Shared by the estimate's readers.
namespace tavrin::token_cut {

using F = TokenFeatures;

enum Kind : quint8 {
    small, // ASCII a-z
    capital, // ASCII A-Z
    digit,
    blank, // white space other than a line break
    lineBreak, // CR, LF
    punctuation, // ASCII punctuation and controls
    latin,
    greek,
    cyrillic,
    hebrew,
    arabic,
    indic,
    thai,
    hangul,
    kana,
    han,
    otherLetter,
    mark, // joins the letter before it
    wideSymbol,
    astralSymbol,
    joiner,
    invalid,
};
constexpr quint8 kindMask = 0x1F;
constexpr quint8 smallFlag = 0x40; // a small letter outside ASCII
constexpr quint8 capitalFlag = 0x80; // a capital outside ASCII

constexpr bool isLetterKind(quint8 kind)
{
    return kind <= capital || (kind >= latin && kind <= mark);
}

// The letters and words features of each script, from `latin` on.
constexpr F::Feature scriptLetters[]
    = {F::latinLetters, F::greekLetters,  F::cyrillicLetters, F::hebrewLetters, F::arabicLetters, F::indicLetters,
       F::thaiLetters,  F::hangulLetters, F::kanaLetters,     F::hanLetters,    F::otherLetters,  F::otherLetters};
constexpr F::Feature scriptWords[]
    = {F::latinWords, F::greekWords,  F::cyrillicWords, F::hebrewWords, F::arabicWords, F::indicWords,
       F::thaiWords,  F::hangulWords, F::cjkWords,      F::cjkWords,    F::otherWords,  F::otherWords};

constexpr quint8 asciiKindOf(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return small;
    if (c >= 'A' && c <= 'Z')
        return capital;
    if (c >= '0' && c <= '9')
        return digit;
    if (c == '\n' || c == '\r')
        return lineBreak;
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
        return blank;
    return punctuation;
}

struct AsciiKinds
{
    quint8 kinds[0x80];
    constexpr AsciiKinds()
        : kinds()
    {
        for (char32_t c = 0; c < 0x80; ++c)
            kinds[c] = asciiKindOf(c);
    }
};
inline constexpr AsciiKinds asciiKinds;

// The kinds of the Basic Multilingual Plane, looked up once: the text's characters are nearly
// all there, and a table read is far cheaper than Unicode's properties. By pages of 256, and
// pages that are alike (all ideographs, all Hangul) shared, so that a text's pages stay in the
// processor's nearest cache.
struct PlaneKinds
{
    quint8 pageOf[0x100];
    quint8 pages[0x100][0x100];
};
const PlaneKinds& basicPlaneKinds();
// The kind of any character, for those past the Basic Multilingual Plane.
quint8 kindOf(char32_t c);

inline quint8 kindOfCharacter(const PlaneKinds& planeKinds, char32_t c)
{
    return c < 0x10000 ? planeKinds.pages[planeKinds.pageOf[c >> 8]][c & 0xFF] : kindOf(c);
}

// The tokens of a run of one ASCII character that is this long: about its length divided by
// the longest token o200k_base has for such a run.
qint64 repeatTokens(char32_t character, qint64 length);

// A word or a punctuation run this long, of one character, is costed by its repeats.
constexpr qint64 shortestRepeat = 6;

// What stood before a word.
enum Lead : quint8 { spacedLead, punctuationLead, gluedLead };

// The length of the UTF-8 sequence a byte begins, 0 for a byte that begins none.
constexpr int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

constexpr bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

constexpr char32_t decode(const unsigned char* bytes, int length)
{
    switch (length) {
    case 2:
        return char32_t(bytes[0] & 0x1F) << 6 | (bytes[1] & 0x3F);
    case 3:
        return char32_t(bytes[0] & 0x0F) << 12 | char32_t(bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F);
    default:
        return char32_t(bytes[0] & 0x07) << 18 | char32_t(bytes[1] & 0x3F) << 12 | char32_t(bytes[2] & 0x3F) << 6
            | (bytes[3] & 0x3F);
    }
}

} // namespace tavrin::token_cut
