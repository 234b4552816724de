/*
 * Collects the relative path of each file it can reach below a root and builds a matcher over the
 * sorted list. Walk takes folders from two queues, direct ones first and linked ones after them,
 * and reads one folder at a time. Between folders it checks for a stop request and for the limit,
 * recording an early end in the FileIndex.
 */
#include "browser/file_index.h"

#include "browser/directory_listing.h"
#include "common/failure.h"
#include "common/file_names.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tavrin {

namespace {

// What makes two paths the same folder, links resolved; empty when it cannot be examined.
QString folderIdentity(const QString& folder)
{
#ifdef Q_OS_UNIX
    // stat follows links, so a link and its target give the same identity. The device is part of
    // it because inode numbers repeat across devices.
    struct stat info;
    if (stat(fileNameBytes(folder).constData(), &info) != 0)
        return {};
    return QString::number(static_cast<quint64>(info.st_dev)) + u':'
        + QString::number(static_cast<quint64>(info.st_ino));
#else
    return QFileInfo(folder).canonicalFilePath();
#endif
}

// Good for one run, which moves the collected files out. The rules are held by reference and must
// outlive the walk.
class Walk
{
public:
    Walk(const QString& root, std::stop_token stop, qsizetype limit, const PathRules& rules)
        : m_root(root)
        , m_stop(std::move(stop))
        , m_limit(limit)
        , m_rules(rules)
    {
    }

    // Folders reached directly come first, so a folder also reached through a link keeps the
    // path without the link; the links are walked once nothing else is left.
    QStringList run(FileIndex& index)
    {
        // The empty relative path stands for the root itself.
        m_pending.append(QString());
        while (!m_pending.isEmpty() || !m_linked.isEmpty()) {
            if (m_stop.stop_requested()) {
                index.complete = false;
                break;
            }
            // Tested between folders, so one folder can overshoot. With a limit of 5, 3 files and
            // then a folder of 4 make 7, cut to 5 below. Exactly 5 files with no folder left still
            // count as complete.
            if (m_files.size() >= m_limit) {
                index.complete = false;
                index.reachedLimit = true;
                break;
            }
            const QString folder = !m_pending.isEmpty() ? m_pending.takeLast() : m_linked.takeFirst();
            walkFolder(folder);
        }
        if (m_files.size() > m_limit) {
            m_files.resize(m_limit);
            index.complete = false;
            index.reachedLimit = true;
        }
        return std::move(m_files);
    }

private:
    void walkFolder(const QString& relative)
    {
        const QString absolute = relative.isEmpty() ? m_root : m_rules.join(m_root, relative);
        const QString identity = folderIdentity(absolute);
        if (identity.isEmpty() || m_walked.contains(identity))
            return;
        // Marked before reading, so a folder that fails to open is not tried again through a link.
        m_walked.insert(identity);
        QList<RawEntry> entries;
        try {
            entries = readFolderEntries(absolute);
        } catch (const Failure&) {
            return; // as the file list would show it: a folder that cannot be opened
        }
        for (const RawEntry& entry : std::as_const(entries)) {
            if (entry.name.startsWith(u'.'))
                continue;
            QString path = relative.isEmpty() ? entry.name : relative + m_rules.separator() + entry.name;
            if (!entry.isFolder)
                m_files.append(std::move(path));
            else if (entry.isLink)
                m_linked.append(std::move(path));
            else
                m_pending.append(std::move(path));
        }
    }

    const QString m_root;
    const std::stop_token m_stop;
    const qsizetype m_limit;
    const PathRules& m_rules;
    QStringList m_pending;
    QStringList m_linked;
    QSet<QString> m_walked;
    QStringList m_files;
};

} // namespace

FileIndex buildFileIndex(const QString& root, std::stop_token stop, qsizetype limit, const PathRules& rules)
{
    FileIndex index;
    index.root = root;
    if (!isFolderPath(root))
        return index;
    index.relativePaths = Walk(root, std::move(stop), limit, rules).run(index);
    // The walk's order depends on its queues, hence the sort. It must come before the matcher is
    // built over the list.
    std::sort(index.relativePaths.begin(), index.relativePaths.end());
    index.matcher = PathMatcher(index.relativePaths);
    return index;
}

} // namespace tavrin
