#pragma once

#include <QString>
#include <cstddef>
#include <optional>

namespace tavrin {

// Declared order matters: stored names are matched against the values in this order, and
// each value's row in workspace/mode_tables.h stands at its index. The last enumerator of
// each is no value but the number of values, so that a value added without a row fails the
// build there.
enum class CodeGenerationMode { completeCode, keyChanges, askForMoreFiles, directFileModification, count };
enum class DirectoryMode { manual, automatic, count };
enum class SendMode { original, compressedAndAnonymized, count };

template <typename Mode>
constexpr std::size_t modeCount = static_cast<std::size_t>(Mode::count);

template <typename Mode>
constexpr std::size_t modeIndex(Mode mode)
{
    return static_cast<std::size_t>(mode);
}

QString enumName(CodeGenerationMode mode);
QString enumName(DirectoryMode mode);
QString enumName(SendMode mode);

// A stored name, compared case-sensitively; an unknown or missing name gives the default.
CodeGenerationMode codeGenerationModeFromName(const std::optional<QString>& name);
DirectoryMode directoryModeFromName(const std::optional<QString>& name);
SendMode sendModeFromName(const std::optional<QString>& name);

} // namespace tavrin
