/*
 * Takes a file's size and two change times in milliseconds since 1970, following symbolic links;
 * anything but a regular file gives nothing.
 */
#include "common/file_stamp.h"

#include <QDateTime>
#include <QFileInfo>

namespace tavrin {

std::optional<FileStamp> fileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return FileStamp{info.size(), info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
                     info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch()};
}

} // namespace tavrin
