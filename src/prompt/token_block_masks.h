#pragma once

#include <QtGlobal>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// 64 bytes of text classified at once for the token estimate's reader: bit i of each mask
// stands for byte i. Only the estimate's reader includes this.
namespace tavrin::token_cut {

constexpr int blockBytes = 64;

struct BlockMasks
{
    std::uint64_t letters = 0; // ASCII letters
    std::uint64_t capitals = 0; // A-Z
    std::uint64_t digits = 0; // 0-9
    std::uint64_t blanks = 0; // space, tab, vertical tab, form feed
    std::uint64_t lineBreaks = 0; // CR, LF
    std::uint64_t punctuation = 0; // the other ASCII characters, controls too
    std::uint64_t high = 0; // bytes of characters outside ASCII
    std::uint64_t same = 0; // the byte equals the one before it
};

#ifdef __SSE2__

namespace detail {

inline std::uint64_t maskOf(__m128i lanes, int part)
{
    return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(lanes))) << (16 * part);
}

// Bytes from `first` to `first + count - 1`, compared as signed bytes after a shift that takes
// `first` to -128: one compare instead of two.
inline __m128i inRange(__m128i bytes, char first, int count)
{
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - first)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + count)));
}

} // namespace detail

// `bytes[-1]` to `bytes[63]` must be readable; only the bits of `valid` are set in the masks.
inline BlockMasks classifyBlock(const unsigned char* bytes, std::uint64_t valid)
{
    BlockMasks m;
    for (int part = 0; part < 4; ++part) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part - 1));
        const __m128i folded = _mm_or_si128(b, _mm_set1_epi8(0x20));
        const __m128i lineBreaks
            = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\r')));
        // Tab to CR, but for the line breaks, and the space.
        const __m128i blanks = _mm_or_si128(_mm_andnot_si128(lineBreaks, detail::inRange(b, '\t', 5)),
                                            _mm_cmpeq_epi8(b, _mm_set1_epi8(' ')));
        m.letters |= detail::maskOf(detail::inRange(folded, 'a', 26), part);
        m.capitals |= detail::maskOf(detail::inRange(b, 'A', 26), part);
        m.digits |= detail::maskOf(detail::inRange(b, '0', 10), part);
        m.blanks |= detail::maskOf(blanks, part);
        m.lineBreaks |= detail::maskOf(lineBreaks, part);
        m.high |= detail::maskOf(b, part);
        m.same |= detail::maskOf(_mm_cmpeq_epi8(b, before), part);
    }
    m.letters &= valid;
    m.capitals &= valid;
    m.digits &= valid;
    m.blanks &= valid;
    m.lineBreaks &= valid;
    m.high &= valid;
    m.same &= valid;
    m.punctuation = valid & ~(m.letters | m.digits | m.blanks | m.lineBreaks | m.high);
    return m;
}

#else

// Without SSE2, byte by byte to the same masks.
inline BlockMasks classifyBlock(const unsigned char* bytes, std::uint64_t valid)
{
    BlockMasks m;
    for (int i = 0; i < blockBytes; ++i) {
        if (!(valid >> i & 1))
            break;
        const unsigned char b = bytes[i];
        const std::uint64_t bit = std::uint64_t(1) << i;
        const unsigned char folded = b | 0x20;
        if (folded >= 'a' && folded <= 'z')
            m.letters |= bit;
        if (b >= 'A' && b <= 'Z')
            m.capitals |= bit;
        if (b >= '0' && b <= '9')
            m.digits |= bit;
        if (b == ' ' || b == '\t' || b == '\v' || b == '\f')
            m.blanks |= bit;
        if (b == '\n' || b == '\r')
            m.lineBreaks |= bit;
        if (b >= 0x80)
            m.high |= bit;
        if (b == bytes[i - 1])
            m.same |= bit;
    }
    m.punctuation = valid & ~(m.letters | m.digits | m.blanks | m.lineBreaks | m.high);
    return m;
}

#endif

} // namespace tavrin::token_cut
