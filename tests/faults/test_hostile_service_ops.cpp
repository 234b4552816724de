#include "account/stand_in_endpoints.h"
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

const QString& phone = tavrin::test::standInPhone;
constexpr int hangBoundMs = 60'000;

// Ends the whole program with a failure when an operation does not end: a hang must fail the
// test, and a nested event loop cannot be left from outside.
class Watchdog
{
public:
    // Counting starts here and ends when the object leaves its scope, so the braces around each
    // wait set what is timed. The timer fires only while an event loop runs on this thread, which
    // the nested wait provides.
    Watchdog()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] {
            std::fprintf(stderr, "FAIL! %s: the operation did not end within %d ms\n", QTest::currentDataTag(),
                         hangBoundMs);
            // _Exit runs no destructors and no exit handlers, so nothing has to unwind through the
            // nested loop that is stuck.
            std::_Exit(1);
        });
        m_timer.start(hangBoundMs);
    }

private:
    QTimer m_timer;
};

} // namespace

// The login and the upload of a generation against misbehaving services: each ends with its
// message, the login state as it was, no generation left running and no prompt written.
class TestHostileServiceOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        console::setEchoToStandardError(false);
        const QString error = m_standIn.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init()
    {
        QVERIFY(m_standIn.reset());
        m_workspace = std::make_unique<TestWorkspace>();
        m_project = std::make_unique<QTemporaryDir>();
        MyHomePageState& state = m_workspace->startOn(m_project->path());
        state.setAccountEndpoints(standInEndpoints(m_standIn, 30s));
    }

    void cleanup()
    {
        // The workspace goes first because it works inside the folder that m_project deletes when
        // destroyed.
        m_workspace.reset();
        m_project.reset();
    }

    void hostileReplies_data()
    {
        QTest::addColumn<QString>("mode"); // a stand-in mode, or "charset" for a reply in a wrong charset
        QTest::newRow("a body that never ends") << u"endless"_qs;
        QTest::newRow("a body of 1 GiB") << u"gigabyte"_qs;
        QTest::newRow("reset after half the body") << u"reset-body"_qs;
        QTest::newRow("wrong charset") << u"charset"_qs;
    }

    void hostileLoginKeepsTheOldLogin_data() { hostileReplies_data(); }
    void hostileLoginKeepsTheOldLogin()
    {
        QFETCH(QString, mode);
        MyHomePageState& state = *m_workspace->state;
        state.setState([&] {
            state.isLoggedIn = true;
            state.userPhoneNumber = u"old"_qs;
            state.userApiToken = u"old-token"_qs;
        });
        // UTF-8 text declared as US-ASCII.
        QVERIFY(steer(u"login"_qs, mode, "us-ascii", R"({"status":0,"message":"账号已被停用"})"));
        {
            const Watchdog watchdog;
            QVERIFY(!finish(state._performLogin(phone, u"tavrin"_qs)));
        }
        QVERIFY(!state.isLoggingIn);
        QVERIFY(state.isLoggedIn);
        QCOMPARE(state.userPhoneNumber, u"old"_qs);
        QCOMPARE(state.userApiToken, u"old-token"_qs);
        const auto& message = m_workspace->platform.messages.last();
        // The prefix is 9 characters long, so a size above 9 proves that a reason follows it.
        QVERIFY2(message.text.startsWith(u"登录时发生错误: "_qs) && message.text.size() > 9, qPrintable(message.text));
        QCOMPARE(int(message.tone), int(MessageTone::error));
    }

    void hostileUploadStopsTheGeneration_data() { hostileReplies_data(); }
    void hostileUploadStopsTheGeneration()
    {
        QFETCH(QString, mode);
        MyHomePageState& state = *m_workspace->state;
        // This login has to come before steer: it needs a well-behaved service, and the upload
        // needs its token.
        QVERIFY(finish(state._performLogin(phone, u"tavrin"_qs)));
        const std::optional<QString> token = state.userApiToken;
        const QString copy = makeFile(m_project->path() + u"/.qzr_prompts/screenshot_1.png"_qs, "x");
        state.setState([&] { state.screenshotPaths = {copy}; });
        // GBK text: the image service's replies are read as UTF-8 whatever they declare.
        QVERIFY(steer(u"upload"_qs, mode, "gbk", "{\"status\":0,\"filenames\":[\"\xbd\xd8\xcd\xbc.png\"]}"));
        state.promptTextController->setPlainText(u"q"_qs);
        {
            const Watchdog watchdog;
            // The result is dropped on purpose; the state and the message below decide the test.
            finish(state._generateAndSavePrompt());
        }
        QVERIFY(!state.isGenerating);
        QVERIFY(state.isLoggedIn);
        QCOMPARE(state.userApiToken, token);
        const auto& message = m_workspace->platform.messages.last();
        QVERIFY2(message.text.startsWith(u"截图上传时出错: "_qs) && message.text.size() > 9, qPrintable(message.text));
        QCOMPARE(int(message.tone), int(MessageTone::error));
        // The screenshot copy lies in the same folder, so the filter looks for prompt files only.
        QVERIFY(QDir(m_project->path() + u"/.qzr_prompts"_qs).entryList({u"prompt_*"_qs}).isEmpty());
    }

private:
    bool steer(const QString& service, const QString& mode, const QByteArray& charset, const QByteArray& reply)
    {
        if (mode == u"charset")
            return m_standIn.setReply(service, 200, "application/json; charset=" + charset, reply);
        return m_standIn.setMode(service, mode);
    }

    StandInProcess m_standIn;
    std::unique_ptr<TestWorkspace> m_workspace;
    std::unique_ptr<QTemporaryDir> m_project;
};

QTEST_MAIN(TestHostileServiceOps)
#include "test_hostile_service_ops.moc"
