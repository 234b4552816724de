/*
 * Turns a model's answer on standard input into one unified diff on standard output, judged
 * against the project under the root. The options are checked first, then the rules and the answer
 * are read and reviewed, then the diff is written, and last come the warnings and refusals on
 * standard error. Wrong input ends with status 2 before anything is written to standard output.
 * The final status depends on whether the diff has any bytes, not on how many messages were
 * reported.
 */
#include "prompt/cli/answer_patch_command.h"

#include "anonymize/anonymization_rule.h"
#include "apply/answer_review.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/utf8_text.h"
#include "prompt/cli/answer_streams.h"
#include "prompt/cli/cli_options.h"

#include <QDir>
#include <QFileInfo>

namespace tavrin {

namespace {

// Needs a change whose refusal is set, since it is dereferenced unchecked; the caller passes only
// changes of kind refused.
QString refusalLine(const FileChange& change)
{
    QString line = u"not applied: "_qs + change.path + u": " + applyRefusalRow(*change.refusal).words.toString();
    // Hunks are counted from 1 here, so a value of 0 adds nothing to the line.
    if (change.failedHunk > 0)
        line += u" (hunk "_qs + QString::number(change.failedHunk) + u')';
    if (!change.failure.isEmpty())
        line += u" ("_qs + change.failure + u')';
    return line;
}

} // namespace

int runAnswerPatchCommand(const CliOptions& options, const QString& workingFolder)
{
    if (options.restorePlaceholders || options.filesInAnswer)
        return reportCommandFailure(u"give one of --answer-patch, --restore-placeholders and --files-in-answer"_qs, 2);
    if (!options.root)
        return reportCommandFailure(u"--answer-patch needs --root DIR"_qs, 2);
    if (!options.files.isEmpty())
        return reportCommandFailure(u"--answer-patch takes the answer on standard input, not FILE arguments"_qs, 2);
    // A relative root is resolved against workingFolder, while an absolute one is kept; either way
    // it is cleaned of "." and ".." parts.
    const QString root = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(*options.root));
    if (!QFileInfo(root).isDir())
        return reportCommandFailure(u"the root is not a folder: "_qs + root, 2);

    AnswerReview review;
    try {
        // The rules are read before standard input, so a damaged rules file is reported without
        // waiting for an answer to arrive. Without --rules the list is empty.
        const QList<AnonymizationRule> rules = options.rulesFile
            ? readRulesFile(QDir(workingFolder).absoluteFilePath(*options.rulesFile))
            : QList<AnonymizationRule>();
        const QString answer = readAnswerFromStandardInput();
        review = reviewAnswer(answer, rules, readApplyProject(root, PathRules::host()),
                              {options.mode == CodeGenerationMode::keyChanges});
    } catch (const Failure& failure) {
        return reportCommandFailure(failure.description(), 2);
    }

    QByteArray diff;
    for (const FileChange& change : std::as_const(review.files))
        diff += change.diff;
    // The diff goes out before any message. If it cannot be written, the command returns 1 at once
    // and the warnings below are not reported.
    try {
        writeToStandardOutput(QByteArrayView(diff));
        finishStandardOutput();
    } catch (const Failure& failure) {
        return reportCommandFailure(failure.description(), 1);
    }
    // From here on reportCommandFailure() serves only to print a line: the 0 it gives back is
    // dropped, and the status is decided at the end.
    for (const QString& placeholder : std::as_const(review.sharedPlaceholders))
        reportCommandFailure(u"warning: the placeholder \""_qs + placeholder
                                 + u"\" stands for different strings in several rules and was not restored",
                             0);
    for (const RestoredAnswer::DigitReading& reading : std::as_const(review.digitAmbiguities))
        reportCommandFailure(u"warning: \""_qs + reading.text + u"\" was restored by its rule, but it may also be \""_qs
                                 + reading.shorterPlaceholder + u"\" followed by \""_qs + reading.digits + u'"',
                             0);
    for (const RestoredAnswer::DigitReading& reading : std::as_const(review.unknownPlaceholders))
        reportCommandFailure(u"warning: \""_qs + reading.text + u"\" is no rule's placeholder and was left as it is"_qs,
                             0);
    for (const FileChange& change : std::as_const(review.files)) {
        if (change.kind == FileChange::Kind::refused)
            reportCommandFailure(refusalLine(change), 0);
        else if (change.kind == FileChange::Kind::unchanged)
            reportCommandFailure(u"unchanged: "_qs + change.path + u": the answer gives the file as it is", 0);
    }
    for (const AnswerBlock& snippet : std::as_const(review.snippets))
        reportCommandFailure(u"not applied: the code block at line "_qs + QString::number(snippet.line)
                                 + u" of the answer names no file: place it by hand",
                             0);
    // One applied file is enough for 0: with one diff and two refused files the status is 0, and
    // with two refused files and no diff bytes it is 3.
    return diff.isEmpty() ? 3 : 0;
}

} // namespace tavrin
