#include "workspace/document_text.h"

#include <QTextDocument>

namespace tavrin {

QString documentText(const QTextDocument* document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

qsizetype documentSliceEnd(QStringView text, qsizetype from, qsizetype size)
{
    const qsizetype limit = from + size;
    if (limit >= text.size())
        return text.size();
    const qsizetype lastLineEnd = text.lastIndexOf(u'\n', limit - 1);
    if (lastLineEnd >= from)
        return lastLineEnd + 1;
    const qsizetype nextLineEnd = text.indexOf(u'\n', limit);
    return nextLineEnd < 0 ? text.size() : nextLineEnd + 1;
}

} // namespace tavrin
