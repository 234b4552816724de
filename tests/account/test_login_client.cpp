/*
 * Sends logins with LoginClient and compares three views of each: the returned outcome, the lines
 * written to the console and, in most tests, the request the service recorded. The service process
 * and the TLS configuration that trusts it last for the whole class, while the network manager and
 * the console capture are renewed for each test or row. QCoro::waitFor() runs the event loop until
 * the login coroutine has finished, so the checks after it see the final result.
 */
#include "account/login_client.h"
#include "common/debug_console.h"
#include "stand_in_process.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using tavrin::LoginClient;
using tavrin::LoginOutcome;
using tavrin::console::Capture;

Q_DECLARE_METATYPE(LoginOutcome::Kind)

namespace {
// The account's number holds only characters that need no percent-encoding, so it can also stand
// for its own encoded form in the expected console lines.
const QString& phone = tavrin::test::standInPhone;
// Short enough for the time-out rows; the stand-in's slow modes wait far longer.
constexpr auto shortLimit = 300ms;
// The service waits 5000 ms while the short limit ends after 300 ms, so a time-out row cannot be
// answered in time by chance.
constexpr int slowDelayMs = 5000;
constexpr auto ampleLimit = 20s;
} // namespace

// The login request through the real network stack against the stand-in service over TLS.
class TestLoginClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString error = m_standIn.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Asked for only after start() has succeeded, and then reused by the tests that should
        // trust the service.
        m_trusted = m_standIn.trustingTls();
    }

    void init()
    {
        QVERIFY(m_standIn.reset());
        // A new manager holds no open connections, so a row cannot reuse one that an earlier row
        // left broken or half read.
        m_network = std::make_unique<QNetworkAccessManager>();
        m_console = std::make_unique<Capture>();
    }

    // Qt Test calls this even when a check has failed, as the check only returns from the test
    // function.
    void cleanup()
    {
        m_console.reset();
        // Drops what a timed-out request still holds open.
        m_network.reset();
    }

    // The reply mode and the password select the situation, and the other columns describe its
    // result. A status code other than 0 is expected only for HTTP errors, and a row fills either
    // the full last console line or just its start.
    void outcomes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<LoginOutcome::Kind>("kind");
        QTest::addColumn<QString>("reason"); // refused / failed: the reason (null: any text)
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QString>("line"); // the console line the outcome ends with (null: only its start)
        QTest::addColumn<QString>("lineStart");

        using Kind = LoginOutcome::Kind;
        QTest::newRow("accepted") << u"ok"_qs << u"tavrin"_qs << Kind::accepted << QString() << 0 << QString()
                                  << u"Login response: {\"info\":\"***\",\"message\":\"登录成功\",\"status\":1}"_qs;
        QTest::newRow("wrong password") << u"ok"_qs << u"tavrin2"_qs << Kind::refused << u"手机号或密码错误"_qs << 0
                                        << u"Login response: {\"message\":\"手机号或密码错误\",\"status\":0}"_qs
                                        << QString();
        QTest::newRow("refused with message") << u"refuse"_qs << u"tavrin"_qs << Kind::refused << u"账号已被停用"_qs
                                              << 0 << QString() << u"Login response: "_qs;
        QTest::newRow("refused without message")
            << u"refuse-silent"_qs << u"tavrin"_qs << Kind::refused << u"未知错误"_qs << 0
            << u"Login response: {\"status\":0}"_qs << QString();
        // The message of the reply becomes the reason although it speaks of success, because a
        // status sent as text is a refusal. The token in the reply is masked all the same.
        QTest::newRow("status as the text 1") << u"status-text"_qs << u"tavrin"_qs << Kind::refused << u"登录成功"_qs
                                              << 0 << QString() << u"Login response: {\"info\":\"***\""_qs;
        QTest::newRow("info as a number")
            << u"wrong-type"_qs << u"tavrin"_qs << Kind::failed << u"登录响应中的 \"info\" 不是文本"_qs << 0
            << u"Error during login: 登录响应中的 \"info\" 不是文本"_qs << QString();
        // The login succeeds, but there is no token; the test expects nullopt here and not an
        // empty text.
        QTest::newRow("accepted without info")
            << u"no-token"_qs << u"tavrin"_qs << Kind::accepted << QString() << 0
            << u"Login response: {\"message\":\"登录成功\",\"status\":1}"_qs << QString();
        QTest::newRow("status 500") << u"http-500"_qs << u"tavrin"_qs << Kind::httpError << QString() << 500
                                    << u"Login failed with status code: 500, body: stand-in: internal server error"_qs
                                    << QString();
        QTest::newRow("status 502") << u"http-502"_qs << u"tavrin"_qs << Kind::httpError << QString() << 502
                                    << QString() << u"Login failed with status code: 502, body: <html>"_qs;
        // The prefix is fixed and what follows it may depend on the JSON parser, so only the start
        // is compared.
        QTest::newRow("not JSON") << u"garbage"_qs << u"tavrin"_qs << Kind::failed << QString() << 0 << QString()
                                  << u"Error during login: 响应不是有效的 JSON"_qs;
        QTest::newRow("undecodable body")
            << u"bad-utf8"_qs << u"tavrin"_qs << Kind::failed << u"响应体不是有效的 UTF-8"_qs << 0
            << u"Error during login: 响应体不是有效的 UTF-8"_qs << QString();
        // The client stops receiving once the body passes 4 MiB, so an endless reply cannot fill
        // the memory, and this ends as a failure and not as a time-out.
        QTest::newRow("huge body") << u"huge"_qs << u"tavrin"_qs << Kind::failed << u"响应体超过 4 MiB，已中断接收"_qs
                                   << 0 << u"Error during login: 响应体超过 4 MiB，已中断接收"_qs << QString();
        QTest::newRow("connection reset")
            << u"reset"_qs << u"tavrin"_qs << Kind::failed << QString() << 0 << QString() << u"Error during login: "_qs;
        QTest::newRow("no reply head") << u"no-head"_qs << u"tavrin"_qs << Kind::timedOut << QString() << 0
                                       << u"Login timed out."_qs << QString();
        // The head arrives in time and the body does not. One limit spans the whole exchange and
        // does not start again when the head is there.
        QTest::newRow("the limit covers the body too") << u"slow-body"_qs << u"tavrin"_qs << Kind::timedOut << QString()
                                                       << 0 << u"Login timed out."_qs << QString();
    }

    void outcomes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, password);
        QFETCH(LoginOutcome::Kind, kind);
        QFETCH(QString, reason);
        QFETCH(int, statusCode);
        QFETCH(QString, line);
        QFETCH(QString, lineStart);

        // Only the rows that expect a time-out get the 300 ms limit; the others have 20 s, so a
        // slow machine does not turn them into time-outs.
        const bool slow = kind == LoginOutcome::Kind::timedOut;
        QVERIFY(m_standIn.setMode(u"login"_qs, mode, slowDelayMs));
        LoginClient client(*m_network, m_standIn.loginBase(), slow ? shortLimit : ampleLimit, m_trusted);
        const LoginOutcome outcome = QCoro::waitFor(client.login(phone, password));

        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.statusCode, statusCode);
        if (!reason.isNull())
            QCOMPARE(outcome.reason, reason);
        // HTTP errors and time-outs are left out, since the status code or the kind alone already
        // tells what happened.
        if (kind == LoginOutcome::Kind::refused || kind == LoginOutcome::Kind::failed)
            QVERIFY(!outcome.reason.isEmpty());
        // A token is expected only from the normal reply to the right password. In the other
        // modes, even with an info in the reply, the outcome must hold none.
        if (kind == LoginOutcome::Kind::accepted && mode == u"ok")
            QVERIFY(outcome.token.has_value() && outcome.token->size() >= 20);
        else
            QCOMPARE(outcome.token, std::nullopt);

        const QStringList& lines = m_console->lines();
        // This check also protects the next one: with no lines value(0) is a null string, the
        // comparison fails and the test returns before constLast() is called on an empty list.
        QCOMPARE(lines.value(0), attemptLine(phone));
        QVERIFY2(line.isNull() ? lines.constLast().startsWith(lineStart) : lines.constLast() == line,
                 qPrintable(lines.join(u'\n')));
        // The network stack may send the request again on a connection that breaks at once.
        if (mode != u"reset")
            QCOMPARE(m_standIn.received().value(u"login").toArray().size(), 1);
        for (const QString& said : lines) {
            QVERIFY2(!said.contains(password), qPrintable(said));
            if (outcome.token)
                QVERIFY2(!said.contains(*outcome.token), qPrintable(said));
        }
    }

    // Characters with a meaning in a query must arrive as data. Unencoded, & would start a new
    // parameter, # would cut the address off, and + could be read as a space.
    void valuesArrivePercentEncoded_data()
    {
        QTest::addColumn<QString>("phoneNumber");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("encodedPhone");
        QTest::addColumn<QString>("encodedPassword");

        QTest::newRow("& = # + and space") << phone << u"a&b=c#d+e f"_qs << phone << u"a%26b%3Dc%23d%2Be%20f"_qs;
        QTest::newRow("percent, slash and question mark") << phone << u"100%/?"_qs << phone << u"100%25%2F%3F"_qs;
        // Each byte of the UTF-8 form is encoded by itself: three for each of the two Chinese
        // characters and two for é, eight escapes in all.
        QTest::newRow("non-ASCII as UTF-8") << phone << u"密码é"_qs << phone << u"%E5%AF%86%E7%A0%81%C3%A9"_qs;
        QTest::newRow("unreserved characters stay") << phone << u"Az09-._~"_qs << phone << u"Az09-._~"_qs;
        // The plus and the space in the phone number are encoded as well, and a password of spaces
        // is neither trimmed nor treated as empty.
        QTest::newRow("phone with + and space, spaces only as password")
            << u"+86 138"_qs << u"   "_qs << u"%2B86%20138"_qs << u"%20%20%20"_qs;
    }

    void valuesArrivePercentEncoded()
    {
        QFETCH(QString, phoneNumber);
        QFETCH(QString, password);
        QFETCH(QString, encodedPhone);
        QFETCH(QString, encodedPassword);

        LoginClient client(*m_network, m_standIn.loginBase(), ampleLimit, m_trusted);
        // These passwords are not the account's, so a refusal is the normal answer. It also shows
        // that the request got through and was answered.
        QCOMPARE(QCoro::waitFor(client.login(phoneNumber, password)).kind, LoginOutcome::Kind::refused);

        const QJsonArray logins = m_standIn.received().value(u"login").toArray();
        QCOMPARE(logins.size(), 1);
        const QJsonObject request = logins.first().toObject();
        QCOMPARE(request.value(u"method").toString(), u"GET"_qs);
        QCOMPARE(request.value(u"path").toString(), u"/qorlan/user/login"_qs);
        // Compares the query as it was sent, including the order of the parameters. The two
        // decoded fields after it confirm that the service gets back exactly what was typed.
        QCOMPARE(request.value(u"query").toString(),
                 u"phone_number="_qs + encodedPhone + u"&password="_qs + encodedPassword);
        QCOMPARE(request.value(u"phone_number").toString(), phoneNumber);
        QCOMPARE(request.value(u"password").toString(), password);
        QCOMPARE(m_console->lines().value(0), attemptLine(encodedPhone));
        // Looks for the password together with its parameter name, the form in which it would show
        // up if the request address were printed unmasked.
        for (const QString& said : m_console->lines())
            QVERIFY2(!said.contains(u"password="_qs + encodedPassword), qPrintable(said));
    }

    void untrustedCertificateIsAFailure()
    {
        // Only the system's authorities: the stand-in's own CA is unknown to this client.
        LoginClient client(*m_network, m_standIn.loginBase(), ampleLimit, QSslConfiguration::defaultConfiguration());
        const LoginOutcome outcome = QCoro::waitFor(client.login(phone, u"tavrin"_qs));
        QCOMPARE(outcome.kind, LoginOutcome::Kind::failed);
        // The reason has to name the TLS problem, so that it can be told apart from a lost
        // connection, which is a failure too.
        QVERIFY2(outcome.reason.contains(u"SSL"_qs), qPrintable(outcome.reason));
        QCOMPARE(m_console->lines().constLast(), u"Error during login: "_qs + outcome.reason);
        // The handshake breaks off before the HTTP request, and with it the password in the query,
        // is sent.
        QCOMPARE(m_standIn.received().value(u"login").toArray().size(), 0);
    }

    void replyForAGoneReceiverIsDropped()
    {
        LoginClient client(*m_network, m_standIn.loginBase(), ampleLimit, m_trusted);
        // The check stands for a receiver that has disappeared by the time the reply is in. The
        // outcome is then receiverGone even though the service accepted the login, and the reply
        // itself is not printed.
        client.setReceiverCheck([] { return false; });
        const LoginOutcome outcome = QCoro::waitFor(client.login(phone, u"tavrin"_qs));
        QCOMPARE(outcome.kind, LoginOutcome::Kind::receiverGone);
        QCOMPARE(m_console->lines(),
                 QStringList({attemptLine(phone), u"Login response received but widget is disposed."_qs}));
    }

    void clientMayGoAwayDuringTheRequest()
    {
        auto client = std::make_unique<LoginClient>(*m_network, m_standIn.loginBase(), ampleLimit, m_trusted);
        // A QCoro task starts at once and runs to its first suspension, so the request is already
        // under way when login() returns.
        QCoro::Task<LoginOutcome> running = client->login(phone, u"tavrin"_qs);
        // After this the coroutine may no longer touch the client's members; what it still needs
        // must live in its own frame. The network manager belongs to the test and stays alive.
        client.reset();
        QCOMPARE(QCoro::waitFor(std::move(running)).kind, LoginOutcome::Kind::accepted);
    }

private:
    // Builds the line that announces a login. It takes the phone number already percent-encoded,
    // and the password part is a fixed ***, whatever was typed.
    QString attemptLine(const QString& encodedPhone) const
    {
        return u"Attempting login to: "_qs + m_standIn.loginBase().toString() + u"/qorlan/user/login?phone_number="_qs
            + encodedPhone + u"&password=***"_qs;
    }

    tavrin::test::StandInProcess m_standIn;
    QSslConfiguration m_trusted;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Capture> m_console;
};

// The client needs an event loop but no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestLoginClient)
#include "test_login_client.moc"
