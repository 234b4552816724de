#include "common/debug_console.h"
#include "settings/preferences_store.h"
#include "support/fake_platform_services.h"
#include "support/memory_secret_store.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <functional>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

enum class Wait {
    credentialRead,
    credentialWrite,
    networkReply,
    workerThread,
    timer,
    closePause,
    loginDialog,
    folderPicker,
    imagePicker,
};

// A state on either the fake or the Qt platform, with a window for the dialogs. The stores
// and both platforms outlive the state and the window, and the pending work is drained
// before they go.
struct Rig
{
    Rig()
    {
        // A project, so that the generation and the screenshot have a prompt folder.
        makeFile(project.filePath(u"a.txt"_qs), "alpha\n");
        const QJsonObject stored{{u"initialDirectoryPath"_qs, project.path()}};
        makeFile(config.filePath(u"preferences.json"_qs), QJsonDocument(stored).toJson());
    }
    ~Rig()
    {
        state.reset();
        window.reset();
        TestWorkspace::settle();
    }

    MyHomePageState& start(PlatformServices& platform)
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        qt.attachWindow(window.get(), [] {});
        state = std::make_unique<MyHomePageState>(platform, preferences, secrets);
        // The restore finds no token, so a later save has nothing to remove and does not wait.
        finish(state->_loadState());
        TestWorkspace::settle();
        return *state;
    }

    void logIn()
    {
        state->setState([this] {
            state->isLoggedIn = true;
            state->userPhoneNumber = u"13800000000"_qs;
            state->userApiToken = u"token"_qs;
        });
    }

    QTemporaryDir config;
    QTemporaryDir project;
    PreferencesStore preferences{config.filePath(u"preferences.json"_qs)};
    MemorySecretStore secrets;
    FakePlatformServices fake;
    QtPlatformServices qt;
    QTcpServer silentServer; // accepts connections and never answers
    std::unique_ptr<QWidget> window;
    std::unique_ptr<MyHomePageState> state;
};

template <typename T>
std::function<bool()> whenEnded(QCoro::Task<T> task)
{
    auto held = std::make_shared<QCoro::Task<T>>(std::move(task));
    return [held] { return held->isReady(); };
}

// Starts an operation that is left waiting of the given kind; tells when it has ended.
std::function<bool()> startWaiting(Rig& rig, Wait wait)
{
    switch (wait) {
    case Wait::credentialRead:
        rig.start(rig.fake);
        return whenEnded(rig.state->_loadState());
    case Wait::credentialWrite:
        rig.start(rig.fake);
        rig.logIn();
        return whenEnded(rig.state->_saveState());
    case Wait::networkReply: {
        rig.start(rig.fake);
        if (!rig.silentServer.listen(QHostAddress::LocalHost))
            qFatal("cannot listen on loopback");
        AccountEndpoints endpoints;
        endpoints.loginService = QUrl(u"https://127.0.0.1:"_qs + QString::number(rig.silentServer.serverPort()));
        rig.state->setAccountEndpoints(endpoints);
        return whenEnded(rig.state->_performLogin(u"13800000000"_qs, u"secret"_qs));
    }
    case Wait::workerThread:
        rig.start(rig.fake);
        rig.state->promptTextController->setPlainText(u"What does a.txt hold?"_qs);
        rig.state->selectedFilePaths.insert(rig.project.filePath(u"a.txt"_qs));
        return whenEnded(rig.state->_generateAndSavePrompt());
    case Wait::timer:
        rig.start(rig.qt);
        return whenEnded(rig.state->_handleWindowClose());
    case Wait::closePause:
        rig.start(rig.fake);
        return whenEnded(rig.state->_handleWindowClose());
    case Wait::loginDialog:
        rig.start(rig.qt);
        return whenEnded(rig.state->_addScreenshot());
    case Wait::folderPicker:
        rig.start(rig.qt);
        return whenEnded(rig.state->_pickDirectory());
    case Wait::imagePicker:
        rig.start(rig.qt);
        rig.logIn();
        return whenEnded(rig.state->_addScreenshot());
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Wait)

// Every kind of wait an operation makes, with the state (and its window) destroyed while the
// wait is pending: the operation must end without touching the state, which the address
// sanitizer reports, and without leaving its coroutine suspended for ever.
class TestDestroyedWhileWaiting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void operationEndsWithoutTouchingTheState_data()
    {
        QTest::addColumn<Wait>("wait");
        QTest::addColumn<bool>("windowFirst");
        QTest::newRow("credential store read") << Wait::credentialRead << false;
        QTest::newRow("credential store write") << Wait::credentialWrite << false;
        QTest::newRow("network reply") << Wait::networkReply << false;
        QTest::newRow("worker thread") << Wait::workerThread << false;
        QTest::newRow("50 ms pause") << Wait::timer << false;
        QTest::newRow("pause of a window close") << Wait::closePause << false;
        QTest::newRow("login dialog, state first") << Wait::loginDialog << false;
        QTest::newRow("login dialog, window first") << Wait::loginDialog << true;
        QTest::newRow("folder picker, state first") << Wait::folderPicker << false;
        QTest::newRow("folder picker, window first") << Wait::folderPicker << true;
        QTest::newRow("image picker, window first") << Wait::imagePicker << true;
    }

    void operationEndsWithoutTouchingTheState()
    {
        QFETCH(Wait, wait);
        QFETCH(bool, windowFirst);
        Rig rig;
        const std::function<bool()> ended = startWaiting(rig, wait);
        QVERIFY2(!ended(), "the operation must still be waiting when the state goes");

        const qsizetype fakeMessages = rig.fake.messages.size();
        QSignalSpy qtMessages(&rig.qt, &QtPlatformServices::messageRequested);
        if (windowFirst)
            rig.window.reset();
        rig.state.reset();
        rig.window.reset();
        // The silent service drops its connections now, so the reply ends with the state gone.
        rig.silentServer.close();
        while (rig.silentServer.hasPendingConnections())
            rig.silentServer.nextPendingConnection()->abort();

        TestWorkspace::settle();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 30000);
        // Nothing speaks for a state that is gone.
        QCOMPARE(rig.fake.messages.size(), fakeMessages);
        QCOMPARE(qtMessages.size(), 0);
        // A close whose state went takes nothing further: the window went with the state.
        QCOMPARE(rig.fake.destroyCount, 0);
    }
};

QTEST_MAIN(TestDestroyedWhileWaiting)
#include "test_destroyed_while_waiting.moc"
