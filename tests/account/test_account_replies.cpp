/*
 * Feeds hand-written bytes to the functions that read login and upload replies and compares the
 * outcome kind, the token or names, the reason and the text meant for the console. Further tables
 * cover decoding by charset, the rules for phone numbers and cookie values, the cookie header and
 * the loading of a CA file. Each table sits in a _data() function whose rows Qt Test passes one by
 * one to the test of the same name. The tests share no state, so rows can be added or reordered
 * freely.
 */
#include "account/login_client.h"
#include "account/login_values.h"
#include "account/reply_text.h"
#include "account/tls_trust.h"
#include "account/upload_client.h"
#include "common/failure.h"

#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using tavrin::LoginOutcome;
using tavrin::UploadOutcome;

// Test columns keep their values in a QVariant, which needs the enum types to be known to the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LoginOutcome::Kind)
Q_DECLARE_METATYPE(UploadOutcome::Kind)

namespace {
// JSON written as raw strings: moc does not read the u-prefixed raw string form.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

// The reply rules of the two services, without a network.
class TestAccountReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A charset named in the header is applied strictly when it is UTF-8 or ASCII: bad bytes are
    // an error and are not replaced. A missing or unsupported charset falls back to latin-1, which
    // can decode any byte.
    void charsetDecoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // null: the decoding fails

        // The UTF-8 form of U+4E2D. The same three bytes are used below with different headers, so
        // only the header decides what they become.
        const QByteArray zhong = "\xe4\xb8\xad";
        QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << zhong << u"中"_qs;
        QTest::newRow("quoted upper-case UTF-8 among other parameters")
            << QByteArray("text/plain; format=flowed; Charset=\"UTF-8\"") << zhong << u"中"_qs;
        QTest::newRow("utf8 alias") << QByteArray("text/plain;charset=utf8") << zhong << u"中"_qs;
        // The character is cut off after two of its three bytes. The whole body is rejected,
        // including the readable start.
        QTest::newRow("utf-8 with a broken sequence")
            << QByteArray("text/plain; charset=utf-8") << QByteArray("ok \xe4\xb8") << QString();
        // These two bytes would carry the value 0x2F, a slash, which UTF-8 requires to be written
        // as one byte.
        QTest::newRow("utf-8 overlong form")
            << QByteArray("text/plain; charset=utf-8") << QByteArray("\xc0\xaf") << QString();
        QTest::newRow("us-ascii") << QByteArray("text/plain; charset=us-ascii") << QByteArray("abc") << u"abc"_qs;
        QTest::newRow("ascii with a byte above 127")
            << QByteArray("text/plain; charset=ASCII") << QByteArray("caf\xe9") << QString();
        QTest::newRow("latin-1") << QByteArray("text/plain; charset=ISO-8859-1") << QByteArray("caf\xe9") << u"café"_qs;
        // Each byte becomes the character with the same number: D6 D0 turns into U+00D6 U+00D0 and
        // not into one Chinese character.
        QTest::newRow("charset without support reads as latin-1")
            << QByteArray("text/plain; charset=gbk") << QByteArray("\xd6\xd0") << u"\u00d6\u00d0"_qs;
        // The fallback holds even for JSON, so three bytes of one character come out as three
        // characters. A service that sends UTF-8 has to name it in the header.
        QTest::newRow("no charset reads UTF-8 bytes as latin-1")
            << QByteArray("application/json") << zhong << u"\u00e4\u00b8\u00ad"_qs;
        QTest::newRow("no header") << QByteArray() << QByteArray("\xff") << u"\u00ff"_qs;
    }

    void charsetDecoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        // Both endings are checked: a row with a text must decode to it, and a row with a null
        // text must throw. Returning normally in a null row fails with the decoded text shown.
        try {
            const QString decoded = tavrin::decodeByContentType(body, contentType);
            QVERIFY2(!text.isNull(), qPrintable(u"decoded as "_qs + decoded));
            QCOMPARE(decoded, text);
        } catch (const tavrin::Failure& failure) {
            QVERIFY2(text.isNull(), qPrintable(failure.description()));
            QVERIFY(!failure.description().isEmpty());
        }
    }

    // Only a status that is the number 1 accepts; another value, type or a missing status is a
    // refusal. An accepted reply can still fail on its token. Whenever the reply was parsed, its
    // console form shows *** in place of info.
    void loginReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<LoginOutcome::Kind>("kind");
        QTest::addColumn<QString>("tokenOrReason"); // token when accepted (null: none), else the reason
        QTest::addColumn<QString>("logged"); // the console form of the reply (null: not parsed)

        using Kind = LoginOutcome::Kind;
        const QByteArray json = "application/json; charset=utf-8";
        // The console form lists its keys alphabetically, as QJsonObject stores them, so info
        // comes first although the service sent status first.
        QTest::newRow("accepted") << QByteArray(R"({"status":1,"message":"ok","info":"tok-1"})") << json
                                  << Kind::accepted << u"tok-1"_qs
                                  << text(R"({"info":"***","message":"ok","status":1})");
        // JSON has one number type, so 1.0 equals 1 and is printed as 1.
        QTest::newRow("status written 1.0") << QByteArray(R"({"status":1.0,"info":"t"})") << json << Kind::accepted
                                            << u"t"_qs << text(R"({"info":"***","status":1})");
        // A missing info is accepted as a login without a token. This differs from an info that is
        // present but null, which is a failure further down.
        QTest::newRow("accepted without info")
            << QByteArray(R"({"status":1})") << json << Kind::accepted << QString() << text(R"({"status":1})");
        QTest::newRow("refused with message")
            << QByteArray(R"({"status":0,"message":"密码错误"})") << json << Kind::refused << u"密码错误"_qs
            << text(R"({"message":"密码错误","status":0})");
        QTest::newRow("refused without message")
            << QByteArray(R"({"status":0})") << json << Kind::refused << u"未知错误"_qs << text(R"({"status":0})");
        QTest::newRow("refused with null message")
            << QByteArray(R"({"status":0,"message":null})") << json << Kind::refused << u"未知错误"_qs
            << text(R"({"message":null,"status":0})");
        // A message that is not text is not thrown away: 42 becomes the reason "42", and in the
        // next row an object becomes its compact JSON.
        QTest::newRow("numeric message in its text form")
            << QByteArray(R"({"status":2,"message":42})") << json << Kind::refused << u"42"_qs
            << text(R"({"message":42,"status":2})");
        QTest::newRow("object message in its text form")
            << QByteArray(R"({"status":0,"message":{"code":7}})") << json << Kind::refused << text(R"({"code":7})")
            << text(R"({"message":{"code":7},"status":0})");
        // The info here would be a good token, yet it must not be handed out, because the status
        // is text.
        QTest::newRow("status as the text 1 is a refusal")
            << QByteArray(R"({"status":"1","message":"ok","info":"tok-2"})") << json << Kind::refused << u"ok"_qs
            << text(R"({"info":"***","message":"ok","status":"1"})");
        QTest::newRow("status true is a refusal") << QByteArray(R"({"status":true})") << json << Kind::refused
                                                  << u"未知错误"_qs << text(R"({"status":true})");
        QTest::newRow("no status is a refusal") << QByteArray(R"({"info":"tok-3"})") << json << Kind::refused
                                                << u"未知错误"_qs << text(R"({"info":"***"})");
        // The masking does not depend on the type of info, so a token sent by mistake as a number
        // stays out of the console as well.
        QTest::newRow("numeric info is a failure, still masked")
            << QByteArray(R"({"status":1,"info":12345})") << json << Kind::failed
            << u"登录响应中的 \"info\" 不是文本"_qs << text(R"({"info":"***","status":1})");
        QTest::newRow("null info is a failure")
            << QByteArray(R"({"status":1,"info":null})") << json << Kind::failed << u"登录响应中的 \"info\" 不是文本"_qs
            << text(R"({"info":"***","status":1})");
        const QString badToken = u"登录服务返回的令牌含有不允许的字符（空格、引号、分号、换行等），无法使用"_qs;
        // In the raw string \r\n are JSON escapes. The JSON parser turns them into real line
        // breaks, so the token under test holds the characters that would begin a new header line.
        QTest::newRow("a token with a line break and a header is a failure")
            << QByteArray(R"({"status":1,"info":"tok\r\nX-Injected: yes\r\nHost: evil.example"})") << json
            << Kind::failed << badToken << text(R"({"info":"***","status":1})");
        QTest::newRow("a token with a semicolon is a failure")
            << QByteArray(R"({"status":1,"info":"tok; admin=1"})") << json << Kind::failed << badToken
            << text(R"({"info":"***","status":1})");
        QTest::newRow("a token of non-ASCII letters is a failure")
            << QByteArray(R"({"status":1,"info":"令牌"})") << json << Kind::failed << badToken
            << text(R"({"info":"***","status":1})");
        // Of the printable ASCII punctuation only the double quote, comma, semicolon and backslash
        // are left out, the ones a cookie value may not contain.
        QTest::newRow("a token of every cookie character is taken")
            << QByteArray("{\"status\":1,\"info\":\"Ab9!#$%&'()*+-./:<=>?@[]^_`{|}~\"}") << json << Kind::accepted
            << text("Ab9!#$%&'()*+-./:<=>?@[]^_`{|}~") << text(R"({"info":"***","status":1})");
        // The byte E9 is é in latin-1 but incomplete in UTF-8, so this row passes only if the
        // header's charset is used. The console form is Unicode again.
        QTest::newRow("latin-1 message") << QByteArray("{\"status\":0,\"message\":\"caf\xe9\"}")
                                         << QByteArray("application/json; charset=iso-8859-1") << Kind::refused
                                         << u"café"_qs << text(R"({"message":"café","status":0})");
        // The text decodes but does not parse. The reason is left open because it may carry the
        // parser's own wording, and nothing is logged as a parsed reply.
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << QByteArray("text/html") << Kind::failed
                                  << QString() << QString();
        QTest::newRow("a JSON array") << QByteArray(R"([{"status":1}])") << json << Kind::failed
                                      << u"响应不是 JSON 对象"_qs << QString();
        // The byte FF does not occur in UTF-8, so decoding fails before the JSON is looked at.
        QTest::newRow("undecodable body") << QByteArray("{\"status\":0,\"message\":\"\xff\"}") << json << Kind::failed
                                          << u"响应体不是有效的 UTF-8"_qs << QString();
    }

    void loginReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(LoginOutcome::Kind, kind);
        QFETCH(QString, tokenOrReason);
        QFETCH(QString, logged);

        QString shown;
        // The last argument receives the masked text for the console. It stays empty when there
        // was no JSON object to show.
        const LoginOutcome outcome = tavrin::parseLoginReply(body, contentType, &shown);
        QCOMPARE(outcome.kind, kind);
        if (kind == LoginOutcome::Kind::accepted) {
            // A null expectation stands for no token at all, so it is turned into nullopt and not
            // into an optional holding an empty string.
            QCOMPARE(outcome.token, tokenOrReason.isNull() ? std::nullopt : std::optional(tokenOrReason));
        } else {
            QCOMPARE(outcome.token, std::nullopt);
            if (!tokenOrReason.isNull())
                QCOMPARE(outcome.reason, tokenOrReason);
            // Refused and failed outcomes must carry a reason even in a row that does not
            // prescribe its wording.
            QVERIFY(!outcome.reason.isEmpty());
        }
        // A null and an empty QString compare equal, so this does not tell the two apart.
        QCOMPARE(shown, logged);
    }

    // Here the number 0 means success, unlike the login's 1, and filenames must be an array of
    // texts. A refusal carries the service's status in its JSON form; other outcomes leave
    // serviceStatus empty.
    void uploadReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<UploadOutcome::Kind>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("reason"); // null: any failure text
        QTest::addColumn<QString>("serviceStatus");

        using Kind = UploadOutcome::Kind;
        QTest::newRow("two names") << QByteArray(R"({"status":0,"filenames":["a.png","b.png"]})") << Kind::uploaded
                                   << QStringList{u"a.png"_qs, u"b.png"_qs} << QString() << QString();
        QTest::newRow("status written 0.0") << QByteArray(R"({"status":0.0,"filenames":["x"]})") << Kind::uploaded
                                            << QStringList{u"x"_qs} << QString() << QString();
        // An empty array is still an array, so this counts as uploaded with no names.
        QTest::newRow("no names at all") << QByteArray(R"({"status":0,"filenames":[]})") << Kind::uploaded
                                         << QStringList() << QString() << QString();
        QTest::newRow("no filenames and no message")
            << QByteArray(R"({"status":0})") << Kind::refused << QStringList() << u"未知 API 错误"_qs << u"0"_qs;
        // Null counts as absent and gives a refusal with the service's message. A filenames value
        // of another wrong type, such as a text, is a failure instead.
        QTest::newRow("null filenames with a message")
            << QByteArray(R"({"status":0,"filenames":null,"message":"稍后再试"})") << Kind::refused << QStringList()
            << u"稍后再试"_qs << u"0"_qs;
        // The quotes belong to the reported status; they set the text "0" apart from the number 0
        // two rows above.
        QTest::newRow("status as the text 0 is a refusal")
            << QByteArray(R"({"status":"0","filenames":["a"]})") << Kind::refused << QStringList()
            << u"未知 API 错误"_qs << u"\"0\""_qs;
        // The status decides first: names that come with a status other than 0 are not taken over.
        QTest::newRow("other status with message")
            << QByteArray(R"({"status":3,"message":"空间已满","filenames":["a"]})") << Kind::refused << QStringList()
            << u"空间已满"_qs << u"3"_qs;
        // A missing status is reported as null.
        QTest::newRow("no status") << QByteArray(R"({"filenames":["a"]})") << Kind::refused << QStringList()
                                   << u"未知 API 错误"_qs << u"null"_qs;
        QTest::newRow("filenames not an array") << QByteArray(R"({"status":0,"filenames":"a.png"})") << Kind::failed
                                                << QStringList() << QString() << QString();
        // One bad element spoils the list, and the good name before it is not returned either.
        QTest::newRow("a number among filenames") << QByteArray(R"({"status":0,"filenames":["a.png",7]})")
                                                  << Kind::failed << QStringList() << QString() << QString();
        QTest::newRow("not JSON") << QByteArray("<html></html>") << Kind::failed << QStringList() << QString()
                                  << QString();
        QTest::newRow("a JSON array") << QByteArray("[]") << Kind::failed << QStringList() << u"响应不是 JSON 对象"_qs
                                      << QString();
        // E4 announces a three-byte character, but a quote follows. Upload replies are read as
        // UTF-8 without a content type, since the parser is given only the body.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"status\":0,\"filenames\":[\"\xe4\"]}") << Kind::failed
                                       << QStringList() << u"响应体不是有效的 UTF-8"_qs << QString();
    }

    void uploadReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(UploadOutcome::Kind, kind);
        QFETCH(QStringList, names);
        QFETCH(QString, reason);
        QFETCH(QString, serviceStatus);

        const UploadOutcome outcome = tavrin::parseUploadReply(body);
        QCOMPARE(outcome.kind, kind);
        // Compared for failures too, where the expected list is empty, so names left over from a
        // partly read reply would be noticed.
        QCOMPARE(outcome.names, names);
        if (!reason.isNull())
            QCOMPARE(outcome.reason, reason);
        if (kind != UploadOutcome::Kind::uploaded)
            QVERIFY(!outcome.reason.isEmpty());
        QCOMPARE(outcome.serviceStatus, serviceStatus);
    }

    // The two rules are independent. A phone number is ASCII digits with an optional leading plus,
    // within a length range; a cookie value only has to avoid certain characters and may be empty.
    void phoneNumbersAndCookieValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("cookieValue");
        QTest::newRow("mobile number") << u"13800000000"_qs << true << true;
        QTest::newRow("with a plus") << u"+8613800000000"_qs << true << true;
        QTest::newRow("a cookie after it") << u"1; key=attacker"_qs << false << false;
        QTest::newRow("spaces") << u"138 0000 0000"_qs << false << false;
        QTest::newRow("line break") << u"138\r\nX: y"_qs << false << false;
        // These are digits to Unicode, and QChar::isDigit() would accept them. Only 0 to 9 may
        // pass.
        QTest::newRow("full-width digits") << u"１３８００００００００"_qs << false << false;
        // A value can fail as a phone number by its length alone and still be allowed in a cookie:
        // 2 digits are too few and 21 are too many.
        QTest::newRow("too short") << u"12"_qs << false << true;
        QTest::newRow("too long") << QString(21, u'1') << false << true;
        QTest::newRow("plus alone") << u"+"_qs << false << true;
        QTest::newRow("empty") << QString() << false << true;
        QTest::newRow("quote") << u"a\"b"_qs << false << false;
        QTest::newRow("comma") << u"a,b"_qs << false << false;
        QTest::newRow("backslash") << u"a\\b"_qs << false << false;
        QTest::newRow("hex token") << u"0f3a9c"_qs << false << true;
    }
    void phoneNumbersAndCookieValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, phone);
        QFETCH(bool, cookieValue);
        QCOMPARE(tavrin::isPhoneNumber(text), phone);
        QCOMPARE(tavrin::isCookieValue(text), cookieValue);
    }

    // cookieHeader() only joins the two values; it neither encodes nor rejects. The semicolon in
    // "a=b;c" goes through unchanged, so values have to pass isCookieValue() before they get here.
    void cookieHeaderInsertsValuesAsTheyAre()
    {
        QCOMPARE(tavrin::UploadClient::cookieHeader(u"+86 138"_qs, u"a=b;c"_qs),
                 u"myphone_number=+86 138; key=a=b;c"_qs);
    }

    void trustRefusesAnUnusableCaFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("no certificate in it") << QByteArray("not a certificate\n");
    }

    void trustRefusesAnUnusableCaFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"ca.pem"_qs);
        // A default QByteArray is null and leaves the folder empty, which gives the missing file
        // row. The other row writes a file that holds no certificate.
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const auto before = tls.caCertificates();
        // An unusable file has to throw, and the configuration must be unchanged afterwards, so a
        // caller that catches the failure does not go on with half-changed authorities.
        QVERIFY_THROWS_EXCEPTION(tavrin::Failure, tavrin::configureTrust(tls, path));
        QCOMPARE(tls.caCertificates(), before);
        // An empty path means that no extra authority is wanted: it does not throw and keeps the
        // list as it was.
        tavrin::configureTrust(tls, QString());
        QCOMPARE(tls.caCertificates(), before);
    }
};

// Nothing here needs a window, so the program runs without a display.
QTEST_GUILESS_MAIN(TestAccountReplies)
#include "test_account_replies.moc"
