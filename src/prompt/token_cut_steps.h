#pragma once

#include "prompt/token_kinds.h"

#include <algorithm>

// The steps of the cut: one character at a time for any character, and a run at a time for
// runs of one kind of ASCII character. A run's step leaves the state as its characters' steps
// one by one would. Only the estimate's reader includes this.
namespace tavrin::token_cut {

using Piece = TokenCutState::Piece;

// What a word costs by what stood before it, by `Lead`.
constexpr F::Feature leadWords[] = {F::spacedWords, F::ledWords, F::gluedWords};

// Without a branch on the lead, which the text makes a guess at best.
[[gnu::always_inline]] inline void endAsciiWord(TokenFeatures& counts, quint8 lead, qint64 length)
{
    auto& v = counts.values;
    const bool spaced = lead == spacedLead;
    const qint64 past3 = std::max<qint64>(0, length - 3);
    const qint64 past7 = std::max<qint64>(0, length - 7);
    const qint64 past12 = std::max<qint64>(0, length - 12);
    v[leadWords[lead]] += 1;
    v[F::spacedLettersPast7] += spaced ? past7 : 0;
    v[F::joinedLettersPast3] += spaced ? 0 : past3;
    v[F::joinedLettersPast7] += spaced ? 0 : past7;
    v[F::joinedLettersPast12] += spaced ? 0 : past12;
}

[[gnu::always_inline]] inline void endWord(TokenCutState& s)
{
    auto& v = s.counts.values;
    if (!s.wordAscii) {
        v[scriptWords[s.wordScript - latin]] += 1;
    } else if (s.repeated && s.length >= shortestRepeat) {
        v[F::repeatedLetterTokens] += repeatTokens(s.firstCharacter, s.length);
        if (s.firstCharacter >= 'A' && s.firstCharacter <= 'Z')
            v[F::capitalLetters] -= s.length;
    } else {
        if (s.capitals == s.length && s.length >= 2) {
            v[F::capitalLetters] -= s.length;
            v[F::allCapitalLetters] += s.length;
        }
        endAsciiWord(s.counts, s.wordLead, s.length);
    }
}

// `leadsWord`: a word follows, which a lone punctuation character joins.
[[gnu::always_inline]] inline void endPiece(TokenCutState& s, bool leadsWord = false)
{
    auto& v = s.counts.values;
    switch (s.piece) {
    case Piece::word:
        endWord(s);
        break;
    case Piece::digits:
        v[F::digitGroups] += (s.length + 2) / 3;
        break;
    case Piece::space:
        // A line break right after punctuation joins it, unless a blank comes before a later one.
        v[F::lineBreakRuns] += s.lineBreak && (!s.breakJoinsPunctuation || s.breakAfterBlank);
        v[F::blankRuns] += s.blanksAfterBreak >= 2;
        break;
    case Piece::punctuation:
        if (s.repeated && s.length >= shortestRepeat) {
            v[F::repeatedPunctuationTokens] += repeatTokens(s.firstCharacter, s.length);
            v[F::punctuation] -= s.length;
        } else if (!leadsWord) {
            ++v[F::punctuationPieces];
        }
        break;
    case Piece::none:
        break;
    }
    s.piece = Piece::none;
}

// The steps that begin a piece, once the piece before it has ended; what they are given
// depends on that piece.
[[gnu::always_inline]] inline void beginWord(TokenCutState& s, quint8 lead, char32_t first, quint8 kind)
{
    s.wordLead = lead;
    s.piece = Piece::word;
    s.length = 0;
    s.wordAscii = kind <= capital;
    s.wordScript = kind == mark ? quint8(otherLetter) : kind;
    s.firstCharacter = first;
    s.repeated = true;
    s.capitals = 0;
}

[[gnu::always_inline]] inline void beginDigits(TokenCutState& s)
{
    s.piece = Piece::digits;
    s.length = 0;
}

[[gnu::always_inline]] inline void beginSpace(TokenCutState& s, bool breakJoinsPunctuation)
{
    s.breakJoinsPunctuation = breakJoinsPunctuation;
    s.piece = Piece::space;
    s.lineBreak = false;
    s.breakAfterBlank = false;
    s.blanksAfterBreak = 0;
}

[[gnu::always_inline]] inline void beginPunctuation(TokenCutState& s, bool afterBlank, char32_t first, bool ascii)
{
    s.punctuationAfterBlank = afterBlank;
    s.piece = Piece::punctuation;
    s.length = 0;
    s.firstCharacter = first;
    s.repeated = ascii;
}

// A word begins with `first`, of kind `kind` (no case flags).
[[gnu::always_inline]] inline void startWord(TokenCutState& s, char32_t first, quint8 kind)
{
    // A lone punctuation character that did not take a blank before it leads the word.
    const bool lead = s.piece == Piece::punctuation && s.length == 1 && !s.punctuationAfterBlank;
    const quint8 wordLead = lead ? punctuationLead : s.piece == Piece::space ? spacedLead : gluedLead;
    endPiece(s, lead);
    beginWord(s, wordLead, first, kind);
}

[[gnu::always_inline]] inline void startDigits(TokenCutState& s)
{
    // A space before digits stays a piece of its own.
    if (s.piece == Piece::space && s.blanksAfterBreak > 0)
        ++s.counts.values[F::spacedDigits];
    endPiece(s);
    beginDigits(s);
}

[[gnu::always_inline]] inline void startSpace(TokenCutState& s, bool withLineBreak)
{
    const bool joins = s.piece == Piece::punctuation && withLineBreak;
    endPiece(s);
    beginSpace(s, joins);
}

[[gnu::always_inline]] inline void startPunctuation(TokenCutState& s, char32_t first, bool ascii)
{
    // One blank before punctuation goes with it (" =").
    const bool afterBlank = s.piece == Piece::space && s.blanksAfterBreak > 0;
    endPiece(s);
    beginPunctuation(s, afterBlank, first, ascii);
}

[[gnu::always_inline]] inline void addLineBreaks(TokenCutState& s)
{
    if (s.piece != Piece::space)
        startSpace(s, true);
    s.breakAfterBlank = s.breakAfterBlank || s.blanksAfterBreak > 0;
    s.lineBreak = true;
    s.blanksAfterBreak = 0;
}

[[gnu::always_inline]] inline void addCharacter(TokenCutState& s, char32_t character, quint8 kindAndCase)
{
    auto& v = s.counts.values;
    const quint8 kind = kindAndCase & kindMask;
    if (isLetterKind(kind)) {
        const bool isSmall = kind == small || (kindAndCase & smallFlag);
        const bool isCapital = kind == capital || (kindAndCase & capitalFlag);
        // A capital after a small letter begins a word of its own ("camelCase" is two).
        if (s.piece != Piece::word || (isCapital && s.lastSmall))
            startWord(s, character, kind);
        ++s.length;
        s.repeated = s.repeated && character == s.firstCharacter;
        if (kind == cyrillic && (character <= 0x040F || character >= 0x0450) && character != 0x0401
            && character != 0x0451)
            ++v[F::rareCyrillicLetters];
        if (kind == capital) {
            ++v[F::capitalLetters];
            ++s.capitals;
        }
        if (kind > capital) {
            // Outside ASCII a letter costs by its script; a mark by its word's.
            const quint8 script = kind == mark ? (s.wordScript > capital ? s.wordScript : quint8(otherLetter)) : kind;
            ++v[scriptLetters[script - latin]];
        } else if (!s.wordAscii && s.wordScript > capital) {
            ++v[scriptLetters[s.wordScript - latin]];
        }
        if (kind != mark)
            s.lastSmall = isSmall;
        return;
    }
    switch (kind) {
    case digit:
        if (s.piece != Piece::digits)
            startDigits(s);
        ++s.length;
        return;
    case blank:
        if (s.piece != Piece::space)
            startSpace(s, false);
        ++s.blanksAfterBreak;
        return;
    case lineBreak:
        addLineBreaks(s);
        return;
    default:
        break;
    }
    if (s.piece != Piece::punctuation)
        startPunctuation(s, character, kind == punctuation);
    ++s.length;
    s.repeated = s.repeated && character == s.firstCharacter;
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

// A run of `count` ASCII letters in which no capital follows a small letter: the letters after
// its first join the word of its first. `capitals` of them are capitals; `allFirst`: all are its
// first letter; `endsSmall`: its last letter is small.
[[gnu::always_inline]] inline void addAsciiLetters(TokenCutState& s, unsigned char first, qint64 count, qint64 capitals,
                                                   bool allFirst, bool endsSmall)
{
    const bool firstCapital = first >= 'A' && first <= 'Z';
    if (s.piece != Piece::word || (firstCapital && s.lastSmall))
        startWord(s, first, firstCapital ? capital : small);
    s.length += count;
    s.repeated = s.repeated && allFirst && first == s.firstCharacter;
    s.counts.values[F::capitalLetters] += capitals;
    s.capitals += capitals;
    // In a word that began outside ASCII, ASCII letters cost by the word's script.
    if (!s.wordAscii)
        s.counts.values[scriptLetters[s.wordScript - latin]] += count;
    s.lastSmall = endsSmall;
}

[[gnu::always_inline]] inline void addAsciiDigits(TokenCutState& s, qint64 count)
{
    if (s.piece != Piece::digits)
        startDigits(s);
    s.length += count;
}

[[gnu::always_inline]] inline void addBlanks(TokenCutState& s, qint64 count)
{
    if (s.piece != Piece::space)
        startSpace(s, false);
    s.blanksAfterBreak += count;
}

// A run of `count` ASCII punctuation characters; `allFirst`: all are its first.
[[gnu::always_inline]] inline void addAsciiPunctuation(TokenCutState& s, unsigned char first, qint64 count,
                                                       bool allFirst)
{
    if (s.piece != Piece::punctuation)
        startPunctuation(s, first, true);
    s.length += count;
    s.repeated = s.repeated && allFirst && first == s.firstCharacter;
    s.counts.values[F::punctuation] += count;
}

} // namespace tavrin::token_cut
