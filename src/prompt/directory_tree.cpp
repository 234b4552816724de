/*
 * Draws nested folders as text by depth-first recursion, with each call appending its lines to the
 * one `tree` string. A level is listed, filtered and sorted in full before its first line is
 * drawn, because the connector depends on knowing the last entry. A listing that fails becomes a
 * line in that folder's place, so its siblings are still drawn.
 */
#include "prompt/directory_tree.h"

#include "common/failure.h"
#include "history/prompt_files.h"
#include "prompt/file_source.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace tavrin {

namespace {

// Depth 3 is still drawn; the call at depth 4 returns before it lists anything. This also ends the
// walk when a folder link leads back to one of its ancestors.
constexpr int deepestLevel = 3;

struct Subfolder
{
    QString key; // the lower-cased name the order is taken from
    QString name;
};

std::vector<Subfolder> visibleSubfolders(const QString& folder, const FileSource& files)
{
    std::vector<Subfolder> subfolders;
    for (const RawEntry& entry : files.entries(folder)) {
        if (!entry.isFolder || entry.name.startsWith(u'.') || entry.name == QStringView(promptFolderName))
            continue;
        subfolders.push_back({entry.name.toLower(), entry.name});
    }
    // Names equal but for case can meet on a case-sensitive file system; the raw name keeps
    // their order the same from run to run.
    std::sort(subfolders.begin(), subfolders.end(),
              [](const Subfolder& a, const Subfolder& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });
    return subfolders;
}

} // namespace

void buildTreeRecursive(QString& tree, const QString& folder, const QString& prefix, int depth, const PathRules& rules,
                        const FileSource& files)
{
    if (depth > deepestLevel)
        return;
    std::vector<Subfolder> subfolders;
    try {
        subfolders = visibleSubfolders(folder, files);
    } catch (const Failure& failure) {
        tree += prefix + u"[读取子目录时出错: " + failure.description() + u"]\n";
        return;
    } catch (const std::exception& error) {
        tree += prefix + u"[读取子目录时出错: " + QString::fromLocal8Bit(error.what()) + u"]\n";
        return;
    }
    for (size_t i = 0; i < subfolders.size(); ++i) {
        const bool last = i + 1 == subfolders.size();
        tree += prefix + (last ? u"└─ " : u"├─ ") + subfolders[i].name + u'\n';
        // The prefix carries the ancestors' vertical lines down: below "├─ src" a single child
        // "ui" appears as "│   └─ ui", while below a last "└─ src" it is indented by four spaces.
        buildTreeRecursive(tree, rules.join(folder, subfolders[i].name), prefix + (last ? u"    " : u"│   "), depth + 1,
                           rules, files);
    }
}

QString _generateProjectDirectoryTree(const QString& root, const PathRules& rules, const FileSource& files)
{
    // A root that exists but cannot be listed passes this test and gives its name followed by the
    // error line from the recursion.
    if (files.status(root).kind != FileStatus::Kind::Folder)
        return u"[错误: 根目录不存在或无法访问 '" + root + u"']";
    QString tree = rules.baseName(root) + u'\n';
    buildTreeRecursive(tree, root, QString(), 1, rules, files);
    return tree;
}

} // namespace tavrin
