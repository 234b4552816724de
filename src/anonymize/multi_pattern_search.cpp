#include "anonymize/multi_pattern_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tavrin {

namespace {

constexpr qsizetype longestWindow = 255; // a shift fits in a byte

// The slot of two units at a window's end, under a mask of the table's size. The search waits
// on one look-up of the shift table after another, so the table is kept small enough for the
// processor's first-level cache: at most 4,096 slots for bytes. For UTF-16, pairs of ASCII
// characters get a slot each in the largest table.
template <typename Char>
constexpr quint32 mostBlockSlots = std::is_same_v<Char, char> ? 4096 : 65536;

inline quint32 blockIndex(char before, char last, quint32 mask)
{
    return (quint32(static_cast<unsigned char>(before)) << 4 ^ static_cast<unsigned char>(last)) & mask;
}

inline quint32 blockIndex(char16_t before, char16_t last, quint32 mask)
{
    return (quint32(before) << 7 ^ quint32(last)) & mask;
}

// Tables sized to the patterns: a slot for each of `entries` in thirty-two on average keeps
// look-ups that hit a pattern's slot by chance rare, and a few patterns over a short text
// (every file of a project, every fuzz input) do not pay for filling tables made for many.
quint32 slotsFor(size_t entries, quint32 most)
{
    quint32 slots = 64;
    while (slots < most && slots < entries * 32)
        slots *= 2;
    return slots;
}

inline quint64 unitValue(char unit)
{
    return static_cast<unsigned char>(unit);
}

inline quint64 unitValue(char16_t unit)
{
    return unit;
}

// A hash of `bits` bits (at most 16) of the first `count` (1 to 4) units at `text`.
template <typename Char>
inline quint32 prefixHash(const Char* text, int count, int bits)
{
    quint64 key = 0;
    for (int i = 0; i < count; ++i)
        key = key << 16 | unitValue(text[i]);
    return static_cast<quint32>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

inline bool testBit(const std::vector<quint64>& bits, quint32 index)
{
    return (bits[index >> 6] >> (index & 63)) & 1u;
}

inline void setBit(std::vector<quint64>& bits, quint32 index)
{
    bits[index >> 6] |= quint64(1) << (index & 63);
}

} // namespace

template <typename Char>
MultiPatternSearch<Char>::MultiPatternSearch(std::vector<std::basic_string_view<Char>> patterns)
    : m_patterns(std::move(patterns))
{
    if (m_patterns.empty())
        return;
    m_startBits = 6;
    while (m_startBits < 16 && (size_t(1) << m_startBits) < m_patterns.size() * 64)
        ++m_startBits;
    for (const auto& pattern : m_patterns) {
        const int count = static_cast<int>(std::min<size_t>(pattern.size(), 4));
        if (m_starts[count - 1].empty()) {
            m_starts[count - 1].assign((size_t(1) << m_startBits) / 64, 0);
            m_prefixLengths.push_back(count);
        }
        setBit(m_starts[count - 1], prefixHash(pattern.data(), count, m_startBits));
    }

    qsizetype shortest = std::numeric_limits<qsizetype>::max();
    for (const auto& pattern : m_patterns)
        shortest = std::min(shortest, static_cast<qsizetype>(pattern.size()));
    if (shortest < 2)
        return;
    m_window = std::min(shortest, longestWindow);
    const quint32 slots = slotsFor(m_patterns.size() * static_cast<size_t>(m_window - 1), mostBlockSlots<Char>);
    m_blockMask = slots - 1;
    m_shifts.assign(slots, static_cast<quint8>(m_window - 1));
    for (const auto& pattern : m_patterns) {
        for (qsizetype last = 1; last < m_window; ++last) {
            quint8& shift = m_shifts[blockIndex(pattern[last - 1], pattern[last], m_blockMask)];
            shift = std::min(shift, static_cast<quint8>(m_window - 1 - last));
        }
    }
    m_blockStart.assign(slots + 1, 0);
    std::vector<quint32> ends;
    for (const auto& pattern : m_patterns) {
        ends.push_back(blockIndex(pattern[m_window - 2], pattern[m_window - 1], m_blockMask));
        ++m_blockStart[ends.back() + 1];
    }
    for (size_t block = 1; block < m_blockStart.size(); ++block)
        m_blockStart[block] += m_blockStart[block - 1];
    m_blockPatterns.resize(m_patterns.size());
    std::vector<quint32> filled(m_blockStart.begin(), m_blockStart.end() - 1);
    for (size_t i = 0; i < m_patterns.size(); ++i) // in pattern order within each block
        m_blockPatterns[filled[ends[i]]++] = static_cast<qsizetype>(i);
}

template <typename Char>
inline void MultiPatternSearch<Char>::matchPattern(std::basic_string_view<Char> text, qsizetype position,
                                                   qsizetype index, Matches& matches) const
{
    const auto& pattern = m_patterns[static_cast<size_t>(index)];
    const Char* here = text.data() + position;
    if (pattern.front() == here[0] && pattern.size() <= text.size() - static_cast<size_t>(position)
        && std::memcmp(here, pattern.data(), pattern.size() * sizeof(Char)) == 0) {
        matches.byPattern[static_cast<size_t>(index)].push_back(position);
        matches.byPosition.push_back({position, position + static_cast<qsizetype>(pattern.size()), index});
    }
}

// The patterns that occur at `position`.
template <typename Char>
inline void MultiPatternSearch<Char>::findMatchesAt(std::basic_string_view<Char> text, qsizetype position,
                                                    Matches& matches) const
{
    for (size_t i = 0; i < m_patterns.size(); ++i)
        matchPattern(text, position, static_cast<qsizetype>(i), matches);
}

// A window ending in two units that no pattern holds within its first `m_window` units cannot
// overlap the start of a match: it moves on at once. Each step waits for the look-up of the
// step before, so a long text is cut into four lanes, searched in step with each other: the
// processor then works on four look-ups at a time. A lane ends where the next one begins.
template <typename Char>
void MultiPatternSearch<Char>::windowSearch(std::basic_string_view<Char> text, Matches& matches) const
{
    constexpr int laneCount = 4;
    const Char* units = text.data();
    const qsizetype size = static_cast<qsizetype>(text.size());
    const quint32 mask = m_blockMask;
    const qsizetype firstEnd = m_window - 1;
    const qsizetype laneLength = size > 4096 ? (size - firstEnd) / laneCount : size;
    qsizetype ends[laneCount];
    qsizetype limits[laneCount];
    for (int lane = 0; lane < laneCount; ++lane) {
        ends[lane] = std::min(size, firstEnd + lane * laneLength);
        limits[lane] = lane + 1 == laneCount ? size : std::min(size, firstEnd + (lane + 1) * laneLength);
    }
    std::array<Matches, laneCount> laneMatches;
    laneMatches[0] = std::move(matches);
    for (int lane = 1; lane < laneCount; ++lane)
        laneMatches[lane].byPattern.resize(m_patterns.size());

    const auto step = [&](int lane) {
        qsizetype& end = ends[lane];
        const quint32 block = blockIndex(units[end - 1], units[end], mask);
        const quint8 shift = m_shifts[block];
        if (shift != 0) {
            end += shift;
            return;
        }
        // Only the patterns whose window ends in this slot can start here.
        for (quint32 i = m_blockStart[block]; i < m_blockStart[block + 1]; ++i)
            matchPattern(text, end - m_window + 1, m_blockPatterns[i], laneMatches[lane]);
        ++end;
    };
    while (ends[0] < limits[0] && ends[1] < limits[1] && ends[2] < limits[2] && ends[3] < limits[3]) {
        step(0);
        step(1);
        step(2);
        step(3);
    }
    for (int lane = 0; lane < laneCount; ++lane) {
        while (ends[lane] < limits[lane])
            step(lane);
    }

    matches = std::move(laneMatches[0]);
    for (int lane = 1; lane < laneCount; ++lane) {
        const Matches& more = laneMatches[lane];
        matches.byPosition.insert(matches.byPosition.end(), more.byPosition.begin(), more.byPosition.end());
        for (size_t pattern = 0; pattern < m_patterns.size(); ++pattern)
            matches.byPattern[pattern].insert(matches.byPattern[pattern].end(), more.byPattern[pattern].begin(),
                                              more.byPattern[pattern].end());
    }
}

template <typename Char>
typename MultiPatternSearch<Char>::Matches MultiPatternSearch<Char>::findAll(std::basic_string_view<Char> text) const
{
    Matches matches;
    matches.byPattern.resize(m_patterns.size());
    if (m_patterns.empty())
        return matches;
    const Char* units = text.data();
    const qsizetype size = static_cast<qsizetype>(text.size());

    if (m_window > 0) {
        windowSearch(text, matches);
        return matches;
    }

    for (qsizetype position = 0; position < size; ++position) {
        const qsizetype left = size - position;
        for (const int count : m_prefixLengths) {
            if (count <= left && testBit(m_starts[count - 1], prefixHash(units + position, count, m_startBits))) {
                findMatchesAt(text, position, matches);
                break;
            }
        }
    }
    return matches;
}

template class MultiPatternSearch<char>;
template class MultiPatternSearch<char16_t>;

} // namespace tavrin
