#include "prompt/file_source.h"

#include "common/failure.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrin {

namespace {

#ifdef Q_OS_UNIX
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct FdCloser
{
    int fd;
    ~FdCloser() { ::close(fd); }
};

FileStatus statusOf(const struct stat& info)
{
    FileStatus status;
    if (S_ISDIR(info.st_mode))
        status.kind = FileStatus::Kind::Folder;
    else if (S_ISREG(info.st_mode))
        status.kind = FileStatus::Kind::RegularFile;
    else
        status.kind = FileStatus::Kind::Other;
    status.size = static_cast<qint64>(info.st_size);
    return status;
}
#endif

class LocalFileSource final : public FileSource
{
public:
#ifdef Q_OS_UNIX
    FileStatus status(const QString& path) const override
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return FileStatus{FileStatus::Kind::Missing, 0, systemText(errno)};
        return statusOf(info);
    }

    void read(const QString& path, qint64 expectedSize, QByteArray& into) const override
    {
        // O_NONBLOCK: should the path have become a FIFO since it was examined, opening it
        // must not wait for a writer.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw Failure(systemText(errno));
        const FdCloser closer{fd};
        // The path may have been replaced since it was examined: a FIFO would read as empty,
        // and a device such as /dev/zero would never end.
        struct stat opened;
        if (::fstat(fd, &opened) != 0)
            throw Failure(systemText(errno));
        if (!S_ISREG(opened.st_mode))
            throw Failure(u"不是普通文件"_qs);
        // One byte more than expected, so that the end of the file is seen without growing.
        into.resize(static_cast<qsizetype>(expectedSize) + 1);
        qsizetype filled = 0;
        while (true) {
            if (filled == into.size())
                into.resize(into.size() * 2); // the file grew since it was examined
            const ssize_t count = ::read(fd, into.data() + filled, static_cast<size_t>(into.size() - filled));
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                throw Failure(systemText(errno));
            }
            if (count == 0)
                break;
            filled += count;
        }
        into.resize(filled);
    }
#else
    FileStatus status(const QString& path) const override
    {
        const QFileInfo info(path);
        if (!info.exists())
            return FileStatus{FileStatus::Kind::Missing, 0, u"文件不存在"_qs};
        if (info.isDir())
            return FileStatus{FileStatus::Kind::Folder, 0, {}};
        if (!info.isFile())
            return FileStatus{FileStatus::Kind::Other, info.size(), {}};
        return FileStatus{FileStatus::Kind::RegularFile, info.size(), {}};
    }

    void read(const QString& path, qint64, QByteArray& into) const override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(file.errorString());
        into = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Failure(file.errorString());
    }
#endif

    QList<RawEntry> entries(const QString& folder) const override
    {
        return readFolderEntries(folder);
    }
};

} // namespace

const FileSource& localFileSource()
{
    static const LocalFileSource source;
    return source;
}

} // namespace tavrin
