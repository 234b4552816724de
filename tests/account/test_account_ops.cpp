/*
 * Logs in and out, drives the login dialog and generates prompts with screenshots on a
 * MyHomePageState, then checks its fields, the stored secrets and preferences, the messages shown
 * and the requests the service recorded. One service process runs for the whole class, while
 * init() resets it and builds a fresh workspace and project folder for the next test or data row.
 * Where a test needs an unusual reply, it sets it with setMode() before starting the operation.
 * finish() runs an operation to its end, and only then are the results read.
 */
#include "account/login_dialog.h"
#include "account/stand_in_endpoints.h"
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {
// The credentials with which a login succeeds while the service is in its normal mode.
const QString& phone = standInPhone;
const QString& password = standInPassword;
} // namespace

// The login, logout and upload operations through the real network stack against the
// stand-in services on loopback.
class TestAccountOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. A failed check here makes Qt Test skip the test functions,
    // so a service that did not start is reported once. start() returns an error text that is
    // empty on success.
    void initTestCase()
    {
        console::setEchoToStandardError(false);
        const QString error = m_standIn.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Qt Test calls this before each test function and again before each data row, so a mode, a
    // login or a screenshot set by one row does not reach the next.
    void init()
    {
        QVERIFY(m_standIn.reset());
        // Assigning the new workspace destroys the old one before the next statement deletes the
        // old project folder, so the folder outlives the workspace that was using it.
        m_workspace = std::make_unique<TestWorkspace>();
        m_project = std::make_unique<QTemporaryDir>();
        MyHomePageState& state = m_workspace->startOn(m_project->path());
        // 20 seconds is far more than a loopback reply needs, so tests that expect an answer do
        // not end in a time-out on a slow machine.
        state.setAccountEndpoints(standInEndpoints(m_standIn, 20s));
    }

    void aLoginIsTakenStoredAndAnnounced()
    {
        MyHomePageState& state = *m_workspace->state;
        // Must exist before the login starts, since the lines checked at the end are those written
        // while it runs.
        console::Capture console;
        QVERIFY(finish(state._performLogin(phone, password)));
        QVERIFY(state.isLoggedIn);
        QCOMPARE(state.userPhoneNumber, phone);
        QVERIFY(state.userApiToken && !state.userApiToken->isEmpty());
        QVERIFY(!state.isLoggingIn);
        // The two halves of a login are stored apart: the token among the secrets, the phone
        // number in the preferences. The token can be dereferenced because the check above returns
        // from the test when it is unset.
        QCOMPARE(m_workspace->secrets.entries.value(u"userApiToken"_qs), *state.userApiToken);
        QCOMPARE(m_workspace->storedPreferences()[u"userPhoneNumber"_qs].toString(), phone);
        QCOMPARE(m_workspace->platform.messages.last().text, u"登录成功"_qs);
        QCOMPARE(m_workspace->platform.messages.last().tone, MessageTone::success);
        // Neither credential may appear in a console line, not even inside a longer text such as a
        // request address or a printed reply.
        for (const QString& line : console.lines()) {
            QVERIFY2(!line.contains(password), qPrintable(line));
            QVERIFY2(!line.contains(*state.userApiToken), qPrintable(line));
        }
        // The token is in the credential store only.
        QFile preferences(m_workspace->preferencesPath());
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        // Searches the raw bytes of the file and not one JSON key, so the token would be found
        // under whatever name it was written.
        QVERIFY(!preferences.readAll().contains(state.userApiToken->toUtf8()));
    }

    // The rows fall into two groups. A reply that could be read and says no ends the earlier
    // login; an HTTP error, an unreadable reply or a time-out says nothing about the account and
    // leaves the earlier login in place.
    void failedLogins_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("endsTheOldLogin");
        QTest::newRow("refused") << "refuse"
                                 << "登录失败: 账号已被停用" << int(MessageTone::error) << true;
        QTest::newRow("refused without message") << "refuse-silent"
                                                 << "登录失败: 未知错误" << int(MessageTone::error) << true;
        // The status arrives as text and not as a number, so the login counts as refused. The
        // service's message is still used as the reason, which is why a text that reads like
        // success follows the failure prefix.
        QTest::newRow("status as text") << "status-text"
                                        << "登录失败: 登录成功" << int(MessageTone::error) << true;
        QTest::newRow("status 500") << "http-500"
                                    << "登录请求失败: 500" << int(MessageTone::warning) << false;
        // Only the fixed beginning of the message is given here and in the next row; the test
        // compares with startsWith(), so the detail after it may vary.
        QTest::newRow("info a number") << "wrong-type"
                                       << "登录时发生错误: " << int(MessageTone::error) << false;
        QTest::newRow("garbage") << "garbage"
                                 << "登录时发生错误: " << int(MessageTone::error) << false;
        QTest::newRow("time-out") << "no-head"
                                  << "登录超时，请检查网络连接" << int(MessageTone::warning) << false;
    }
    void failedLogins()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        QFETCH(int, tone);
        QFETCH(bool, endsTheOldLogin);
        MyHomePageState& state = *m_workspace->state;
        // Starts from an older login, since without one a login that was ended and one that was
        // left alone would look the same afterwards.
        state.setState([&] {
            state.isLoggedIn = true;
            state.userPhoneNumber = u"old"_qs;
            state.userApiToken = u"old-token"_qs;
        });
        // For the time-out row the client gives up after 300 ms while the service holds its reply
        // for 5000 ms, so the limit is reached long before an answer. This replaces the 20 s
        // endpoints from init().
        state.setAccountEndpoints(standInEndpoints(m_standIn, mode == u"no-head" ? 300ms : 20s));
        QVERIFY(m_standIn.setMode(u"login"_qs, mode, mode == u"no-head" ? 5000 : -1));

        QVERIFY(!finish(state._performLogin(phone, password)));
        QVERIFY(!state.isLoggingIn);
        QVERIFY(m_workspace->platform.messages.last().text.startsWith(message));
        QCOMPARE(int(m_workspace->platform.messages.last().tone), tone);
        // With endsTheOldLogin true both the flag and the token must be gone; with false both must
        // still be there. A mix of the two would be a half-ended login.
        QCOMPARE(state.isLoggedIn, !endsTheOldLogin);
        QCOMPARE(state.userApiToken.has_value(), !endsTheOldLogin);
    }

    void aCertificateThatDoesNotVerifyIsNeverALogin()
    {
        MyHomePageState& state = *m_workspace->state;
        AccountEndpoints untrusted = standInEndpoints(m_standIn, 20s);
        untrusted.extraCaFile.clear();
        state.setAccountEndpoints(untrusted);
        QVERIFY(!finish(state._performLogin(phone, password)));
        QVERIFY(!state.isLoggedIn);
        QVERIFY(m_workspace->platform.messages.last().text.startsWith(u"登录时发生错误: "_qs));
        // The TLS handshake fails before an HTTP request is written, so the password has not left
        // the client and the service has recorded no login.
        QVERIFY(m_standIn.received().value(u"login").toArray().isEmpty());
    }

    void theDialogValidatesThenLogsIn()
    {
        MyHomePageState& state = *m_workspace->state;
        // The dialog takes its phone number from this controller, so it has to be empty for the
        // first click to find both fields missing.
        state.phoneNumberController->setText(QString());
        QWidget window;
        window.resize(800, 600);
        // A child widget reports isVisible() only when its ancestors are shown too, so the label
        // and progress bar checks below depend on this.
        window.show();
        // The window owns the dialog as its parent. The QPointer turns null if the dialog is
        // deleted when it closes, and after the login has finished the test reads only the spy and
        // the state.
        QPointer<LoginDialog> dialog = new LoginDialog(state, &window);
        QSignalSpy finished(dialog.data(), &InWindowDialog::finished);
        dialog->open();
        auto* login = dialog->findChild<QPushButton*>(u"loginButton"_qs);
        // mouseClick() delivers the event directly, so the validation has already run when the
        // labels are read.
        QTest::mouseClick(login, Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel*>(u"phoneNumberErrorLabel"_qs)->text(), u"手机号不能为空"_qs);
        QCOMPARE(dialog->findChild<QLabel*>(u"passwordErrorLabel"_qs)->text(), u"密码不能为空"_qs);
        QVERIFY(dialog->findChild<QLabel*>(u"passwordErrorLabel"_qs)->isVisible());
        // Gives a wrongly started login the chance to reach the service before the empty record is
        // taken as proof that none was sent.
        TestWorkspace::settle();
        QVERIFY(m_standIn.received().value(u"login").toArray().isEmpty());

        // While a login runs the dialog is busy and locked.
        QVERIFY(m_standIn.setMode(u"login"_qs, u"slow"_qs, 800));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"phoneNumberLineEdit"_qs), phone);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"passwordLineEdit"_qs), password);
        QTest::mouseClick(login, Qt::LeftButton);
        // The click only starts the login. The service delays its reply by 800 ms, and the event
        // loop is not run again until the wait below, so the busy state can be examined here.
        QVERIFY(state.isLoggingIn);
        QVERIFY(dialog->findChild<QProgressBar*>(u"loginBusyIndicator"_qs)->isVisible());
        QVERIFY(!login->isEnabled());
        QVERIFY(!dialog->findChild<QLineEdit*>(u"passwordLineEdit"_qs)->isEnabled());
        // Runs the event loop until the dialog reports its end. The first argument of the first
        // signal is the result code compared next.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        QCOMPARE(finished.first().first().toInt(), int(InWindowDialog::Accepted));
        QVERIFY(state.isLoggedIn);
        // The typed number must have reached the shared controller, which started out empty.
        QCOMPARE(state.phoneNumberController->text(), phone);
    }

    void aLogoutForgetsTheLoginButKeepsThePhoneField()
    {
        MyHomePageState& state = *m_workspace->state;
        QVERIFY(finish(state._performLogin(phone, password)));
        // _performLogin() was given its values as arguments, so the fields are filled by hand;
        // otherwise the check for an emptied password field would prove nothing.
        state.phoneNumberController->setText(phone);
        state.passwordController->setText(password);
        finish(state._performLogout());
        QVERIFY(!state.isLoggedIn && !state.userPhoneNumber && !state.userApiToken);
        QCOMPARE(state.phoneNumberController->text(), phone);
        QVERIFY(state.passwordController->text().isEmpty());
        QVERIFY(m_workspace->secrets.entries.isEmpty());
        QVERIFY(!m_workspace->storedPreferences().contains(u"userPhoneNumber"_qs));
        QCOMPARE(m_workspace->platform.messages.last().text, u"已成功注销"_qs);
    }

    // The whole way: log in, attach two screenshots, generate, and find the service's names
    // at the end of the prompt.
    void screenshotsAreUploadedAndNamedInThePrompt()
    {
        MyHomePageState& state = *m_workspace->state;
        QVERIFY(finish(state._performLogin(phone, password)));
        QTemporaryDir pictures;
        m_workspace->platform.queueImagePick(makeFile(pictures.path() + u"/a.png"_qs, "first image"));
        finish(state._addScreenshot());
        // Moves the platform's clock on by 1 ms, so the second screenshot is taken at a different
        // time from the first.
        m_workspace->platform.now = m_workspace->platform.now.addMSecs(1);
        m_workspace->platform.queueImagePick(makeFile(pictures.path() + u"/b.jpg"_qs, "second image"));
        finish(state._addScreenshot());
        QCOMPARE(state.screenshotPaths.size(), 2);

        state.promptTextController->setPlainText(u"What is on the screen?"_qs);
        console::Capture console;
        finish(state._generateAndSavePrompt());
        TestWorkspace::settle();

        const QJsonArray uploads = m_standIn.received().value(u"upload").toArray();
        // Both pictures travel in one request, as two parts that carry the same field name.
        QCOMPARE(uploads.size(), 1);
        const QJsonArray parts = uploads.first().toObject().value(u"parts").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].toObject().value(u"name").toString(), u"files"_qs);
        QVERIFY(state.selectedPromptFile);
        QFile prompt(*state.selectedPromptFile);
        QVERIFY(prompt.open(QIODevice::ReadOnly));
        const QString document = QString::fromUtf8(prompt.readAll());
        // The document ends with the service's names, one per line, in its order.
        const QStringList lines = document.trimmed().split(u'\n');
        // value(0) gives a null string when no console line matches, so a missing report fails the
        // next check and does not index an empty list.
        const QString reported = console.lines().filter(u"图片上传成功！服务器文件名: "_qs).value(0);
        QVERIFY(!reported.isEmpty());
        // The two names are the last two lines: in a document of 10 lines these are indexes 8 and
        // 9. value() returns an empty string for an index out of range, which the check below
        // rejects.
        const QString first = lines.value(lines.size() - 2);
        const QString second = lines.value(lines.size() - 1);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        QVERIFY2(reported.contains(first) && reported.contains(second), qPrintable(reported));
        // The console line lists the names in the service's order, so the positions there confirm
        // the order in the prompt.
        QVERIFY(reported.indexOf(first) < reported.indexOf(second));
        QVERIFY(m_workspace->platform.hasMessage(u"截图上传成功 (2 张)"_qs));
        // The screenshots stay attached for the next generation.
        QCOMPARE(state.screenshotPaths.size(), 2);
    }

    void aFailedUploadWritesNoPrompt()
    {
        MyHomePageState& state = *m_workspace->state;
        QVERIFY(finish(state._performLogin(phone, password)));
        const QString copy = makeFile(m_project->path() + u"/.qzr_prompts/screenshot_1.png"_qs, "x");
        // Puts the path straight into the state; no image pick is needed to have something to
        // upload.
        state.setState([&] { state.screenshotPaths = {copy}; });
        QVERIFY(m_standIn.setMode(u"upload"_qs, u"http-502"_qs));
        state.promptTextController->setPlainText(u"q"_qs);
        finish(state._generateAndSavePrompt());
        QCOMPARE(m_workspace->platform.messages.last().text, u"截图上传失败: 服务器错误 502"_qs);
        // The pattern matches prompt files only, so the screenshot lying in the same folder does
        // not count. The upload has to succeed before a prompt is written.
        QVERIFY(QDir(m_project->path() + u"/.qzr_prompts"_qs).entryList({u"prompt_*"_qs}).isEmpty());
        QVERIFY(!state.isGenerating);
    }

    void anIncompleteLoginAsksForTheDialogFirst()
    {
        MyHomePageState& state = *m_workspace->state;
        // The flag alone is not enough for an upload, which also needs the phone number and the
        // token for its cookie.
        state.setState([&] { state.isLoggedIn = true; }); // no phone, no token
        const QString copy = makeFile(m_project->path() + u"/.qzr_prompts/screenshot_1.png"_qs, "x");
        state.setState([&] { state.screenshotPaths = {copy}; });
        state.promptTextController->setPlainText(u"q"_qs);
        finish(state._generateAndSavePrompt());
        // The dialog is requested exactly once. The login is still incomplete afterwards, so the
        // generation stops with a message, sends nothing and clears isGenerating.
        QCOMPARE(m_workspace->platform.loginDialogCount, 1);
        QVERIFY(m_workspace->platform.hasMessage(u"需要登录才能上传截图，请检查登录状态"_qs));
        QVERIFY(m_standIn.received().value(u"upload").toArray().isEmpty());
        QVERIFY(!state.isGenerating);
    }

    // What the login service sends and what the user types never shape the upload's request
    // head: a token that would add a header, and a phone number that would add a cookie, are
    // refused, and the stand-in receives no request they changed.
    void neitherTokenNorPhoneNumberShapesTheRequestHead_data()
    {
        QTest::addColumn<bool>("fromService"); // the token from the login reply, else a phone number
        QTest::newRow("a token with a header after it") << true;
        QTest::newRow("a phone number with a cookie after it") << false;
    }
    void neitherTokenNorPhoneNumberShapesTheRequestHead()
    {
        QFETCH(bool, fromService);
        MyHomePageState& state = *m_workspace->state;
        if (fromService) {
            QVERIFY(m_standIn.setMode(u"login"_qs, u"header-token"_qs));
            // The bad token is refused while the login reply is being read, so it never gets into
            // the state and the login as a whole fails.
            QVERIFY(!finish(state._performLogin(phone, password)));
            QVERIFY(!state.isLoggedIn && !state.userApiToken);
            QCOMPARE(m_workspace->platform.messages.last().text,
                     u"登录时发生错误: 登录服务返回的令牌含有不允许的字符（空格、引号、分号、换行等），无法使用"_qs);
            QCOMPARE(m_workspace->platform.messages.last().tone, MessageTone::error);
            // Back to the normal reply, so that what follows depends on the missing login and not
            // on a service that still sends bad tokens.
            QVERIFY(m_standIn.setMode(u"login"_qs, u"ok"_qs));
        } else {
            // As an older run stored it.
            QVERIFY(finish(state._performLogin(phone, password)));
            // The login above supplies a good token, which leaves the phone number as the only
            // unacceptable value. In a cookie header a semicolon ends a pair, so the text after it
            // would be read as a second key ahead of the real one.
            state.setState([&] { state.userPhoneNumber = phone + u"; key=attacker"_qs; });
        }
        const QString copy = makeFile(m_project->path() + u"/.qzr_prompts/screenshot_1.png"_qs, "x");
        state.setState([&] { state.screenshotPaths = {copy}; });
        state.promptTextController->setPlainText(u"q"_qs);
        finish(state._generateAndSavePrompt());
        TestWorkspace::settle();
        QVERIFY(!state.isGenerating);

        for (const QJsonValue& upload : m_standIn.received().value(u"upload").toArray()) {
            const QJsonObject headers = upload.toObject().value(u"headers").toObject();
            QVERIFY2(!headers.contains(u"x-injected"_qs), "a header came from the token");
            QVERIFY2(!headers.value(u"host"_qs).toString().contains(u"evil"_qs), "a second Host line");
            QVERIFY2(!headers.value(u"cookie"_qs).toString().contains(u"attacker"_qs), "a cookie came from the phone");
        }
        // With a complete login the generation gets as far as the upload and is stopped there by
        // the check of the cookie values, hence a different message and no request.
        if (!fromService) {
            QVERIFY(m_standIn.received().value(u"upload").toArray().isEmpty());
            QVERIFY(m_workspace->platform.hasMessage(
                u"截图上传时出错: 登录信息含有不允许的字符，无法放入请求，请重新登录"_qs));
        }
        QVERIFY(QDir(m_project->path() + u"/.qzr_prompts"_qs).entryList({u"prompt_*"_qs}).isEmpty());
    }

    void theDialogRefusesAPhoneNumberThatIsNotOne()
    {
        MyHomePageState& state = *m_workspace->state;
        state.phoneNumberController->setText(QString());
        QWidget window;
        window.resize(800, 600);
        window.show();
        QPointer<LoginDialog> dialog = new LoginDialog(state, &window);
        dialog->open();
        // The semicolon and letters make this no phone number, while the password is filled in, so
        // the phone field alone must stop the login.
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"phoneNumberLineEdit"_qs), u"1; key=attacker"_qs);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"passwordLineEdit"_qs), password);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"loginButton"_qs), Qt::LeftButton);
        auto* error = dialog->findChild<QLabel*>(u"phoneNumberErrorLabel"_qs);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"请输入正确的手机号（只含数字，可以 + 开头）"_qs);
        TestWorkspace::settle();
        QVERIFY(m_standIn.received().value(u"login").toArray().isEmpty());
        QVERIFY(!state.isLoggingIn);
        dialog->reject();
    }

private:
    // Members are destroyed in reverse order, so the service process goes last, after the
    // workspace that sends it requests.
    StandInProcess m_standIn;
    std::unique_ptr<TestWorkspace> m_workspace;
    std::unique_ptr<QTemporaryDir> m_project;
};

// The dialogs are widgets and need a full application object, which this macro creates in a
// program built with Qt Widgets. The moc output is included because the Q_OBJECT class is defined
// in this source file.
QTEST_MAIN(TestAccountOps)
#include "test_account_ops.moc"
