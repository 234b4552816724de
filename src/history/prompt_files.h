#pragma once

#include "common/paths.h"

#include <QDateTime>
#include <QStringList>

namespace tavrin {

// The folder of saved prompts, directly in the project root.
inline constexpr char16_t promptFolderName[] = u".qzr_prompts";

// The two texts the prompt viewer shows instead of a prompt; both begin with statusTextPrefix.
inline constexpr char16_t statusTextPrefix[] = u"[错误";
inline constexpr char16_t statusReadFailed[] = u"[错误：读取文件失败]";
inline constexpr char16_t statusFileMissing[] = u"[错误：文件不存在或已被删除]";

QString promptFolderPath(const QString& root, const PathRules& rules = PathRules::host());

// Whether the prompt folder is itself a link (or a junction): prompts are then neither read from
// nor written to where it leads, which may lie anywhere outside the project.
bool isLinkedPromptFolder(const QString& folder);
inline constexpr char16_t linkedPromptFolderText[] = u"提示词目录是一个链接，不会读写它所指向的位置: ";

// A prompt file's base name begins with "prompt_" and ends with ".txt", letter case included.
bool isPromptFileName(const QString& name);

// Full paths of the prompt files directly in `folder` (regular files, never links), newest first (descending by base
// name, UTF-16 code units). Throws Failure when the folder cannot be read or is a link.
QStringList listPromptFiles(const QString& folder, const PathRules& rules = PathRules::host());

// Removes the temporary files that killed writes of prompts and screenshot copies left in
// `folder`; see removeStaleTemporaryFiles(). Returns how many went.
int removeStaleWriteLeftovers(const QString& folder);

// "prompt_" + local time as yyyyMMdd_HHmmss + ".txt".
QString promptFileName(const QDateTime& localTime);

// The path for a new prompt made at `localTime`. When a prompt of the same second exists, the
// name gets a counter that still sorts as the newer one: _2 to _9, then ~10 to ~99, and so on
// (one "~" per extra digit), so the newest is always listed first.
QString newPromptFilePath(const QString& folder, const QDateTime& localTime,
                          const PathRules& rules = PathRules::host());

} // namespace tavrin
