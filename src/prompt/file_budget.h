#pragma once

#include <QString>
#include <optional>

namespace tavrin {

class FileSource;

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

    // The estimate for a send mode: the compressed one when it is known.
    qint64 tokensFor(bool compressed) const { return compressed && compressedTokens ? *compressedTokens : tokens; }

    bool operator==(const FileBudget&) const = default;
};

// Reads the file at `path` as the prompt would (the same extension test, size limit and
// UTF-8 check) and estimates its tokens; with `compress`, also of its compressed text.
// Never throws: a file that cannot be read gets a budget without text.
FileBudget measureFileBudget(const QString& path, const FileSource& files, bool compress);

} // namespace tavrin
