#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>

namespace tavrin {

// What a text is made of, as far as a byte-pair tokenizer's cost goes: runs of ASCII letters
// are words, digits go in groups, punctuation mostly costs a token each, line breaks and
// runs of indentation cost one, and ideographs and other scripts cost by the character.
struct TokenFeatures
{
    qint64 bytes = 0;
    qint64 letters = 0; // ASCII letters
    qint64 words = 0; // runs of ASCII letters
    qint64 digits = 0;
    qint64 digitRuns = 0;
    qint64 punctuation = 0; // other ASCII that is not white space, controls included
    qint64 newlines = 0;
    qint64 spaceRuns = 0; // runs of two or more white-space bytes: indentation, blank lines
    qint64 ideographs = 0; // U+3000..U+9FFF: CJK ideographs, kana, CJK punctuation
    qint64 otherCharacters = 0; // every other character outside ASCII
};

// The rule's weights, one per feature, calibrated against the o200k_base tokenizer on a mixed
// corpus of sources, data files and prose in English and Chinese (bench/tokens/).
qint64 estimatedTokens(const TokenFeatures& features);

// Estimates the tokens of UTF-8 text given in pieces, cut anywhere (inside a character too):
// the result is the same as for the whole text at once. About a gigabyte a second, with no
// allocation; bytes that are not valid UTF-8 are counted as characters of another script.
class TokenEstimator
{
public:
    void add(QByteArrayView utf8);
    // The features so far, the trailing piece counted.
    TokenFeatures features() const;
    qint64 tokens() const { return estimatedTokens(features()); }

private:
    // Classifies `blocks` blocks of eight bytes; of the last, only the bytes in `lastValid`.
    void addBlocks(const char* data, qsizetype blocks, std::uint64_t lastValid);
    void flushLanes();

    TokenFeatures m_counts;
    // Per-byte counters of the classes, summed into m_counts before any can overflow, and the
    // class of the last byte seen, for runs that go on into the next block.
    std::uint64_t m_lanes[9] = {};
    int m_blocksInLanes = 0;
    std::uint64_t m_previous[4] = {};
    // Bytes at a piece's end that did not fill a block of eight.
    char m_pending[8] = {};
    int m_pendingCount = 0;
};

qint64 estimateTokens(QByteArrayView utf8);

} // namespace tavrin
