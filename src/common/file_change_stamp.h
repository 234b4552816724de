#pragma once

#include <QString>
#include <optional>

namespace tavrin {

// What one look at a file tells of it without reading it: which file it is, its size and the
// times its content and its entry last changed. A rewrite, in place or by replacing the file,
// changes at least one of them, so an equal stamp lets a large file go unread again, and a
// different one tells that someone else wrote the file since.
struct FileChangeStamp
{
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since 1970
    qint64 metadataChanged = 0; // nanoseconds since 1970
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileChangeStamp&) const = default;
};

// The stamp of the regular file at `path` now, or nothing when there is none. A symbolic link
// is not followed: a link there is no regular file.
std::optional<FileChangeStamp> fileChangeStamp(const QString& path);

#ifdef Q_OS_UNIX
// The stamp of the regular file open on `fd`, or nothing for anything else.
std::optional<FileChangeStamp> fileChangeStamp(int fd);
#endif

} // namespace tavrin
