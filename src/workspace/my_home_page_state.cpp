#include "workspace/my_home_page_state.h"

#include "account/account_operations.h"
#include "account/screenshot_operations.h"
#include "anonymize/rules_operations.h"
#include "browser/browsing_operations.h"
#include "browser/file_index.h"
#include "browser/file_search_operations.h"
#include "history/prompt_history_operations.h"
#include "prompt/budget_operations.h"
#include "prompt/generate_operations.h"
#include "settings/settings_operations.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/platform_services.h"
#include "workspace/prompt_display_document.h"

#include <QTextDocument>

namespace tavrin {

namespace {
QTextDocument* newTextDocument(QObject* owner)
{
    auto* document = new QTextDocument(owner);
    // The texts can be large (a whole prompt); nothing here needs rich text.
    document->setUndoRedoEnabled(true);
    return document;
}
} // namespace

MyHomePageState::MyHomePageState(PlatformServices& platform, PreferencesStore& preferences, SecretStore& secrets,
                                 QObject* parent)
    : QObject(parent)
    , promptTextController(newTextDocument(this))
    , projectIntroController(newTextDocument(this))
    , fileListScrollController(new ScrollHandle(this))
    , projectIntroFocusNode(new FocusHandle(this))
    , promptTextFocusNode(new FocusHandle(this))
    , loginFormKey(new FormHandle(this))
    , phoneNumberController(new TextController(this))
    , passwordController(new TextController(this))
    , fullScreenEditorFocusNode(new FocusHandle(this))
    , promptDisplayController(new PromptDisplayDocument(this))
    , promptDisplayScrollController(new ScrollHandle(this))
    , promptDisplayFocusNode(new FocusHandle(this))
    , m_platform(platform)
    , m_settings(std::make_unique<SettingsOperations>(*this, preferences, secrets, platform))
    , m_rules(std::make_unique<RulesOperations>(*this))
    , m_browsing(std::make_unique<BrowsingOperations>(*this, platform))
    , m_fileSearch(std::make_unique<FileSearchOperations>(*this))
    , m_history(std::make_unique<PromptHistoryOperations>(*this, platform))
    , m_generate(std::make_unique<GenerateOperations>(*this, platform))
    , m_account(std::make_unique<AccountOperations>(*this, platform))
    , m_screenshots(std::make_unique<ScreenshotOperations>(*this, platform))
    , m_budget(std::make_unique<BudgetOperations>(*this))
{
}

MyHomePageState::~MyHomePageState()
{
    // 1. No more window events.
    if (m_initialized)
        m_platform.setCloseRequestListener({});
    // 2. No more focus listeners.
    disconnect(m_introFocusConnection);
    disconnect(m_promptFocusConnection);
    disconnect(m_displayFocusConnection);
    // 3. The full-screen editor uses the question's handles: close it before they go.
    if (isFullScreenEditorVisible)
        _hideFullScreenPromptEditor();
    // 4. The handles are children of this object and go with it; the QObject destructor
    //    deletes them in creation order, after this body.
}

void MyHomePageState::setAccountEndpoints(AccountEndpoints endpoints)
{
    m_account->setEndpoints(std::move(endpoints));
}

void MyHomePageState::initState()
{
    m_initialized = true;
    m_platform.setCloseRequestListener([self = QPointer(this)] {
        if (self)
            self->_handleWindowClose();
    });
    // Queued: a move from one field to the other arrives as a focus-out followed by a
    // focus-in, and the rule must see both before it decides whether focus left the pair.
    m_introFocusConnection = connect(projectIntroFocusNode, &FocusHandle::focusChanged, this,
                                     &MyHomePageState::_handleFocusChange, Qt::QueuedConnection);
    m_promptFocusConnection = connect(promptTextFocusNode, &FocusHandle::focusChanged, this,
                                      &MyHomePageState::_handleFocusChange, Qt::QueuedConnection);
    m_displayFocusConnection = connect(promptDisplayFocusNode, &FocusHandle::focusChanged, this,
                                       &MyHomePageState::_handlePromptDisplayFocusChange);
    _initializeAndLoadState();
}

QCoro::Task<> MyHomePageState::_initializeAndLoadState()
{
    setState([this] { isLoading = true; });
    co_await guarded(this, _loadState());
}

void MyHomePageState::_handleFocusChange()
{
    if (!projectIntroFocusNode->hasFocus() && !promptTextFocusNode->hasFocus())
        _saveState();
}

} // namespace tavrin
