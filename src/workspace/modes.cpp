/*
 * Turns modes into their stored names and back by scanning the mode tables, so both directions
 * share one spelling. The typed functions only choose the table and, when reading a name, the
 * fallback.
 */
#include "workspace/modes.h"

#include "workspace/mode_tables.h"

namespace tavrin {

namespace {

template <typename Row, std::size_t N, typename Mode>
QString nameIn(const std::array<Row, N>& table, Mode value)
{
    for (const Row& row : table) {
        if (row.value == value)
            return row.storedName.toString();
    }
    // Reached for a value that has no row, such as count; the result is a null string.
    return {};
}

template <typename Row, std::size_t N, typename Mode>
Mode valueIn(const std::array<Row, N>& table, const std::optional<QString>& name, Mode fallback)
{
    if (!name)
        return fallback;
    // For generation modes, "keyChanges" gives the second row's value, while "KeyChanges" matches
    // no row and ends at the fallback, completeCode.
    for (const Row& row : table) {
        if (*name == row.storedName)
            return row.value;
    }
    return fallback;
}

} // namespace

QString enumName(CodeGenerationMode mode)
{
    return nameIn(codeGenerationModeTable, mode);
}

QString enumName(DirectoryMode mode)
{
    return nameIn(directoryModeTable, mode);
}

QString enumName(SendMode mode)
{
    return nameIn(sendModeTable, mode);
}

CodeGenerationMode codeGenerationModeFromName(const std::optional<QString>& name)
{
    return valueIn(codeGenerationModeTable, name, CodeGenerationMode::completeCode);
}

DirectoryMode directoryModeFromName(const std::optional<QString>& name)
{
    return valueIn(directoryModeTable, name, DirectoryMode::manual);
}

SendMode sendModeFromName(const std::optional<QString>& name)
{
    return valueIn(sendModeTable, name, SendMode::original);
}

} // namespace tavrin
