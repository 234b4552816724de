/*
 * Trims and tests text by one shared idea of white space, so both agree on U+FEFF.
 */
#include "common/white_space.h"

#include <algorithm>

namespace tavrin {

bool isWhiteSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

QString trimmedText(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhiteSpace(text[start]))
        ++start;
    while (end > start && isWhiteSpace(text[end - 1]))
        --end;
    if (start == 0 && end == text.size())
        return text;
    return text.sliced(start, end - start);
}

bool isBlankText(QStringView text)
{
    // Empty text counts as blank: all_of holds for an empty range.
    return std::all_of(text.begin(), text.end(), isWhiteSpace);
}

} // namespace tavrin
