#include "prompt/token_estimate.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin {

namespace {

// The text is classified eight bytes at a time in one 64-bit word: each class is a mask with
// the high bit of every byte that belongs to it. No table and no branch per byte, which keeps
// a selection of many megabytes within a few milliseconds.
constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t high = 0x8080808080808080ULL;
constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;

// Bytes whose low seven bits are at least `n`; exact per byte, no carry crosses a byte.
constexpr std::uint64_t atLeast(std::uint64_t lowBits, unsigned n)
{
    return (lowBits + ones * (128 - n)) & high;
}

constexpr std::uint64_t inRange(std::uint64_t lowBits, unsigned first, unsigned last)
{
    return atLeast(lowBits, first) & ~atLeast(lowBits, last + 1);
}

constexpr std::uint64_t equalTo(std::uint64_t block, unsigned char value)
{
    const std::uint64_t diff = block ^ (ones * value);
    return ~(((diff & low7) + low7) | diff) & high;
}

// Where a run of the class begins: the byte is in it, the one before is not.
constexpr std::uint64_t runStarts(std::uint64_t mask, std::uint64_t& previous)
{
    const std::uint64_t before = (mask << 8) | previous;
    previous = (mask >> 56) & 0x80;
    return mask & ~before;
}

enum Lane { letters, words, digits, digitRuns, punctuation, newlines, spaceRuns, ideographs, leadBytes, laneCount };
enum Run { letterRun, digitRun, spaceRun, longSpaceRun, runCount };

// Per-byte counters of 0..255 added up.
qint64 laneSum(std::uint64_t lanes)
{
    constexpr std::uint64_t evenBytes = 0x00FF00FF00FF00FFULL;
    const std::uint64_t pairs = (lanes & evenBytes) + ((lanes >> 8) & evenBytes);
    return static_cast<qint64>((pairs * 0x0001000100010001ULL) >> 48);
}

// The counting loop works on a copy in locals, so that the compiler keeps it in registers.
struct BlockCounter
{
    std::uint64_t lanes[laneCount];
    std::uint64_t previous[runCount];

    void add(std::uint64_t block, std::uint64_t valid)
    {
        const std::uint64_t ascii = ~block & valid;
        const std::uint64_t lowBits = block & low7;
        const std::uint64_t folded = (block | ones * 0x20) & low7;

        const std::uint64_t letter = ascii & inRange(folded, 'a', 'z');
        const std::uint64_t digit = ascii & inRange(lowBits, '0', '9');
        const std::uint64_t newline = equalTo(block, '\n') & valid;
        const std::uint64_t space
            = (equalTo(block, ' ') | equalTo(block, '\t') | newline | equalTo(block, '\r')) & valid;
        // A character outside ASCII begins with a byte of the form 11xxxxxx.
        const std::uint64_t lead = block & (block << 1) & high & valid;
        // The second and later bytes of a run of white space.
        const std::uint64_t spaceGoesOn = space & ((space << 8) | previous[spaceRun]);
        previous[spaceRun] = (space >> 56) & 0x80;

        lanes[letters] += letter >> 7;
        lanes[words] += runStarts(letter, previous[letterRun]) >> 7;
        lanes[digits] += digit >> 7;
        lanes[digitRuns] += runStarts(digit, previous[digitRun]) >> 7;
        lanes[punctuation] += (ascii & ~letter & ~digit & ~space) >> 7;
        lanes[newlines] += newline >> 7;
        lanes[spaceRuns] += runStarts(spaceGoesOn, previous[longSpaceRun]) >> 7;
        // Three-byte characters led by E3..E9 are U+3000..U+9FFF.
        lanes[ideographs] += (lead & inRange(lowBits, 0x63, 0x69)) >> 7;
        lanes[leadBytes] += lead >> 7;
    }
};

#if defined(__SSE2__)
// The same classes sixteen bytes at a time, where the processor has SSE2 (every x86-64): a
// class is a mask of 0xFF bytes, and each is counted per byte by subtracting it (0xFF is -1).
// Returns how many bytes it took, a multiple of sixteen; the runs go on in `previous`.
qsizetype addVectors(const char* data, qsizetype size, std::uint64_t (&previous)[runCount], TokenFeatures& counts)
{
    const auto bytes = [](char value) { return _mm_set1_epi8(value); };
    const auto carried = [](std::uint64_t previousByte) { return _mm_cvtsi64_si128(previousByte ? 0xFF : 0); };
    const auto lastByte
        = [](__m128i mask) { return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(mask, 15))) & 0x80; };
    const auto sum = [](__m128i lanes) {
        const __m128i pairs = _mm_sad_epu8(lanes, _mm_setzero_si128());
        return static_cast<qint64>(_mm_cvtsi128_si64(pairs) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(pairs, pairs)));
    };
    __m128i previousLetter = carried(previous[letterRun]);
    __m128i previousDigit = carried(previous[digitRun]);
    __m128i previousSpace = carried(previous[spaceRun]);
    __m128i previousLongSpace = carried(previous[longSpaceRun]);
    __m128i lastLetter = _mm_setzero_si128(), lastDigit = lastLetter, lastSpace = lastLetter, lastLong = lastLetter;
    const qsizetype vectors = size / 16;
    for (qsizetype done = 0; done < vectors;) {
        __m128i lanes[laneCount];
        for (__m128i& lane : lanes)
            lane = _mm_setzero_si128();
        const qsizetype end = std::min<qsizetype>(vectors, done + 255);
        for (; done < end; ++done) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * done));
            const __m128i folded = _mm_or_si128(v, bytes(0x20));
            const __m128i letter
                = _mm_and_si128(_mm_cmpgt_epi8(folded, bytes('a' - 1)), _mm_cmpgt_epi8(bytes('z' + 1), folded));
            const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, bytes('0' - 1)), _mm_cmpgt_epi8(bytes('9' + 1), v));
            const __m128i newline = _mm_cmpeq_epi8(v, bytes('\n'));
            const __m128i space
                = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bytes(' ')), _mm_cmpeq_epi8(v, bytes('\t'))),
                               _mm_or_si128(newline, _mm_cmpeq_epi8(v, bytes('\r'))));
            const __m128i ascii = _mm_cmpgt_epi8(v, bytes(-1));
            const __m128i notAsciiLetterDigitSpace = _mm_or_si128(_mm_or_si128(letter, digit), space);
            // Signed bytes: 0xC0..0xFF are -64..-1, and E3..E9 are -29..-23.
            const __m128i lead = _mm_andnot_si128(ascii, _mm_cmpgt_epi8(v, bytes(char(0xBF))));
            const __m128i ideograph
                = _mm_and_si128(_mm_cmpgt_epi8(v, bytes(char(0xE2))), _mm_cmpgt_epi8(bytes(char(0xEA)), v));
            const auto starts = [](__m128i mask, __m128i& carry) {
                const __m128i before = _mm_or_si128(_mm_slli_si128(mask, 1), carry);
                carry = _mm_srli_si128(mask, 15);
                return _mm_andnot_si128(before, mask);
            };
            const __m128i spaceGoesOn = _mm_and_si128(space, _mm_or_si128(_mm_slli_si128(space, 1), previousSpace));
            previousSpace = _mm_srli_si128(space, 15);
            lastSpace = space;
            lastLetter = letter;
            lastDigit = digit;
            lastLong = spaceGoesOn;

            lanes[letters] = _mm_sub_epi8(lanes[letters], letter);
            lanes[words] = _mm_sub_epi8(lanes[words], starts(letter, previousLetter));
            lanes[digits] = _mm_sub_epi8(lanes[digits], digit);
            lanes[digitRuns] = _mm_sub_epi8(lanes[digitRuns], starts(digit, previousDigit));
            lanes[punctuation] = _mm_sub_epi8(lanes[punctuation], _mm_andnot_si128(notAsciiLetterDigitSpace, ascii));
            lanes[newlines] = _mm_sub_epi8(lanes[newlines], newline);
            lanes[spaceRuns] = _mm_sub_epi8(lanes[spaceRuns], starts(spaceGoesOn, previousLongSpace));
            lanes[ideographs] = _mm_sub_epi8(lanes[ideographs], ideograph);
            lanes[leadBytes] = _mm_sub_epi8(lanes[leadBytes], lead);
        }
        counts.letters += sum(lanes[letters]);
        counts.words += sum(lanes[words]);
        counts.digits += sum(lanes[digits]);
        counts.digitRuns += sum(lanes[digitRuns]);
        counts.punctuation += sum(lanes[punctuation]);
        counts.newlines += sum(lanes[newlines]);
        counts.spaceRuns += sum(lanes[spaceRuns]);
        const qint64 ideographCount = sum(lanes[ideographs]);
        counts.ideographs += ideographCount;
        counts.otherCharacters += sum(lanes[leadBytes]) - ideographCount;
    }
    if (vectors > 0) {
        previous[letterRun] = lastByte(lastLetter);
        previous[digitRun] = lastByte(lastDigit);
        previous[spaceRun] = lastByte(lastSpace);
        previous[longSpaceRun] = lastByte(lastLong);
    }
    return 16 * vectors;
}
#endif

// Fitted by bench/tokens/calibrate.py; the README gives the error it leaves.
constexpr double weightLetter = 0.0;
constexpr double weightWord = 0.95;
constexpr double weightDigit = 0.34;
constexpr double weightDigitRun = 0.66;
constexpr double weightPunctuation = 0.78;
constexpr double weightNewline = 0.5;
constexpr double weightSpaceRun = 0.5;
constexpr double weightIdeograph = 0.68;
constexpr double weightOtherCharacter = 1.0;

} // namespace

qint64 estimatedTokens(const TokenFeatures& f)
{
    const double tokens = weightLetter * double(f.letters) + weightWord * double(f.words)
        + weightDigit * double(f.digits) + weightDigitRun * double(f.digitRuns)
        + weightPunctuation * double(f.punctuation) + weightNewline * double(f.newlines)
        + weightSpaceRun * double(f.spaceRuns) + weightIdeograph * double(f.ideographs)
        + weightOtherCharacter * double(f.otherCharacters);
    return static_cast<qint64>(std::llround(tokens));
}

void TokenEstimator::addBlocks(const char* data, qsizetype blocks, std::uint64_t lastValid)
{
    static_assert(sizeof m_lanes == sizeof(BlockCounter::lanes) && sizeof m_previous == sizeof(BlockCounter::previous));
    BlockCounter counter;
    std::memcpy(counter.lanes, m_lanes, sizeof counter.lanes);
    std::memcpy(counter.previous, m_previous, sizeof counter.previous);
    for (qsizetype i = 0; i < blocks; ++i) {
        counter.add(qFromLittleEndian<quint64>(data + 8 * i), i + 1 < blocks ? high : lastValid);
        if (++m_blocksInLanes == 255) {
            std::memcpy(m_lanes, counter.lanes, sizeof m_lanes);
            flushLanes();
            std::memset(counter.lanes, 0, sizeof counter.lanes);
        }
    }
    std::memcpy(m_lanes, counter.lanes, sizeof m_lanes);
    std::memcpy(m_previous, counter.previous, sizeof m_previous);
}

void TokenEstimator::flushLanes()
{
    m_counts.letters += laneSum(m_lanes[letters]);
    m_counts.words += laneSum(m_lanes[words]);
    m_counts.digits += laneSum(m_lanes[digits]);
    m_counts.digitRuns += laneSum(m_lanes[digitRuns]);
    m_counts.punctuation += laneSum(m_lanes[punctuation]);
    m_counts.newlines += laneSum(m_lanes[newlines]);
    m_counts.spaceRuns += laneSum(m_lanes[spaceRuns]);
    const qint64 ideographCount = laneSum(m_lanes[ideographs]);
    m_counts.ideographs += ideographCount;
    m_counts.otherCharacters += laneSum(m_lanes[leadBytes]) - ideographCount;
    std::memset(m_lanes, 0, sizeof m_lanes);
    m_blocksInLanes = 0;
}

void TokenEstimator::add(QByteArrayView utf8)
{
    const char* data = utf8.data();
    qsizetype size = utf8.size();
    m_counts.bytes += size;
    while (m_pendingCount > 0 && size > 0) {
        m_pending[m_pendingCount & 7] = *data;
        ++data;
        --size;
        if (++m_pendingCount == 8) {
            addBlocks(m_pending, 1, high);
            m_pendingCount = 0;
        }
    }
    if (m_pendingCount > 0)
        return; // the whole piece went into the pending block
#if defined(__SSE2__)
    const qsizetype vectorBytes = addVectors(data, size, m_previous, m_counts);
    data += vectorBytes;
    size -= vectorBytes;
#endif
    const qsizetype blocks = size / 8;
    addBlocks(data, blocks, high);
    m_pendingCount = static_cast<int>(size - 8 * blocks);
    if (m_pendingCount > 0)
        std::memcpy(m_pending, data + 8 * blocks, static_cast<size_t>(m_pendingCount));
}

TokenFeatures TokenEstimator::features() const
{
    TokenEstimator rest = *this;
    if (rest.m_pendingCount > 0) {
        std::memset(rest.m_pending + rest.m_pendingCount, 0, static_cast<size_t>(8 - rest.m_pendingCount));
        rest.addBlocks(rest.m_pending, 1, high & ((std::uint64_t(1) << (8 * rest.m_pendingCount)) - 1));
    }
    rest.flushLanes();
    return rest.m_counts;
}

qint64 estimateTokens(QByteArrayView utf8)
{
    TokenEstimator estimator;
    estimator.add(utf8);
    return estimator.tokens();
}

} // namespace tavrin
