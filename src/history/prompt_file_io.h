#pragma once

#include "common/file_change_stamp.h"
#include "history/prompt_text.h"

#include <QDateTime>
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
// that stamp), which saves reading and comparing it again. Only a regular file is read: a
// symbolic link there is refused, wherever it points.
PromptRead readPromptUnlessUnchanged(const QString& path, const std::optional<FileChangeStamp>& known);

struct PromptWrite
{
    QString writtenTo; // the file that holds the text now
    std::optional<FileChangeStamp> stamp; // its stamp right after it was written
    QString failure; // empty when written
};

// Writes an edit of the prompt at `path`, which had the stamp `loaded` when the edit began
// from it. When another program has changed the file since, the edit goes into a new prompt
// file in the same folder, named for `now`, and both texts are kept. Whole or not at all,
// flushed to the disk.
PromptWrite writePromptEdit(const QString& path, const QByteArray& bytes, const std::optional<FileChangeStamp>& loaded,
                            const QDateTime& now);

} // namespace tavrin
