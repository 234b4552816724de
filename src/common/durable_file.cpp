#include "common/durable_file.h"

#include "common/failure.h"

#include <QSaveFile>

namespace tavrin {

void writeFileDurably(const QString& path, const QByteArray& bytes)
{
    // QSaveFile fsyncs the temporary file before renaming it over the target.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(file.errorString() + u": " + path);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Failure(reason + u": " + path);
    }
    if (!file.commit())
        throw Failure(file.errorString() + u": " + path);
}

void writeTextFileDurably(const QString& path, const QString& text)
{
    writeFileDurably(path, text.toUtf8());
}

} // namespace tavrin
