/*
 * Carries bytes between the answer commands and the standard streams, turning failed reads and
 * writes into Failure with the system's reason. Input is read whole, then decoded as strict UTF-8
 * where text is wanted. Output goes straight to the descriptor, and finishStandardOutput() then
 * checks what stdio itself may still hold. Messages for standard error take a separate path that
 * reports no failure of its own.
 */
#include "prompt/cli/answer_streams.h"

#include "common/failure.h"
#include "common/utf8_text.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tavrin {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

#ifdef Q_OS_UNIX

QByteArray readStandardInput()
{
    // Read on the descriptor itself: stdio and QFile report a folder or a closed descriptor
    // as an empty input, which would pass for an answer that names nothing.
    QByteArray bytes;
    char chunk[64 * 1024];
    while (true) {
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // A signal that arrives before any byte is read gives EINTR, which is no error: the read
        // is repeated and the bytes collected so far stay.
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EBADF)
                throw Failure(u"cannot read standard input: it is closed"_qs);
            throw Failure(u"cannot read standard input: "_qs + systemError(errno));
        }
        // Only a count of 0 ends the input. A pipe often returns less than a full chunk, so a
        // short read must not be taken for the end.
        if (count == 0)
            return bytes;
        bytes.append(chunk, count);
    }
}

#else

QByteArray readStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw Failure(u"cannot read standard input: "_qs + input.errorString());
    QByteArray bytes = input.readAll();
    // readAll() returns what it got even when a read fails midway, so the error has to be asked
    // for separately.
    if (input.error() != QFileDevice::NoError)
        throw Failure(u"cannot read standard input: "_qs + input.errorString());
    return bytes;
}

#endif

QString readAnswerFromStandardInput()
{
    const QByteArray bytes = readStandardInput();
    std::optional<QString> text = decodeUtf8Strict(bytes);
    if (!text)
        throw Failure(u"the answer on standard input is not UTF-8 text"_qs);
    return std::move(*text);
}

void writeToStandardOutput(QByteArrayView bytes)
{
    // On the descriptor rather than through stdio, whose buffer would hide a failed write.
    QFile output;
    // A QFile opened on a descriptor leaves it open when destroyed, so this function can be called
    // repeatedly.
    if (!output.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Failure(u"cannot write to standard output: "_qs + output.errorString());
    if (output.write(bytes.data(), bytes.size()) != bytes.size())
        throw Failure(u"cannot write to standard output: "_qs + output.errorString());
}

void writeToStandardOutput(const QString& text)
{
    writeToStandardOutput(QByteArrayView(text.toUtf8()));
}

void finishStandardOutput()
{
    // Cleared first, so that an old errno is not reported as the cause. ferror() may tell of an
    // earlier failed write while fflush() succeeds; errno is then still 0 and EIO stands in.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw Failure(u"cannot write to standard output: "_qs + systemError(errno != 0 ? errno : EIO));
}

void writeToStream(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

int reportCommandFailure(const QString& message, int status)
{
    writeToStream(stderr, u"tavrin-prompt: "_qs + message + u'\n');
    return status;
}

QList<AnonymizationRule> readRulesFile(const QString& path)
{
    // Reading and decoding have separate try blocks, so that the message can tell an unreadable
    // file from a damaged one.
    QString text;
    try {
        text = readUtf8File(path);
    } catch (const Failure& failure) {
        throw Failure(u"cannot read the rules file: "_qs + failure.description());
    }
    try {
        return decodeAnonymizationRules(text);
    } catch (const Failure& failure) {
        throw Failure(u"the rules file is damaged: "_qs + failure.description());
    }
}

} // namespace tavrin
