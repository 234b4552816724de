#pragma once

#include <QString>

namespace tavrin {

struct CliOptions;

// tavrin-prompt --answer-patch --root DIR [--rules FILE] [--mode keyChanges]: the answer on
// standard input as a unified diff against DIR on standard output; what is not applied on
// standard error. Exit 0 when something applies, 3 when nothing does, 2 for a wrong command
// line or input, 1 when the diff cannot be written.
int runAnswerPatchCommand(const CliOptions& options, const QString& workingFolder);

} // namespace tavrin
