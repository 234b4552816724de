#pragma once

#include "anonymize/anonymization_rule.h"
#include "browser/directory_entry.h"
#include "workspace/modes.h"
#include "workspace/ordered_path_set.h"
#include "workspace/prompt_display_document.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QTextDocument;

namespace tavrin {

class FocusHandle;
struct NetworkContext;
class FormHandle;
class OverlayHandle;
class PlatformServices;
class PreferencesStore;
class ScrollHandle;
class SecretStore;
class TextController;

// The whole main screen's working data and the operations on it. Operations change fields
// inside setState(), which emits changed(); views redraw from the fields on changed() and
// keep nothing of their own. Everything runs on the UI thread.
// Where the login and image services are, and how long the program waits for them.
struct AccountEndpoints
{
    QUrl loginService;
    QUrl imageUploadServer;
    std::chrono::milliseconds loginLimit{15000};
    std::chrono::milliseconds uploadHeadLimit{60000};
    QString extraCaFile; // a CA to trust besides the system's, for a local try-out build
    static AccountEndpoints fromBuildSettings();
};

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

    // ---- Workspace ----
    QCoro::Task<> _initializeAndLoadState();
    void _handleFocusChange();

    // ---- Settings ----
    QCoro::Task<> _loadState();
    QCoro::Task<> _saveState();
    void _loadAnonymizationRules(PreferencesStore& store);
    void _saveAnonymizationRules(PreferencesStore& store);

    // ---- Browsing ----
    QCoro::Task<> _pickDirectory();
    // Reads the folder at once and applies the result in a deferred step; callers may
    // drop the task without waiting for it.
    QCoro::Task<> _loadDirectoryContents(QString path, bool fromInit = false);
    void _navigateBack();

    // ---- Prompt history ----
    QCoro::Task<std::optional<QString>> _getOrCreatePromptsSaveDirectory();
    QCoro::Task<> _loadSavedPrompts(std::optional<QString> newlySavedFile = std::nullopt);
    QCoro::Task<> _loadSelectedPromptContent();
    QCoro::Task<> _saveEditedPrompt();
    void _handlePromptDisplayFocusChange();

    // ---- Prompt composition ----
    QCoro::Task<> _generateAndSavePrompt();

    // ---- Account and screenshots ----
    QCoro::Task<bool> _showLoginDialog();
    QCoro::Task<bool> _performLogin(QString phone, QString password);
    QCoro::Task<> _performLogout();
    QCoro::Task<> _addScreenshot();
    QCoro::Task<> _removeScreenshot(QString path);
    // The service's names for the uploaded screenshots, or nothing when the upload stopped
    // (the user has been told why).
    QCoro::Task<std::optional<QStringList>> _uploadScreenshots(QStringList paths);

    // ---- Full-screen question editor ----
    void _showFullScreenPromptEditor();
    void _hideFullScreenPromptEditor();

    // ---- Window ----
    QCoro::Task<> _handleWindowClose();

Q_SIGNALS:
    void changed();

private:
    // Writes every setting; throws Failure at the first step that fails.
    QCoro::Task<> storeSettings();
    void resetToNoProject();
    void clearPromptHistory();
    // Shared with running requests, so that a reply that arrives after the state is gone
    // still finds its network manager.
    std::shared_ptr<NetworkContext> network();

    PlatformServices& m_platform;
    PreferencesStore& m_preferences;
    SecretStore& m_secrets;
    AccountEndpoints m_endpoints;
    std::shared_ptr<NetworkContext> m_network;
    QMetaObject::Connection m_introFocusConnection;
    QMetaObject::Connection m_promptFocusConnection;
    QMetaObject::Connection m_displayFocusConnection;
    bool m_initialized = false;
    // False while the credential store holds no token of this program's: its read at start-up
    // found none or failed, and no write has been asked for since.
    bool m_tokenMayBeStored = true;

    quint64 m_promptLoad = 0; // counts the loads; only the latest one shows what it read
};

} // namespace tavrin
