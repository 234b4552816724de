#pragma once

#include "anonymize/anonymization_rule.h"
#include "workspace/modes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

// Everything one generation puts into its document, copied at its start so that later
// changes on the screen cannot reach it.
struct PromptRequest
{
    QString projectIntro; // trimmed; may be empty
    QString promptText; // trimmed; never empty
    CodeGenerationMode codeGenerationMode = CodeGenerationMode::completeCode;
    SendMode sendMode = SendMode::original;
    std::optional<QString> initialDirectoryPath; // none or empty: no project root
    QStringList selectedFiles; // files only, in the order of selectedFilesForPrompt
    QList<AnonymizationRule> anonymizationRules;
    std::optional<QStringList> uploadedImageNames; // none when nothing was uploaded
};

} // namespace tavrin
