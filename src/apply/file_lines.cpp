/*
 * Splits a file into lines that keep their ends, and joins edited lines into bytes again. What
 * fileLinesOf records is the model that bytesInManner follows for lines that come without an end.
 */
#include "apply/file_lines.h"

#include "common/utf8_text.h"

namespace tavrin {

namespace {
bool hasEnding(const QString& line)
{
    return line.endsWith(u'\n');
}
} // namespace

QString FileLines::usualEnding() const
{
    // A tie goes to "\n": one line of each kind gives "\n", two CRLF lines against one LF line
    // give "\r\n".
    qsizetype crlf = 0;
    qsizetype lf = 0;
    for (const QString& line : lines) {
        if (line.endsWith(u"\r\n"))
            ++crlf;
        else if (hasEnding(line))
            ++lf;
    }
    return crlf > lf ? u"\r\n"_qs : u"\n"_qs;
}

bool FileLines::endsWithLineBreak() const
{
    // An empty file counts as ending with a break, so text put into it gets one.
    return lines.isEmpty() || hasEnding(lines.back());
}

std::optional<FileLines> fileLinesOf(const QByteArray& bytes)
{
    std::optional<QString> text = decodeUtf8Strict(bytes);
    if (!text)
        return std::nullopt;
    FileLines file;
    file.byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    qsizetype start = 0;
    // "a\nb" gives "a\n" and "b"; an empty text gives no lines.
    while (start < text->size()) {
        const qsizetype end = text->indexOf(u'\n', start);
        if (end < 0) {
            file.lines.append(text->sliced(start));
            break;
        }
        file.lines.append(text->sliced(start, end + 1 - start));
        start = end + 1;
    }
    return file;
}

QStringList linesOfText(const QString& text)
{
    // split would return one empty line here.
    if (text.isEmpty())
        return {};
    QString plain = text;
    plain.replace(u"\r\n"_qs, u"\n"_qs);
    return plain.split(u'\n');
}

QStringView lineText(const QString& line)
{
    // The view points into `line`, which has to outlive it.
    QStringView text(line);
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

QByteArray bytesInManner(QStringList lines, const FileLines& model)
{
    const QString ending = model.usualEnding();
    // The last line is left out here, as its end depends on the model.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!hasEnding(lines[i]))
            lines[i] += ending;
    }
    // Whether the file ends with a line break is the file's, not the answer's.
    if (!lines.isEmpty()) {
        QString& last = lines.back();
        if (model.endsWithLineBreak() && !hasEnding(last))
            last += ending;
        else if (!model.endsWithLineBreak() && hasEnding(last))
            last = lineText(last).toString();
    }
    QByteArray bytes = model.byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    return bytes + lines.join(QString()).toUtf8();
}

FileLines newFileManner()
{
    // The single "\n" line makes usualEnding give "\n" and endsWithLineBreak true.
    return FileLines{false, {u"\n"_qs}};
}

} // namespace tavrin
