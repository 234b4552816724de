#pragma once

#include <QtGlobal>
#include <string_view>
#include <vector>

namespace tavrin {

// Every place where any of a few patterns occurs in a text, overlapping ones included, in
// one pass. For UTF-16 text (`char16_t`) or UTF-8 bytes (`char`); patterns are never empty.
//
// When every pattern has two code units or more, the text is searched a window at a time
// (Wu and Manber's multi-pattern search): the window holds the first `m_window` units of a
// possible match, and the two units at its end tell how far it can move without passing
// over the start of any match. Shorter patterns are looked for at every place, through a
// filter of their first units.
template <typename Char>
class MultiPatternSearch
{
public:
    struct Match
    {
        qsizetype start;
        qsizetype end;
        qsizetype pattern;
    };
    struct Matches
    {
        std::vector<std::vector<qsizetype>> byPattern; // where each pattern starts, in order
        std::vector<Match> byPosition; // all of them, in the order of the text
    };

    MultiPatternSearch() = default;
    explicit MultiPatternSearch(std::vector<std::basic_string_view<Char>> patterns);

    Matches findAll(std::basic_string_view<Char> text) const;

private:
    void bucketSearch(std::basic_string_view<Char> text, Matches& matches) const;
    void windowSearch(std::basic_string_view<Char> text, Matches& matches) const;
    void findMatchesAt(std::basic_string_view<Char> text, qsizetype position, Matches& matches) const;
    void matchPattern(std::basic_string_view<Char> text, qsizetype position, qsizetype pattern, Matches& matches) const;

    std::vector<std::basic_string_view<Char>> m_patterns;
    // Where a match may begin: for patterns of one, two, three and four or more units, a bit
    // by a hash of their first (up to four) units.
    std::vector<quint64> m_starts[4];
    int m_startBits = 16; // the filters have 2^m_startBits bits
    std::vector<int> m_prefixLengths; // the prefix lengths in use
    qsizetype m_window = 0; // 0: no window search
    std::vector<quint8> m_shifts; // by slot, m_blockMask + 1 of them
    quint32 m_blockMask = 0;
    // The patterns whose window ends in each block slot: those of slot b are
    // m_blockPatterns[m_blockStart[b] .. m_blockStart[b + 1]).
    std::vector<quint32> m_blockStart;
    std::vector<qsizetype> m_blockPatterns;
    // The vector filter for bytes (the Teddy approach): the patterns fall into eight buckets in
    // their order, and for each of their first four bytes a table by low and by high nibble
    // holds the buckets that have that nibble there. A place where the four bytes' buckets
    // meet may start a match of those buckets' patterns.
    bool m_bucketed = false;
    alignas(16) quint8 m_nibbleBuckets[8][16] = {};
    std::vector<qsizetype> m_bucketPatterns[8]; // pattern numbers, ascending
};

extern template class MultiPatternSearch<char>;
extern template class MultiPatternSearch<char16_t>;

} // namespace tavrin
