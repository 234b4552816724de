#include "common/file_change_stamp.h"

#include <QDateTime>
#include <QFileInfo>

namespace tavrin {

std::optional<FileChangeStamp> fileChangeStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return FileChangeStamp{info.size(), info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
                           info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch()};
}

} // namespace tavrin
