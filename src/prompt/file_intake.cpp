/*
 * Decides whether a selected file's text can enter a document and writes either that text or a
 * line in its place. takeInFile does the checking and leaves a view into the caller's buffer;
 * FileIntake::appendFileContent turns the outcome into document text, passing through compression
 * and anonymisation when the send mode asks for it. The buffers are reused from file to file, so a
 * view is good only until the next file is taken in.
 */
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

// A Failure carries its text as a QString; other exceptions offer only bytes, read here in the
// local encoding.
QString failureText(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->description();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QString mebibytesText(qint64 bytes)
{
    // Integer arithmetic keeps the halfway case exact: 5.125 shows as 5.13.
    const qint64 hundredths = (bytes * 100 + 524288) / 1048576;
    // For 5,373,952 bytes `hundredths` is 513, giving "5" and "13". The padding matters for small
    // remainders: 505 must show as "5.05", not "5.5".
    return QString::number(hundredths / 100) + u'.' + QString::number(hundredths % 100).rightJustified(2, u'0');
}

// `appliedRules` and `files` are kept as references and must outlive the intake.
FileIntake::FileIntake(SendMode sendMode, const QList<AnonymizationRule>& rules, QList<AnonymizationRule>& appliedRules,
                       const FileSource& files)
    : m_sendMode(sendMode)
    , m_hasRules(!rules.isEmpty())
    , m_rules(std::make_shared<const AnonymizationPass>(rules))
    , m_appliedRules(appliedRules)
    , m_files(files)
{
}

// The prepared rules are shared as a const object, while the read and compression buffers start
// out fresh, so two intakes never write into the same buffer. `appliedRules` and `debugLines`
// should likewise belong to one thread until the caller merges them.
FileIntake::FileIntake(const FileIntake& prepared, QList<AnonymizationRule>& appliedRules, QStringList& debugLines)
    : m_sendMode(prepared.m_sendMode)
    , m_hasRules(prepared.m_hasRules)
    , m_rules(prepared.m_rules)
    , m_appliedRules(appliedRules)
    , m_files(prepared.m_files)
    , m_debugLines(&debugLines)
{
}

void FileIntake::debugLine(const QString& line)
{
    if (m_debugLines)
        m_debugLines->append(line);
    else
        console::writeLine(line);
}

// Compresses and anonymises one file's valid UTF-8 text and appends it between the content
// markers. When compressing or anonymising fails (out of memory), a line says why and the
// text goes out empty, as it would have through UTF-16.
void FileIntake::appendCompressed(DocumentWriter& out, const QString& path, QByteArrayView text)
{
    static constexpr QByteArrayView contentStart("  --- File Content Start ---\n");
    debugLine(u"Compressing file: " + path);
    QByteArrayView kept;
    bool started = false; // once the text goes out, only a failure of `out` can follow
    // Holds the opening marker back until the first piece arrives, so that an error line can still
    // be placed before it.
    const auto write = [&out, &started](QByteArrayView piece) {
        if (!started) {
            started = true;
            out.append(contentStart);
        }
        out.append(piece);
    };
    try {
        // `kept` views m_compressed, which must stay untouched until the text has been written.
        // `text` may view m_bytes, hence the second buffer.
        kept = compressCodeUtf8(text, m_compressed);
        if (m_hasRules) {
            debugLine(u"Anonymizing file content for: " + path);
            // Rules that work on UTF-8 hand their result over in pieces; the others need the whole
            // text as UTF-16, and it is converted back and written at once.
            if (m_rules->worksOnUtf8())
                m_rules->applyUtf8(kept, m_appliedRules, write);
            else
                write(m_rules->apply(QString::fromUtf8(kept), m_appliedRules).toUtf8());
        }
    } catch (const std::exception& error) {
        // The marker may already be in the document, so an error line would land inside the
        // content; the failure goes on to the caller instead.
        if (started)
            throw;
        const QString reason = failureText(error);
        debugLine(u"Error compressing file " + path + u": " + reason);
        out.append(u"  [错误: 压缩代码时出错 " + reason + u"]\n");
        // `kept` may already hold compressed text that the rules have not been applied to.
        // Clearing it keeps that text out of the document.
        kept = {};
    }
    // Reached without a write when there are no rules or after a failure. Even empty text must
    // pass through here, or the closing marker would stand without its opening one.
    if (!started)
        write(kept);
}

FileOutcome takeInFile(const QString& path, const FileSource& files, QByteArray& buffer, QByteArrayView& content)
{
    content = {};
    // The name alone rules the file out, so it is not opened; its status is asked only for the
    // size to report.
    if (!_isLikelyTextFile(path)) {
        const FileStatus status = files.status(path);
        return {SkipReason::notText, status.kind == FileStatus::Kind::RegularFile ? status.size : -1, {}};
    }
    FileOutcome outcome;
    try {
        const FileStatus status = files.status(path);
        switch (status.kind) {
        case FileStatus::Kind::Missing:
            return {SkipReason::missing, -1, status.problem};
        case FileStatus::Kind::Unreadable:
            return {SkipReason::unreadable, -1, status.problem};
        case FileStatus::Kind::Folder:
        case FileStatus::Kind::Other:
            // Only regular files are read: opening a FIFO or a device could wait forever.
            return {SkipReason::notRegularFile, -1, {}};
        case FileStatus::Kind::RegularFile:
            break;
        }
        // Set before the read so that a failed read still reports the examined size. A successful
        // read replaces it with the number of bytes actually received.
        outcome.size = status.size;
        // A file of exactly 5,242,880 bytes is still read.
        if (status.size > fileSizeLimit)
            return {SkipReason::tooLarge, status.size, mebibytesText(status.size) + u" MB"};
        files.read(path, status.size, fileSizeLimit, buffer);
        outcome.size = buffer.size();
        // Skipping the mark only moves the view; `buffer` and the reported size still include
        // those three bytes.
        QByteArrayView text = buffer;
        if (text.startsWith(byteOrderMark))
            text = text.sliced(byteOrderMark.size());
        if (!isValidUtf8Strict(text))
            return {SkipReason::notUtf8, outcome.size, {}};
        // Assigned after the last check, so a skipped file leaves `content` empty.
        content = text;
    } catch (const std::exception& error) {
        outcome.skipped = SkipReason::unreadable;
        outcome.detail = failureText(error);
    }
    return outcome;
}

FileOutcome FileIntake::appendFileContent(DocumentWriter& out, const QString& path)
{
    QByteArrayView content; // the bytes without a byte-order mark
    const FileOutcome outcome = takeInFile(path, m_files, m_bytes, content);
    if (outcome.skipped) {
        // The document's own words for each reason; the system's words go in the brackets.
        switch (*outcome.skipped) {
        case SkipReason::notText:
            out.append(u"  (非文本文件或无法识别，已跳过内容)\n");
            break;
        case SkipReason::tooLarge:
            out.append(u"  注意：文件过大 (" + outcome.detail + u")，已跳过内容读取。\n");
            break;
        case SkipReason::notUtf8:
            out.append(u"  错误：无法读取此文件内容 (文件不是有效的 UTF-8 编码)\n");
            break;
        case SkipReason::notRegularFile:
            out.append(u"  错误：无法读取此文件内容 (不是普通文件)\n");
            break;
        case SkipReason::unreadable:
        case SkipReason::missing:
            out.append(u"  错误：无法读取此文件内容 (" + outcome.detail + u")\n");
            break;
        }
        return outcome;
    }

    // In any other mode the anonymisation rules are not applied, even if some were given.
    if (m_sendMode == SendMode::compressedAndAnonymized) {
        appendCompressed(out, path, content);
    } else {
        out.append(QByteArrayView("  --- File Content Start ---\n"));
        // The original text goes out as the bytes read: valid UTF-8 is its own encoding.
        out.append(content);
    }
    // The leading line break puts the marker on its own line when the text does not end with one;
    // text that does is followed by an empty line.
    out.append(QByteArrayView("\n  --- File Content End ---\n"));
    return outcome;
}

void _appendFileContent(DocumentWriter& out, const QString& path, SendMode sendMode,
                        const QList<AnonymizationRule>& rules, QList<AnonymizationRule>& appliedRules,
                        const FileSource& files)
{
    // Prepares the rules anew on each call; for many files, one FileIntake does that once.
    FileIntake(sendMode, rules, appliedRules, files).appendFileContent(out, path);
}

} // namespace tavrin
