#pragma once

#include "apply/apply_refusals.h"

#include <QString>
#include <optional>

namespace tavrin {

// A path from an answer as a path relative to the root: either separator becomes "/", and
// a leading "./" and doubled separators go. Nothing else is resolved.
QString relativePathOf(QString written);

// Why the relative path `relative` may not be written whatever is on disk: absolute, a drive
// letter or a colon, "..", the prompt folder, a hidden file or folder, or empty.
std::optional<ApplyRefusal> refusalForPathText(const QString& relative);

// Why the file `relative` below `root` may not be written as things are on disk: a
// symbolic link (or junction) on the way or at the end, a part of the way that is no folder,
// or something other than a regular file at the end. `exists` tells whether the file is there.
std::optional<ApplyRefusal> refusalOnDisk(const QString& root, const QString& relative, bool& exists);

// The absolute path of `relative` below `root`, with the host's separator.
QString targetPath(const QString& root, const QString& relative);

} // namespace tavrin
