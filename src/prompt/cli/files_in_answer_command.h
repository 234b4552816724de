#pragma once

#include <QString>

namespace tavrin {

struct CliOptions;

// tavrin-prompt --files-in-answer --root DIR: reads a model's answer on standard input and
// prints the root-relative paths of the project files it names, one a line, in the order
// first named, each once; the file-like names that match no file go to standard error.
// Gives the exit status.
int runFilesInAnswerCommand(const CliOptions& options, const QString& workingFolder);

} // namespace tavrin
