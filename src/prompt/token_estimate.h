#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <array>

namespace tavrin {

// What a text is made of, as far as a byte-pair tokenizer's cost goes. The text is cut the
// way such tokenizers cut it before merging bytes: words (a run of letters, split where a small
// letter meets a capital), groups of up to three digits, runs of punctuation and symbols, runs
// of white space. Each piece costs by its kind, its script and its length.
struct TokenFeatures
{
    enum Feature {
        spacedWords, // words of ASCII letters after a blank or at a line's start
        spacedLettersPast7, // letters of such words beyond the 7th
        ledWords, // words of ASCII letters that a punctuation character leads
        gluedWords, // words of ASCII letters right after digits, punctuation or another word
        joinedLettersPast3, // letters of led and glued words beyond the third, 7th and 12th
        joinedLettersPast7,
        joinedLettersPast12,
        capitalLetters, // ASCII capitals, but for those of words all in capitals
        allCapitalLetters, // letters of words all in capitals ("HTTP"), two or more
        repeatedLetterTokens, // words of one ASCII letter repeated, costed by that letter's longest token
        digitGroups, // a digit run of n digits makes ceil(n / 3) groups
        spacedDigits, // a lone space before digits, which stays a piece of its own
        punctuation, // ASCII punctuation and controls
        punctuationPieces, // runs of punctuation and symbols that stand as pieces of their own
        repeatedPunctuationTokens, // runs of one ASCII character repeated, costed as repeated letters
        lineBreakRuns, // runs of white space that hold a line break
        blankRuns, // runs of two or more spaces or tabs (after the line break of a run too)
        latinLetters, // letters outside ASCII, by script; marks count with their letter
        latinWords, // words whose first letter is of the script
        greekLetters,
        greekWords,
        cyrillicLetters,
        cyrillicWords,
        rareCyrillicLetters, // Cyrillic letters outside the Russian alphabet
        hebrewLetters,
        hebrewWords,
        arabicLetters,
        arabicWords,
        indicLetters, // Devanagari to Sinhala
        indicWords,
        thaiLetters, // Thai, Lao, Khmer, Myanmar
        thaiWords,
        hangulLetters,
        hangulWords,
        kanaLetters,
        hanLetters, // CJK ideographs
        cjkWords, // words of ideographs or kana
        otherLetters,
        otherWords,
        wideSymbols, // punctuation and symbols from U+0080 to U+FFFF
        astralSymbols, // emoji and other characters past U+FFFF that are no letters
        joiners, // zero-width joiners and variation selectors that bind emoji
        invalidBytes,
        count
    };

    qint64 bytes = 0;
    std::array<qint64, count> values{};

    qint64 operator[](Feature feature) const { return values[feature]; }
    static const char* name(Feature feature);
};

// The rule's weights, one per feature, fitted against the o200k_base tokenizer on a corpus of
// sources, data, prose in many languages, emoji and encoded data (bench/tokens/).
qint64 estimatedTokens(const TokenFeatures& features);

// Where the cut of a text stands between two pieces of input: the features so far, the piece
// being read and what it has been so far.
struct TokenCutState
{
    enum class Piece : quint8 { none, word, digits, punctuation, space };

    TokenFeatures counts;
    Piece piece = Piece::none;
    qint64 length = 0; // of the piece, in characters
    qint64 capitals = 0; // of the word
    quint8 wordScript = 0; // the script of the word's first letter
    bool wordAscii = true;
    quint8 wordLead = 0; // what stood before the word: a blank, a punctuation character, else
    bool lastSmall = false; // the last letter was a small one: a capital now starts a word
    char32_t firstCharacter = 0;
    bool repeated = true; // the piece is one ASCII character repeated
    bool lineBreak = false; // a white-space run holds a line break
    bool breakJoinsPunctuation = false; // the run began with a line break right after punctuation
    bool breakAfterBlank = false; // a line break after a blank: a piece of its own
    qint64 blanksAfterBreak = 0;
    bool punctuationAfterBlank = false; // a punctuation run takes the blank before it
    // Bytes of a character that the piece given so far cut.
    unsigned char pending[4] = {};
    int pendingCount = 0;
};

// Estimates the tokens of UTF-8 text given in pieces, cut anywhere (inside a character too):
// the result is the same as for the whole text at once. With no allocation; a byte that is not
// part of valid UTF-8 counts on its own.
class TokenEstimator
{
public:
    TokenEstimator();

    void add(QByteArrayView utf8);
    // The features so far, the trailing piece counted.
    TokenFeatures features() const;
    qint64 tokens() const { return estimatedTokens(features()); }

private:
    TokenCutState m_state;
};

qint64 estimateTokens(QByteArrayView utf8);

} // namespace tavrin
