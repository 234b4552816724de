#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

// A text file as lines that keep their own line ends, so that lines a change does not touch
// are written back byte for byte, and the marks of the file that a change must keep.
struct FileLines
{
    bool byteOrderMark = false;
    QStringList lines; // each with its own "\n" or "\r\n"; the last one may have none

    // The line end most lines have ("\r\n" for a CRLF file); "\n" for a file without any.
    QString usualEnding() const;
    bool endsWithLineBreak() const;
};

// None when `bytes` are not strict UTF-8.
std::optional<FileLines> fileLinesOf(const QByteArray& bytes);

// The lines of a text from an answer, without their ends.
QStringList linesOfText(const QString& text);

// The line without its line end.
QStringView lineText(const QString& line);

// The bytes of `lines` (texts without ends) written in the manner of `model`: its byte-order
// mark, its usual line end, and a line break at the end when it has one. Lines that already
// carry an end keep it.
QByteArray bytesInManner(QStringList lines, const FileLines& model);

// The manner of a new file: no byte-order mark, "\n", a line break at the end.
FileLines newFileManner();

} // namespace tavrin
