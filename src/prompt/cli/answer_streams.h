#pragma once

#include "anonymize/anonymization_rule.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdio>

namespace tavrin {

// Standard input and output of tavrin-prompt.

// The whole of standard input. Throws Failure with the reason when it cannot be read: a
// closed descriptor, a folder, a read error. None of these is an empty answer.
QByteArray readStandardInput();

// The whole of standard input as strict UTF-8; throws Failure when it cannot be read or is
// not UTF-8.
QString readAnswerFromStandardInput();

// Writes on standard output; throws Failure when it refuses the bytes (a full disk, a closed
// pipe), at once.
void writeToStandardOutput(QByteArrayView bytes);
void writeToStandardOutput(const QString& text);
// Flushes what stdio holds for standard output; throws Failure when it cannot be written.
void finishStandardOutput();

// For standard error, where a failure has nowhere left to be reported.
void writeToStream(FILE* stream, const QString& text);

// The rules of a file written by the rules editor; throws Failure saying whether the file
// could not be read or is damaged.
QList<AnonymizationRule> readRulesFile(const QString& path);

// Writes "tavrin-prompt: " + `message` on standard error and gives `status` back.
int reportCommandFailure(const QString& message, int status);

} // namespace tavrin
