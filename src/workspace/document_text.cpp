/*
 * Takes the raw text and turns only the paragraph separators between blocks into newlines.
 */
#include "workspace/document_text.h"

#include <QTextDocument>

namespace tavrin {

QString documentText(const QTextDocument* document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace tavrin
