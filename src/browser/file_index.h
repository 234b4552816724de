#pragma once

#include "browser/path_matcher.h"
#include "common/paths.h"

#include <QString>
#include <QStringList>
#include <stop_token>

namespace tavrin {

// Every file under a project root, for the go-to-file search: what the file list could show
// by opening folder after folder. Names beginning with "." are left out, and with a hidden
// folder (the prompt folder among them) everything below it. Links are followed, but each
// folder is walked once, so a link back up the tree ends there; where a folder is reached
// both directly and through a link, its files carry the direct path.
struct FileIndex
{
    QString root;
    QStringList relativePaths; // sorted, with the host's separator
    PathMatcher matcher; // over relativePaths
    bool complete = true; // false when cut at the limit or stopped
    // The walk ended at the limit with folders still unread: the search cannot find every file.
    bool reachedLimit = false;
};

inline constexpr qsizetype maxIndexedFiles = 500'000;

// Walks `root` on the calling thread, which should not be the UI thread. An unreadable folder
// is left out; a root that cannot be read gives an empty index. Returns early, incomplete,
// when `stop` is requested.
FileIndex buildFileIndex(const QString& root, std::stop_token stop = {}, qsizetype limit = maxIndexedFiles,
                         const PathRules& rules = PathRules::host());

} // namespace tavrin
