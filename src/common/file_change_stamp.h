#pragma once

#include <QString>
#include <optional>

namespace tavrin {

// What one look at a file tells of it without reading it: its size and the times its content
// and its entry last changed. A rewrite, in place or by replacing the file, changes at least
// one of them, so an equal stamp lets a large file go unread again.
struct FileChangeStamp
{
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since 1970
    qint64 metadataChanged = 0; // milliseconds since 1970

    bool operator==(const FileChangeStamp&) const = default;
};

// The stamp of the file at `path` now, or nothing when there is no file to look at.
std::optional<FileChangeStamp> fileChangeStamp(const QString& path);

} // namespace tavrin
