#pragma once

#include "account/account_endpoints.h"
#include "anonymize/anonymization_rule.h"
#include "browser/directory_entry.h"
#include "prompt/file_budget.h"
#include "prompt/inclusion_report.h"
#include "prompt/selection_budget.h"
#include "workspace/modes.h"
#include "workspace/ordered_path_set.h"
#include "workspace/prompt_display_document.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class QTextDocument;

namespace tavrin {

class AccountOperations;
class BudgetOperations;
class BrowsingOperations;
class FileSearchOperations;
struct FileIndex;
class FocusHandle;
class FormHandle;
class GenerateOperations;
class OverlayHandle;
class PlatformServices;
class PreferencesStore;
class PromptHistoryOperations;
class RulesOperations;
class ScreenshotOperations;
class ScrollHandle;
class SecretStore;
class SettingsOperations;
class TextController;

// The whole main screen's working data and the operations on it. Operations change fields
// inside setState(), which emits changed(); views redraw from the fields on changed() and
// keep nothing of their own. Everything runs on the UI thread. The operations live in one
// class per subsystem; the names here forward to them.
class MyHomePageState : public QObject
{
    Q_OBJECT
public:
    // The stores and the platform outlive the state.
    MyHomePageState(PlatformServices& platform, PreferencesStore& preferences, SecretStore& secrets,
                    QObject* parent = nullptr);
    // Release: listeners are removed, an open full-screen editor is closed, handles go.
    ~MyHomePageState() override;

    // Initialisation, once the screen is in place: registers the listeners and starts the restore.
    void initState();

    template <typename Change>
    void setState(Change&& change)
    {
        std::forward<Change>(change)();
        Q_EMIT changed();
    }

    PlatformServices& platform() const { return m_platform; }
    void setAccountEndpoints(AccountEndpoints endpoints);

    // ---- Fields, in their declared order ----
    std::optional<QString> initialDirectoryPath;
    std::optional<QString> currentDirectoryPath;
    QList<DirectoryEntry> directoryEntries;
    OrderedPathSet selectedFilePaths;
    bool isLoading = true;
    QTextDocument* promptTextController;
    QTextDocument* projectIntroController;
    ScrollHandle* fileListScrollController;
    const QString appTitle = QStringLiteral("Tavrin v0.1.317");
    CodeGenerationMode codeGenerationMode = CodeGenerationMode::completeCode;
    DirectoryMode directoryMode = DirectoryMode::manual;
    bool isGenerating = false;
    FocusHandle* projectIntroFocusNode;
    FocusHandle* promptTextFocusNode;
    SendMode sendMode = SendMode::original;
    bool isLoggedIn = false;
    std::optional<QString> userPhoneNumber;
    std::optional<QString> userApiToken;
    bool isLoggingIn = false;
    FormHandle* loginFormKey;
    TextController* phoneNumberController;
    TextController* passwordController;
    bool isFullScreenEditorVisible = false;
    QPointer<OverlayHandle> fullScreenEditorOverlay;
    FocusHandle* fullScreenEditorFocusNode;
    QList<AnonymizationRule> anonymizationRules;
    PromptDisplayDocument* promptDisplayController;
    ScrollHandle* promptDisplayScrollController;
    FocusHandle* promptDisplayFocusNode;
    QStringList savedPromptFiles;
    std::optional<QString> selectedPromptFile;
    std::optional<QString> promptsSaveDirectoryPath;
    QStringList screenshotPaths;
    const int maxScreenshots = 5;
    // What the last generation did with the selected files; none before the first one.
    std::optional<InclusionReport> lastInclusionReport;
    // Sizes and token estimates: of every file measured so far, of the ticked files together,
    // and of the prompt on show (none while there is no prompt text).
    FileBudgetCache fileBudgets;
    SelectionBudget selectionBudget;
    std::optional<PromptBudget> promptBudget;

    // ---- Finding files: the filter box above the file list and the go-to-file search ----
    QString fileFilterText; // narrows the folder's rows, or is the go-to-file query
    bool isFileSearchVisible = false; // the list shows go-to-file matches instead of the folder
    std::shared_ptr<const FileIndex> fileIndex; // every file under the root; built off the UI thread
    bool isIndexingFiles = false;
    QList<DirectoryEntry> fileSearchResults; // best first

    // ---- Workspace ----
    QCoro::Task<> _initializeAndLoadState();
    void _handleFocusChange();

    // ---- Settings ----
    QCoro::Task<> _loadState();
    QCoro::Task<> _saveState();
    void _loadAnonymizationRules(PreferencesStore& store);
    void _saveAnonymizationRules(PreferencesStore& store);
    void applyRules(QList<AnonymizationRule> rules);

    // ---- Browsing ----
    QCoro::Task<> _pickDirectory();
    QCoro::Task<> _loadDirectoryContents(QString path, bool fromInit = false);
    void _navigateBack();
    void setFileSelected(const QString& path, bool selected);
    void clearSelection();
    void chooseDirectoryMode(DirectoryMode mode);
    void setFilesSelected(const QStringList& paths, bool selected);
    void openDroppedPaths(const QStringList& paths);
    // Reads the folder on show and the go-to-file index again, keeping everything else.
    QCoro::Task<> refreshListing(bool userAsked = false);

    // ---- Finding files ----
    QCoro::Task<> refreshFileIndex();
    void setFileFilter(const QString& text);
    void openFileSearch();
    void closeFileSearch();

    // ---- Prompt history ----
    QCoro::Task<std::optional<QString>> _getOrCreatePromptsSaveDirectory();
    QCoro::Task<> _loadSavedPrompts(std::optional<QString> newlySavedFile = std::nullopt);
    QCoro::Task<> _loadSelectedPromptContent();
    QCoro::Task<> _saveEditedPrompt();
    void _handlePromptDisplayFocusChange();
    void choosePromptFile(const QString& path);
    // Writes an edit of the prompt viewer back before something replaces the text or the
    // focus events may stop (a picker); false while the edit is in no file (the write failed).
    QCoro::Task<bool> writeBackPromptEdit();

    // ---- Prompt composition ----
    QCoro::Task<> _generateAndSavePrompt();
    void chooseSendMode(SendMode mode);
    void chooseGenerationMode(CodeGenerationMode mode);
    // Shows the files the last generation left out, when there are any.
    void showSkippedFiles();

    // ---- Account and screenshots ----
    QCoro::Task<bool> _showLoginDialog();
    QCoro::Task<bool> _performLogin(QString phone, QString password);
    QCoro::Task<> _performLogout();
    QCoro::Task<> _addScreenshot();
    QCoro::Task<> _removeScreenshot(QString path);
    QCoro::Task<std::optional<QStringList>> _uploadScreenshots(QStringList paths);

    // ---- Full-screen question editor ----
    void _showFullScreenPromptEditor();
    void _hideFullScreenPromptEditor();

    // ---- Window ----
    QCoro::Task<> _handleWindowClose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> saveAndCloseWindow();

    PlatformServices& m_platform;
    QMetaObject::Connection m_introFocusConnection;
    QMetaObject::Connection m_promptFocusConnection;
    QMetaObject::Connection m_displayFocusConnection;
    bool m_initialized = false;
    std::optional<quint64> m_closeKeptOpenFor; // the prompt edit a close was refused for

    std::unique_ptr<SettingsOperations> m_settings;
    std::unique_ptr<RulesOperations> m_rules;
    std::unique_ptr<BrowsingOperations> m_browsing;
    std::unique_ptr<FileSearchOperations> m_fileSearch;
    std::unique_ptr<PromptHistoryOperations> m_history;
    std::unique_ptr<GenerateOperations> m_generate;
    std::unique_ptr<AccountOperations> m_account;
    std::unique_ptr<ScreenshotOperations> m_screenshots;
    std::unique_ptr<BudgetOperations> m_budget;
};

} // namespace tavrin
