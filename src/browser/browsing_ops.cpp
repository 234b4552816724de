/*
 * Implements folder picking, listing and upward moves as methods of the page state, working
 * directly on its fields. A chosen root and each step up end in _loadDirectoryContents, which
 * empties the list, reads the folder and puts the entries in after a zero-length timer. The save,
 * the scroll to the top and the prompt reload follow in that order. A Failure from the listing
 * ends in a log line and, except on the initial load, a message.
 */
#include "browser/directory_listing.h"
#include "common/debug_console.h"
#include "common/failure.h"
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

// Clears the list and the prompt pane before the dialog opens, then continues in one of three
// ways: a cancel, a new root or a Failure.
QCoro::Task<> MyHomePageState::_pickDirectory()
{
    // What the workspace shows now, so that a cancelled pick can put it back.
    const QList<DirectoryEntry> shownEntries = directoryEntries;
    // The snapshot lives in the coroutine frame across the wait, so later writes to the fields do
    // not reach it.
    const QStringList shownPrompts = savedPromptFiles;
    const std::optional<QString> shownPrompt = selectedPromptFile;
    const PromptDisplayDocument::Content shownPromptText = promptDisplayController->content();
    const std::optional<QString> shownPromptFolder = promptsSaveDirectoryPath;

    setState([this] {
        isLoading = true;
        directoryEntries.clear();
        savedPromptFiles.clear();
        selectedPromptFile.reset();
        promptDisplayController->clear();
        promptsSaveDirectoryPath.reset();
    });

    try {
        // initialDirectoryPath still holds the old root here; it is replaced only once a folder
        // comes back.
        const std::optional<QString> picked
            = co_await guarded(this, m_platform.pickDirectory(u"请选择工作目录"_qs, initialDirectoryPath));
        if (!picked) {
            // Only what is still as the pick left it is put back: a listing, or a generation's
            // new prompt, that finished while the picker was open is newer than the snapshot.
            setState([&] {
                isLoading = false;
                // The list and the prompt pane are judged apart: if a prompt arrived during the
                // dialog but no listing did, the old entries return and the new prompt stays.
                if (directoryEntries.isEmpty())
                    directoryEntries = shownEntries;
                if (savedPromptFiles.isEmpty() && !selectedPromptFile && promptDisplayController->isEmpty()) {
                    savedPromptFiles = shownPrompts;
                    selectedPromptFile = shownPrompt;
                    promptDisplayController->restore(shownPromptText);
                }
                if (!promptsSaveDirectoryPath)
                    promptsSaveDirectoryPath = shownPromptFolder;
            });
            m_platform.showMessage(u"您取消了目录选择"_qs, MessageTone::standard, 2s);
            co_return;
        }
        const QString root = *picked;
        // The fields change in one step, so the state is not left between two projects while the
        // save below is awaited.
        setState([&] {
            initialDirectoryPath = root;
            currentDirectoryPath = root;
            selectedFilePaths.clear();
            promptsSaveDirectoryPath = promptFolderPath(root);
        });
        // A failing save is logged and never costs the user the folder they picked.
        co_await guarded(this, _saveState());
        // Starts the load and lets this task end; isLoading, raised before the dialog, is lowered
        // by that load.
        _loadDirectoryContents(root);
    } catch (const Failure& failure) {
        console::writeLine(u"选择目录时出错: "_qs + failure.description());
        // No load follows to lower the flag, so it has to be done here.
        setState([this] { isLoading = false; });
        m_platform.showMessage(u"选择目录失败: "_qs + failure.description(), MessageTone::standard, 3s);
    }
}

// path is a copy, so it stays valid after _navigateBack returns and its local parent is gone.
QCoro::Task<> MyHomePageState::_loadDirectoryContents(QString path, bool fromInit)
{
    if (fromInit) {
        directoryEntries.clear();
        setState([] {});
    } else {
        setState([this] {
            isLoading = true;
            directoryEntries.clear();
        });
    }

    QList<DirectoryEntry> entries;
    try {
        // A throw leaves currentDirectoryPath as it was, because the step after the timer is not
        // reached.
        entries = listFolderForBrowsing(path);
    } catch (const Failure& failure) {
        console::writeLine(u"加载目录内容时出错: "_qs + failure.description());
        setState([this] {
            isLoading = false;
            directoryEntries.clear();
        });
        // The reset comes first so that the save and the prompt reload find the project already
        // gone.
        if (fromInit) {
            console::writeLine(u"Initial directory load failed for '"_qs + path + u"', resetting paths.");
            setState([this] { resetToNoProject(); });
            _saveState();
            _loadSavedPrompts();
        } else {
            m_platform.showMessage(u"加载目录内容失败: "_qs + failure.description(), MessageTone::standard, 3s);
        }
        co_return;
    }

    // The result is applied in a step of its own, after the work that asked for it.
    co_await guarded(this, QCoro::sleepFor(0ms));
    setState([&] {
        // entries is moved from here, so nothing below may read it.
        directoryEntries = std::move(entries);
        currentDirectoryPath = path;
        isLoading = false;
    });
    if (!fromInit) {
        // The save comes after the change of currentDirectoryPath, so it runs with the new folder
        // in place.
        co_await guarded(this, _saveState());
    }
    fileListScrollController->jumpToTop();
    co_await guarded(this, _loadSavedPrompts());
}

// Moves one level up. For root "/w" and current "/w/a" the parent equals the root and is loaded;
// once that is applied, a further call finds current equal to root and shows the message instead.
void MyHomePageState::_navigateBack()
{
    const PathRules& rules = PathRules::host();
    const std::optional<QString>& root = initialDirectoryPath;
    const std::optional<QString>& current = currentDirectoryPath;
    // The last test stops where parent() gives back its own argument, as there is nothing above to
    // load.
    if (root && current && *current != *root && rules.parent(*current) != *current) {
        const QString parent = rules.parent(*current);
        const bool insideRoot = rules.isWithin(*root, parent) || parent == *root
            || (parent.size() < root->size() && root->startsWith(parent));
        if (insideRoot) {
            _loadDirectoryContents(parent);
        } else {
            console::writeLine(u"警告: 尝试返回的路径 '"_qs + parent + u"' 超出初始目录 '" + *root
                               + u"' 范围，将导航回初始目录");
            // A parent that passes none of the tests leads back to the root, with a log line and
            // no message to the user.
            _loadDirectoryContents(*root);
        }
        return;
    }
    if (current == root)
        m_platform.showMessage(u"已在顶层目录"_qs, MessageTone::standard, 1s);
}

} // namespace tavrin
