#include "account/login_client.h"
#include "account/stand_in_process.h"
#include "account/upload_client.h"
#include "common/debug_console.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;
using tavrin::LoginClient;
using tavrin::LoginOutcome;
using tavrin::UploadClient;
using tavrin::UploadOutcome;

namespace {

const QString& phone = tavrin::test::standInPhone;
// The services' own limits are not what ends these cases: the clients must stop on their own.
constexpr auto ampleLimit = 30s;
// Twice ampleLimit, which leaves a client that stops only at its limit the time to report that
// outcome and fail the comparison, instead of ending the whole run.
constexpr int hangBoundMs = 60'000;
constexpr qint64 memoryBound = 128 * 1024 * 1024; // far below the 1 GiB a service may send

// Ends the whole program with a failure when an exchange does not end: a hang must fail the
// test, and a nested event loop cannot be left from outside.
class Watchdog
{
public:
    // The timer runs from here to the end of the enclosing scope, where destroying it stops it. It
    // needs a running event loop, which QCoro::waitFor supplies.
    Watchdog()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] {
            std::fprintf(stderr, "FAIL! %s: the exchange did not end within %d ms\n", QTest::currentDataTag(),
                         hangBoundMs);
            std::_Exit(1);
        });
        m_timer.start(hangBoundMs);
    }

private:
    QTimer m_timer;
};

// The peak resident memory of this process so far, from /proc.
qint64 peakResidentBytes()
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For "VmHWM:  123456 kB" mid(6) drops the label, trimming leaves "123456 kB", and the
        // first part times 1024 gives 126418944 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    // Also the answer when the file does not open; the caller's check for a value above 0 turns
    // both into a test failure.
    return -1;
}

// Passes connections on 127.0.0.2 through to the stand-in's login service, so that the client
// meets the stand-in's certificate under a name the certificate was not made for.
class Forwarder : public QObject
{
public:
    // False means that the address could not be bound, which the test takes as a reason to skip.
    // No port is passed, so the system picks a free one and port() tells which.
    bool listen(quint16 targetPort)
    {
        m_targetPort = targetPort;
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // empties the queue.
            while (QTcpSocket* incoming = m_server.nextPendingConnection()) {
                // As a child of incoming, this socket is deleted together with it; the deleteLater
                // below frees both.
                auto* outgoing = new QTcpSocket(incoming);
                connect(incoming, &QTcpSocket::readyRead, outgoing, [=] { outgoing->write(incoming->readAll()); });
                connect(outgoing, &QTcpSocket::readyRead, incoming, [=] { incoming->write(outgoing->readAll()); });
                // Bytes that arrived before readyRead was connected may raise no further signal;
                // they are sent on as soon as the other side is open.
                connect(outgoing, &QTcpSocket::connected, incoming, [=] { outgoing->write(incoming->readAll()); });
                // disconnectFromHost first sends what is still waiting to be written, so the
                // client gets the service's last bytes before the close.
                connect(outgoing, &QTcpSocket::disconnected, incoming, &QTcpSocket::disconnectFromHost);
                connect(incoming, &QTcpSocket::disconnected, incoming, &QObject::deleteLater);
                outgoing->connectToHost(QHostAddress::LocalHost, m_targetPort);
            }
        });
        return m_server.listen(QHostAddress(u"127.0.0.2"_qs));
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    quint16 m_targetPort = 0;
};

// The common form of both clients' results, which lets one test body compare either. A login
// leaves names empty.
struct Outcome
{
    QString kind;
    QString reason;
    QStringList names;
};

// The switch has no default, so a compiler can warn about a new enumerator; the last kind breaks
// out to the final return, which also satisfies the compiler about the function's end.
QString loginKindName(LoginOutcome::Kind kind)
{
    switch (kind) {
    case LoginOutcome::Kind::accepted:
        return u"accepted"_qs;
    case LoginOutcome::Kind::refused:
        return u"refused"_qs;
    case LoginOutcome::Kind::httpError:
        return u"httpError"_qs;
    case LoginOutcome::Kind::timedOut:
        return u"timedOut"_qs;
    case LoginOutcome::Kind::failed:
        return u"failed"_qs;
    case LoginOutcome::Kind::receiverGone:
        break;
    }
    return u"receiverGone"_qs;
}

QString uploadKindName(UploadOutcome::Kind kind)
{
    switch (kind) {
    case UploadOutcome::Kind::uploaded:
        return u"uploaded"_qs;
    case UploadOutcome::Kind::preparationFailed:
        return u"preparationFailed"_qs;
    case UploadOutcome::Kind::refused:
        return u"refused"_qs;
    case UploadOutcome::Kind::httpError:
        return u"httpError"_qs;
    case UploadOutcome::Kind::timedOut:
        return u"timedOut"_qs;
    case UploadOutcome::Kind::failed:
        break;
    }
    return u"failed"_qs;
}

// For the login, status 0 with a message is a refusal; for the upload, status 0 with filenames is
// a success. Rows that expect "failed" with these texts thus show that the decoding failed, not
// that the service said no.
const QByteArray refusedUtf8 = QByteArray(R"({"status":0,"message":"账号已被停用"})");
// The same reply in GBK, a charset the services must not use.
const QByteArray refusedGbk = QByteArray("{\"status\":0,\"message\":\"\xd5\xcb\xba\xc5\"}");
const QByteArray uploadedUtf8 = QByteArray(R"({"status":0,"filenames":["图片-1.png"]})");
// The name starts with byte 0xBD, which in UTF-8 can only continue a character, so strict decoding
// fails right there.
const QByteArray uploadedGbk = QByteArray("{\"status\":0,\"filenames\":[\"\xbd\xd8\xcd\xbc.png\"]}");
const QString cutOff = u"响应体超过 4 MiB，已中断接收"_qs;

} // namespace

// The login and upload clients against services that misbehave: replies without end or of a
// gigabyte, a certificate for another name, a wrong charset, a connection broken half-way.
// Each ends with its outcome, in bounded time and memory.
class TestHostileServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString error = m_standIn.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_trusted = m_standIn.trustingTls();
        QVERIFY(m_files.isValid());
        m_screenshot = m_files.filePath(u"screenshot_1712345678901.png"_qs);
        QFile file(m_screenshot);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes are no PNG despite the file's name; the uploads here only need a file that can
        // be read and sent.
        file.write(QByteArray(1000, '\x89'));
        file.close();

        // A local manager is needed because m_network is made in init, which Qt Test calls only
        // after initTestCase.
        QNetworkAccessManager network;
        LoginClient login(network, m_standIn.loginBase(), ampleLimit, m_trusted);
        const LoginOutcome outcome = QCoro::waitFor(login.login(phone, u"tavrin"_qs));
        QVERIFY(outcome.token.has_value());
        m_token = *outcome.token;
    }

    void init()
    {
        // The reset also matters to certificateForAnotherName, which expects an empty list of
        // received logins although initTestCase has already made one.
        QVERIFY(m_standIn.reset());
        m_network = std::make_unique<QNetworkAccessManager>();
        m_console = std::make_unique<tavrin::console::Capture>();
    }

    void cleanup()
    {
        m_console.reset();
        m_network.reset();
    }

    void misbehavingReply_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("mode"); // a stand-in mode, or "custom" for the reply below
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // null: any text that is not empty
        QTest::addColumn<QString>("lastLine"); // the start of the outcome's console line

        const QString loginError = u"Error during login: "_qs;
        const QString uploadError = u"图片上传时发生错误: "_qs;
        const QByteArray none;
        for (const QString& service : {u"login"_qs, u"upload"_qs}) {
            const QString error = service == u"login" ? loginError : uploadError;
            const QByteArray tag = service.toLatin1() + ": ";
            QTest::newRow(QByteArray(tag + "a body that never ends").constData())
                << service << u"endless"_qs << none << none << u"failed"_qs << cutOff << error + cutOff;
            QTest::newRow(QByteArray(tag + "a body of 1 GiB").constData())
                << service << u"gigabyte"_qs << none << none << u"failed"_qs << cutOff << error + cutOff;
            // The reason for a broken connection is worded by the network library, so the null
            // reason asks only for some text.
            QTest::newRow(QByteArray(tag + "reset after half the body").constData())
                << service << u"reset-body"_qs << none << none << u"failed"_qs << QString() << error;
        }

        const QByteArray json = "application/json; charset=";
        QTest::newRow("login: UTF-8 text declared as US-ASCII")
            << u"login"_qs << u"custom"_qs << json + "us-ascii" << refusedUtf8 << u"failed"_qs
            << u"响应体含有 US-ASCII 以外的字节"_qs << loginError;
        // Latin-1 gives every byte a character, so decoding cannot fail: the 18 bytes of the six
        // Chinese characters become 18 characters, the JSON still parses, and the refusal carries
        // the garbled text.
        QTest::newRow("login: UTF-8 text declared as Latin-1 is read as Latin-1")
            << u"login"_qs << u"custom"_qs << json + "iso-8859-1" << refusedUtf8 << u"refused"_qs
            << QString::fromLatin1(QByteArray("账号已被停用")) << u"Login response: "_qs;
        QTest::newRow("login: GBK text declared as UTF-8")
            << u"login"_qs << u"custom"_qs << json + "utf-8" << refusedGbk << u"failed"_qs
            << u"响应体不是有效的 UTF-8"_qs << loginError;
        QTest::newRow("login: an unknown charset is read as Latin-1")
            << u"login"_qs << u"custom"_qs << json + "x-klingon" << refusedGbk << u"refused"_qs
            << QString::fromLatin1(QByteArray("\xd5\xcb\xba\xc5")) << u"Login response: "_qs;
        // The declaration is true here and the reply still fails, because the upload client reads
        // UTF-8 whatever the header says. The next row shows the same rule from the other side: a
        // wrong declaration does no harm to UTF-8 text.
        QTest::newRow("upload: GBK text declared as GBK")
            << u"upload"_qs << u"custom"_qs << json + "gbk" << uploadedGbk << u"failed"_qs
            << u"响应体不是有效的 UTF-8"_qs << uploadError;
        QTest::newRow("upload: UTF-8 text declared as Latin-1 is read as UTF-8")
            << u"upload"_qs << u"custom"_qs << json + "iso-8859-1" << uploadedUtf8 << u"uploaded"_qs << QString()
            << u"图片上传成功！服务器文件名: "_qs;
    }

    void misbehavingReply()
    {
        QFETCH(QString, service);
        QFETCH(QString, mode);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(QString, lastLine);

        if (mode == u"custom")
            QVERIFY(m_standIn.setReply(service, 200, contentType, body));
        else
            QVERIFY(m_standIn.setMode(service, mode));

        // The peak never falls during the life of the process, so the difference counts only what
        // this exchange adds above all earlier rows. It is 0 when the exchange stays below an
        // earlier peak.
        const qint64 peakBefore = peakResidentBytes();
        QVERIFY(peakBefore > 0);
        Outcome outcome;
        {
            const Watchdog watchdog;
            outcome = service == u"login" ? login(m_standIn.loginBase()) : upload();
        }
        const qint64 growth = peakResidentBytes() - peakBefore;
        QVERIFY2(growth < memoryBound, qPrintable(QString::number(growth)));

        QCOMPARE(outcome.kind, kind);
        // Null and empty differ here: QString() is null and means "not fixed by the row". For an
        // upload that succeeds the reason is not looked at.
        if (reason.isNull() && kind != u"uploaded")
            QVERIFY(!outcome.reason.isEmpty());
        else if (!reason.isNull())
            QCOMPARE(outcome.reason, reason);
        if (kind == u"uploaded")
            QCOMPARE(outcome.names, QStringList{u"图片-1.png"_qs});
        const QStringList& lines = m_console->lines();
        QVERIFY2(!lines.isEmpty() && lines.constLast().startsWith(lastLine), qPrintable(lines.join(u'\n')));
        // A failure's line must be the prefix plus exactly the reported reason. For "Error during
        // login: " the separator is found at 18, so left(20) keeps the prefix and outcome.reason
        // replaces whatever the row had after it.
        if (kind == u"failed")
            QCOMPARE(lines.constLast(), lastLine.left(lastLine.indexOf(u": ") + 2) + outcome.reason);
    }

    void certificateForAnotherName()
    {
        Forwarder forwarder;
        if (!forwarder.listen(m_standIn.loginBase().port()))
            QSKIP("no loopback address 127.0.0.2 on this machine");
        QUrl base = m_standIn.loginBase();
        base.setHost(u"127.0.0.2"_qs);
        base.setPort(forwarder.port());

        Outcome outcome;
        {
            const Watchdog watchdog;
            outcome = login(base);
        }
        QCOMPARE(outcome.kind, u"failed"_qs);
        QVERIFY2(outcome.reason.contains(u"host name"_qs, Qt::CaseInsensitive), qPrintable(outcome.reason));
        QCOMPARE(m_console->lines().constLast(), u"Error during login: "_qs + outcome.reason);
        // The handshake ends before any request is sent, so the phone number and password never
        // reach the service.
        QCOMPARE(m_standIn.received().value(u"login").toArray().size(), 0);
    }

private:
    // The client is a local object; waitFor runs an event loop until the task is done, so the
    // client outlives its exchange.
    Outcome login(const QUrl& base)
    {
        LoginClient client(*m_network, base, ampleLimit, m_trusted);
        const LoginOutcome outcome = QCoro::waitFor(client.login(phone, u"tavrin"_qs));
        return {loginKindName(outcome.kind), outcome.reason, {}};
    }

    // Needs m_screenshot and m_token from initTestCase. Unlike login, it passes no TLS settings.
    Outcome upload()
    {
        UploadClient client(*m_network, m_standIn.imageBase(), ampleLimit);
        const UploadOutcome outcome = QCoro::waitFor(client.upload({m_screenshot}, phone, m_token));
        return {uploadKindName(outcome.kind), outcome.reason, outcome.names};
    }

    tavrin::test::StandInProcess m_standIn;
    QSslConfiguration m_trusted;
    QTemporaryDir m_files;
    QString m_screenshot;
    QString m_token;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<tavrin::console::Capture> m_console;
};

QTEST_GUILESS_MAIN(TestHostileServices)
#include "test_hostile_services.moc"
