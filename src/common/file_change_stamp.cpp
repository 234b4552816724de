/*
 * Takes a file's size, times and identity from its metadata, leaving the content unread. On Unix
 * both overloads end in one conversion, so a stamp by path and one by descriptor compare field for
 * field.
 */
#include "common/file_change_stamp.h"

#include "common/file_names.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QDateTime>
#include <QFileInfo>
#endif

namespace tavrin {

#ifdef Q_OS_UNIX

namespace {
std::optional<FileChangeStamp> stampOf(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    // Widened to 64 bits before multiplying: 2 s and 5 ns give 2'000'000'005.
    const auto nanoseconds = [](const timespec& time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return FileChangeStamp{static_cast<qint64>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
                           static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}
} // namespace

std::optional<FileChangeStamp> fileChangeStamp(const QString& path)
{
    struct stat info;
    // A symbolic link is examined itself and then fails the regular-file test.
    if (::lstat(fileNameBytes(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileChangeStamp> fileChangeStamp(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

#else

std::optional<FileChangeStamp> fileChangeStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    // Milliseconds scaled to nanoseconds; with device and inode 0, only size and times tell files
    // apart here.
    return FileChangeStamp{info.size(),
                           info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1'000'000,
                           info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch() * 1'000'000, 0, 0};
}

#endif

} // namespace tavrin
