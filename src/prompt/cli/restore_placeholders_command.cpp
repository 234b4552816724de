/*
 * Turns a model's answer back into text with the real strings in three stages: read and restore
 * everything, write it out, then warn about doubtful placeholders. Failures before any output give
 * status 2, failures while writing give 1, and warnings leave it at 0.
 */
#include "prompt/cli/restore_placeholders_command.h"

#include "anonymize/restore_placeholders.h"
#include "common/failure.h"
#include "common/utf8_text.h"
#include "prompt/cli/answer_streams.h"
#include "prompt/cli/cli_options.h"

#include <QDir>

namespace tavrin {

int runRestorePlaceholdersCommand(const CliOptions& options, const QString& workingFolder)
{
    // The caller tests for this command first, so without this check the other switch would be
    // ignored silently.
    if (options.filesInAnswer)
        return reportCommandFailure(u"give --restore-placeholders or --files-in-answer, not both"_qs, 2);
    if (!options.rulesFile)
        return reportCommandFailure(u"--restore-placeholders needs --rules FILE"_qs, 2);

    RestoredAnswer restored;
    try {
        // The rules are read before standard input, so a bad rules file fails without waiting for
        // an answer.
        const QList<AnonymizationRule> rules = readRulesFile(QDir(workingFolder).absoluteFilePath(*options.rulesFile));
        restored = restorePlaceholders(readAnswerFromStandardInput(), rules);
    } catch (const Failure& failure) {
        return reportCommandFailure(failure.description(), 2);
    }
    try {
        writeToStandardOutput(restored.text);
        finishStandardOutput();
    } catch (const Failure& failure) {
        return reportCommandFailure(failure.description(), 1);
    }
    for (const QString& placeholder : std::as_const(restored.sharedPlaceholders))
        reportCommandFailure(u"warning: the placeholder \""_qs + placeholder
                                 + u"\" stands for different strings in several rules and was not restored",
                             0);
    // With placeholders NAME_1 and NAME_12, the text NAME_12 could also be NAME_1 followed by the
    // digit 2.
    for (const RestoredAnswer::DigitReading& reading : std::as_const(restored.digitAmbiguities))
        reportCommandFailure(u"warning: \""_qs + reading.text + u"\" was restored by its rule, but it may also be \""_qs
                                 + reading.shorterPlaceholder + u"\" followed by \""_qs + reading.digits + u'"',
                             0);
    for (const RestoredAnswer::DigitReading& reading : std::as_const(restored.unknownPlaceholders))
        reportCommandFailure(u"warning: \""_qs + reading.text + u"\" is no rule's placeholder and was left as it is"_qs,
                             0);
    return 0;
}

} // namespace tavrin
