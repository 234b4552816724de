#pragma once

#include "prompt/token_estimate.h"
#include "workspace/modes.h"

#include <QIODevice>
#include <QStringList>

namespace tavrin {

class FileSource;

// Passes everything written to it on to another device, counting the bytes and estimating
// their tokens on the way, so that a document streamed to standard output is measured
// without being held.
class EstimatingDevice : public QIODevice
{
public:
    explicit EstimatingDevice(QIODevice& target);

    qint64 bytesWritten() const { return m_estimator.features().bytes; }
    qint64 estimatedTokens() const { return m_estimator.tokens(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QIODevice& m_target;
    TokenEstimator m_estimator;
};

// The rows of --stats for the files of a prompt, in the prompt's order, each "path TAB bytes
// TAB estimated tokens" (bytes -1 when the file cannot be examined, tokens 0 when its text
// stays out), and the last "total TAB bytes TAB estimated tokens" for the whole document.
QByteArray statsRows(const QStringList& files, SendMode sendMode, const FileSource& source, qint64 documentBytes,
                     qint64 documentTokens);

} // namespace tavrin
