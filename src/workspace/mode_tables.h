#pragma once

#include "workspace/modes.h"

#include <QStringView>
#include <array>

namespace tavrin {

// Every user of a choice reads it from these tables: the settings, the panels, the prompt
// document and tavrin-prompt. Each table holds one row per value, at the value's index.

// Where an option stands in a grid of options.
struct GridCell
{
    int row;
    int column;
};

struct CodeGenerationModeRow
{
    CodeGenerationMode value;
    QStringView storedName; // in the settings and on tavrin-prompt's command line
    QStringView objectName; // of the request panel's option, which tests look up
    QStringView label;
    QStringView tooltip; // empty when the option needs no explanation
    // What the prompt says between the question and the request for an answer in Chinese,
    // with its line ends: an instruction that shapes the answer stands apart by an empty line.
    QStringView instruction;
    GridCell cell; // in the request panel's grid, which is read by columns
    // Without it the option is shown but never chosen in the panel; a restore can still set it.
    bool selectable;
};

// The request panel shows the send modes on one line, in table order.
struct SendModeRow
{
    SendMode value;
    QStringView storedName; // in the settings and on tavrin-prompt's command line
    QStringView objectName; // of the request panel's option
    QStringView label;
};

// The file list panel shows the directory modes on one line, in table order.
struct DirectoryModeRow
{
    DirectoryMode value;
    QStringView storedName; // in the settings
    QStringView objectName; // of the file list panel's radio button
    QStringView label;
    bool selectable; // as for the generation methods
};

extern const std::array<CodeGenerationModeRow, modeCount<CodeGenerationMode>> codeGenerationModeTable;
extern const std::array<SendModeRow, modeCount<SendMode>> sendModeTable;
extern const std::array<DirectoryModeRow, modeCount<DirectoryMode>> directoryModeTable;

const CodeGenerationModeRow& rowOf(CodeGenerationMode mode);
const SendModeRow& rowOf(SendMode mode);
const DirectoryModeRow& rowOf(DirectoryMode mode);

} // namespace tavrin
