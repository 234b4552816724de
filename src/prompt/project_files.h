#pragma once

#include "prompt/answer_paths.h"

#include <QString>
#include <QStringList>
#include <atomic>

namespace tavrin {

// Every regular file below `root`, as a path relative to it with "/" between the components,
// each folder's entries in UTF-16 order of their names. Entries whose names begin with "."
// are left out, as in the file list, and with them the prompt folder ".qzr_prompts". Links
// are followed, but a folder that was already walked is not walked again, so a link back
// up the tree ends. A folder that cannot be read is passed over. When `stop` turns true the
// walk ends early with what it has.
QStringList listProjectFiles(const QString& root, const std::atomic_bool* stop = nullptr);

class PathRules;
// The files below `root`, indexed for the path rules of `rules`.
ProjectFileIndex indexProjectFiles(const QString& root, const PathRules& rules, const std::atomic_bool* stop = nullptr);

} // namespace tavrin
