/*
 * Holds the names, labels and other fixed data of the generation, send and directory modes in
 * three compile-time arrays and looks rows up for rowOf. A lookup does not search: the
 * enumerator's number is the array index, so the rows must stand in the enum's order. The static
 * assertions prove that order while compiling, which is what lets rowIn index directly.
 */
#include "workspace/mode_tables.h"

namespace tavrin {

// The extern declaration in the header gives this array external linkage, which a constexpr
// variable at namespace scope would otherwise lack. A cell is {row, column}, both from 0, so {1,
// 0} is the second row's first column.
constexpr std::array<CodeGenerationModeRow, modeCount<CodeGenerationMode>> codeGenerationModeTable{{
    {
        .value = CodeGenerationMode::completeCode,
        .storedName = u"completeCode",
        .objectName = u"completeCodeOption",
        .label = u"1. 完整代码",
        .tooltip = u"",
        .instruction = u"给出修改后的完整代码\n\n",
        .cell = {0, 0},
        .selectable = true,
    },
    {
        .value = CodeGenerationMode::keyChanges,
        .storedName = u"keyChanges",
        .objectName = u"keyChangesOption",
        .label = u"2. 关键代码修改",
        .tooltip = u"给出修改后的关键代码自己修改 (不易产生Bug)",
        .instruction = u"给出修改后的关键代码：\n"
                       u"1. 每个关键代码片段你要告诉我从哪里修改到哪里结束\n"
                       u"2. 考虑到我是一个懒人，你给出的每个关键代码片段都要是完整的，我直接复制到指定位置粘贴即可\n\n",
        .cell = {0, 1},
        .selectable = true,
    },
    {
        .value = CodeGenerationMode::askForMoreFiles,
        .storedName = u"askForMoreFiles",
        .objectName = u"askForMoreFilesOption",
        .label = u"3. 询问所需文件",
        .tooltip = u"询问大模型还需要勾选哪些文件",
        .instruction
        = u"根据我给你的代码以及问题，你判断一下是否能解答我的问题，如果还不能，请告诉我还需要给你哪些代码\n\n",
        .cell = {1, 0},
        .selectable = true,
    },
    {
        .value = CodeGenerationMode::directFileModification,
        .storedName = u"directFileModification",
        .objectName = u"directFileModificationOption",
        .label = u"4. 直接修改文件 (即将推出)",
        .tooltip = u"",
        .instruction = u"请根据上述信息处理我的请求。\n",
        .cell = {1, 1},
        .selectable = false,
    },
}};

// modes.cpp matches saved text against storedName, so renaming one makes choices saved under the
// old name fall back to the default.
constexpr std::array<SendModeRow, modeCount<SendMode>> sendModeTable{{
    {
        .value = SendMode::original,
        .storedName = u"original",
        .objectName = u"sendOriginalOption",
        .label = u"1. 原文发送",
    },
    {
        .value = SendMode::compressedAndAnonymized,
        .storedName = u"compressedAndAnonymized",
        .objectName = u"sendCompressedOption",
        .label = u"2. 压缩并脱敏发送",
    },
}};

// An option that cannot be selected still needs its row: the array is sized by the enum's count,
// and leaving the row out would fail the assertion below.
constexpr std::array<DirectoryModeRow, modeCount<DirectoryMode>> directoryModeTable{{
    {
        .value = DirectoryMode::manual,
        .storedName = u"manual",
        .objectName = u"manualModeRadioButton",
        .label = u"手动选择代码文件",
        .selectable = true,
    },
    {
        .value = DirectoryMode::automatic,
        .storedName = u"automatic",
        .objectName = u"automaticModeRadioButton",
        .label = u"自动寻找(暂不支持)",
        .selectable = false,
    },
}};

namespace {

// A std::array fills rows left out at its end with empty ones, so the length alone proves
// nothing: each row must name its own value and carry a stored name and a label.
template <typename Row, std::size_t N>
constexpr bool holdsEachValueInOrder(const std::array<Row, N>& table)
{
    // A forgotten fourth generation row would hold value 0 at index 3 and fail the first test. The
    // name tests catch an empty row at index 0, where the number would match.
    for (std::size_t index = 0; index < N; ++index) {
        const Row& row = table[index];
        if (modeIndex(row.value) != index || row.storedName.isEmpty() || row.label.isEmpty())
            return false;
    }
    return true;
}

static_assert(holdsEachValueInOrder(codeGenerationModeTable), "one row per generation method, in declared order");
static_assert(holdsEachValueInOrder(sendModeTable), "one row per send mode, in declared order");
static_assert(holdsEachValueInOrder(directoryModeTable), "one row per directory mode, in declared order");

template <typename Row, std::size_t N, typename Mode>
const Row& rowIn(const std::array<Row, N>& table, Mode mode)
{
    // The enumerator count has index N, one past the last row, so it is no valid argument. Release
    // builds usually drop Q_ASSERT and operator[] does not check, so callers must pass a real
    // mode.
    Q_ASSERT(modeIndex(mode) < N);
    return table[modeIndex(mode)];
}

} // namespace

// The reference points into a static table and stays valid for the whole run, as with the other
// two overloads.
const CodeGenerationModeRow& rowOf(CodeGenerationMode mode)
{
    return rowIn(codeGenerationModeTable, mode);
}

const SendModeRow& rowOf(SendMode mode)
{
    return rowIn(sendModeTable, mode);
}

const DirectoryModeRow& rowOf(DirectoryMode mode)
{
    return rowIn(directoryModeTable, mode);
}

} // namespace tavrin
