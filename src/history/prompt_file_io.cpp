#include "history/prompt_file_io.h"

#include "common/durable_file.h"
#include "common/failure.h"
#include "common/utf8_text.h"

#include <exception>

namespace tavrin {

PromptRead readPromptUnlessUnchanged(const QString& path, const std::optional<FileChangeStamp>& known)
{
    // Taken before the read: a change made while reading then shows as a newer stamp next
    // time, and the file is read again.
    const std::optional<FileChangeStamp> stamp = fileChangeStamp(path);
    if (known && stamp == known)
        return {true, std::nullopt, stamp, {}};
    try {
        return {false, promptTextFromBytes(readUtf8FileBytes(path)), stamp, {}};
    } catch (const Failure& failure) {
        return {false, std::nullopt, std::nullopt, failure.description()};
    }
}

PromptWrite writePrompt(const QString& path, const QByteArray& bytes)
{
    try {
        writeFileDurably(path, bytes);
        return {fileChangeStamp(path), {}};
    } catch (const Failure& failure) {
        return {std::nullopt, failure.description()};
    } catch (const std::exception& error) {
        // Every write is reported back: the writes after it wait for its end.
        return {std::nullopt, QString::fromLocal8Bit(error.what())};
    }
}

} // namespace tavrin
