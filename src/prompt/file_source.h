#pragma once

#include "browser/directory_listing.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrin {

struct FileStatus
{
    // Unreadable: something may be there but cannot be examined (a link loop, a folder on the
    // way that may not be searched), where Missing is nothing there at all.
    enum class Kind { Missing, Unreadable, Folder, RegularFile, Other };
    Kind kind = Kind::Missing;
    qint64 size = 0;
    QString problem; // why a path is Missing or Unreadable: the system's own words
};

// The file system as prompt composition sees it. Composition asks through this seam so that
// tests can answer for paths of another platform (drive letters on Linux) and for files that
// are awkward to make, such as ones past the size limit.
class FileSource
{
public:
    virtual ~FileSource() = default;

    // What is at `path`, links followed; never throws.
    virtual FileStatus status(const QString& path) const = 0;
    // Replaces `into` with the whole content of the regular file at `path`, whose status gave
    // `expectedSize` (a guess: the file may have changed since). `into` keeps its capacity from
    // file to file. Throws Failure on any problem, and when the file turns out to hold more
    // than `limit` bytes: a file that keeps growing is never read without end.
    virtual void read(const QString& path, qint64 expectedSize, qint64 limit, QByteArray& into) const = 0;
    // The direct entries of a folder, links followed; throws Failure.
    virtual QList<RawEntry> entries(const QString& folder) const = 0;
    // Whether several threads may ask at once; files are then taken in side by side.
    virtual bool allowsManyThreads() const { return false; }
};

// The real file system of this machine.
const FileSource& localFileSource();

} // namespace tavrin
