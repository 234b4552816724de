/*
 * Runs the user's moves through a project: picking its root, listing a folder, going up, ticking
 * files and taking drops. Changes go to the shared MyHomePageState through setState(), and its
 * _saveState() stores them. Picking sets the root and hands over to loadDirectoryContents, which
 * reads the folder, applies the entries in a later step and then reloads the saved prompts. Going
 * up and opening a dropped folder reach a load through the state's own _loadDirectoryContents.
 */
#include "browser/browsing_operations.h"

#include "browser/directory_listing.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "common/paths.h"
#include "history/prompt_files.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"
#include "workspace/prompt_display_document.h"

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace tavrin {

BrowsingOperations::BrowsingOperations(MyHomePageState& state, PlatformServices& platform)
    : m_state(state)
    , m_platform(platform)
{
}

// Assigns the fields directly, so the caller supplies the setState() around it. directoryEntries
// and isLoading are left alone; loadDirectoryContents has already cleared both before it calls
// this.
void resetToNoProject(MyHomePageState& state)
{
    state.initialDirectoryPath.reset();
    state.currentDirectoryPath.reset();
    state.selectedFilePaths.clear();
    state.promptsSaveDirectoryPath.reset();
    state.savedPromptFiles.clear();
    state.selectedPromptFile.reset();
    state.promptDisplayController->clear();
    state.fileIndex.reset();
    state.isIndexingFiles = false;
    state.fileFilterText.clear();
    state.isFileSearchVisible = false;
    state.fileSearchResults.clear();
}

// Empties the panes, waits for the dialog, then either restores the snapshot or moves to the new
// root. initialDirectoryPath stays untouched until a folder is chosen, so a cancel has nothing to
// undo there.
QCoro::Task<> BrowsingOperations::pickDirectory()
{
    // The pick empties the prompt viewer, and after a native dialog the window may hear of no
    // focus change: an edit goes into its file first, or the pick does not start.
    if (!co_await guarded(&m_state, m_state.writeBackPromptEdit()))
        co_return;
    // What the workspace shows now, so that a cancelled pick can put it back.
    const QList<DirectoryEntry> shownEntries = m_state.directoryEntries;
    // Copies, not references: the fields are cleared below, while these must survive the wait for
    // the dialog.
    const QStringList shownPrompts = m_state.savedPromptFiles;
    const std::optional<QString> shownPrompt = m_state.selectedPromptFile;
    const PromptDisplayDocument::Content shownPromptText = m_state.promptDisplayController->content();
    const std::optional<QString> shownPromptFolder = m_state.promptsSaveDirectoryPath;

    // An empty field doubles as a mark: if it is filled after the dialog, other work filled it in
    // the meantime.
    m_state.setState([this] {
        m_state.isLoading = true;
        m_state.directoryEntries.clear();
        m_state.savedPromptFiles.clear();
        m_state.selectedPromptFile.reset();
        m_state.promptDisplayController->clear();
        m_state.promptsSaveDirectoryPath.reset();
    });

    try {
        const std::optional<QString> picked
            = co_await guarded(&m_state, m_platform.pickDirectory(u"请选择工作目录"_qs, m_state.initialDirectoryPath));
        if (!picked) {
            // Only what is still as the pick left it is put back: a listing, or a generation's
            // new prompt, that finished while the picker was open is newer than the snapshot.
            m_state.setState([&] {
                m_state.isLoading = false;
                if (m_state.directoryEntries.isEmpty())
                    m_state.directoryEntries = shownEntries;
                // List, selected prompt and text go back together or not at all, as restoring just
                // the old text could pair it with another prompt's selection.
                if (m_state.savedPromptFiles.isEmpty() && !m_state.selectedPromptFile
                    && m_state.promptDisplayController->isEmpty()) {
                    m_state.savedPromptFiles = shownPrompts;
                    m_state.selectedPromptFile = shownPrompt;
                    m_state.promptDisplayController->restore(shownPromptText);
                }
                if (!m_state.promptsSaveDirectoryPath)
                    m_state.promptsSaveDirectoryPath = shownPromptFolder;
            });
            m_platform.showMessage(u"您取消了目录选择"_qs, MessageTone::standard, 2s);
            co_return;
        }
        const QString root = *picked;
        m_state.setState([&] {
            m_state.initialDirectoryPath = root;
            // Root and current folder start out equal, which navigateBack reads as being at the
            // top.
            m_state.currentDirectoryPath = root;
            m_state.selectedFilePaths.clear();
            m_state.promptsSaveDirectoryPath = promptFolderPath(root);
        });
        // A failing save is logged and never costs the user the folder they picked.
        co_await guarded(&m_state, m_state._saveState());
        // Not awaited: the load reports its own Failure, so the catch below covers the earlier
        // steps. isLoading stays true until the load clears it.
        loadDirectoryContents(root);
    } catch (const Failure& failure) {
        console::writeLine(u"选择目录时出错: "_qs + failure.description());
        m_state.setState([this] { m_state.isLoading = false; });
        m_platform.showMessage(u"选择目录失败: "_qs + failure.description(), MessageTone::standard, 3s);
    }
}

// The path is taken by value because the coroutine outlives callers that drop the task, such as
// pickDirectory with its local root. The folder is read before the first wait, and a Failure ends
// the load there.
QCoro::Task<> BrowsingOperations::loadDirectoryContents(QString path, bool fromInit)
{
    // With fromInit the loading flag is left as the caller set it.
    if (fromInit) {
        m_state.directoryEntries.clear();
        m_state.setState([] {});
    } else {
        m_state.setState([this] {
            m_state.isLoading = true;
            m_state.directoryEntries.clear();
        });
    }

    QList<DirectoryEntry> entries;
    try {
        entries = listFolderForBrowsing(path);
    } catch (const Failure& failure) {
        console::writeLine(u"加载目录内容时出错: "_qs + failure.description());
        m_state.setState([this] {
            m_state.isLoading = false;
            m_state.directoryEntries.clear();
        });
        // An initial load falls back to no project and saves that, with only log lines; a later
        // load keeps currentDirectoryPath and tells the user.
        if (fromInit) {
            console::writeLine(u"Initial directory load failed for '"_qs + path + u"', resetting paths.");
            m_state.setState([this] { resetToNoProject(m_state); });
            m_state._saveState();
            m_state._loadSavedPrompts();
        } else {
            m_platform.showMessage(u"加载目录内容失败: "_qs + failure.description(), MessageTone::standard, 3s);
        }
        co_return;
    }

    // The result is applied in a step of its own, after the work that asked for it.
    co_await guarded(&m_state, QCoro::sleepFor(0ms));
    // currentDirectoryPath changes in the same step as the entries, so a failed load leaves it at
    // the old folder.
    m_state.setState([&] {
        m_state.directoryEntries = std::move(entries);
        m_state.currentDirectoryPath = path;
        m_state.isLoading = false;
        // The filter was typed for the folder that was on show, and a search ends in the
        // folder it opened.
        m_state.fileFilterText.clear();
        m_state.isFileSearchVisible = false;
        m_state.fileSearchResults.clear();
    });
    m_state.refreshFileIndex();
    if (!fromInit) {
        co_await guarded(&m_state, m_state._saveState());
    }
    // Scrolls only after the new entries are in, since the old position belonged to another list.
    m_state.fileListScrollController->jumpToTop();
    co_await guarded(&m_state, m_state._loadSavedPrompts());
}

// Goes up one folder. With root "/w" and current "/w/a/b", the parent "/w/a" lies inside the root
// and is loaded; with current "/w" the first condition fails and the top-folder message shows. A
// path that is its own parent also ends the climb.
void BrowsingOperations::navigateBack()
{
    const PathRules& rules = PathRules::host();
    const std::optional<QString>& root = m_state.initialDirectoryPath;
    const std::optional<QString>& current = m_state.currentDirectoryPath;
    if (root && current && *current != *root && rules.parent(*current) != *current) {
        const QString parent = rules.parent(*current);
        const bool insideRoot = rules.isWithin(*root, parent) || parent == *root
            || (parent.size() < root->size() && root->startsWith(parent));
        if (insideRoot) {
            m_state._loadDirectoryContents(parent);
        } else {
            console::writeLine(u"警告: 尝试返回的路径 '"_qs + parent + u"' 超出初始目录 '" + *root
                               + u"' 范围，将导航回初始目录");
            m_state._loadDirectoryContents(*root);
        }
        return;
    }
    // Two unset optionals are equal as well, so the message also appears with no project open.
    if (current == root)
        m_platform.showMessage(u"已在顶层目录"_qs, MessageTone::standard, 1s);
}

// A batch of one, so single and multiple ticks share the same update and save.
void BrowsingOperations::setFileSelected(const QString& path, bool selected)
{
    setFilesSelected({path}, selected);
}

// One setState() and one save serve the whole batch, however many paths it has; the save also runs
// for an empty list.
void BrowsingOperations::setFilesSelected(const QStringList& paths, bool selected)
{
    m_state.setState([&] {
        for (const QString& path : paths) {
            if (selected)
                m_state.selectedFilePaths.insert(path);
            else
                m_state.selectedFilePaths.remove(path);
        }
    });
    m_state._saveState();
}

// Sorts the whole drop before acting on it. With root "/w" and a drop of "/w/a.txt", "/w/src",
// "/w/doc" and "/tmp/x", a.txt is ticked, src is opened, doc is ignored and "/tmp/x" is named in
// the warning. Without a root, each folder counts as outside.
void BrowsingOperations::openDroppedPaths(const QStringList& paths)
{
    const PathRules& rules = PathRules::host();
    const std::optional<QString>& root = m_state.initialDirectoryPath;
    QStringList files;
    // The first folder of each kind wins: once one is stored, value_or() returns it and not the
    // new path.
    std::optional<QString> folderToOpen;
    std::optional<QString> folderOutside;
    for (const QString& path : paths) {
        if (!isFolderPath(path))
            files.append(path);
        else if (root && (path == *root || rules.isWithin(*root, path)))
            folderToOpen = folderToOpen.value_or(path);
        else
            folderOutside = folderOutside.value_or(path);
    }
    if (!files.isEmpty())
        setFilesSelected(files, true);
    if (folderToOpen)
        m_state._loadDirectoryContents(*folderToOpen);
    if (folderOutside) {
        m_platform.showMessage(u"只能打开工作目录中的文件夹: "_qs + *folderOutside, MessageTone::warning, 3s);
    }
}

void BrowsingOperations::clearSelection()
{
    m_state.setState([this] { m_state.selectedFilePaths.clear(); });
    m_state._saveState();
}

// Choosing the mode already in force returns early, without setState() or a save.
void BrowsingOperations::chooseDirectoryMode(DirectoryMode mode)
{
    if (m_state.directoryMode == mode)
        return;
    m_state.setState([&] { m_state.directoryMode = mode; });
    m_state._saveState();
}

} // namespace tavrin
