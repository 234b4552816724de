/*
 * Reads one prompt file or writes one edit, and hands a Failure or standard exception back as text
 * in the result instead of letting it leave the worker. The file's change stamp links the two: a
 * read returns the stamp that goes with its content, a later read skips the file while that stamp
 * holds, and a write compares it to tell whether the file is still the one the edit began from.
 */
#include "history/prompt_file_io.h"

#include "common/durable_file.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "common/regular_file.h"
#include "common/utf8_validation.h"
#include "history/prompt_files.h"

#include <QFileInfo>
#include <exception>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#else
#include "common/utf8_text.h"
#endif

namespace tavrin {

namespace {

#ifdef Q_OS_UNIX
// Closes the descriptor on each way out of readPrompt, the throws included; a failed open leaves
// -1, which is not closed.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
#endif

PromptRead readPrompt(const QString& path, const std::optional<FileChangeStamp>& known)
{
#ifdef Q_OS_UNIX
    // Opened without following a link: a prompt folder that came with a project can hold a
    // "prompt" that points anywhere.
    const Descriptor file{::open(fileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ELOOP)
            throw Failure(u"符号链接不会被打开: "_qs + path);
        throw Failure(systemErrorDescription(errno) + u": " + path);
    }
    // Taken before the read: a change made while reading then shows as a newer stamp next
    // time, and the file is read again.
    const std::optional<FileChangeStamp> stamp = fileChangeStamp(file.fd);
    if (!stamp)
        throw Failure(u"not a regular file: "_qs + path);
    if (known && stamp == known)
        return {true, std::nullopt, stamp, {}};
    // Reads through the descriptor that was stamped, so stamp and content belong to the same file
    // even when the path is replaced meanwhile.
    QByteArray bytes = readOpenRegularFile(file.fd, path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (!isValidUtf8Bytes(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()))
        throw Failure(u"文件不是有效的 UTF-8 编码: "_qs + path);
    return {false, promptTextFromBytes(std::move(bytes)), stamp, {}};
#else
    const std::optional<FileChangeStamp> stamp = fileChangeStamp(path);
    if (!stamp)
        throw Failure(u"not a regular file: "_qs + path);
    if (known && stamp == known)
        return {true, std::nullopt, stamp, {}};
    return {false, promptTextFromBytes(readUtf8FileBytes(path)), stamp, {}};
#endif
}

} // namespace

PromptRead readPromptUnlessUnchanged(const QString& path, const std::optional<FileChangeStamp>& known)
{
    try {
        return readPrompt(path, known);
    } catch (const Failure& failure) {
        return {false, std::nullopt, std::nullopt, failure.description()};
    } catch (const std::exception& error) {
        return {false, std::nullopt, std::nullopt, QString::fromLocal8Bit(error.what())};
    }
}

PromptWrite writePromptEdit(const QString& path, const QByteArray& bytes, const std::optional<FileChangeStamp>& loaded,
                            const QDateTime& now)
{
    try {
        const QFileInfo entry(path);
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too: a
        // link at the path counts as present.
        const bool present = entry.exists() || entry.isSymLink();
        QString target = path;
        // An edit begun at stamp A goes to a new name if the file now has stamp B, or if no stamp
        // was loaded. A path with nothing at it is written directly.
        if (present && (!loaded || fileChangeStamp(path) != loaded))
            target = newPromptFilePath(PathRules::host().parent(path), now);
        writeFileDurably(target, bytes);
        return {target, fileChangeStamp(target), {}};
    } catch (const Failure& failure) {
        return {{}, std::nullopt, failure.description()};
    } catch (const std::exception& error) {
        // Every write is reported back: the writes after it wait for its end.
        return {{}, std::nullopt, QString::fromLocal8Bit(error.what())};
    }
}

} // namespace tavrin
