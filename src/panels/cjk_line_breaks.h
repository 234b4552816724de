#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QsciScintilla;

namespace tavrin {

// Scintilla's word wrap breaks a line only after a space or where the style changes, so a
// run of Chinese text, which has no spaces, is one long "word": it moves whole to the next
// line and leaves "2." alone on the one before. Giving every Chinese character a style
// different from its neighbour's (two styles that look the same as the text's own) lets the
// line break between any two of them, while Latin words, all in the text's style, stay whole.
// Closing punctuation keeps the style of the character before it and opening punctuation that
// of the one after it, so that neither "，" begins a line nor "（" ends one.

// The styles these take besides the text's own style 0.
inline constexpr int firstBreakStyle = 1;
inline constexpr int lastBreakStyle = 2;

// One style byte per byte of `utf8`: 0 outside Chinese text, 1 and 2 by turns within it.
QByteArray cjkBreakStyles(QByteArrayView utf8);

// Styles the whole lines of `editor` that hold the bytes from `from` up to `to`.
void styleCjkBreaks(QsciScintilla& editor, qsizetype from, qsizetype to);

} // namespace tavrin
