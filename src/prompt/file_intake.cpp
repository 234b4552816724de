#include "prompt/file_intake.h"

#include "anonymize/apply_rules.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "common/utf8_text.h"
#include "prompt/compress_code.h"
#include "prompt/document_writer.h"
#include "prompt/file_source.h"
#include "prompt/text_file_kinds.h"

#include <exception>

namespace tavrin {

namespace {

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

QByteArray readWithinLimit(const QString& path, const FileSource& files, qint64& tooLargeSize)
{
    const FileStatus status = files.status(path);
    switch (status.kind) {
    case FileStatus::Kind::Missing:
        throw Failure(status.problem);
    case FileStatus::Kind::Folder:
    case FileStatus::Kind::Other:
        // Only regular files are read: opening a FIFO or a device could wait forever.
        throw Failure(u"不是普通文件"_qs);
    case FileStatus::Kind::RegularFile:
        break;
    }
    if (status.size > fileSizeLimit) {
        tooLargeSize = status.size;
        return {};
    }
    return files.read(path);
}

QString failureText(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->description();
    return QString::fromLocal8Bit(error.what());
}

// Compression and anonymisation of one file's text; on a failure the best text so far is kept.
QString compressAndAnonymize(DocumentWriter& out, const QString& path, QString text,
                             const QList<AnonymizationRule>& rules, QList<AnonymizationRule>& appliedRules)
{
    console::writeLine(u"Compressing file: " + path);
    try {
        text = compressCode(std::move(text));
        if (!rules.isEmpty()) {
            console::writeLine(u"Anonymizing file content for: " + path);
            text = _applyAnonymizationRules(std::move(text), rules, appliedRules);
        }
    } catch (const std::exception& error) {
        const QString reason = failureText(error);
        console::writeLine(u"Error compressing file " + path + u": " + reason);
        out.append(u"  [错误: 压缩代码时出错 " + reason + u"]\n");
    }
    return text;
}

} // namespace

QString mebibytesText(qint64 bytes)
{
    // Integer arithmetic keeps the halfway case exact: 5.125 shows as 5.13.
    const qint64 hundredths = (bytes * 100 + 524288) / 1048576;
    return QString::number(hundredths / 100) + u'.' + QString::number(hundredths % 100).rightJustified(2, u'0');
}

void _appendFileContent(DocumentWriter& out, const QString& path, SendMode sendMode,
                        const QList<AnonymizationRule>& rules, QList<AnonymizationRule>& appliedRules,
                        const FileSource& files)
{
    if (!_isLikelyTextFile(path)) {
        out.append(u"  (非文本文件或无法识别，已跳过内容)\n");
        return;
    }

    // Only reading is guarded here: a failure of `out` itself must reach the caller.
    QByteArray bytes;
    QByteArrayView content; // the bytes without a byte-order mark
    QString text;
    qint64 tooLargeSize = -1;
    try {
        bytes = readWithinLimit(path, files, tooLargeSize);
        content = bytes;
        if (content.startsWith(byteOrderMark))
            content = content.sliced(byteOrderMark.size());
        if (sendMode == SendMode::compressedAndAnonymized) {
            std::optional<QString> decoded = decodeUtf8Strict(content);
            if (!decoded)
                throw Failure(u"文件不是有效的 UTF-8 编码"_qs);
            text = *std::move(decoded);
        } else if (!content.isValidUtf8()) {
            throw Failure(u"文件不是有效的 UTF-8 编码"_qs);
        }
    } catch (const std::exception& error) {
        out.append(u"  错误：无法读取此文件内容 (" + failureText(error) + u")\n");
        return;
    }
    if (tooLargeSize >= 0) {
        out.append(u"  注意：文件过大 (" + mebibytesText(tooLargeSize) + u" MB)，已跳过内容读取。\n");
        return;
    }

    if (sendMode == SendMode::compressedAndAnonymized)
        text = compressAndAnonymize(out, path, std::move(text), rules, appliedRules);

    out.append(QByteArrayView("  --- File Content Start ---\n"));
    // The original text goes out as the bytes read: valid UTF-8 is its own encoding.
    if (sendMode == SendMode::compressedAndAnonymized)
        out.append(text);
    else
        out.append(content);
    out.append(QByteArrayView("\n  --- File Content End ---\n"));
}

} // namespace tavrin
