/*
 * Estimates what files and finished prompt text cost in tokens. A file goes through takeInFile
 * first, so it is counted only if a document would include its text, and the estimates then run on
 * the bytes in memory. measureFiles adds reuse by stamp and a time limit on top of that.
 */
#include "prompt/file_budget.h"

#include "prompt/compress_code.h"
#include "prompt/file_intake.h"
#include "prompt/file_source.h"
#include "prompt/token_estimate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace tavrin {

FileBudget measureFileBudget(const QString& path, const FileSource& files, bool compress)
{
    FileBudget budget;
    QByteArray bytes;
    QByteArrayView text;
    const FileOutcome outcome = takeInFile(path, files, bytes, text);
    budget.bytes = outcome.size;
    if (outcome.skipped) {
        budget.leftOut = outcome.skipped;
        budget.leftOutDetail = outcome.detail;
        return budget;
    }
    budget.textGoesIn = true;
    // Counts an unfinished last line too: "a\nb" and "a\nb\n" both have 2 lines, and empty text
    // has 0.
    budget.lines = text.count('\n') + (text.isEmpty() || text.endsWith('\n') ? 0 : 1);
    budget.tokens = estimateTokens(text);
    if (compress) {
        try {
            QByteArray buffer;
            budget.compressedTokens = estimateTokens(compressCodeUtf8(text, buffer));
        } catch (const std::exception&) {
            // The prompt then holds the text as read.
            budget.compressedTokens = budget.tokens;
        }
    }
    return budget;
}

PromptBudget measurePromptText(QByteArrayView utf8)
{
    // Every byte but the continuation bytes 10xxxxxx begins a character.
    const qint64 continuations = std::count_if(
        utf8.begin(), utf8.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; });
    // For "é€", 5 bytes less 3 continuation bytes give 2 characters.
    return {utf8.size() - continuations, utf8.size(), estimateTokens(utf8)};
}

FileStamp fileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A folder shares size -1 with a missing path, so `isFolder` is what tells them apart.
    return {info.isDir() ? -1 : info.size(), info.lastModified().toMSecsSinceEpoch(), info.isDir()};
}

QList<MeasuredFile> measureFiles(const QStringList& paths, const QList<std::optional<MeasuredFile>>& known,
                                 const FileSource& files, bool compress, std::chrono::milliseconds timeLimit)
{
    QElapsedTimer clock;
    clock.start();
    QList<MeasuredFile> measured;
    measured.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The clock is looked at between paths only, so one slow file can overrun the limit.
        // Skipping the test for the first path ensures progress on repeated calls.
        if (i > 0 && std::chrono::milliseconds(clock.elapsed()) >= timeLimit)
            break;
        // The stamp is taken before the read: if the file changes meanwhile, the older stamp no
        // longer matches next time and the file is measured again.
        MeasuredFile file{fileStamp(paths[i]), {}};
        // value() gives an empty optional past the end, so `known` may be shorter than `paths`.
        const std::optional<MeasuredFile>& before = known.value(i);
        if (before && before->stamp == file.stamp && (!compress || before->budget.compressedTokens))
            file.budget = before->budget;
        else if (!file.stamp.isFolder)
            file.budget = measureFileBudget(paths[i], files, compress);
        measured.append(file);
    }
    return measured;
}

} // namespace tavrin
