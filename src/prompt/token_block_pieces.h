#pragma once

#include "prompt/token_block_masks.h"
#include "prompt/token_cut_steps.h"

#include <bit>

// The pieces that lie wholly inside a stretch of ASCII in a block, counted from the block's
// masks rather than stepped through: sums of bits for most features, a short loop over the
// words, the digit runs and the runs of white space that hold a line break for the rest. What
// a piece costs depends on the two bytes before it and the byte after it, and all are in the
// stretch. Only the estimate's reader includes this.
namespace tavrin::token_cut {

inline int bitCount(std::uint64_t x)
{
#ifdef __POPCNT__
    return std::popcount(x);
#else
    // Without the instruction, the library's call would cost more than this.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56);
#endif
}

inline bool bitAt(std::uint64_t mask, int i)
{
    return mask >> i & 1;
}

// The bits from `from` up to `to`, 0 <= from <= to <= 64.
constexpr std::uint64_t bitsBetween(int from, int to)
{
    const auto below = [](int n) { return n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1; };
    return below(to) & ~below(from);
}

// Every bit from `from` up to `to` is set in `mask`.
constexpr bool allSet(std::uint64_t mask, int from, int to)
{
    const std::uint64_t bits = bitsBetween(from, to);
    return (mask & bits) == bits;
}

// Counts every piece that begins from `from` up to `to`, and ends the piece of `s`, which
// ends at `from`. Pieces begin at `from` and at `to`; the bytes from `from - 2` to `to` are
// ASCII, `to` below 64. Counts nothing and returns false when a run of one punctuation
// character six long or more is among them: the steps cost those by their repeats.
inline bool countPieces(TokenCutState& s, const BlockMasks& m, const unsigned char* bytes, int from, int to)
{
    const std::uint64_t region = bitsBetween(from, to);
    const std::uint64_t same = m.same;
    const std::uint64_t sixSame = same & same << 1 & same << 2 & same << 3 & same << 4;
    if (m.punctuation & sixSame & region)
        return false;
    const std::uint64_t letters = m.letters, capitals = m.capitals, blanks = m.blanks, breaks = m.lineBreaks;
    const std::uint64_t punctuation = m.punctuation, space = blanks | breaks;
    auto& v = s.counts.values;

    // A lone punctuation character that no blank came before leads the word after it.
    endPiece(s, bitAt(letters, from) && s.piece == Piece::punctuation && s.length == 1 && !s.punctuationAfterBlank);

    v[F::capitalLetters] += bitCount(capitals & region);
    v[F::punctuation] += bitCount(punctuation & region);
    const std::uint64_t punctuationStarts = punctuation & ~(punctuation << 1) & region;
    const std::uint64_t leading = punctuationStarts & letters >> 1 & ~(blanks << 1);
    v[F::punctuationPieces] += bitCount(punctuationStarts & ~leading);

    // A space before digits stays a piece of its own; digits go in groups of three.
    if (std::uint64_t digitStarts = m.digits & ~(m.digits << 1) & region) {
        v[F::spacedDigits] += bitCount(digitStarts & blanks << 1);
        qint64 digitGroups = 0;
        for (; digitStarts; digitStarts &= digitStarts - 1) {
            const int at = std::countr_zero(digitStarts);
            digitGroups += (std::countr_one(m.digits >> at) + 2) / 3;
        }
        v[F::digitGroups] += digitGroups;
    }

    // Runs of white space that end in two blanks or more after their last line break.
    v[F::blankRuns] += bitCount(blanks & blanks << 1 & ~(space >> 1) & region);
    // A run with a line break, unless it begins with one right after punctuation and has no
    // blank before a line break.
    qint64 lineBreakRuns = 0;
    for (std::uint64_t lineBreaks = breaks & region; lineBreaks;) {
        const int at = std::countr_zero(lineBreaks);
        const int start = at + 1 - std::countl_one(space << (63 - at));
        const int end = at + std::countr_one(space >> at);
        const bool joins = bitAt(punctuation, start - 1) && bitAt(breaks, start);
        const bool breakAfterBlank = breaks & blanks << 1 & bitsBetween(start, end);
        lineBreakRuns += !joins || breakAfterBlank;
        lineBreaks &= ~bitsBetween(0, end);
    }
    v[F::lineBreakRuns] += lineBreakRuns;

    // A word begins after what is no letter, and where a capital follows a small letter. The
    // sums are kept apart from the counts, which a store would otherwise hold up.
    const std::uint64_t splits = capitals & (letters & ~capitals) << 1;
    const std::uint64_t wordEnds = ~letters | splits;
    qint64 spacedWords = 0, ledWords = 0, gluedWords = 0, spacedPast7 = 0, past3 = 0, past7 = 0, past12 = 0;
    qint64 allCapitals = 0;
    for (std::uint64_t words = ((letters & ~(letters << 1)) | splits) & region; words; words &= words - 1) {
        const int at = std::countr_zero(words);
        const int length = 1 + std::countr_zero(wordEnds >> (at + 1));
        // Sums and masks rather than branches: a word's length and lead are a guess at best.
        const std::uint64_t others = ~same >> (at + 1) & ((std::uint64_t(1) << (length - 1)) - 1);
        if ((length >= shortestRepeat) & (others == 0)) [[unlikely]] {
            v[F::repeatedLetterTokens] += repeatTokens(bytes[at], length);
            v[F::capitalLetters] -= bitAt(capitals, at) ? length : 0;
            continue;
        }
        // Capitals come first in a word: it is all capitals when they reach its end.
        const bool allCapital = (length >= 2) & (std::countr_one(capitals >> at) >= length);
        allCapitals += length & -qint64(allCapital);
        const bool spaced = bitAt(space, at - 1);
        const bool led = bitAt(punctuation, at - 1) & !bitAt(punctuation | blanks, at - 2);
        spacedWords += spaced;
        ledWords += led;
        gluedWords += !spaced & !led;
        const qint64 joined = -qint64(!spaced);
        const qint64 over7 = std::max(0, length - 7);
        spacedPast7 += over7 & ~joined;
        past3 += std::max(0, length - 3) & joined;
        past7 += over7 & joined;
        past12 += std::max(0, length - 12) & joined;
    }
    v[F::spacedWords] += spacedWords;
    v[F::ledWords] += ledWords;
    v[F::gluedWords] += gluedWords;
    v[F::spacedLettersPast7] += spacedPast7;
    v[F::joinedLettersPast3] += past3;
    v[F::joinedLettersPast7] += past7;
    v[F::joinedLettersPast12] += past12;
    v[F::capitalLetters] -= allCapitals;
    v[F::allCapitalLetters] += allCapitals;
    // The case of the last letter outlives its word: a mark may begin the next one.
    if (const std::uint64_t inRegion = letters & region)
        s.lastSmall = !bitAt(capitals, 63 - std::countl_zero(inRegion));
    return true;
}

// Begins the piece at `at` after the pieces `countPieces` counted, which end there.
inline void beginPieceAt(TokenCutState& s, const BlockMasks& m, const unsigned char* bytes, int at)
{
    const unsigned char byte = bytes[at];
    switch (asciiKinds.kinds[byte]) {
    case small:
    case capital: {
        const bool led = bitAt(m.punctuation, at - 1) && !bitAt(m.punctuation | m.blanks, at - 2);
        const quint8 lead = bitAt(m.blanks | m.lineBreaks, at - 1) ? spacedLead : led ? punctuationLead : gluedLead;
        beginWord(s, lead, byte, asciiKinds.kinds[byte]);
        // The letter before, if any, is of another word.
        s.lastSmall = false;
        break;
    }
    case digit:
        s.counts.values[F::spacedDigits] += bitAt(m.blanks, at - 1);
        beginDigits(s);
        break;
    case blank:
        beginSpace(s, false);
        break;
    case lineBreak:
        beginSpace(s, bitAt(m.punctuation, at - 1));
        break;
    default:
        beginPunctuation(s, bitAt(m.blanks, at - 1), byte, true);
        break;
    }
}

} // namespace tavrin::token_cut
