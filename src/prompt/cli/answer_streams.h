#pragma once

#include <QString>
#include <cstdio>

namespace tavrin {

// Standard input and output of the commands that work on a model's answer.

// The whole of standard input as strict UTF-8; throws Failure when it cannot be read or is
// not UTF-8.
QString readAnswerFromStandardInput();

void writeToStream(FILE* stream, const QString& text);

// Writes "tavrin-prompt: " + `message` on standard error and gives `status` back.
int reportCommandFailure(const QString& message, int status);

} // namespace tavrin
