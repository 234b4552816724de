#pragma once

#include <QString>

class QTextDocument;

namespace tavrin {

// The text of a document exactly as typed. QTextDocument::toPlainText() would also turn
// no-break spaces into plain spaces, which would change a prompt's bytes.
QString documentText(const QTextDocument* document);

// Where a slice of `text` that starts at `from` and holds about `size` characters ends: just
// after a line end, so that a document filled slice by slice at its end holds what
// setPlainText() of the whole would give (a "\r\n" cut in two would make two lines), and
// every slice brings whole lines for the layout. A line longer than `size` goes whole.
qsizetype documentSliceEnd(QStringView text, qsizetype from, qsizetype size);

} // namespace tavrin
