#pragma once

#include "common/file_change_stamp.h"
#include "history/prompt_text.h"

#include <QString>
#include <optional>

namespace tavrin {

// Reading and writing one prompt file. Both run on a worker: a prompt can be tens of
// megabytes, reading it means checking every byte, and a write waits for the disk.

struct PromptRead
{
    bool unchanged = false; // the file still has the stamp it was known by: not read
    std::optional<PromptText> content;
    std::optional<FileChangeStamp> stamp; // the file's stamp as it was read
    QString failure;
};

// Reads the prompt at `path`, unless it still has the stamp `known` (the viewer shows it as of
// that stamp), which saves reading and comparing it again.
PromptRead readPromptUnlessUnchanged(const QString& path, const std::optional<FileChangeStamp>& known);

struct PromptWrite
{
    std::optional<FileChangeStamp> stamp; // the file's stamp right after it was written
    QString failure; // empty when written
};

// Replaces the file at `path` with `bytes`, whole or not at all, flushed to the disk.
PromptWrite writePrompt(const QString& path, const QByteArray& bytes);

} // namespace tavrin
