/*
 * Reads whole regular files into memory and reports failures as a Failure naming the path. On Unix
 * the type check is made on the open descriptor, so it holds for the very file that is then read.
 * A missing file is an empty result from readRegularFile, which readExistingRegularFile turns into
 * a Failure.
 */
#include "common/regular_file.h"

#include "common/failure.h"
#include "common/file_names.h"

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
Failure notARegularFile(const QString& path)
{
    return Failure(u"not a regular file: "_qs + path);
}
} // namespace

#ifdef Q_OS_UNIX

namespace {
Failure systemFailure(int error, const QString& path)
{
    return Failure(QString::fromLocal8Bit(std::strerror(error)) + u": " + path);
}

// Closes the descriptor on each way out, also when reading throws.
struct FdCloser
{
    int fd;
    ~FdCloser() { ::close(fd); }
};
} // namespace

// Reads from the descriptor's current position and leaves it open for the caller to close.
QByteArray readOpenRegularFile(int fd, const QString& path)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw systemFailure(errno, path);
    if (!S_ISREG(info.st_mode))
        throw notARegularFile(path);
    QByteArray bytes;
    // The spare byte leaves room for the read that reports the end: a 10-byte file fills 10 of 11
    // without growing. It also keeps the size above 0, so doubling works.
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype filled = 0;
    while (true) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t count = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw systemFailure(errno, path);
        }
        if (count == 0)
            break;
        filled += count;
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<QByteArray> readRegularFile(const QString& path)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here before the type check
    // could refuse it.
    const int fd = ::open(fileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw systemFailure(errno, path);
    }
    const FdCloser closer{fd};
    return readOpenRegularFile(fd, path);
}

#else

std::optional<QByteArray> readRegularFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        throw notARegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString() + u": " + path);
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so only the error state tells a partial
    // read.
    if (file.error() != QFileDevice::NoError)
        throw Failure(file.errorString() + u": " + path);
    return bytes;
}

#endif

QByteArray readExistingRegularFile(const QString& path)
{
    std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes)
        throw Failure(u"No such file or directory: "_qs + path);
    return *std::move(bytes);
}

} // namespace tavrin
