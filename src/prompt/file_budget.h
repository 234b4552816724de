#pragma once

#include "prompt/selection_budget.h"

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace tavrin {

class FileSource;
enum class SkipReason; // prompt/inclusion_report.h

// What one selected file costs in a prompt: its size, and an estimate of the tokens of the
// text that goes in, before and after compression. Files whose text stays out (not text by
// extension, too large, not UTF-8, unreadable) cost their size on disk and no text tokens.
struct FileBudget
{
    qint64 bytes = -1; // on disk; -1: the file cannot be examined
    qint64 lines = 0;
    qint64 tokens = 0; // the text as it is
    std::optional<qint64> compressedTokens; // the text after compressCode, when asked for
    bool textGoesIn = false;
    // Why the text stays out, when it was measured: what the document would say of it.
    std::optional<SkipReason> leftOut;
    QString leftOutDetail; // as SkippedFile::detail

    // The estimate for a send mode: the compressed one when it is known.
    qint64 tokensFor(bool compressed) const { return compressed && compressedTokens ? *compressedTokens : tokens; }

    bool operator==(const FileBudget&) const = default;
};

// What a file was when it was measured: a budget stays good while its stamp does.
struct FileStamp
{
    qint64 size = -1; // -1: missing or not examinable
    qint64 modified = 0; // milliseconds since 1970
    bool isFolder = false;

    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const QString& path);

struct MeasuredFile
{
    FileStamp stamp;
    FileBudget budget;
};

// Budgets by path; the workspace keeps one across ticks, so a file ticked again is not read again.
using FileBudgetCache = QHash<QString, MeasuredFile>;

// Reads the file at `path` as the prompt would (the same extension test, size limit and
// UTF-8 check) and estimates its tokens; with `compress`, also of its compressed text.
// Never throws: a file that cannot be read gets a budget without text.
FileBudget measureFileBudget(const QString& path, const FileSource& files, bool compress);

// The characters (code points), bytes and estimated tokens of a prompt's UTF-8 text.
PromptBudget measurePromptText(QByteArrayView utf8);

// Measures `paths` in order, for a worker thread, and stops once `timeLimit` has passed (after
// one path at least): the results are for the first paths, as many as it took. A path whose
// stamp is still the one in `known` keeps its budget unread, unless `compress` asks for a
// compressed estimate it lacks.
QList<MeasuredFile> measureFiles(const QStringList& paths, const QList<std::optional<MeasuredFile>>& known,
                                 const FileSource& files, bool compress, std::chrono::milliseconds timeLimit);

} // namespace tavrin
