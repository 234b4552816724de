#pragma once

#include <QString>
#include <optional>

namespace tavrin {

// Declared order matters: stored names are matched against the values in this order.
enum class CodeGenerationMode { completeCode, keyChanges, askForMoreFiles, directFileModification };
enum class DirectoryMode { manual, automatic };
enum class SendMode { original, compressedAndAnonymized };

QString enumName(CodeGenerationMode mode);
QString enumName(DirectoryMode mode);
QString enumName(SendMode mode);

// A stored name, compared case-sensitively; an unknown or missing name gives the default.
CodeGenerationMode codeGenerationModeFromName(const std::optional<QString>& name);
DirectoryMode directoryModeFromName(const std::optional<QString>& name);
SendMode sendModeFromName(const std::optional<QString>& name);

} // namespace tavrin
