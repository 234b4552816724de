#pragma once

#include "prompt/inclusion_report.h"

#include <QByteArray>
#include <QString>

namespace tavrin {

// Why a file's text stayed out, in the window's words: "超过 5 MiB".
QString skipReasonLabel(SkipReason reason);
// The same with what the document adds in brackets, so that the window gives the reason the
// document gives: "无法读取 (Too many levels of symbolic links)", "超过 5 MiB (6.00 MB)".
QString skipReasonText(SkipReason reason, const QString& detail);

// The window's one-line account of a generation: how many files went in whole and, when some
// did not, how many for each reason, in the order of SkipReason.
QString inclusionSummary(const InclusionReport& report);

// A size for people: "532 B", "14.2 KB", "6.10 MB"; "—" when unknown.
QString fileSizeText(qint64 bytes);

// A count for people, its digits grouped by threes: "3,263,495".
QString countText(qint64 count);

// The command line's account on standard error, as UTF-8: a summary line, then one line per
// skipped file with its reason and size, each beginning "tavrin-prompt: ".
QByteArray inclusionReportForCommandLine(const InclusionReport& report);

} // namespace tavrin
