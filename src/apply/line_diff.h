#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// The change from `before` to `after` as a unified diff of lines (three lines of context),
// with the headers "--- a/<path>" and "+++ b/<path>" ("--- /dev/null" for a new file), in
// the form that `git apply` and `patch -p1` take. Lines are compared as bytes, line ends
// included, so a CRLF file gives a CRLF diff; a last line without a line break is marked
// "\ No newline at end of file". Empty when nothing changes.
QByteArray unifiedDiff(const QString& path, const QByteArray& before, const QByteArray& after, bool created);

} // namespace tavrin
