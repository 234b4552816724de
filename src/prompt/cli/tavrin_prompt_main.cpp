// tavrin-prompt: composes the window's prompt document from the command line, through the
// same core functions as the generate command.

#include "build_settings.h"
#include "common/debug_console.h"
#include "common/durable_file.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "history/prompt_files.h"
#include "prompt/cli/answer_patch_command.h"
#include "prompt/cli/answer_streams.h"
#include "prompt/cli/cli_options.h"
#include "prompt/cli/file_list_input.h"
#include "prompt/cli/files_in_answer_command.h"
#include "prompt/cli/prompt_stats.h"
#include "prompt/cli/restore_placeholders_command.h"
#include "prompt/document_writer.h"
#include "prompt/file_source.h"
#include "prompt/inclusion_report_text.h"
#include "prompt/prompt_document.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace tavrin;

namespace {

int fail(const QString& message, int status)
{
    return reportCommandFailure(message, status);
}

// The size of the document written, and an estimate of its tokens.
struct DocumentTotals
{
    qint64 bytes = 0;
    qint64 tokens = 0;
};

// The totals are counted only when `measure` asks for them: estimating the tokens costs more
// than writing the document out.
QString savePrompt(const PromptRequest& request, bool measure, DocumentTotals& totals, InclusionReport& report)
{
    const QString folder = promptFolderPath(*request.initialDirectoryPath);
    if (isLinkedPromptFolder(folder))
        throw Failure(u"the prompt folder is a link, and prompts are not written where it leads: "_qs + folder);
    if (!QDir().mkpath(folder))
        throw Failure(u"cannot create the prompt folder "_qs + folder);
    // What saves killed before this one left behind goes now.
    removeStaleWriteLeftovers(folder);
    DocumentWriter out;
    writePromptDocument(request, out, PathRules::host(), localFileSource(), &report);
    const QByteArray document = out.takeBytes();
    const QString path = newPromptFilePath(folder, QDateTime::currentDateTime());
    writeFileDurably(path, document);
    if (measure)
        totals = {document.size(), estimateTokens(document)};
    return path;
}

void composeOnto(QIODevice& output, const PromptRequest& request, bool measure, DocumentTotals& totals,
                 InclusionReport& report)
{
    if (!measure) {
        DocumentWriter out(output);
        writePromptDocument(request, out, PathRules::host(), localFileSource(), &report);
        return;
    }
    EstimatingDevice measured(output);
    DocumentWriter out(measured);
    writePromptDocument(request, out, PathRules::host(), localFileSource(), &report);
    totals = {measured.bytesWritten(), measured.estimatedTokens()};
}

void printPrompt(const PromptRequest& request, bool measure, DocumentTotals& totals, InclusionReport& report)
{
    // On the descriptor rather than through stdio, whose buffer would hide a failed write
    // until a flush that no longer knows why.
    QFile standardOutput;
    if (!standardOutput.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Failure(u"cannot write to standard output: "_qs + standardOutput.errorString());
    try {
        composeOnto(standardOutput, request, measure, totals, report);
    } catch (const Failure&) {
        if (standardOutput.error() == QFileDevice::NoError)
            throw;
        throw Failure(u"cannot write to standard output: "_qs + standardOutput.errorString());
    }
}

// On Unix an argument is bytes, like the file name it often is: decoded as the window decodes
// file names, a name that is not UTF-8 still names its file.
QString argumentText(const char* argument)
{
#ifdef Q_OS_UNIX
    return fileNameText(argument);
#else
    return QString::fromLocal8Bit(argument);
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(argumentText(argv[i]));
    // Composition writes a debug line or two per file: on a selection of thousands they would
    // bury the messages meant for the user.
    const bool verbose = takeVerboseSwitch(arguments);
    console::setEchoToStandardError(verbose);

    // Answered before the options are read, wherever it stands before "--".
    const qsizetype filesOnly = arguments.indexOf(u"--"_qs);
    const qsizetype version = arguments.indexOf(u"--version"_qs);
    if (version >= 0 && (filesOnly < 0 || version < filesOnly)) {
        try {
            writeToStandardOutput(QString(u"tavrin-prompt "_qs + QLatin1StringView(build::version) + u'\n'));
            finishStandardOutput();
        } catch (const Failure& failure) {
            return fail(failure.description(), 1);
        }
        return 0;
    }

    CliOptions options;
    try {
        options = parseCliArguments(arguments);
    } catch (const Failure& failure) {
        return fail(failure.description() + u"\nTry 'tavrin-prompt --help'.", 2);
    }
    if (options.help) {
        try {
            writeToStandardOutput(cliUsage());
            finishStandardOutput();
        } catch (const Failure& failure) {
            return fail(failure.description(), 1);
        }
        return 0;
    }
    if (options.answerPatch)
        return runAnswerPatchCommand(options, QDir::currentPath());
    if (options.restorePlaceholders)
        return runRestorePlaceholdersCommand(options, QDir::currentPath());
    if (options.filesInAnswer)
        return runFilesInAnswerCommand(options, QDir::currentPath());

    PromptRequest request;
    try {
        if (options.filesFrom)
            options.files += readFileList(*options.filesFrom);
        request = requestFromOptions(options, QDir::currentPath(), localFileSource());
    } catch (const Failure& failure) {
        return fail(failure.description(), 2);
    }

    DocumentTotals totals;
    InclusionReport report;
    try {
        if (options.save)
            writeToStandardOutput(QString(savePrompt(request, options.stats, totals, report) + u'\n'));
        else
            printPrompt(request, options.stats, totals, report);
        // What stdio still holds is written here: a full disk or a closed pipe shows only now.
        finishStandardOutput();
    } catch (const Failure& failure) {
        return fail(failure.description(), 1);
    }
    // A prompt that holds every file whole needs no word; the rows of --stats follow the report.
    if (!report.skippedFiles.isEmpty() || options.stats || verbose) {
        const QByteArray text = inclusionReportForCommandLine(report);
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
        std::fflush(stderr);
    }
    if (options.stats) {
        const QByteArray rows
            = statsRows(request.selectedFiles, request.sendMode, localFileSource(), totals.bytes, totals.tokens);
        std::fwrite(rows.constData(), 1, static_cast<size_t>(rows.size()), stderr);
        std::fflush(stderr);
    }
    return 0;
}
