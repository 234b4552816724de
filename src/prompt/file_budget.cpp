#include "prompt/file_budget.h"

#include "prompt/compress_code.h"
#include "prompt/file_intake.h"
#include "prompt/file_source.h"
#include "prompt/text_file_kinds.h"
#include "prompt/token_estimate.h"

#include <exception>

namespace tavrin {

FileBudget measureFileBudget(const QString& path, const FileSource& files, bool compress)
{
    FileBudget budget;
    const FileStatus status = files.status(path);
    if (status.kind == FileStatus::Kind::Missing)
        return budget;
    budget.bytes = status.size;
    if (status.kind != FileStatus::Kind::RegularFile || !_isLikelyTextFile(path) || status.size > fileSizeLimit)
        return budget;
    QByteArray bytes;
    try {
        files.read(path, status.size, fileSizeLimit, bytes);
    } catch (const std::exception&) {
        return budget;
    }
    QByteArrayView text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (!text.isValidUtf8())
        return budget;
    budget.bytes = bytes.size();
    budget.textGoesIn = true;
    budget.lines = text.count('\n') + (text.isEmpty() || text.endsWith('\n') ? 0 : 1);
    budget.tokens = estimateTokens(text);
    if (compress) {
        try {
            budget.compressedTokens = estimateTokens(compressCode(QString::fromUtf8(text)).toUtf8());
        } catch (const std::exception&) {
            // The prompt then holds the text as read.
            budget.compressedTokens = budget.tokens;
        }
    }
    return budget;
}

} // namespace tavrin
