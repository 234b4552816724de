#include "account/login_client.h"
#include "account/upload_client.h"
#include "common/debug_console.h"
#include "stand_in_process.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using tavrin::UploadClient;
using tavrin::UploadOutcome;
using tavrin::console::Capture;

// Lets the enum be a QTest data column and be read back by QFETCH. It has to stand at global
// scope, before its first use as a column.
Q_DECLARE_METATYPE(UploadOutcome::Kind)

namespace {
const QString& phone = tavrin::test::standInPhone;
// Used where a run is meant to hit the limit, so that it does not hold up the suite.
constexpr auto shortLimit = 300ms;
// Passed with the mode in the outcomes test; at 5000 ms it lies far beyond the 300 ms of
// shortLimit.
constexpr int slowDelayMs = 5000;
// Used where the limit must not be what ends the upload, even on a slow machine.
constexpr auto ampleLimit = 20s;
} // namespace

// The screenshot upload through the real network stack against the stand-in image service.
class TestUploadClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order matters: the service must be running before the login, and the login supplies the
    // token the uploads send. A failed check here makes QTest skip the remaining tests.
    void initTestCase()
    {
        const QString error = m_standIn.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_files.isValid());
        // Bytes that look like multipart framing must arrive untouched.
        m_screenshots = {
            writeFile(u"screenshot_1712345678901.png"_qs, QByteArray("\x89PNG\r\n\x1a\n\0\r\n--boundary\r\n", 22)),
            writeFile(u"screenshot_1712345678902.JPG"_qs, QByteArray(70'000, '\xab')),
            writeFile(u"screenshot_1712345678903"_qs, QByteArray()),
        };

        // A local manager is needed because m_network is first created in init, which runs after
        // this function.
        QNetworkAccessManager network;
        tavrin::LoginClient login(network, m_standIn.loginBase(), ampleLimit, m_standIn.trustingTls());
        const tavrin::LoginOutcome outcome = QCoro::waitFor(login.login(phone, u"tavrin"_qs));
        // Checked first, because reading an empty optional is undefined behaviour.
        QVERIFY(outcome.token.has_value());
        m_token = *outcome.token;
    }

    // Runs before every test and every data row. Clearing the service's record is what lets tests
    // expect exactly one upload, and a fresh manager carries over no open connections or cookies.
    void init()
    {
        QVERIFY(m_standIn.reset());
        m_network = std::make_unique<QNetworkAccessManager>();
        m_console = std::make_unique<Capture>();
    }

    // Runs after a failed test too. Dropping the capture here keeps two from overlapping: init
    // would otherwise build the new one before the assignment destroyed the old.
    void cleanup()
    {
        m_console.reset();
        m_network.reset();
    }

    // Follows one successful upload from the request line down to the log. All the files travel in
    // a single request, in the order given.
    void sendsOnePostWithAPartPerScreenshot()
    {
        UploadClient client(*m_network, m_standIn.imageBase(), ampleLimit);
        const UploadOutcome outcome = QCoro::waitFor(client.upload(m_screenshots, phone, m_token));
        QCOMPARE(outcome.kind, UploadOutcome::Kind::uploaded);

        const QJsonArray uploads = m_standIn.received().value(u"upload").toArray();
        QCOMPARE(uploads.size(), 1);
        const QJsonObject request = uploads.first().toObject();
        QCOMPARE(request.value(u"method").toString(), u"POST"_qs);
        QCOMPARE(request.value(u"path").toString(), u"/doc/img/upload"_qs);
        QCOMPARE(request.value(u"query").toString(), QString());
        QCOMPARE(request.value(u"cookie").toString(), u"myphone_number="_qs + phone + u"; key="_qs + m_token);
        QVERIFY(request.value(u"headers")
                    .toObject()
                    .value(u"content-type")
                    .toString()
                    .startsWith(u"multipart/form-data; boundary="_qs));
        QCOMPARE(request.value(u"framingError").toString(), QString());
        const QJsonArray parts = request.value(u"parts").toArray();
        QCOMPARE(parts.size(), m_screenshots.size());
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QJsonObject part = parts[i].toObject();
            QCOMPARE(part.value(u"name").toString(), u"files"_qs);
            QCOMPARE(part.value(u"filename").toString(), QFileInfo(m_screenshots[i]).fileName());
            QCOMPARE(part.value(u"contentType").toString(), u"application/octet-stream"_qs);
            // The service reports the received bytes as Base64, since JSON text cannot carry raw
            // ones. They are compared with the file on disk, read afresh.
            QCOMPARE(QByteArray::fromBase64(part.value(u"data").toString().toLatin1()), readFile(m_screenshots[i]));
        }
        QStringList stored;
        for (const QJsonValue& name : request.value(u"storedAs").toArray())
            stored.append(name.toString());
        // The names must be the ones the service says it stored, in the same order.
        QCOMPARE(outcome.names, stored);

        // The cookie line shows the phone number but masks the token as ***, although the request
        // itself carried the real one.
        QStringList expected{u"构造的 Cookie Header: myphone_number="_qs + phone + u"; key=***"_qs};
        for (const QString& path : m_screenshots)
            expected.append(u"添加文件到请求: "_qs + path);
        expected.append(u"发送图片上传请求至: "_qs + m_standIn.imageBase().toString() + u"/doc/img/upload"_qs);
        QStringList lines = m_console->lines();
        // For three files the expected list has five lines: the cookie, one per file and the
        // address. The body and success lines make seven. The count is checked before lines are
        // read by index.
        QVERIFY(lines.size() == expected.size() + 2);
        QVERIFY(lines[expected.size()].startsWith(u"图片上传响应体: {"_qs));
        QCOMPARE(lines.constLast(), u"图片上传成功！服务器文件名: [\""_qs + stored.join(u"\",\""_qs) + u"\"]"_qs);
        // Cuts off the last two lines, which were checked separately, so that the rest can be
        // compared as a whole.
        lines.resize(expected.size());
        QCOMPARE(lines, expected);
        // Reads the lines again because the local list was shortened: the response body and
        // success lines must not reveal the token either.
        for (const QString& said : m_console->lines())
            QVERIFY2(!said.contains(m_token), qPrintable(said));
    }

    // In a refusal the service answered with a well-formed reply that does not report success;
    // failed covers replies that cannot be used and broken connections. The status code is 0
    // except for HTTP errors, and console lines are matched by their start because variable text
    // may follow.
    void outcomes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("token"); // null: the valid one
        QTest::addColumn<UploadOutcome::Kind>("kind");
        QTest::addColumn<QString>("reason"); // null: any text
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QString>("lineStart"); // the last console line begins with it

        using Kind = UploadOutcome::Kind;
        QTest::newRow("refused with message") << u"refuse"_qs << QString() << Kind::refused << u"图片存储空间已满"_qs
                                              << 0 << u"图片上传 API 错误: status=1, message=图片存储空间已满"_qs;
        QTest::newRow("refused without message")
            << u"refuse-silent"_qs << QString() << Kind::refused << u"未知 API 错误"_qs << 0
            << u"图片上传 API 错误: status=1, message=未知 API 错误"_qs;
        QTest::newRow("unknown token") << u"ok"_qs << u"0000"_qs << Kind::refused << u"登录已失效，请重新登录"_qs << 0
                                       << u"图片上传 API 错误: status=1, message=登录已失效，请重新登录"_qs;
        // The status has to be a JSON number: the text "0" is a refusal, and the console keeps its
        // quotes so the difference can be seen.
        QTest::newRow("status as the text 0") << u"status-text"_qs << QString() << Kind::refused << u"未知 API 错误"_qs
                                              << 0 << u"图片上传 API 错误: status=\"0\", message=未知 API 错误"_qs;
        // Status 0 alone is not success; without the list of names it is refused with the default
        // message.
        QTest::newRow("status 0 without filenames")
            << u"no-filenames"_qs << QString() << Kind::refused << u"未知 API 错误"_qs << 0
            << u"图片上传 API 错误: status=0, message=未知 API 错误"_qs;
        // A list with an entry of the wrong type fails as a whole, and no partial list of names is
        // returned.
        QTest::newRow("a number among filenames")
            << u"wrong-type"_qs << QString() << Kind::failed << QString() << 0 << u"图片上传时发生错误: "_qs;
        QTest::newRow("status 502") << u"http-502"_qs << QString() << Kind::httpError << QString() << 502
                                    << u"图片上传 HTTP 错误: 502, 响应: <html><body>502 Bad Gateway"_qs;
        QTest::newRow("status 500") << u"http-500"_qs << QString() << Kind::httpError << QString() << 500
                                    << u"图片上传 HTTP 错误: 500, 响应: stand-in: internal server error"_qs;
        QTest::newRow("not JSON") << u"garbage"_qs << QString() << Kind::failed << QString() << 0
                                  << u"图片上传时发生错误: 响应不是有效的 JSON"_qs;
        QTest::newRow("invalid UTF-8") << u"bad-utf8"_qs << QString() << Kind::failed << u"响应体不是有效的 UTF-8"_qs
                                       << 0 << u"图片上传时发生错误: 响应体不是有效的 UTF-8"_qs;
        // The size cap ends the reception early, so an endless reply cannot fill the memory.
        QTest::newRow("huge body") << u"huge"_qs << QString() << Kind::failed << u"响应体超过 4 MiB，已中断接收"_qs << 0
                                   << u"图片上传时发生错误: 响应体超过 4 MiB，已中断接收"_qs;
        QTest::newRow("connection reset")
            << u"reset"_qs << QString() << Kind::failed << QString() << 0 << u"图片上传时发生错误: "_qs;
        // The one row that runs with shortLimit, chosen by its expected kind.
        QTest::newRow("no reply head") << u"no-head"_qs << QString() << Kind::timedOut << QString() << 0
                                       << u"图片上传请求超时"_qs;
    }

    void outcomes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, token);
        QFETCH(UploadOutcome::Kind, kind);
        QFETCH(QString, reason);
        QFETCH(int, statusCode);
        QFETCH(QString, lineStart);

        QVERIFY(m_standIn.setMode(u"upload"_qs, mode, slowDelayMs));
        UploadClient client(*m_network, m_standIn.imageBase(),
                            kind == UploadOutcome::Kind::timedOut ? shortLimit : ampleLimit);
        // A null token stands for the valid one, because the data function cannot rely on a value
        // that the login supplies. An empty but non-null string would be sent as it is.
        const UploadOutcome outcome
            = QCoro::waitFor(client.upload(m_screenshots.mid(0, 1), phone, token.isNull() ? m_token : token));

        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.statusCode, statusCode);
        QCOMPARE(outcome.names, QStringList());
        if (!reason.isNull())
            QCOMPARE(outcome.reason, reason);
        // For these two kinds the reason may be empty: the kind itself, or the status code,
        // already tells what happened.
        if (kind != UploadOutcome::Kind::timedOut && kind != UploadOutcome::Kind::httpError)
            QVERIFY(!outcome.reason.isEmpty());
        QVERIFY2(m_console->lines().constLast().startsWith(lineStart), qPrintable(m_console->lines().join(u'\n')));
        // With a reset connection the number of recorded requests is left open; every other mode
        // must see exactly one, so no failure leads to a silent resend.
        if (mode != u"reset")
            QCOMPARE(m_standIn.received().value(u"upload").toArray().size(), 1);
    }

    // The body is held back for 1500 ms against a limit of 1000 ms, so a limit over the whole
    // reply would end in timedOut.
    void theLimitCoversTheHeadOnly()
    {
        // The head comes at once, the body long after the limit: the upload still succeeds.
        QVERIFY(m_standIn.setMode(u"upload"_qs, u"slow-body"_qs, 1500));
        UploadClient client(*m_network, m_standIn.imageBase(), 1000ms);
        const UploadOutcome outcome = QCoro::waitFor(client.upload(m_screenshots.mid(0, 2), phone, m_token));
        QCOMPARE(outcome.kind, UploadOutcome::Kind::uploaded);
        QCOMPARE(outcome.names.size(), 2);
    }

    // Here the silence lasts 15000 ms against a limit of 300 ms. Once the head has arrived the
    // result is failed and not timedOut, and the reason names the interrupted body.
    void aBodyThatStopsArrivingIsBrokenOff()
    {
        // The head comes at once and the body never within ten times the limit.
        QVERIFY(m_standIn.setMode(u"upload"_qs, u"slow-body"_qs, 15000));
        UploadClient client(*m_network, m_standIn.imageBase(), shortLimit);
        const UploadOutcome outcome = QCoro::waitFor(client.upload(m_screenshots.mid(0, 1), phone, m_token));
        QCOMPARE(outcome.kind, UploadOutcome::Kind::failed);
        QVERIFY2(outcome.reason.startsWith(u"响应体接收中断: "_qs), qPrintable(outcome.reason));
    }

    void customReplyIsReadAsSent()
    {
        // The status 0.0 is a number equal to 0 and so counts as success, unlike the text "0". The
        // name with Chinese characters must come through the UTF-8 decoding unchanged.
        QVERIFY(m_standIn.setReply(u"upload"_qs, 200, "application/json",
                                   QByteArray(R"({"status":0.0,"filenames":["服务器-1.png","b"]})")));
        UploadClient client(*m_network, m_standIn.imageBase(), ampleLimit);
        const UploadOutcome outcome = QCoro::waitFor(client.upload(m_screenshots.mid(1, 1), phone, m_token));
        QCOMPARE(outcome.kind, UploadOutcome::Kind::uploaded);
        QCOMPARE(outcome.names, QStringList({u"服务器-1.png"_qs, u"b"_qs}));
    }

    void missingFileStopsBeforeSending()
    {
        const QString missing = m_files.filePath(u"screenshot_deleted.png"_qs);
        UploadClient client(*m_network, m_standIn.imageBase(), ampleLimit);
        // The missing file stands between two good ones: the first is added, the second ends the
        // preparation, and the third is never tried.
        const UploadOutcome outcome
            = QCoro::waitFor(client.upload({m_screenshots[0], missing, m_screenshots[1]}, phone, m_token));
        QCOMPARE(outcome.kind, UploadOutcome::Kind::preparationFailed);
        QCOMPARE(outcome.failedPath, missing);
        QVERIFY(!outcome.reason.isEmpty());
        // The whole log is compared, which also proves that no line about sending was written.
        QCOMPARE(m_console->lines(),
                 QStringList({u"构造的 Cookie Header: myphone_number="_qs + phone + u"; key=***"_qs,
                              u"添加文件到请求: "_qs + m_screenshots[0],
                              u"添加文件 "_qs + missing + u" 到请求时出错: "_qs + outcome.reason}));
        QCOMPARE(m_standIn.received().value(u"upload").toArray().size(), 0);
    }

    void noServiceIsAFailure()
    {
        // Nothing listens on port 1 of the loopback: the connection is refused.
        QUrl nowhere = m_standIn.imageBase();
        // Only the port of this copy changes; scheme and host stay those of the running service.
        nowhere.setPort(1);
        UploadClient client(*m_network, nowhere, ampleLimit);
        const UploadOutcome outcome = QCoro::waitFor(client.upload(m_screenshots.mid(0, 1), phone, m_token));
        QCOMPARE(outcome.kind, UploadOutcome::Kind::failed);
        // The console line and the outcome must give the same reason.
        QCOMPARE(m_console->lines().constLast(), u"图片上传时发生错误: "_qs + outcome.reason);
    }

private:
    // Returns the full path of the written file. A failure aborts the run through qFatal, since a
    // QTest check in a helper would leave only the helper and not the calling test.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        return file.fileName();
    }

    // An unreadable file yields a marker text instead of nothing. Empty bytes would wrongly match
    // the upload of the empty fixture.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }

    tavrin::test::StandInProcess m_standIn;
    QTemporaryDir m_files;
    // Three fixtures that tests pick from with mid: a short one with a zero byte and text like a
    // multipart boundary, one of 70,000 bytes, and an empty one without an extension. Their folder
    // is removed when m_files is destroyed.
    QStringList m_screenshots;
    QString m_token;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Capture> m_console;
};

// Network access and timers need only an event loop, so a QCoreApplication is enough and no
// display is required.
QTEST_GUILESS_MAIN(TestUploadClient)
#include "test_upload_client.moc"
