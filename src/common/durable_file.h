#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace tavrin {

// A file written whole or not at all: the data goes to a temporary file beside `path`, is
// flushed to the disk, renamed over `path`, and the folder is flushed too, so that after a
// crash the folder holds either the old or the new file, never a torn one nor the old one
// back after the program said the new one was saved. Every step's result is checked.
//
// The entry at `path` is replaced, never written through: when it is a symbolic link, the link
// goes and its target stays as it was. A file that existed keeps its permissions.
class DurableFile
{
public:
    explicit DurableFile(QString path);
    // A write never committed leaves no trace.
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Starts the temporary file. Throws Failure.
    void open();
    // Where the content goes; valid after open(). Its failures carry the reason in errorString().
    QIODevice& device();
    // Puts the written content in place of `path`. Throws Failure.
    void commit();

    struct Temporary;

private:
    QString m_path;
    std::unique_ptr<Temporary> m_temporary;
};

// Replaces the file at `path` with `bytes` through a DurableFile. Throws Failure on any error.
void writeFileDurably(const QString& path, const QByteArray& bytes);

// Same, for text: UTF-8 without a byte-order mark.
void writeTextFileDurably(const QString& path, const QString& text);

// Removes from `folder` what writes that were killed left there: the named temporary files of
// targets that `isTarget` accepts (by file name), which no write holds any more and which have
// not changed for a minute. Returns how many went. Quiet: a file that cannot be removed stays.
int removeStaleTemporaryFiles(const QString& folder, const std::function<bool(const QString&)>& isTarget);

// The text of a system error, in words; the ones a user can act on in Chinese.
QString systemErrorDescription(int error);

namespace testing {
// Makes the writes take the path of file systems without unnamed temporary files (FAT,
// exFAT, network shares): a named temporary file beside the target.
void refuseUnnamedTemporaryFiles(bool refuse);
} // namespace testing

} // namespace tavrin
