#pragma once

#include <QString>

namespace tavrin {

struct CliOptions;

// tavrin-prompt --restore-placeholders --rules FILE: reads a model's answer on standard
// input and writes it with the placeholders of the rules put back; a placeholder that
// several rules share is left and named on standard error. Gives the exit status.
int runRestorePlaceholdersCommand(const CliOptions& options, const QString& workingFolder);

} // namespace tavrin
