#include "common/file_names.h"

#include "common/utf8_text.h"

#include <QFileInfo>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tavrin {

namespace {

constexpr char16_t escapeBase = 0xDC00; // a stray byte b (0x80..0xFF) becomes U+DC00 + b

// A low surrogate right after a high one is half of a character past U+FFFF, not a byte.
bool isEscapedByte(QStringView text, qsizetype i)
{
    const char16_t unit = text[i].unicode();
    return unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

// QString::fromUtf8 drops a leading U+FEFF as a byte-order mark; in a name it is a character
// of the name, and dropping it names another file.
QString decodeKeepingByteOrderMark(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

} // namespace

QString fileNameText(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype length = validUtf8SequenceLength(data, size, i);
        if (length == 0)
            break;
        i += length;
    }
    if (i == size)
        return decodeKeepingByteOrderMark(bytes);

    QString text = decodeKeepingByteOrderMark(bytes.first(i));
    while (i < size) {
        const qsizetype length = validUtf8SequenceLength(data, size, i);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(escapeBase + data[i]));
            ++i;
        } else {
            text += decodeKeepingByteOrderMark(bytes.sliced(i, length));
            i += length;
        }
    }
    return text;
}

QByteArray fileNameBytes(QStringView text)
{
    qsizetype firstEscape = 0;
    while (firstEscape < text.size() && !isEscapedByte(text, firstEscape))
        ++firstEscape;
    if (firstEscape == text.size())
        return text.toUtf8();

    QByteArray bytes = text.first(firstEscape).toUtf8();
    qsizetype runStart = firstEscape;
    for (qsizetype i = firstEscape; i < text.size(); ++i) {
        if (!isEscapedByte(text, i))
            continue;
        bytes += text.sliced(runStart, i - runStart).toUtf8();
        bytes += static_cast<char>(text[i].unicode() - escapeBase);
        runStart = i + 1;
    }
    bytes += text.sliced(runStart).toUtf8();
    return bytes;
}

bool isFolderPath(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    return ::stat(fileNameBytes(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
#else
    return QFileInfo(path).isDir();
#endif
}

} // namespace tavrin
