/*
 * Names the reasons for not writing a file and pairs each with a Chinese label and an English
 * phrase.
 */
#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace tavrin {

// Why a file of an answer is not written.
enum class ApplyRefusal {
    // The values count up from 0 and serve as indexes into applyRefusalTable, so a new reason
    // needs a row at the same position and a larger array size. Do not give explicit values.
    absolutePath,
    climbsOut,
    drivePath,
    promptFolder,
    hiddenPath,
    symbolicLink,
    notAFolder,
    notARegularFile,
    nameNotUnique,
    notUtf8,
    unreadable,
    contextNotFound,
    alreadyExists,
    deletesFile,
    elidedCode,
    changedSinceReview,
    changedSinceApply,
    writeFailed,
};

struct ApplyRefusalRow
{
    // Repeats the row's position so that the order can be checked at compile time.
    ApplyRefusal refusal;
    QStringView label; // in the review
    QStringView words; // on tavrin-prompt's standard error
};

// A row left out would not fail by itself: the array would be filled up with a row whose refusal
// is 0, absolutePath. The order check in apply_refusals.cpp catches that.
inline constexpr std::array<ApplyRefusalRow, 18> applyRefusalTable{{
    {ApplyRefusal::absolutePath, u"绝对路径，只接受项目内的相对路径", u"an absolute path"},
    {ApplyRefusal::climbsOut, u"路径含有 ..", u"the path climbs with '..'"},
    {ApplyRefusal::drivePath, u"路径含有盘符或冒号", u"a drive letter or colon in the path"},
    {ApplyRefusal::promptFolder, u"提示词目录中的文件", u"inside the prompt folder"},
    {ApplyRefusal::hiddenPath, u"隐藏的文件或文件夹", u"a hidden file or folder"},
    {ApplyRefusal::symbolicLink, u"路径经过符号链接", u"the path goes through a symbolic link"},
    {ApplyRefusal::notAFolder, u"路径中有一级不是文件夹", u"a part of the path is not a folder"},
    {ApplyRefusal::notARegularFile, u"不是普通文件", u"not a regular file"},
    {ApplyRefusal::nameNotUnique, u"项目中有多个同名文件", u"several files of the project have this name"},
    {ApplyRefusal::notUtf8, u"文件不是 UTF-8 文本", u"the file is not UTF-8 text"},
    {ApplyRefusal::unreadable, u"无法读取文件", u"the file cannot be read"},
    {ApplyRefusal::contextNotFound, u"在文件中找不到修改的上下文", u"the context of a hunk is not in the file"},
    {ApplyRefusal::alreadyExists, u"要新建的文件已经存在", u"the file to be made exists already"},
    {ApplyRefusal::deletesFile, u"删除文件请手动完成", u"deleting a file is left to the user"},
    {ApplyRefusal::elidedCode, u"回答中的代码有省略，需手动放置", u"the code leaves parts out"},
    {ApplyRefusal::changedSinceReview, u"审阅后文件已被修改", u"the file changed since the review"},
    {ApplyRefusal::changedSinceApply, u"应用后文件已被修改", u"the file changed since the apply"},
    {ApplyRefusal::writeFailed, u"写入失败", u"the write failed"},
}};

// The reference is to the constant table and stays valid for the whole run.
const ApplyRefusalRow& applyRefusalRow(ApplyRefusal refusal);

} // namespace tavrin
