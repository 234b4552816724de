#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrin {

// The whole content of the regular file at `path`, or nothing when there is no such file.
// Anything else at the path (a folder, a FIFO, a device) is refused with Failure without
// waiting: opening a FIFO for reading would block until a writer came.
std::optional<QByteArray> readRegularFile(const QString& path);

// The same, for a file that must be there: a missing one is a Failure too.
QByteArray readExistingRegularFile(const QString& path);

#ifdef Q_OS_UNIX
// The whole content of the regular file open on `fd`, read from where it stands; `path` only
// names it in a failure.
QByteArray readOpenRegularFile(int fd, const QString& path);
#endif

} // namespace tavrin
