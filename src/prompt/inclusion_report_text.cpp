#include "prompt/inclusion_report_text.h"

#include "common/file_names.h"

#include <QLocale>
#include <algorithm>
#include <array>

namespace tavrin {

namespace {

// Each reason once, in the order the summaries list them: its label in the window and its
// words on the command line.
struct ReasonRow
{
    SkipReason reason;
    const char16_t* label;
    const char16_t* english;
};

constexpr std::array reasonRows{
    ReasonRow{SkipReason::notText, u"非文本 (按扩展名)", u"not text by its extension"},
    ReasonRow{SkipReason::tooLarge, u"超过 5 MiB", u"over 5 MiB"},
    ReasonRow{SkipReason::notUtf8, u"不是有效的 UTF-8", u"not valid UTF-8"},
    ReasonRow{SkipReason::unreadable, u"无法读取", u"unreadable"},
    ReasonRow{SkipReason::notRegularFile, u"不是普通文件", u"not a regular file"},
    ReasonRow{SkipReason::missing, u"文件不存在", u"missing"},
};

const ReasonRow& rowOf(SkipReason reason)
{
    return *std::find_if(reasonRows.begin(), reasonRows.end(),
                         [reason](const ReasonRow& row) { return row.reason == reason; });
}

QString englishReason(SkipReason reason)
{
    return QString::fromUtf16(rowOf(reason).english);
}

qsizetype countOf(const InclusionReport& report, SkipReason reason)
{
    return std::count_if(report.skippedFiles.cbegin(), report.skippedFiles.cend(),
                         [reason](const SkippedFile& file) { return file.reason == reason; });
}

} // namespace

QString skipReasonLabel(SkipReason reason)
{
    return QString::fromUtf16(rowOf(reason).label);
}

QString skipReasonText(SkipReason reason, const QString& detail)
{
    return detail.isEmpty() ? skipReasonLabel(reason) : skipReasonLabel(reason) + u" (" + detail + u')';
}

QString inclusionSummary(const InclusionReport& report)
{
    QString text = u"已完整放入 "_qs + countText(report.includedFiles) + u" 个文件";
    if (report.skippedFiles.isEmpty())
        return text;
    QStringList reasons;
    for (const ReasonRow& row : reasonRows) {
        if (const qsizetype count = countOf(report, row.reason))
            reasons.append(QString::fromUtf16(row.label) + u' ' + countText(count));
    }
    return text + u"，跳过 " + countText(report.skippedFiles.size()) + u" 个: " + reasons.join(u"，") + u" (点击查看)";
}

QString countText(qint64 count)
{
    // The C locale leaves the digits ungrouped; US English groups them by threes with a comma.
    static const QLocale grouping(QLocale::English, QLocale::UnitedStates);
    return grouping.toString(count);
}

QString fileSizeText(qint64 bytes)
{
    if (bytes < 0)
        return u"—"_qs;
    if (bytes < 1024)
        return QString::number(bytes) + u" B";
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KB";
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2) + u" MB";
}

QByteArray inclusionReportForCommandLine(const InclusionReport& report)
{
    QStringList reasons;
    for (const ReasonRow& row : reasonRows) {
        if (const qsizetype count = countOf(report, row.reason))
            reasons.append(QString::number(count) + u' ' + QString::fromUtf16(row.english));
    }
    // A QString, not a builder: the builder would refer to the lambda's temporaries.
    const auto files
        = [](qsizetype count) -> QString { return QString::number(count) + (count == 1 ? u" file"_qs : u" files"_qs); };
    QString summary = u"tavrin-prompt: "_qs + files(report.includedFiles) + u" included whole, "
        + QString::number(report.skippedFiles.size()) + u" skipped";
    summary += reasons.isEmpty() ? u"\n"_qs : u": " + reasons.join(u", ") + u'\n';
    QByteArray text = summary.toUtf8();
    for (const SkippedFile& file : report.skippedFiles) {
        // The name as the file system has it, so that a script can match it byte for byte.
        text += "tavrin-prompt: skipped " + fileNameBytes(file.path) + " ("
            + (englishReason(file.reason)
               + (file.size >= 0 ? u", " + QString::number(file.size) + u" bytes)" : u")"_qs))
                  .toUtf8()
            + '\n';
    }
    return text;
}

} // namespace tavrin
