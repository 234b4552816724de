#include "workspace/modes.h"

#include <array>
#include <utility>

namespace tavrin {

namespace {

template <typename Enum, size_t N>
using NameTable = std::array<std::pair<Enum, const char16_t*>, N>;

constexpr NameTable<CodeGenerationMode, 4> codeGenerationModeNames{{
    {CodeGenerationMode::completeCode, u"completeCode"},
    {CodeGenerationMode::keyChanges, u"keyChanges"},
    {CodeGenerationMode::askForMoreFiles, u"askForMoreFiles"},
    {CodeGenerationMode::directFileModification, u"directFileModification"},
}};
constexpr NameTable<DirectoryMode, 2> directoryModeNames{{
    {DirectoryMode::manual, u"manual"},
    {DirectoryMode::automatic, u"automatic"},
}};
constexpr NameTable<SendMode, 2> sendModeNames{{
    {SendMode::original, u"original"},
    {SendMode::compressedAndAnonymized, u"compressedAndAnonymized"},
}};

template <typename Enum, size_t N>
QString nameOf(const NameTable<Enum, N>& table, Enum value)
{
    for (const auto& [candidate, name] : table) {
        if (candidate == value)
            return QString::fromUtf16(name);
    }
    return {};
}

template <typename Enum, size_t N>
Enum valueOf(const NameTable<Enum, N>& table, const std::optional<QString>& name, Enum fallback)
{
    if (!name)
        return fallback;
    for (const auto& [value, candidate] : table) {
        if (*name == QStringView(candidate))
            return value;
    }
    return fallback;
}

} // namespace

QString enumName(CodeGenerationMode mode)
{
    return nameOf(codeGenerationModeNames, mode);
}

QString enumName(DirectoryMode mode)
{
    return nameOf(directoryModeNames, mode);
}

QString enumName(SendMode mode)
{
    return nameOf(sendModeNames, mode);
}

CodeGenerationMode codeGenerationModeFromName(const std::optional<QString>& name)
{
    return valueOf(codeGenerationModeNames, name, CodeGenerationMode::completeCode);
}

DirectoryMode directoryModeFromName(const std::optional<QString>& name)
{
    return valueOf(directoryModeNames, name, DirectoryMode::manual);
}

SendMode sendModeFromName(const std::optional<QString>& name)
{
    return valueOf(sendModeNames, name, SendMode::original);
}

} // namespace tavrin
