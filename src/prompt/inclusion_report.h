#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

// Why a selected file's text stayed out of the document. The document itself says so in a
// line under the file's path; this is the same fact for the window and the command line.
enum class SkipReason { notText, tooLarge, notUtf8, unreadable, notRegularFile, missing };

struct SkippedFile
{
    QString path;
    SkipReason reason = SkipReason::unreadable;
    qint64 size = -1; // -1: unknown
    // What the document's line adds in brackets to the reason: the system's words ("Too many
    // levels of symbolic links") or the size of a file too large ("6.00 MB"); empty when the
    // document's words are the reason's own.
    QString detail;
};

// What became of the selected files of one document.
struct InclusionReport
{
    qsizetype includedFiles = 0;
    QList<SkippedFile> skippedFiles; // in the order of the document
};

// What the intake did with one file: nothing for a file whose text went in.
struct FileOutcome
{
    std::optional<SkipReason> skipped;
    qint64 size = -1;
    QString detail; // as in SkippedFile
};

} // namespace tavrin
