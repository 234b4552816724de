#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

struct FileLines;

// One "@@" hunk of a diff that a model wrote.
struct PatchHunk
{
    struct Line
    {
        char op; // ' ' context, '-' removed, '+' added
        QString text;
    };
    qsizetype oldStart = -1; // as written (1-based); -1 when the header gives no position
    QList<Line> lines;
};

// The changes of one file in a diff block.
struct FilePatch
{
    QString oldPath; // as the headers write them, "a/" or "b/" still in front; empty when absent
    QString newPath;
    bool createsFile = false; // "--- /dev/null"
    bool deletesFile = false; // "+++ /dev/null"
    QList<PatchHunk> hunks;
};

// The file patches of a diff block: "diff --git", "---"/"+++" headers and "@@" hunks. Hunks
// before any header form a patch without paths, for the path written above the block. Line
// counts in the "@@" headers are not trusted: a hunk runs until the next header.
QList<FilePatch> parseDiffBlock(const QString& body);

// `lines` with the hunks applied in order, each found by its removed and context lines near
// where its header puts it, however far the numbers have drifted (as `patch` does): first
// exactly, then ignoring white space at line ends, then without up to two outer context
// lines. Untouched lines keep their bytes; added lines get the file's usual line end. On
// failure, the index of the first hunk whose lines are not in the file.
struct HunkOutcome
{
    QStringList lines;
    int failedHunk = -1;
};
HunkOutcome applyHunks(const FileLines& file, const QList<PatchHunk>& hunks);

} // namespace tavrin
