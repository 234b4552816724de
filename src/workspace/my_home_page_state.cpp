#include "workspace/my_home_page_state.h"

#include "workspace/document_text.h"
#include "workspace/handles.h"
#include "workspace/platform_services.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <build_settings.h>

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
    , promptDisplayController(newTextDocument(this))
    , promptDisplayScrollController(new ScrollHandle(this))
    , promptDisplayFocusNode(new FocusHandle(this))
    , m_platform(platform)
    , m_preferences(preferences)
    , m_secrets(secrets)
    , m_endpoints(AccountEndpoints::fromBuildSettings())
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

AccountEndpoints AccountEndpoints::fromBuildSettings()
{
    AccountEndpoints endpoints;
    endpoints.loginService = QUrl(QString::fromUtf8(build::loginServiceHost));
    endpoints.imageUploadServer = QUrl(QString::fromUtf8(build::imageUploadServer));
    endpoints.extraCaFile = QString::fromUtf8(build::extraCaFile);
    return endpoints;
}

void MyHomePageState::setAccountEndpoints(AccountEndpoints endpoints)
{
    m_endpoints = std::move(endpoints);
    m_network.reset();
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
    co_await _loadState();
}

void MyHomePageState::_handleFocusChange()
{
    if (!projectIntroFocusNode->hasFocus() && !promptTextFocusNode->hasFocus())
        _saveState();
}

void MyHomePageState::setPromptDisplayText(const QString& text)
{
    m_promptDisplaySource.reset();
    if (m_promptFill.active) {
        const QStringView shown = QStringView(m_promptFill.text).first(m_promptFill.done);
        // A load that finds the same prompt, or all of one whose first lines are shown, goes
        // on from what the document holds.
        if (text.startsWith(shown) && promptDisplayController->characterCount() - 1 == shown.size()) {
            startPromptDisplayFill(text, shown.size());
            return;
        }
        stopPromptDisplayFill();
    }
    // A whole-text comparison of a large prompt costs about as much as setting it: a length
    // that differs settles the question at once.
    const bool sameLength = promptDisplayController->characterCount() - 1 == text.size();
    if (sameLength && documentText(promptDisplayController) == text)
        return;
    if (text.size() > promptDisplaySlice)
        startPromptDisplayFill(text, 0);
    else
        promptDisplayController->setPlainText(text);
}

void MyHomePageState::showPromptDisplayHead(const QString& head)
{
    m_promptDisplaySource.reset();
    if (!m_promptFill.active)
        promptDisplayController->setUndoRedoEnabled(false);
    promptDisplayController->setPlainText(head);
    m_promptFill = {true, head, head.size(), m_promptFill.id + 1};
}

void MyHomePageState::holdPromptDisplayFill()
{
    if (m_promptFill.active)
        ++m_promptFill.id;
}

void MyHomePageState::startPromptDisplayFill(const QString& text, qsizetype done)
{
    if (!m_promptFill.active)
        promptDisplayController->setUndoRedoEnabled(false); // it would keep a copy of every slice
    m_promptFill = {true, text, done, m_promptFill.id + 1};
    if (done == 0 || done < text.size())
        appendPromptDisplaySlice();
    if (m_promptFill.done < m_promptFill.text.size())
        queuePromptDisplaySlice();
    else
        stopPromptDisplayFill();
}

void MyHomePageState::appendPromptDisplaySlice()
{
    const qsizetype from = m_promptFill.done;
    const qsizetype end = documentSliceEnd(m_promptFill.text, from, promptDisplaySlice);
    const QString slice = m_promptFill.text.sliced(from, end - from);
    if (from == 0) {
        promptDisplayController->setPlainText(slice);
    } else {
        QTextCursor cursor(promptDisplayController);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(slice);
    }
    m_promptFill.done = end;
}

void MyHomePageState::queuePromptDisplaySlice()
{
    // A posted call runs on the next turn of the event loop, after what is already waiting
    // there: input, and the paint of the slice before.
    QTimer::singleShot(0, this, [this, fill = m_promptFill.id] {
        if (!m_promptFill.active || m_promptFill.id != fill)
            return;
        appendPromptDisplaySlice();
        if (m_promptFill.done < m_promptFill.text.size())
            queuePromptDisplaySlice();
        else
            setState([this] { stopPromptDisplayFill(); });
    });
}

void MyHomePageState::stopPromptDisplayFill()
{
    promptDisplayController->setUndoRedoEnabled(true);
    // As after setPlainText(): what was loaded is the unmodified state.
    promptDisplayController->setModified(false);
    m_promptFill = {false, {}, 0, m_promptFill.id + 1};
}

} // namespace tavrin
