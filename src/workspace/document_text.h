#pragma once

#include <QString>

class QTextDocument;

namespace tavrin {

// The text of a document exactly as typed. QTextDocument::toPlainText() would also turn
// no-break spaces into plain spaces, which would change a prompt's bytes.
QString documentText(const QTextDocument* document);

} // namespace tavrin
