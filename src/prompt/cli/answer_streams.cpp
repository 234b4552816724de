#include "prompt/cli/answer_streams.h"

#include "common/failure.h"
#include "common/utf8_text.h"

#include <QFile>

namespace tavrin {

QString readAnswerFromStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw Failure(u"cannot read standard input: "_qs + input.errorString());
    const QByteArray bytes = input.readAll();
    std::optional<QString> text = decodeUtf8Strict(bytes);
    if (!text)
        throw Failure(u"the answer on standard input is not UTF-8 text"_qs);
    return std::move(*text);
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

} // namespace tavrin
