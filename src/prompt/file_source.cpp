/*
 * Answers questions about paths from the real file system, through POSIX calls on Unix and Qt's
 * file classes elsewhere. Callers examine a path with status() and then pass the size to read(),
 * but the file may change between the two. The Unix read() therefore checks the opened file again,
 * and both versions enforce the limit on the bytes they actually receive. Problems come back from
 * status() as a kind with a text, and from read() as a Failure.
 */
#include "prompt/file_source.h"

#include "common/failure.h"
#include "common/file_names.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrin {

namespace {

Failure grewPastLimit(qint64 limit)
{
    return Failure(u"文件在读取时增长，超过 "_qs + QString::number(limit) + u" 字节的上限"_qs);
}

#ifdef Q_OS_UNIX
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor on each way out of read(), including the throws. Create it only for a
// valid descriptor and do not copy it, since each copy would close the same number.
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
        if (::stat(fileNameBytes(path).constData(), &info) != 0) {
            // Saved at once, because later calls may overwrite errno. ENOTDIR counts as absent: a
            // part of the path that should be a folder is something else, so nothing can lie
            // beneath it.
            const int error = errno;
            const bool absent = error == ENOENT || error == ENOTDIR;
            return FileStatus{absent ? FileStatus::Kind::Missing : FileStatus::Kind::Unreadable, 0, systemText(error)};
        }
        return statusOf(info);
    }

    void read(const QString& path, qint64 expectedSize, qint64 limit, QByteArray& into) const override
    {
        // O_NONBLOCK: should the path have become a FIFO since it was examined, opening it
        // must not wait for a writer.
        const int fd = ::open(fileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
        into.resize(static_cast<qsizetype>(std::min(expectedSize, limit)) + 1);
        qsizetype filled = 0;
        while (true) {
            if (filled == into.size()) {
                // The file grew since it was examined.
                if (filled > limit)
                    throw grewPastLimit(limit);
                // Doubles up to one byte past the limit, the byte that proves the file too long.
                // With an expected size of 10 and a limit of 100, the buffer grows through 11, 22,
                // 44, 88 and 101. The 64-bit product cannot overflow where qsizetype is 32 bits
                // wide.
                into.resize(static_cast<qsizetype>(std::min<qint64>(into.size() * qint64(2), limit + 1)));
            }
            // read() may deliver less than asked, so only a count of 0 means the end. The growth
            // above ensures there is room, since asking for 0 bytes would also return 0 and look
            // like the end.
            const ssize_t count = ::read(fd, into.data() + filled, static_cast<size_t>(into.size() - filled));
            if (count < 0) {
                // A signal interrupted the call before any data arrived; nothing is lost by asking
                // again.
                if (errno == EINTR)
                    continue;
                throw Failure(systemText(errno));
            }
            if (count == 0)
                break;
            filled += count;
        }
        if (filled > limit)
            throw grewPastLimit(limit);
        // Cuts off the unused tail, which is at least the one spare byte.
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

    void read(const QString& path, qint64, qint64 limit, QByteArray& into) const override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(file.errorString());
        // One byte over the limit is enough to tell a file that is too long from one that just
        // fits. An empty result can mean an empty file or a failed read, so error() has to be
        // asked as well.
        into = file.read(limit + 1);
        if (file.error() != QFileDevice::NoError)
            throw Failure(file.errorString());
        if (into.size() > limit)
            throw grewPastLimit(limit);
    }
#endif

    QList<RawEntry> entries(const QString& folder) const override
    {
        return readFolderEntries(folder);
    }

    // The class has no fields, and read() works on locals and the caller's buffer, so each thread
    // must bring its own `into`.
    bool allowsManyThreads() const override
    {
        return true;
    }
};

} // namespace

const FileSource& localFileSource()
{
    // Constructed on the first call, which C++ makes safe between threads; the reference stays
    // good until the program exits.
    static const LocalFileSource source;
    return source;
}

} // namespace tavrin
