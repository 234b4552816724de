#include "prompt/cli/file_list_input.h"

#include "common/failure.h"
#include "common/file_names.h"

#include <QFile>

namespace tavrin {

QStringList pathsInList(QByteArrayView list)
{
    QStringList paths;
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype end = list.indexOf('\n', start);
        if (end < 0)
            end = list.size();
        QByteArrayView line = list.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            paths.append(fileNameText(line));
        start = end + 1;
    }
    return paths;
}

QStringList readFileList(const QString& source)
{
    // A pipe is as good as a file here: `--files-from <(find ...)` names one.
    const bool standardInput = source == u"-";
    QFile file(standardInput ? QString() : source);
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened)
        throw Failure(u"cannot read the file list "_qs + (standardInput ? u"on standard input"_qs : source) + u": "
                      + file.errorString());
    // Read a piece at a time, so that a list that never ends a line (/dev/zero, a binary file
    // named by mistake) is refused before it fills the memory: no path is nearly that long.
    QStringList paths;
    QByteArray pending;
    bool markLookedFor = false; // at the start only, which a pipe may send a byte at a time
    for (;;) {
        const QByteArray piece = file.read(64 * 1024);
        if (file.error() != QFileDevice::NoError)
            throw Failure(u"cannot read the file list: "_qs + file.errorString());
        if (piece.isEmpty())
            break;
        pending += piece;
        // Notepad begins a UTF-8 list with a byte-order mark, which no first name holds.
        if (!markLookedFor && (pending.size() >= 3 || pending.contains('\n'))) {
            markLookedFor = true;
            if (pending.startsWith("\xEF\xBB\xBF"))
                pending.remove(0, 3);
        }
        const qsizetype lastEnd = pending.lastIndexOf('\n');
        if (lastEnd >= 0) {
            paths += pathsInList(QByteArrayView(pending).first(lastEnd + 1));
            pending.remove(0, lastEnd + 1);
        }
        if (pending.size() > longestListLine)
            throw Failure(u"cannot read the file list: a line is longer than "_qs + QString::number(longestListLine)
                          + u" bytes, so it names no file"_qs);
    }
    paths += pathsInList(pending);
    return paths;
}

} // namespace tavrin
