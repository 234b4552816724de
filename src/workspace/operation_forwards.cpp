/*
 * Connects the operations of MyHomePageState to the subsystem objects it owns. Synchronous ones
 * are plain calls that finish before returning. Waiting ones pass the subsystem's task through
 * endsWithOwner, which swallows OwnerGone and lets other exceptions reach the caller. Where such a
 * task has a result, the forward also names the value a caller gets when the state is gone: false
 * or an empty optional.
 */
#include "account/account_operations.h"
#include "account/screenshot_operations.h"
#include "anonymize/rules_operations.h"
#include "browser/browsing_operations.h"
#include "browser/file_search_operations.h"
#include "history/prompt_history_operations.h"
#include "prompt/budget_operations.h"
#include "prompt/generate_operations.h"
#include "settings/settings_operations.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"

// The operation names the program calls, each handed to its subsystem. A waiting operation
// whose state goes while it waits ends here, quietly, for a caller outside the state.

namespace tavrin {

// Not a coroutine itself: it reads m_settings, wraps the task and returns, so this function
// touches no member after the wait. The other waiting forwards follow the same pattern.
QCoro::Task<> MyHomePageState::_loadState()
{
    return endsWithOwner(m_settings->loadState());
}

// _handleFocusChange drops the returned task. A QCoro task goes on running without its Task
// object, so the save still proceeds.
QCoro::Task<> MyHomePageState::_saveState()
{
    return endsWithOwner(m_settings->saveState());
}

void MyHomePageState::_loadAnonymizationRules(PreferencesStore& store)
{
    m_rules->loadAnonymizationRules(store);
}

void MyHomePageState::_saveAnonymizationRules(PreferencesStore& store)
{
    m_rules->saveAnonymizationRules(store);
}

void MyHomePageState::applyRules(QList<AnonymizationRule> rules)
{
    m_rules->applyRules(std::move(rules));
}

QCoro::Task<> MyHomePageState::_pickDirectory()
{
    return endsWithOwner(m_browsing->pickDirectory());
}

QCoro::Task<> MyHomePageState::_loadDirectoryContents(QString path, bool fromInit)
{
    // What the ticked files are (gone, a folder now) is learnt again with every listing.
    m_budget->lookAgainAtSelection();
    // A QCoro task starts as soon as it is created, so loading may be under way before this line
    // returns. That is why the selection is dealt with first.
    return endsWithOwner(m_browsing->loadDirectoryContents(std::move(path), fromInit));
}

void MyHomePageState::_navigateBack()
{
    m_browsing->navigateBack();
}

void MyHomePageState::setFileSelected(const QString& path, bool selected)
{
    m_browsing->setFileSelected(path, selected);
}

void MyHomePageState::clearSelection()
{
    m_browsing->clearSelection();
}

void MyHomePageState::chooseDirectoryMode(DirectoryMode mode)
{
    m_browsing->chooseDirectoryMode(mode);
}

void MyHomePageState::setFilesSelected(const QStringList& paths, bool selected)
{
    m_browsing->setFilesSelected(paths, selected);
}

void MyHomePageState::openDroppedPaths(const QStringList& paths)
{
    m_browsing->openDroppedPaths(paths);
}

QCoro::Task<> MyHomePageState::refreshListing(bool userAsked)
{
    // Comes before the refresh for the same reason as in _loadDirectoryContents. Calling
    // m_browsing directly instead of this forward would skip it.
    m_budget->lookAgainAtSelection();
    return endsWithOwner(m_browsing->refreshListing(userAsked));
}

QCoro::Task<> MyHomePageState::refreshFileIndex()
{
    return endsWithOwner(m_fileSearch->refreshFileIndex());
}

void MyHomePageState::setFileFilter(const QString& text)
{
    m_fileSearch->setFileFilter(text);
}

void MyHomePageState::openFileSearch()
{
    m_fileSearch->openFileSearch();
}

void MyHomePageState::closeFileSearch()
{
    m_fileSearch->closeFileSearch();
}

QCoro::Task<std::optional<QString>> MyHomePageState::_getOrCreatePromptsSaveDirectory()
{
    // The empty optional is spelled out with its type because endsWithOwner deduces T from both
    // arguments; std::nullopt would not compile here.
    return endsWithOwner(m_history->getOrCreatePromptsSaveDirectory(), std::optional<QString>());
}

QCoro::Task<> MyHomePageState::_loadSavedPrompts(std::optional<QString> newlySavedFile)
{
    return endsWithOwner(m_history->loadSavedPrompts(std::move(newlySavedFile)));
}

QCoro::Task<> MyHomePageState::_loadSelectedPromptContent()
{
    return endsWithOwner(m_history->loadSelectedPromptContent());
}

QCoro::Task<> MyHomePageState::_saveEditedPrompt()
{
    return endsWithOwner(m_history->saveEditedPrompt());
}

// initState connects this without queueing, unlike the two field handlers, so on the UI thread it
// runs inside the focusChanged emission.
void MyHomePageState::_handlePromptDisplayFocusChange()
{
    m_history->handlePromptDisplayFocusChange();
}

void MyHomePageState::choosePromptFile(const QString& path)
{
    m_history->choosePromptFile(path);
}

QCoro::Task<bool> MyHomePageState::writeBackPromptEdit()
{
    // False also means that the edit is in no file, so a caller whose state went away during the
    // write does not take the edit as saved.
    return endsWithOwner(m_history->writeBackEdit(), false);
}

QCoro::Task<> MyHomePageState::_generateAndSavePrompt()
{
    return endsWithOwner(m_generate->generateAndSavePrompt());
}

void MyHomePageState::chooseSendMode(SendMode mode)
{
    m_generate->chooseSendMode(mode);
}

void MyHomePageState::chooseGenerationMode(CodeGenerationMode mode)
{
    m_generate->chooseGenerationMode(mode);
}

void MyHomePageState::showSkippedFiles()
{
    m_generate->showSkippedFiles();
}

QCoro::Task<bool> MyHomePageState::_showLoginDialog()
{
    // A state destroyed while the dialog is open counts as no login.
    return endsWithOwner(m_account->showLoginDialog(), false);
}

QCoro::Task<bool> MyHomePageState::_performLogin(QString phone, QString password)
{
    return endsWithOwner(m_account->performLogin(std::move(phone), std::move(password)), false);
}

QCoro::Task<> MyHomePageState::_performLogout()
{
    return endsWithOwner(m_account->performLogout());
}

// Uploading belongs to m_account, while adding and removing screenshots go to m_screenshots. An
// empty optional stands for a state that went away and differs from an empty list.
QCoro::Task<std::optional<QStringList>> MyHomePageState::_uploadScreenshots(QStringList paths)
{
    return endsWithOwner(m_account->uploadScreenshots(std::move(paths)), std::optional<QStringList>());
}

QCoro::Task<> MyHomePageState::_addScreenshot()
{
    return endsWithOwner(m_screenshots->addScreenshot());
}

QCoro::Task<> MyHomePageState::_removeScreenshot(QString path)
{
    return endsWithOwner(m_screenshots->removeScreenshot(std::move(path)));
}

} // namespace tavrin
