/*
 * Measures a prompt as it is written: a pass-through device shows the token estimator what its
 * target accepted, and a row builder measures each file by itself, then appends totals that the
 * caller supplies.
 */
#include "prompt/cli/prompt_stats.h"

#include "common/file_names.h"
#include "prompt/file_budget.h"

namespace tavrin {

EstimatingDevice::EstimatingDevice(QIODevice& target)
    : m_target(target)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 EstimatingDevice::readData(char*, qint64)
{
    return -1;
}

qint64 EstimatingDevice::writeData(const char* data, qint64 size)
{
    const qint64 written = m_target.write(data, size);
    // Only what the target took is counted: if it accepts 60 of 100 bytes, 60 are added, and a
    // retry of the rest counts nothing twice.
    if (written > 0)
        m_estimator.add(QByteArrayView(data, written));
    if (written < 0)
        setErrorString(m_target.errorString());
    return written;
}

QByteArray statsRows(const QStringList& files, SendMode sendMode, const FileSource& source, qint64 documentBytes,
                     qint64 documentTokens)
{
    const bool compressed = sendMode == SendMode::compressedAndAnonymized;
    QByteArray rows;
    for (const QString& path : files) {
        const FileBudget budget = measureFileBudget(path, source, compressed);
        // The name as the file system has it, so that a script can match it byte for byte.
        rows += fileNameBytes(path) + '\t' + QByteArray::number(budget.bytes) + '\t'
            + QByteArray::number(budget.textGoesIn ? budget.tokensFor(compressed) : 0) + '\n';
    }
    // Not a sum of the rows above.
    rows += "total\t" + QByteArray::number(documentBytes) + '\t' + QByteArray::number(documentTokens) + '\n';
    return rows;
}

} // namespace tavrin
