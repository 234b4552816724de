#pragma once

#include "browser/directory_entry.h"
#include "common/paths.h"

namespace tavrin {

// The direct entries of `folder` as the file list shows them: names beginning with "." are
// left out, folders come before files, and each group is ordered by the lower-cased name,
// compared by UTF-16 code units. Throws Failure with "目录不存在或无法访问" and the path when
// there is no folder, or with the file system's own text when it cannot be read.
QList<DirectoryEntry> listFolderForBrowsing(const QString& folder, const PathRules& rules = PathRules::host());

// The raw, unfiltered direct entries of a folder, links followed; throws Failure on an error.
struct RawEntry
{
    QString name;
    bool isFolder = false;
    bool isRegularFile = false;
    bool isLink = false; // known where the file system reports it with the name
};
QList<RawEntry> readFolderEntries(const QString& folder);

} // namespace tavrin
