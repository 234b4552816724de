/*
 * Lists on standard output the project files that an answer on standard input names, one path a
 * line, and reports the names it could not match on standard error. The root is checked before the
 * answer is read, and the matching is done against an index of the files under that root.
 */
#include "prompt/cli/files_in_answer_command.h"

#include "common/failure.h"
#include "common/paths.h"
#include "prompt/answer_paths.h"
#include "prompt/cli/answer_streams.h"
#include "prompt/cli/cli_options.h"
#include "prompt/project_files.h"

#include <QDir>
#include <QFileInfo>

namespace tavrin {

int runFilesInAnswerCommand(const CliOptions& options, const QString& workingFolder)
{
    if (options.restorePlaceholders)
        return reportCommandFailure(u"give --restore-placeholders or --files-in-answer, not both"_qs, 2);
    if (!options.root)
        return reportCommandFailure(u"--files-in-answer needs --root DIR"_qs, 2);
    const QString root = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(*options.root));
    if (!QFileInfo(root).isDir())
        return reportCommandFailure(u"the root is not a folder: "_qs + root, 2);

    FilesInAnswer files;
    try {
        const QString answer = readAnswerFromStandardInput();
        files = findFilesInAnswer(answer, indexProjectFiles(root, PathRules::host()));
    } catch (const Failure& failure) {
        return reportCommandFailure(failure.description(), 2);
    }
    // The found paths are written with "/", so they are turned to the host's separator for
    // printing.
    const QChar separator = PathRules::host().separator();
    QString found;
    // Taken by value because replace() changes the string in place.
    for (QString file : std::as_const(files.found))
        found += file.replace(u'/', separator) + u'\n';
    try {
        writeToStandardOutput(found);
        finishStandardOutput();
    } catch (const Failure& failure) {
        return reportCommandFailure(failure.description(), 1);
    }
    for (const QString& name : std::as_const(files.notFound))
        reportCommandFailure(u"not found: "_qs + name, 0);
    // Unmatched names do not change the status: an answer that names no file prints nothing and
    // still gives 0.
    return 0;
}

} // namespace tavrin
