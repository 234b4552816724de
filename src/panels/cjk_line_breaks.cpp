/*
 * Splits UTF-8 text into characters, gives each a style from its kind, and spreads that style over
 * the character's bytes. A forward pass numbers the breakable characters and hands styles on to
 * closing marks; a backward pass then settles the opening ones. The editor function widens its
 * range to whole lines first, because the alternation starts afresh with each call and a mark's
 * style depends on its neighbours.
 */
#include "panels/cjk_line_breaks.h"

#include <QList>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace tavrin {

namespace {

using Sci = QsciScintillaBase;

enum class Kind : char { other, breakable, closing, opening };

bool among(char32_t c, std::u32string_view set)
{
    return set.find(c) != std::u32string_view::npos;
}

Kind kindOf(char32_t c)
{
    // The marks are looked up before the ranges below, which contain many of them: "，" is U+FF0C
    // and would otherwise count as breakable.
    if (among(c, U"、。，．：；？！）］｝】》」』〕〉〗〙〛”’…‥·ー々〜～％"))
        return Kind::closing;
    if (among(c, U"（［｛【《「『〔〈〖〘〚“‘"))
        return Kind::opening;
    const bool cjk = (c >= 0x2E80 && c <= 0x2FDF) // radicals
        || (c >= 0x3000 && c <= 0x30FF) // symbols and punctuation, kana
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) // full-width forms
        || (c >= 0x20000 && c <= 0x3FFFF);
    return cjk ? Kind::breakable : Kind::other;
}

struct Character
{
    qsizetype start;
    qsizetype length;
    Kind kind;
};

// The characters of `utf8`; a byte that does not begin a valid sequence counts alone.
QList<Character> charactersOf(QByteArrayView utf8)
{
    QList<Character> characters;
    characters.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const qsizetype length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const auto continues = [&](qsizetype k) { return (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80; };
        // ASCII fails this test too and takes the one-byte path as Kind::other. The length check
        // comes before continues() reads ahead, so a sequence cut off at the end is never read
        // past.
        bool valid = lead >= 0xC2 && lead <= 0xF4 && i + length <= utf8.size();
        for (qsizetype k = 1; valid && k < length; ++k)
            valid = continues(k);
        if (!valid) {
            characters.append({i, 1, Kind::other});
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For E4 B8 AD the length is 3 and the mask
        // 0x0F, so c goes 0x4, 0x138, 0x4E2D.
        char32_t c = lead & (0x7F >> length);
        for (qsizetype k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        characters.append({i, length, kindOf(c)});
        i += length;
    }
    return characters;
}

} // namespace

QByteArray cjkBreakStyles(QByteArrayView utf8)
{
    QByteArray styles(utf8.size(), '\0');
    const QList<Character> characters = charactersOf(utf8);
    QList<char> styleOf(characters.size(), 0);
    char turn = lastBreakStyle;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        switch (characters[i].kind) {
        case Kind::breakable:
            // The turn carries on across other characters. "中文，好" gets 1, 2, 2, 1.
            turn = turn == firstBreakStyle ? lastBreakStyle : firstBreakStyle;
            styleOf[i] = turn;
            break;
        case Kind::closing:
            styleOf[i] = i > 0 ? styleOf[i - 1] : 0;
            break;
        case Kind::opening:
            // Takes the style of the character after it, below.
            styleOf[i] = turn;
            // This provisional style remains only for an opening mark that ends the text.
            break;
        case Kind::other:
            break;
        }
    }
    // Going backwards lets a run of opening marks take the style of the character after the run.
    // In "中（文" the mark changes from 1 to 2. The signed index makes empty text skip the loop.
    for (qsizetype i = characters.size() - 2; i >= 0; --i) {
        if (characters[i].kind == Kind::opening)
            styleOf[i] = styleOf[i + 1];
    }
    for (qsizetype i = 0; i < characters.size(); ++i)
        std::fill_n(styles.begin() + characters[i].start, characters[i].length, styleOf[i]);
    return styles;
}

void styleCjkBreaks(QsciScintilla& editor, qsizetype from, qsizetype to)
{
    const long firstLine = editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    const long lastLine = editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(to));
    const long start = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
    // The line end position leaves out the line break characters, so a single empty line gives end
    // == start.
    const long end = editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLine));
    if (end <= start)
        return;
    // QsciScintilla::bytes() adds the terminating NUL of Scintilla's text range.
    const QByteArray text = editor.bytes(static_cast<int>(start), static_cast<int>(end)).first(end - start);
    const QByteArray styles = cjkBreakStyles(text);
    // This sets the position from which the next call writes its styles, so it must come first.
    editor.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(start), 0L);
    editor.SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
}

} // namespace tavrin
