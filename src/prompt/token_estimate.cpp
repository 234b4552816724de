#include "prompt/token_estimate.h"

#include <QChar>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrin {

namespace {

using F = TokenFeatures;

// The kind of a character: what piece it belongs to, and for a letter its script and case.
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

quint8 scriptOf(char32_t c)
{
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (in(0x00C0, 0x024F) || in(0x1E00, 0x1EFF) || in(0x2C60, 0x2C7F) || in(0xA720, 0xA7FF) || in(0xFF21, 0xFF5A))
        return latin;
    if (in(0x0370, 0x03FF) || in(0x1F00, 0x1FFF))
        return greek;
    if (in(0x0400, 0x052F) || in(0x1C80, 0x1C8F) || in(0x2DE0, 0x2DFF) || in(0xA640, 0xA69F))
        return cyrillic;
    if (in(0x0590, 0x05FF) || in(0xFB1D, 0xFB4F))
        return hebrew;
    if (in(0x0600, 0x06FF) || in(0x0750, 0x077F) || in(0x08A0, 0x08FF) || in(0xFB50, 0xFDFF) || in(0xFE70, 0xFEFF))
        return arabic;
    if (in(0x0900, 0x0DFF))
        return indic;
    if (in(0x0E00, 0x0EFF) || in(0x1000, 0x109F) || in(0x1780, 0x17FF))
        return thai;
    if (in(0xAC00, 0xD7AF) || in(0x1100, 0x11FF) || in(0x3130, 0x318F))
        return hangul;
    if (in(0x3040, 0x30FF) || in(0x31F0, 0x31FF) || in(0xFF66, 0xFF9F))
        return kana;
    if (in(0x3400, 0x4DBF) || in(0x4E00, 0x9FFF) || in(0xF900, 0xFAFF) || in(0x20000, 0x3FFFF))
        return han;
    return otherLetter;
}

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

quint8 kindOf(char32_t c)
{
    if (c < 0x80)
        return asciiKindOf(c);
    if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0xE0020 && c <= 0xE007F))
        return joiner;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Titlecase:
        return scriptOf(c) | capitalFlag;
    case QChar::Letter_Lowercase:
        return scriptOf(c) | smallFlag;
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return scriptOf(c);
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return mark;
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return digit;
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return blank;
    default:
        return c > 0xFFFF ? astralSymbol : wideSymbol;
    }
}

// The longest token o200k_base has for a run of one ASCII letter or punctuation character:
// a long run of it costs about its length divided by this (measured with js-tiktoken).
constexpr quint8 repeatPeriods[0x80] = {
    // clang-format off
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    //   !   "   #   $   %   &   '   (   )   *   +   ,   -   .   /
    0,  16,  4, 60,  4, 32,  2,  4,  4,  4, 64, 32,  4, 64, 60, 60,
    // 0-9   :   ;   <   =   >   ?
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 16,  8, 64,  8,  8,
    //  @  A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W   X  Y  Z  [  \  ]  ^  _
       8,  8, 4, 4, 2, 4, 8, 2, 2, 4, 2, 2, 4, 4, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 16, 4, 2, 2, 4, 2, 8, 60,
    //  `  a  b  c  d  e  f  g  h  i  j  k  l  m  n  o  p  q  r  s  t  u  v  w  x  y  z  {  |  }   ~
       2,  8, 4, 4, 4, 4, 8, 2, 4, 4, 2, 4, 8, 4, 2, 8, 2, 2, 4, 4, 2, 2, 4, 2, 8, 4, 2, 2, 4, 2, 32, 0,
    // clang-format on
};

qint64 repeatTokens(char32_t character, qint64 length)
{
    const qint64 period = repeatPeriods[character & 0x7F];
    return (length + period - 1) / period;
}

enum Lead : quint8 { spacedLead, punctuationLead, gluedLead };

// A word or a punctuation run this long, of one character, is costed by its repeats.
constexpr qint64 shortestRepeat = 6;

// The kinds of the Basic Multilingual Plane, looked up once: the text's characters are nearly
// all there, and a table read is far cheaper than Unicode's properties.
struct KindTable
{
    quint8 kinds[0x10000];
    KindTable()
    {
        for (char32_t c = 0; c < 0x10000; ++c)
            kinds[c] = kindOf(c);
    }
};

struct AsciiTable
{
    quint8 kinds[0x80];
    constexpr AsciiTable()
        : kinds()
    {
        for (char32_t c = 0; c < 0x80; ++c)
            kinds[c] = asciiKindOf(c);
    }
};
constexpr AsciiTable asciiKinds;

quint8 kindOfCharacter(char32_t c)
{
    static const KindTable table;
    return c < 0x10000 ? table.kinds[c] : kindOf(c);
}

// Fitted by bench/tokens/calibrate.py --fit; the README gives the error it leaves.
// Fitted by bench/tokens/calibrate.py --fit; the README gives the error it leaves.
constexpr double weights[F::count] = {
    0.8721, // spacedWords
    0.2600, // spacedLettersPast7
    1.0318, // ledWords
    1.1349, // gluedWords
    0.0000, // joinedLettersPast3
    0.0000, // joinedLettersPast7
    0.8730, // joinedLettersPast12
    0.4919, // capitalLetters
    0.0000, // allCapitalLetters
    1.0002, // repeatedLetterTokens
    1.0246, // digitGroups
    0.9865, // spacedDigits
    0.1432, // punctuation
    0.8341, // punctuationPieces
    1.0003, // repeatedPunctuationTokens
    1.1722, // lineBreakRuns
    0.9107, // blankRuns
    1.1474, // latinLetters
    0.0000, // latinWords
    0.3963, // greekLetters
    0.1925, // greekWords
    0.1876, // cyrillicLetters
    0.7271, // cyrillicWords
    1.2871, // rareCyrillicLetters
    0.4210, // hebrewLetters
    0.2772, // hebrewWords
    0.3785, // arabicLetters
    0.1703, // arabicWords
    0.4123, // indicLetters
    0.0000, // indicWords
    0.3511, // thaiLetters
    1.6107, // thaiWords
    0.5042, // hangulLetters
    0.7476, // hangulWords
    0.6289, // kanaLetters
    0.7616, // hanLetters
    0.2776, // cjkWords
    0.9755, // otherLetters
    0.9983, // otherWords
    0.6393, // wideSymbols
    1.9362, // astralSymbols
    0.5000, // joiners
    1.0000, // invalidBytes
};

} // namespace

const char* TokenFeatures::name(Feature feature)
{
    static const char* const names[count] = {
        "spacedWords",
        "spacedLettersPast7",
        "ledWords",
        "gluedWords",
        "joinedLettersPast3",
        "joinedLettersPast7",
        "joinedLettersPast12",
        "capitalLetters",
        "allCapitalLetters",
        "repeatedLetterTokens",
        "digitGroups",
        "spacedDigits",
        "punctuation",
        "punctuationPieces",
        "repeatedPunctuationTokens",
        "lineBreakRuns",
        "blankRuns",
        "latinLetters",
        "latinWords",
        "greekLetters",
        "greekWords",
        "cyrillicLetters",
        "cyrillicWords",
        "rareCyrillicLetters",
        "hebrewLetters",
        "hebrewWords",
        "arabicLetters",
        "arabicWords",
        "indicLetters",
        "indicWords",
        "thaiLetters",
        "thaiWords",
        "hangulLetters",
        "hangulWords",
        "kanaLetters",
        "hanLetters",
        "cjkWords",
        "otherLetters",
        "otherWords",
        "wideSymbols",
        "astralSymbols",
        "joiners",
        "invalidBytes",
    };
    return names[feature];
}

qint64 estimatedTokens(const TokenFeatures& features)
{
    double tokens = 0;
    for (int f = 0; f < F::count; ++f)
        tokens += weights[f] * double(features.values[f]);
    return static_cast<qint64>(std::llround(tokens));
}

TokenEstimator::TokenEstimator()
{
    kindOfCharacter(0); // the table is made before the first piece is timed
}

[[gnu::always_inline]] inline void TokenEstimator::endWord()
{
    auto& v = m_counts.values;
    if (!m_wordAscii) {
        v[scriptWords[m_wordScript - latin]] += 1;
    } else if (m_repeated && m_length >= shortestRepeat) {
        v[F::repeatedLetterTokens] += repeatTokens(m_firstCharacter, m_length);
        if (m_firstCharacter >= 'A' && m_firstCharacter <= 'Z')
            v[F::capitalLetters] -= m_length;
    } else {
        if (m_capitals == m_length && m_length >= 2) {
            v[F::capitalLetters] -= m_length;
            v[F::allCapitalLetters] += m_length;
        }
        endAsciiWord();
    }
}

[[gnu::always_inline]] inline void TokenEstimator::endAsciiWord()
{
    auto& v = m_counts.values;
    if (m_wordLead == spacedLead) {
        v[F::spacedWords] += 1;
        v[F::spacedLettersPast7] += std::max<qint64>(0, m_length - 7);
    } else {
        v[m_wordLead == punctuationLead ? F::ledWords : F::gluedWords] += 1;
        v[F::joinedLettersPast3] += std::max<qint64>(0, m_length - 3);
        v[F::joinedLettersPast7] += std::max<qint64>(0, m_length - 7);
        v[F::joinedLettersPast12] += std::max<qint64>(0, m_length - 12);
    }
}

[[gnu::always_inline]] inline void TokenEstimator::endPiece(bool leadsWord)
{
    auto& v = m_counts.values;
    switch (m_piece) {
    case Piece::word:
        endWord();
        break;
    case Piece::digits:
        v[F::digitGroups] += (m_length + 2) / 3;
        break;
    case Piece::space:
        // A line break right after punctuation joins it, unless a blank comes before a later one.
        v[F::lineBreakRuns] += m_lineBreak && (!m_breakJoinsPunctuation || m_breakAfterBlank);
        v[F::blankRuns] += m_blanksAfterBreak >= 2;
        break;
    case Piece::punctuation:
        if (m_repeated && m_length >= shortestRepeat) {
            v[F::repeatedPunctuationTokens] += repeatTokens(m_firstCharacter, m_length);
            v[F::punctuation] -= m_length;
        } else if (!leadsWord) {
            ++v[F::punctuationPieces];
        }
        break;
    case Piece::none:
        break;
    }
    m_piece = Piece::none;
}

[[gnu::always_inline]] inline void TokenEstimator::addCharacter(char32_t character, quint8 kindAndCase)
{
    auto& v = m_counts.values;
    const quint8 kind = kindAndCase & kindMask;
    if (isLetterKind(kind)) {
        const bool isSmall = kind == small || (kindAndCase & smallFlag);
        const bool isCapital = kind == capital || (kindAndCase & capitalFlag);
        // A capital after a small letter begins a word of its own ("camelCase" is two).
        if (m_piece != Piece::word || (isCapital && m_lastSmall)) {
            // A lone punctuation character that did not take a blank before it leads the word.
            const bool lead = m_piece == Piece::punctuation && m_length == 1 && !m_punctuationAfterBlank;
            const quint8 wordLead = lead ? punctuationLead : m_piece == Piece::space ? spacedLead : gluedLead;
            endPiece(lead);
            m_wordLead = wordLead;
            m_piece = Piece::word;
            m_length = 0;
            m_wordAscii = kind <= capital;
            m_wordScript = kind == mark ? quint8(otherLetter) : kind;
            m_firstCharacter = character;
            m_repeated = true;
            m_capitals = 0;
        }
        ++m_length;
        m_repeated = m_repeated && character == m_firstCharacter;
        if (kind == cyrillic && (character <= 0x040F || character >= 0x0450) && character != 0x0401
            && character != 0x0451)
            ++v[F::rareCyrillicLetters];
        if (kind == capital) {
            ++v[F::capitalLetters];
            ++m_capitals;
        }
        if (kind > capital) {
            // Outside ASCII a letter costs by its script; a mark by its word's.
            const quint8 script = kind == mark ? (m_wordScript > capital ? m_wordScript : quint8(otherLetter)) : kind;
            ++v[scriptLetters[script - latin]];
        } else if (!m_wordAscii && m_wordScript > capital) {
            ++v[scriptLetters[m_wordScript - latin]];
        }
        if (kind != mark)
            m_lastSmall = isSmall;
        return;
    }
    switch (kind) {
    case digit:
        if (m_piece != Piece::digits) {
            // A space before digits stays a piece of its own.
            if (m_piece == Piece::space && m_blanksAfterBreak > 0)
                ++v[F::spacedDigits];
            endPiece();
            m_piece = Piece::digits;
            m_length = 0;
        }
        ++m_length;
        return;
    case blank:
    case lineBreak:
        if (m_piece != Piece::space) {
            m_breakJoinsPunctuation = m_piece == Piece::punctuation && kind == lineBreak;
            endPiece();
            m_piece = Piece::space;
            m_lineBreak = false;
            m_breakAfterBlank = false;
            m_blanksAfterBreak = 0;
        }
        if (kind == lineBreak) {
            m_breakAfterBlank = m_breakAfterBlank || m_blanksAfterBreak > 0;
            m_lineBreak = true;
            m_blanksAfterBreak = 0;
        } else {
            ++m_blanksAfterBreak;
        }
        return;
    default:
        break;
    }
    if (m_piece != Piece::punctuation) {
        // One blank before punctuation goes with it (" =").
        m_punctuationAfterBlank = m_piece == Piece::space && m_blanksAfterBreak > 0;
        endPiece();
        m_piece = Piece::punctuation;
        m_length = 0;
        m_firstCharacter = character;
        m_repeated = kind == punctuation;
    }
    ++m_length;
    m_repeated = m_repeated && character == m_firstCharacter;
    switch (kind) {
    case punctuation:
        ++v[F::punctuation];
        break;
    case wideSymbol:
        ++v[F::wideSymbols];
        break;
    case astralSymbol:
        ++v[F::astralSymbols];
        break;
    case joiner:
        ++v[F::joiners];
        break;
    default:
        ++v[F::invalidBytes];
        break;
    }
}

namespace {

// The length of the UTF-8 sequence a byte begins, 0 for a byte that begins none.
int sequenceLength(unsigned char lead)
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

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

char32_t decode(const unsigned char* bytes, int length)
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

} // namespace

void TokenEstimator::add(QByteArrayView utf8)
{
    // The reading works on a copy whose address never leaves this function, so that the
    // compiler may keep its fields in registers: the bytes read could otherwise alias them.
    TokenEstimator local = *this;
    local.addText(utf8);
    *this = local;
}

[[gnu::always_inline]] inline void TokenEstimator::addText(QByteArrayView utf8)
{
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    m_counts.bytes += size;
    qsizetype at = 0;
    // Finish a character that the last piece cut. A pending sequence is always shorter
    // than the buffer; the bound says so to the optimiser, which cannot see it.
    while (m_pendingCount > 0 && m_pendingCount < qsizetype(sizeof m_pending) && at < size) {
        const int length = sequenceLength(m_pending[0]);
        if (!isContinuation(data[at])) {
            // The sequence was broken: its lead counts alone, the rest is read again.
            addCharacter(0, invalid);
            for (int i = 1; i < m_pendingCount; ++i)
                addCharacter(0, invalid);
            m_pendingCount = 0;
            break;
        }
        m_pending[m_pendingCount++] = data[at++];
        if (m_pendingCount == length) {
            const char32_t c = decode(m_pending, length);
            addCharacter(c, kindOfCharacter(c));
            m_pendingCount = 0;
        }
    }
    auto& v = m_counts.values;
    while (at < size) {
        const unsigned char byte = data[at];
        if (byte < 0x80) {
            // Runs that go on are taken whole here; only a piece's first character goes
            // through the general step.
            const quint8 kind = asciiKinds.kinds[byte];
            const auto runEnd = [&](quint8 of) {
                qsizetype end = at + 1;
                while (end < size && data[end] < 0x80 && asciiKinds.kinds[data[end]] == of)
                    ++end;
                return end;
            };
            if (kind == small && m_piece == Piece::word && m_wordAscii) {
                const qsizetype end = runEnd(small);
                if (m_repeated)
                    m_repeated
                        = std::all_of(data + at, data + end, [this](unsigned char b) { return b == m_firstCharacter; });
                m_length += end - at;
                m_lastSmall = true;
                at = end;
            } else if (kind == digit && m_piece == Piece::digits) {
                const qsizetype end = runEnd(digit);
                m_length += end - at;
                at = end;
            } else if (kind == punctuation && m_piece == Piece::punctuation) {
                const qsizetype end = runEnd(punctuation);
                if (m_repeated)
                    m_repeated
                        = std::all_of(data + at, data + end, [this](unsigned char b) { return b == m_firstCharacter; });
                v[F::punctuation] += end - at;
                m_length += end - at;
                at = end;
            } else if (kind == blank && m_piece == Piece::space) {
                const qsizetype end = runEnd(blank);
                m_blanksAfterBreak += end - at;
                at = end;
            } else {
                addCharacter(byte, kind);
                ++at;
            }
            continue;
        }
        const int length = sequenceLength(byte);
        if (length == 0) {
            addCharacter(0, invalid);
            ++at;
            continue;
        }
        int have = 1;
        while (have < length && at + have < size && isContinuation(data[at + have]))
            ++have;
        if (have == length) {
            const char32_t c = decode(data + at, length);
            addCharacter(c, kindOfCharacter(c));
            at += length;
        } else if (at + have == size) {
            std::memcpy(m_pending, data + at, size_t(have));
            m_pendingCount = have;
            at = size;
        } else {
            addCharacter(0, invalid);
            ++at;
        }
    }
}

TokenFeatures TokenEstimator::features() const
{
    TokenEstimator rest = *this;
    for (int i = 0; i < rest.m_pendingCount; ++i)
        rest.addCharacter(0, invalid);
    rest.m_pendingCount = 0;
    rest.endPiece();
    return rest.m_counts;
}

qint64 estimateTokens(QByteArrayView utf8)
{
    TokenEstimator estimator;
    estimator.add(utf8);
    return estimator.tokens();
}

} // namespace tavrin
