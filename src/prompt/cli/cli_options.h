#pragma once

#include "prompt/prompt_request.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

class FileSource;

// The command line of tavrin-prompt, as given; texts are not yet read or trimmed.
struct CliOptions
{
    bool help = false;
    std::optional<QString> root;
    std::optional<QString> intro;
    std::optional<QString> introFile;
    std::optional<QString> question;
    std::optional<QString> questionFile;
    CodeGenerationMode mode = CodeGenerationMode::completeCode;
    SendMode send = SendMode::original;
    std::optional<QString> rulesFile;
    bool save = false;
    std::optional<QString> filesFrom; // a file of paths, one a line; "-" for standard input
    bool stats = false;
    bool restorePlaceholders = false; // the answer commands, in files of their own
    bool filesInAnswer = false;
    bool answerPatch = false;
    QStringList files;
};

QString cliUsage();

// Takes "--verbose" out of the arguments, where it stands before any "--". It is a switch of
// the debug console, which the program sets before anything else, not a part of the request.
bool takeVerboseSwitch(QStringList& arguments);

// Throws Failure with a message for the user on an unknown option, a missing or unknown
// value, an option given twice, or texts given both inline and from a file.
CliOptions parseCliArguments(const QStringList& arguments);

// The request the window would take for the same inputs: texts read and trimmed, the
// selection filtered and sorted, paths made absolute against `workingFolder`. Throws Failure
// when the question is empty, the root is no folder, --save lacks a root, or a file given
// for a text or for the rules cannot be read.
PromptRequest requestFromOptions(const CliOptions& options, const QString& workingFolder, const FileSource& files);

} // namespace tavrin
