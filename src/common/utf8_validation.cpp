#include "common/utf8_validation.h"

#include "common/utf8_text.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIN_UTF8_VECTORS 1
#endif

namespace tavrin {

bool isValidUtf8BytesOneByOne(const unsigned char* data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII are the common case in source files.
        while (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, data + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const qsizetype length = validUtf8SequenceLength(data, size, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

#ifdef TAVRIN_UTF8_VECTORS
namespace {

// Each pair of neighbouring bytes is classified by three table look-ups (the high half of the
// first byte, its low half, the high half of the second); a bit set in all three is an error
// of that kind. Whether a byte must be the second or third continuation of a sequence comes
// from the bytes two and three places before it.
constexpr char tooShort = 1 << 0; // a lead byte or ASCII, then a lead byte or ASCII
constexpr char tooLong = 1 << 1; // ASCII, then a continuation
constexpr char overlong3 = 1 << 2; // 11100000 100_____
constexpr char tooLarge = 1 << 3; // past U+10FFFF
constexpr char surrogate = 1 << 4; // 11101101 101_____
constexpr char overlong2 = 1 << 5; // 1100000_ 10______
constexpr char tooLarge1000 = 1 << 6; // past U+10FFFF, second byte 1000____
constexpr char overlong4 = 1 << 6; // 11110000 1000____
constexpr char twoContinuations = static_cast<char>(1 << 7); // 10______ 10______
constexpr char carry = tooShort | tooLong | twoContinuations; // errors the low half does not decide

__attribute__((target("ssse3"))) inline __m128i highNibbles(__m128i bytes)
{
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
}

__attribute__((target("ssse3"))) __m128i pairErrors(__m128i input, __m128i previousInput)
{
    const __m128i previous1 = _mm_alignr_epi8(input, previousInput, 15);
    const __m128i byte1High = _mm_shuffle_epi8(
        _mm_setr_epi8(tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoContinuations,
                      twoContinuations, twoContinuations, twoContinuations, tooShort | overlong2, tooShort,
                      tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4),
        highNibbles(previous1));
    const __m128i byte1Low = _mm_shuffle_epi8(
        _mm_setr_epi8(carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge,
                      carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
                      carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
                      carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
                      carry | tooLarge | tooLarge1000 | surrogate, carry | tooLarge | tooLarge1000,
                      carry | tooLarge | tooLarge1000),
        _mm_and_si128(previous1, _mm_set1_epi8(0x0F)));
    constexpr char continuation1000 = tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4;
    constexpr char continuation1001 = tooLong | overlong2 | twoContinuations | overlong3 | tooLarge;
    constexpr char continuation101 = tooLong | overlong2 | twoContinuations | surrogate | tooLarge;
    const __m128i byte2High = _mm_shuffle_epi8(
        _mm_setr_epi8(tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, continuation1000,
                      continuation1001, continuation101, continuation101, tooShort, tooShort, tooShort, tooShort),
        highNibbles(input));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);

    // Bytes two after a lead of three or more, and three after a lead of four, must be
    // continuations: the two-continuations bit there is expected, not an error.
    const __m128i previous2 = _mm_alignr_epi8(input, previousInput, 14);
    const __m128i previous3 = _mm_alignr_epi8(input, previousInput, 13);
    const __m128i thirdByte = _mm_subs_epu8(previous2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourthByte = _mm_subs_epu8(previous3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i mustContinue
        = _mm_and_si128(_mm_or_si128(thirdByte, fourthByte), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(mustContinue, special);
}

// Bytes at the end of a block that begin a sequence the block does not finish.
__attribute__((target("ssse3"))) __m128i unfinishedAtEnd(__m128i input)
{
    const __m128i largestFinished
        = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                        static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    return _mm_subs_epu8(input, largestFinished);
}

__attribute__((target("ssse3"))) bool isValidUtf8Vectors(const unsigned char* data, qsizetype size)
{
    __m128i errors = _mm_setzero_si128();
    __m128i previous = _mm_setzero_si128();
    __m128i previousUnfinished = _mm_setzero_si128();
    const auto check = [&](__m128i input) {
        if (_mm_movemask_epi8(input) == 0) {
            // ASCII: only a sequence left open by the block before can be wrong here.
            errors = _mm_or_si128(errors, previousUnfinished);
            previousUnfinished = _mm_setzero_si128();
        } else {
            errors = _mm_or_si128(errors, pairErrors(input, previous));
            previousUnfinished = unfinishedAtEnd(input);
        }
        previous = input;
    };
    qsizetype i = 0;
    for (; i + 16 <= size; i += 16) {
        check(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        if ((i & 0xFFF) == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF)
            return false; // stop early on a file that is not text
    }
    // The rest, and after it ASCII, which shows a sequence cut short at the end.
    alignas(16) unsigned char last[16] = {};
    if (size > i)
        std::memcpy(last, data + i, static_cast<size_t>(size - i));
    check(_mm_load_si128(reinterpret_cast<const __m128i*>(last)));
    if (size - i > 13) // the padding may be too short to show every cut sequence
        check(_mm_setzero_si128());
    return _mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) == 0xFFFF;
}

bool hasVectors()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

} // namespace
#endif

bool isValidUtf8Bytes(const unsigned char* data, qsizetype size)
{
#ifdef TAVRIN_UTF8_VECTORS
    if (hasVectors())
        return isValidUtf8Vectors(data, size);
#endif
    return isValidUtf8BytesOneByOne(data, size);
}

} // namespace tavrin
