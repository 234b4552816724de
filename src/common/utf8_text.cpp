/*
 * Checks and decodes UTF-8 by one strict rule. Whole buffers go through isValidUtf8Bytes before
 * any decoding, so QStringDecoder meets only valid input and has no bad sequence to replace.
 * validUtf8SequenceLength judges a single sequence; the one-by-one validator walks a buffer with
 * it. On bad bytes the file readers throw, while decodeUtf8Strict returns nothing.
 */
#include "common/utf8_text.h"

#include "common/failure.h"
#include "common/regular_file.h"
#include "common/utf8_validation.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <cstring>

namespace tavrin {

// `i` must be below `size`: the lead byte is read before any bound is checked.
qsizetype validUtf8SequenceLength(const unsigned char* data, qsizetype size, qsizetype i)
{
    const unsigned char lead = data[i];
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // These bounds apply to the second byte alone. E0 9F BF would spell U+07FF, which fits in two
    // bytes, so after E0 the low bound A0 refuses 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of the data on a
    // cut sequence.
    if (i + length > size)
        return 0;
    if (data[i + 1] < low || data[i + 1] > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k) {
        if (data[i + k] < 0x80 || data[i + k] > 0xBF)
            return 0;
    }
    return length;
}

bool isValidUtf8Strict(QByteArrayView bytes)
{
    return isValidUtf8Bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!isValidUtf8Bytes(data, bytes.size()))
        return std::nullopt;
    // The decoder would drop a second byte-order mark too; that one is content.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray readUtf8FileBytes(const QString& path)
{
    QByteArray bytes = readExistingRegularFile(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (!isValidUtf8Bytes(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()))
        throw Failure(u"文件不是有效的 UTF-8 编码: "_qs + path);
    return bytes;
}

QString readUtf8File(const QString& path)
{
    // The decoder would drop a second byte-order mark too; that one is content.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(readUtf8FileBytes(path));
}

} // namespace tavrin
