#include "prompt/project_files.h"

#include "browser/directory_listing.h"
#include "common/failure.h"
#include "common/paths.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <vector>

namespace tavrin {

namespace {

struct PendingEntry
{
    QString path;
    QString relative; // empty for the root
    bool isFolder;
};

} // namespace

QStringList listProjectFiles(const QString& root, const std::atomic_bool* stop)
{
    QStringList files;
    QSet<QString> walkedFolders; // canonical paths
    // A stack of its own rather than recursion: a project may nest folders thousands deep.
    std::vector<PendingEntry> pending{{root, QString(), true}};
    while (!pending.empty() && !(stop && stop->load(std::memory_order_relaxed))) {
        const PendingEntry entry = std::move(pending.back());
        pending.pop_back();
        if (!entry.isFolder) {
            files.append(entry.relative);
            continue;
        }
        const QString canonical = QFileInfo(entry.path).canonicalFilePath();
        if (canonical.isEmpty() || walkedFolders.contains(canonical))
            continue;
        walkedFolders.insert(canonical);

        QList<RawEntry> entries;
        try {
            entries = readFolderEntries(entry.path);
        } catch (const Failure&) {
            continue;
        }
        std::ranges::sort(entries, std::greater<>(), &RawEntry::name); // taken from the back
        for (RawEntry& inner : entries) {
            if (inner.name.startsWith(u'.') || !(inner.isFolder || inner.isRegularFile))
                continue;
            QString relative = entry.relative.isEmpty() ? inner.name : entry.relative + u'/' + inner.name;
            pending.push_back({entry.path + u'/' + inner.name, std::move(relative), inner.isFolder});
        }
    }
    return files;
}

ProjectFileIndex indexProjectFiles(const QString& root, const PathRules& rules, const std::atomic_bool* stop)
{
    return ProjectFileIndex(listProjectFiles(root, stop), rules.baseName(root),
                            rules.style() == PathRules::Style::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace tavrin
