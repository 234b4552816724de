#pragma once

#include "common/paths.h"

#include <QString>

namespace tavrin {

class FileSource;

// The project's folders for the prompt: the root's name, then its subfolders down to three
// levels drawn with box-drawing prefixes; files and hidden folders are left out. A root that
// is no folder gives a one-line error text without a line break.
QString _generateProjectDirectoryTree(const QString& root, const PathRules& rules, const FileSource& files);

// Appends the lines of `folder`'s subfolders at `depth` (the root's children are depth 1),
// each line starting with `prefix`, and recursively their subtrees.
void buildTreeRecursive(QString& tree, const QString& folder, const QString& prefix, int depth, const PathRules& rules,
                        const FileSource& files);

} // namespace tavrin
