#include "prompt/token_kinds.h"

#include <QChar>
#include <cstring>

namespace tavrin::token_cut {

namespace {

quint8 scriptOf(char32_t c)
{
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (in(0x00C0, 0x024F) || in(0x1E00, 0x1EFF) || in(0x2C60, 0x2C7F) || in(0xA720, 0xA7FF) || in(0xFF21, 0xFF5A))
        return latin;
    if (in(0x0370, 0x03FF) || in(0x1F00, 0x1FFF))
        return greek;
    if (in(0x0400, 0x052F) || in(0x1C80, 0x1C8F) || in(0x2DE0, 0x2DFF) || in(0xA640, 0xA69F))
        return cyrillic;
    if (in(0x0590, 0x05FF) || in(0xFB1D, 0xFB4F))
        return hebrew;
    if (in(0x0600, 0x06FF) || in(0x0750, 0x077F) || in(0x08A0, 0x08FF) || in(0xFB50, 0xFDFF) || in(0xFE70, 0xFEFF))
        return arabic;
    if (in(0x0900, 0x0DFF))
        return indic;
    if (in(0x0E00, 0x0EFF) || in(0x1000, 0x109F) || in(0x1780, 0x17FF))
        return thai;
    if (in(0xAC00, 0xD7AF) || in(0x1100, 0x11FF) || in(0x3130, 0x318F))
        return hangul;
    if (in(0x3040, 0x30FF) || in(0x31F0, 0x31FF) || in(0xFF66, 0xFF9F))
        return kana;
    if (in(0x3400, 0x4DBF) || in(0x4E00, 0x9FFF) || in(0xF900, 0xFAFF) || in(0x20000, 0x3FFFF))
        return han;
    return otherLetter;
}

struct PlaneTable : PlaneKinds
{
    PlaneTable()
        : PlaneKinds()
    {
        int pageCount = 0;
        for (char32_t high = 0; high < 0x100; ++high) {
            quint8 page[0x100];
            for (char32_t low = 0; low < 0x100; ++low)
                page[low] = kindOf(high << 8 | low);
            int found = 0;
            while (found < pageCount && std::memcmp(pages[found], page, sizeof page) != 0)
                ++found;
            if (found == pageCount)
                std::memcpy(pages[pageCount++], page, sizeof page);
            pageOf[high] = quint8(found);
        }
    }
};

// The longest token o200k_base has for a run of one ASCII letter or punctuation character:
// a long run of it costs about its length divided by this (measured with js-tiktoken). Every
// control character is a token of its own, NUL one for two; digits and white space never form
// such runs.
constexpr quint8 repeatPeriods[0x80] = {
    // clang-format off
    2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    //   !   "   #   $   %   &   '   (   )   *   +   ,   -   .   /
    0,  16,  4, 60,  4, 32,  2,  4,  4,  4, 64, 32,  4, 64, 60, 60,
    // 0-9   :   ;   <   =   >   ?
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 16,  8, 64,  8,  8,
    //  @  A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W   X  Y  Z  [  \  ]  ^  _
       8,  8, 4, 4, 2, 4, 8, 2, 2, 4, 2, 2, 4, 4, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 16, 4, 2, 2, 4, 2, 8, 60,
    //  `  a  b  c  d  e  f  g  h  i  j  k  l  m  n  o  p  q  r  s  t  u  v  w  x  y  z  {  |  }   ~ DEL
       2,  8, 4, 4, 4, 4, 8, 2, 4, 4, 2, 4, 8, 4, 2, 8, 2, 2, 4, 4, 2, 2, 4, 2, 8, 4, 2, 2, 4, 2, 32, 1,
    // clang-format on
};

} // namespace

quint8 kindOf(char32_t c)
{
    if (c < 0x80)
        return asciiKindOf(c);
    if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0xE0020 && c <= 0xE007F))
        return joiner;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Titlecase:
        return scriptOf(c) | capitalFlag;
    case QChar::Letter_Lowercase:
        return scriptOf(c) | smallFlag;
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return scriptOf(c);
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return mark;
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return digit;
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return blank;
    default:
        return c > 0xFFFF ? astralSymbol : wideSymbol;
    }
}

const PlaneKinds& basicPlaneKinds()
{
    static const PlaneTable table;
    return table;
}

qint64 repeatTokens(char32_t character, qint64 length)
{
    const qint64 period = repeatPeriods[character & 0x7F];
    return (length + period - 1) / period;
}

} // namespace tavrin::token_cut
