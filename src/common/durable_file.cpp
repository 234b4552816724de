#include "common/durable_file.h"

#include "common/failure.h"
#include "common/file_names.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDir>
#include <QSaveFile>
#endif

namespace tavrin {

namespace {

std::atomic<bool> unnamedTemporaryFilesRefused = false;

// Named temporary files are the target's name, a dot and six letters or digits.
constexpr qsizetype temporarySuffixLength = 7;

QString randomSuffix()
{
    static constexpr char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(u"."_qs);
    for (int i = 0; i < 6; ++i)
        suffix += QChar(letters[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

bool isTemporarySuffix(QStringView suffix)
{
    if (suffix.size() != temporarySuffixLength || suffix.front() != u'.')
        return false;
    for (const QChar c : suffix.mid(1)) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) || c.unicode() > 0x7F)
            return false;
    }
    return true;
}

} // namespace

QString systemErrorDescription(int error)
{
#ifdef Q_OS_UNIX
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOSPC:
        return u"磁盘已满，没有空间写入（"_qs + words + u"）";
    case EDQUOT:
        return u"磁盘配额已用完（"_qs + words + u"）";
    case EROFS:
        return u"文件系统是只读的（"_qs + words + u"）";
    case EACCES:
    case EPERM:
        return u"没有写入权限（"_qs + words + u"）";
    default:
        return words;
    }
#else
    return QString::number(error);
#endif
}

namespace testing {
void refuseUnnamedTemporaryFiles(bool refuse)
{
    unnamedTemporaryFilesRefused = refuse;
}
} // namespace testing

#ifdef Q_OS_UNIX

namespace {

Failure systemFailure(int error, const QString& path)
{
    return Failure(systemErrorDescription(error) + u": " + path);
}

// Writes straight to a descriptor, keeping the reason of the first failure.
class DescriptorDevice : public QIODevice
{
public:
    explicit DescriptorDevice(int fd)
        : m_fd(fd)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    int failure() const { return m_failure; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 written = 0;
        while (written < size) {
            const ssize_t count = ::write(m_fd, data + written, static_cast<size_t>(size - written));
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                m_failure = errno;
                setErrorString(systemErrorDescription(errno));
                return -1;
            }
            written += count;
        }
        return written;
    }

private:
    int m_fd;
    int m_failure = 0;
};

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Opens `path` only when it is a regular file, without following a link; -1 otherwise.
int openRegularFileNoFollow(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

struct DurableFile::Temporary
{
    int fd = -1;
    QString folder;
    QByteArray namedPath; // the named temporary file, once the content has a name
    std::unique_ptr<DescriptorDevice> device;
    bool committed = false;

    ~Temporary()
    {
        device.reset();
        closeQuietly(fd);
        if (!committed && !namedPath.isEmpty())
            ::unlink(namedPath.constData());
    }

    // A new name beside the target that nothing has yet; `create` makes it, or fails with EEXIST.
    template <typename Create>
    int name(const QString& target, Create create)
    {
        while (true) {
            const QByteArray candidate = fileNameBytes(QString(target + randomSuffix()));
            if (create(candidate) == 0) {
                namedPath = candidate;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
    }
};

DurableFile::DurableFile(QString path)
    : m_path(std::move(path))
{
}

DurableFile::~DurableFile() = default;

void DurableFile::open()
{
    auto temporary = std::make_unique<Temporary>();
    temporary->folder = QFileInfo(m_path).path();
    const QByteArray folder = fileNameBytes(temporary->folder);
#ifdef O_TMPFILE
    if (!unnamedTemporaryFilesRefused) {
        temporary->fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (temporary->fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw systemFailure(errno, m_path);
    }
#endif
    if (temporary->fd < 0) {
        // No unnamed files here: a named one, which a killed write leaves behind. It is
        // locked while in use, so that the clean-up can tell it from a live write's.
        const int error = temporary->name(m_path, [&](const QByteArray& candidate) {
            temporary->fd = ::open(candidate.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
            return temporary->fd < 0 ? -1 : 0;
        });
        if (error != 0)
            throw systemFailure(error, m_path);
    }
    // Advisory only, and not every file system has it: the age of a file guards the clean-up too.
    ::flock(temporary->fd, LOCK_EX | LOCK_NB);
    struct stat existing;
    if (::lstat(fileNameBytes(m_path).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(temporary->fd, existing.st_mode & 07777); // a file system without modes keeps its own
    temporary->device = std::make_unique<DescriptorDevice>(temporary->fd);
    m_temporary = std::move(temporary);
}

QIODevice& DurableFile::device()
{
    Q_ASSERT(m_temporary);
    return *m_temporary->device;
}

void DurableFile::commit()
{
    Q_ASSERT(m_temporary);
    Temporary& temporary = *m_temporary;
    if (temporary.device->failure() != 0)
        throw systemFailure(temporary.device->failure(), m_path);
    if (::fsync(temporary.fd) != 0)
        throw systemFailure(errno, m_path);
    if (temporary.namedPath.isEmpty()) {
        // An unnamed file gets a name beside the target first: a link cannot replace a file.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(temporary.fd);
        const int error = temporary.name(m_path, [&](const QByteArray& candidate) {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW);
        });
        if (error != 0)
            throw systemFailure(error, m_path);
    }
    if (::rename(temporary.namedPath.constData(), fileNameBytes(m_path).constData()) != 0)
        throw systemFailure(errno, m_path);
    temporary.committed = true;
    // The rename is in the folder's own data: without this, a crash can bring the old file back.
    const int folder = ::open(fileNameBytes(temporary.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        throw systemFailure(errno, temporary.folder);
    const int synced = ::fsync(folder);
    const int syncError = errno;
    ::close(folder);
    // EINVAL: a file system that has nothing to flush for a folder.
    if (synced != 0 && syncError != EINVAL)
        throw systemFailure(syncError, temporary.folder);
    temporary.device.reset();
    const int fd = std::exchange(temporary.fd, -1);
    if (::close(fd) != 0)
        throw systemFailure(errno, m_path);
}

int removeStaleTemporaryFiles(const QString& folder, const std::function<bool(const QString&)>& isTarget)
{
    DIR* listing = ::opendir(fileNameBytes(folder).constData());
    if (!listing)
        return 0;
    const qint64 minuteAgo = QDateTime::currentSecsSinceEpoch() - 60;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = fileNameText(entry->d_name);
        if (name.size() <= temporarySuffixLength || !isTemporarySuffix(QStringView(name).right(temporarySuffixLength))
            || !isTarget(name.chopped(temporarySuffixLength)))
            continue;
        const QByteArray path = fileNameBytes(QString(folder + u'/' + name));
        const int fd = openRegularFileNoFollow(path);
        if (fd < 0)
            continue;
        struct stat info;
        // A write under way holds the lock, and a file it has just made is young.
        if (::fstat(fd, &info) == 0 && info.st_mtime < minuteAgo && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

#else

struct DurableFile::Temporary
{
    QSaveFile file;
    explicit Temporary(const QString& path)
        : file(path)
    {
    }
};

DurableFile::DurableFile(QString path)
    : m_path(std::move(path))
{
}

DurableFile::~DurableFile() = default;

void DurableFile::open()
{
    auto temporary = std::make_unique<Temporary>(m_path);
    temporary->file.setDirectWriteFallback(false);
    if (!temporary->file.open(QIODevice::WriteOnly))
        throw Failure(temporary->file.errorString() + u": " + m_path);
    m_temporary = std::move(temporary);
}

QIODevice& DurableFile::device()
{
    return m_temporary->file;
}

void DurableFile::commit()
{
    if (!m_temporary->file.commit())
        throw Failure(m_temporary->file.errorString() + u": " + m_path);
}

int removeStaleTemporaryFiles(const QString&, const std::function<bool(const QString&)>&)
{
    return 0;
}

#endif

void writeFileDurably(const QString& path, const QByteArray& bytes)
{
    DurableFile file(path);
    file.open();
    if (file.device().write(bytes) != bytes.size())
        throw Failure(file.device().errorString() + u": " + path);
    file.commit();
}

void writeTextFileDurably(const QString& path, const QString& text)
{
    writeFileDurably(path, text.toUtf8());
}

} // namespace tavrin
