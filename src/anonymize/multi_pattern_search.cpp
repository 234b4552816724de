#include "anonymize/multi_pattern_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#define TAVRIN_BUCKET_VECTORS
#include <immintrin.h>
#endif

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

// Past this many patterns, most nibbles are in every bucket and the filter lets nearly every
// place through; the window search does better then.
constexpr size_t mostBucketedPatterns = 24;
constexpr int bucketPrefix = 4;

using Candidates = std::vector<std::pair<qsizetype, unsigned>>; // a place and its buckets

inline unsigned bucketsAt(const char* text, const quint8 (*nibbleBuckets)[16])
{
    unsigned buckets = 0xFF;
    for (int k = 0; k < bucketPrefix; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        buckets &= nibbleBuckets[2 * k][byte & 15] & nibbleBuckets[2 * k + 1][byte >> 4];
    }
    return buckets;
}

#ifdef TAVRIN_BUCKET_VECTORS
bool hasShuffleBytes()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

__attribute__((target("ssse3"))) inline __m128i bucketsOf(__m128i bytes, __m128i low, __m128i high)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
    return _mm_and_si128(_mm_shuffle_epi8(low, _mm_and_si128(bytes, nibble)),
                         _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble)));
}

// The candidates among places [from, to), sixteen at a time; `to` - `from` is a multiple of 16
// and the text holds bucketPrefix - 1 bytes past `to`.
__attribute__((target("ssse3"))) void bucketCandidates(const char* text, qsizetype from, qsizetype to,
                                                       const quint8 (*nibbleBuckets)[16], Candidates& found)
{
    __m128i tables[2 * bucketPrefix];
    for (int i = 0; i < 2 * bucketPrefix; ++i)
        tables[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(nibbleBuckets[i]));
    for (qsizetype at = from; at < to; at += 16) {
        __m128i buckets = bucketsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), tables[0], tables[1]);
        for (int k = 1; k < bucketPrefix; ++k)
            buckets = _mm_and_si128(buckets,
                                    bucketsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + k)),
                                              tables[2 * k], tables[2 * k + 1]));
        unsigned places
            = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128()))) & 0xFFFF;
        if (places == 0)
            continue;
        alignas(16) quint8 lanes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), buckets);
        while (places != 0) {
            const int lane = __builtin_ctz(places);
            places &= places - 1;
            found.emplace_back(at + lane, lanes[lane]);
        }
    }
}
#endif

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
    if constexpr (std::is_same_v<Char, char>) {
        if (shortest >= bucketPrefix && m_patterns.size() <= mostBucketedPatterns) {
            m_bucketed = true;
            for (size_t i = 0; i < m_patterns.size(); ++i) {
                const size_t bucket = i * 8 / m_patterns.size();
                m_bucketPatterns[bucket].push_back(static_cast<qsizetype>(i));
                for (int k = 0; k < bucketPrefix; ++k) {
                    const auto byte = static_cast<unsigned char>(m_patterns[i][static_cast<size_t>(k)]);
                    m_nibbleBuckets[2 * k][byte & 15] |= quint8(1u << bucket);
                    m_nibbleBuckets[2 * k + 1][byte >> 4] |= quint8(1u << bucket);
                }
            }
        }
    }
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

// Every place whose first four bytes are in a common bucket is checked against that bucket's
// patterns, in their order; so are the last places, one by one.
template <typename Char>
void MultiPatternSearch<Char>::bucketSearch(std::basic_string_view<Char> text, Matches& matches) const
{
    if constexpr (std::is_same_v<Char, char>) {
        const qsizetype size = static_cast<qsizetype>(text.size());
        const qsizetype lastPlace = size - bucketPrefix; // the last place a pattern fits
        constexpr qsizetype chunk = 16 * 4096;
        Candidates found;
        qsizetype done = 0;
        const auto check = [&] {
            for (const auto& [place, buckets] : found) {
                for (unsigned rest = buckets; rest != 0; rest &= rest - 1) {
                    for (const qsizetype pattern : m_bucketPatterns[__builtin_ctz(rest)])
                        matchPattern(text, place, pattern, matches);
                }
            }
            found.clear();
        };
#ifdef TAVRIN_BUCKET_VECTORS
        if (hasShuffleBytes()) {
            // Vectors read bucketPrefix - 1 bytes past their sixteen places.
            const qsizetype vectorEnd = lastPlace < 0 ? 0 : (lastPlace + 1) / 16 * 16;
            while (done < vectorEnd) {
                const qsizetype to = std::min(vectorEnd, done + chunk);
                bucketCandidates(text.data(), done, to, m_nibbleBuckets, found);
                done = to;
                check();
            }
        }
#endif
        for (; done <= lastPlace; ++done) {
            if (const unsigned buckets = bucketsAt(text.data() + done, m_nibbleBuckets))
                found.emplace_back(done, buckets);
        }
        check();
    } else {
        Q_UNUSED(text);
        Q_UNUSED(matches);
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

    if (m_bucketed) {
        bucketSearch(text, matches);
        return matches;
    }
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
