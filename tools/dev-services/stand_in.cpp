/*
 * Runs two loopback endpoints whose current mode decides what a reply says and when, or whether,
 * it goes out. A login passes from onLogin to loginReply, an upload from onUpload through
 * parseMultipart to uploadReply, and both end in answer, which applies the fixed replies and the
 * timing. Control requests on the image port change the same m_options that the next request
 * reads, and return the records collected so far. The token links the services: login issues
 * tokenFor(phone) and upload computes it again to compare, so no session is stored. The port
 * getters give real numbers only after listen.
 */
#include "stand_in.h"

#include "certificates.h"
#include "http_endpoint.h"
#include "multipart.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>
#include <stdexcept>

namespace {

// Modes that answer like "ok", only at other times or not at all.
const QStringList timingModes{u"no-head"_qs,    u"slow"_qs,    u"slow-body"_qs, u"reset"_qs,
                              u"reset-body"_qs, u"endless"_qs, u"gigabyte"_qs};
// Modes whose reply is the same for both services.
const QStringList fixedModes{u"http-500"_qs, u"http-502"_qs, u"garbage"_qs, u"huge"_qs, u"bad-utf8"_qs, u"custom"_qs};
// Modes both services know but answer differently: each name needs a branch in loginReply and in
// uploadReply. Modes of a single service are listed in isMode.
const QStringList replyModes{u"ok"_qs, u"refuse"_qs, u"refuse-silent"_qs, u"status-text"_qs, u"wrong-type"_qs};

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// `status` is the HTTP code and separate from the "status" field inside the object; a refused
// login, for instance, still travels as HTTP 200.
RawReply jsonReply(int status, const QJsonObject& object)
{
    return {status, "application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// Expects a name from fixedModes. Whatever matches no branch falls through to the custom reply, so
// a new entry in that list needs its own branch here.
RawReply fixedReply(const QString& mode, const ServiceBehaviour& behaviour)
{
    if (mode == u"http-500")
        return {500, "text/plain; charset=utf-8", "stand-in: internal server error"};
    if (mode == u"http-502")
        return {502, "text/html; charset=utf-8", "<html><body>502 Bad Gateway (stand-in)</body></html>"};
    if (mode == u"garbage")
        return {200, "text/html", "<html><body>Service temporarily unavailable</body></html>"};
    // Well-formed JSON whose only oddity is its size: 8388608 filler bytes plus 25 of framing.
    if (mode == u"huge")
        return {200, "application/json; charset=utf-8",
                R"({"status":0,"message":")" + QByteArray(8 * 1024 * 1024, 'x') + R"("})"};
    // The bytes FF and FE cannot occur in UTF-8, so the text fails to decode although its JSON
    // structure is complete.
    if (mode == u"bad-utf8")
        return {200, "application/json; charset=utf-8", "{\"status\":0,\"message\":\"\xff\xfe\"}"};
    return behaviour.custom;
}

QJsonObject headersObject(const QHttpServerRequest& request)
{
    QJsonObject headers;
    for (const auto& [name, value] : request.headers()) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        // A JSON object holds a key once, so repeated headers are joined: "A: 1" and "a: 2" become
        // "a": "1, 2".
        headers.insert(key, headers.contains(key) ? headers.value(key).toString() + u", "_qs + text : text);
    }
    return headers;
}

// Gives the first match, and an empty value when the header is missing; callers cannot tell that
// from a header sent empty.
QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return u"GET"_qs;
    case QHttpServerRequest::Method::Post:
        return u"POST"_qs;
    default:
        return u"OTHER"_qs;
    }
}

// Path and query stay percent-encoded, so the record shows how the client escaped them. onLogin
// and onUpload add their own fields to the object.
QJsonObject requestRecord(const QHttpServerRequest& request)
{
    return QJsonObject{
        {u"method"_qs, methodName(request.method())},
        {u"path"_qs, request.url().path(QUrl::FullyEncoded)},
        {u"query"_qs, request.url().query(QUrl::FullyEncoded)},
        {u"headers"_qs, headersObject(request)},
    };
}

// Cuts each pair at its first '=', so a value may contain more of them. From "myphone_number=138;
// key=ab" the name "key" gives "ab"; a missing name gives an empty string.
QString cookieValue(const QByteArray& cookie, const QString& name)
{
    for (const QByteArray& pair : cookie.split(';')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && QString::fromUtf8(pair.left(equals).trimmed()) == name)
            return QString::fromUtf8(pair.mid(equals + 1).trimmed());
    }
    return {};
}

QByteArray loadOrMakeSecret(const QString& stateDir)
{
    // Tokens are derived from this secret, so a token stored by Tavrin stays valid when the
    // stand-in restarts.
    QFile file(stateDir + u"/token-secret"_qs);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray secret = file.readAll().trimmed();
        // Shorter content counts as unusable and is replaced below, which makes tokens issued
        // earlier invalid.
        if (secret.size() >= 32)
            return secret;
        // The same QFile is opened again for writing, and that fails while it is still open.
        file.close();
    }
    QByteArray secret(32, '\0');
    for (char& byte : secret)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // 32 random bytes become 64 hex digits. Raw bytes could begin or end with white space, which
    // trimmed() would strip on the next start, giving a different secret and different tokens.
    secret = secret.toHex();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(secret) != secret.size())
        throw std::runtime_error("cannot write the token secret into the state folder");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return secret;
}

// A 200 yields {"ok": text}, any other code {"error": text}.
void writeControlReply(QTcpSocket* socket, int status, const QString& text)
{
    writeReply(socket, jsonReply(status, QJsonObject{{status == 200 ? u"ok"_qs : u"error"_qs, text}}));
}

} // namespace

// The start behaviours are copies that /_control/reset goes back to. They and the token secret
// read m_options, so it must be declared ahead of them in the class: members are initialised in
// declaration order.
StandIn::StandIn(StandInOptions options, const ServerIdentity& identity, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_startLogin(m_options.login)
    , m_startUpload(m_options.upload)
    , m_tokenSecret(loadOrMakeSecret(m_options.stateDir))
    , m_login(new HttpEndpoint([this](const auto& request, auto* socket) { onLogin(request, socket); }, this))
    , m_image(new HttpEndpoint([this](const auto& request, auto* socket) { onImage(request, socket); }, this))
{
    // Only the login endpoint gets a certificate, so it speaks HTTPS while the image endpoint
    // stays on plain HTTP.
    m_login->sslSetup(identity.certificate, identity.key);
}

// QAbstractHttpServer::listen returns the port it got, and 0 on failure. If the second call fails,
// the login port is already open; main then ends the process on the exception.
void StandIn::listen(quint16 loginPort, quint16 imagePort)
{
    if (m_login->listen(QHostAddress::LocalHost, loginPort) == 0)
        throw std::runtime_error("cannot listen for the login service on 127.0.0.1:" + std::to_string(loginPort));
    if (m_image->listen(QHostAddress::LocalHost, imagePort) == 0)
        throw std::runtime_error("cannot listen for the image service on 127.0.0.1:" + std::to_string(imagePort));
}

quint16 StandIn::loginPort() const
{
    // Each endpoint listens once, so the first entry is its port; value(0) gives 0 while the list
    // is still empty.
    return m_login->serverPorts().value(0);
}

quint16 StandIn::imagePort() const
{
    return m_image->serverPorts().value(0);
}

// The service matters only for the modes on the last lines: "no-token" is valid for login and not
// for upload. "custom" passes too, so callers that cannot supply its reply have to refuse it
// themselves.
bool StandIn::isMode(const QString& mode, const QString& service)
{
    if (timingModes.contains(mode) || fixedModes.contains(mode) || replyModes.contains(mode))
        return true;
    return (service == u"login" && (mode == u"no-token" || mode == u"header-token"))
        || (service == u"upload" && mode == u"no-filenames");
}

QString StandIn::modeHelp()
{
    return u"ok (accounts and tokens checked), refuse, refuse-silent (no \"message\"), status-text "
           "(\"status\" as a JSON text), wrong-type (login: numeric \"info\"; upload: a number among "
           "\"filenames\"), no-token (login: no \"info\"), header-token (login: an \"info\" with a line break "
           "and a header of its own after it), no-filenames (upload), http-500, http-502, "
           "garbage (not JSON), huge (8 MiB), bad-utf8, no-head (no answer; the connection closes "
           "after the delay), slow (the answer after the delay), slow-body (the head now, the body "
           "after the delay), reset (the connection broken off), reset-body (broken off after half the "
           "body), endless (a body without length that never ends), gigabyte (a body of 1 GiB), custom "
           "(set through /_control/reply)"_qs;
}

// An HMAC-SHA256 of the phone number keyed with the secret, cut from 64 hex digits to 40. The same
// phone always gives the same token under one secret, so upload can check it without a list of
// issued tokens.
QString StandIn::tokenFor(const QString& phone) const
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(phone.toUtf8(), m_tokenSecret, QCryptographicHash::Sha256).toHex().left(40));
}

// Fixed modes replace `serviceReply`, so callers may pass an empty one for them. The timers copy
// the reply, because they fire after this call has returned, and are bound to the socket, so they
// lapse if it is destroyed first. The delay is read when the timer starts; a later mode change
// does not touch an answer already waiting.
void StandIn::answer(QTcpSocket* socket, const ServiceBehaviour& behaviour, const RawReply& serviceReply)
{
    const QString& mode = behaviour.mode;
    const RawReply reply = fixedModes.contains(mode) ? fixedReply(mode, behaviour) : serviceReply;
    if (mode == u"reset") {
        resetConnection(socket);
    } else if (mode == u"reset-body") {
        writeHead(socket, reply);
        // Rounded down: of 101 bytes 50 are sent, under a head that promises 101.
        socket->write(reply.body.left(reply.body.size() / 2));
        // The head and half the body have gone out by the time of the reset.
        QTimer::singleShot(200, socket, [socket] { resetConnection(socket); });
    } else if (mode == u"endless" || mode == u"gigabyte") {
        RawReply start = reply;
        // Replaces the service's body with the start of a JSON string that is never closed. For
        // "gigabyte" 2^30 filler bytes follow these 23, so the announced length is 1073741847.
        start.body = R"({"status":0,"message":")";
        streamReply(socket, start, mode == u"endless" ? -1 : Q_INT64_C(1) << 30);
    } else if (mode == u"no-head") {
        // Nothing has been written by then, so the client sees the connection close without a
        // status line.
        QTimer::singleShot(behaviour.delay, socket, [socket] { socket->disconnectFromHost(); });
    } else if (mode == u"slow") {
        QTimer::singleShot(behaviour.delay, socket, [socket, reply] { writeReply(socket, reply); });
    } else if (mode == u"slow-body") {
        writeHead(socket, reply);
        QTimer::singleShot(behaviour.delay, socket, [socket, reply] { writeBody(socket, reply); });
    } else {
        writeReply(socket, reply);
    }
}

void StandIn::onLogin(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Requests for another path are answered here and leave no record.
    if (request.url().path() != u"/qorlan/user/login") {
        writeReply(socket, jsonReply(404, {{u"status"_qs, 404}, {u"message"_qs, u"没有这个接口"_qs}}));
        return;
    }
    const QUrlQuery query(request.url());
    // FullyDecoded turns %2B into a plus sign; a literal '+' stays a plus and does not become a
    // space.
    const QString phone = query.queryItemValue(u"phone_number"_qs, QUrl::FullyDecoded);
    const QString password = query.queryItemValue(u"password"_qs, QUrl::FullyDecoded);
    QJsonObject record = requestRecord(request);
    record.insert(u"phone_number"_qs, phone);
    record.insert(u"password"_qs, password);
    // Recorded before the reply is chosen, so refused logins and modes that never answer show up
    // in /_control/received as well.
    m_loginRecords.append(record);

    const ServiceBehaviour& behaviour = m_options.login;
    say(u"login: phone_number="_qs + phone + u", mode "_qs + behaviour.mode);
    // A timing mode changes only the delivery, so the account is still checked: "slow" with a
    // wrong password gives a late refusal.
    const QString replyMode = timingModes.contains(behaviour.mode) ? u"ok"_qs : behaviour.mode;
    answer(socket, behaviour, loginReply(replyMode, phone, password));
}

// Only "ok" looks at the accounts; the other modes answer the same way for any phone and password.
// In login replies "status" 1 means success, the reverse of the upload service.
RawReply StandIn::loginReply(const QString& mode, const QString& phone, const QString& password) const
{
    const QString token = tokenFor(phone);
    if (mode == u"ok") {
        // The contains check is needed because value() gives an empty string for an unknown phone,
        // which would equal an empty password.
        if (!m_options.accounts.contains(phone) || m_options.accounts.value(phone) != password)
            return jsonReply(200, {{u"status"_qs, 0}, {u"message"_qs, u"手机号或密码错误"_qs}});
        return jsonReply(200, {{u"status"_qs, 1}, {u"message"_qs, u"登录成功"_qs}, {u"info"_qs, token}});
    }
    if (mode == u"refuse")
        return jsonReply(200, {{u"status"_qs, 0}, {u"message"_qs, u"账号已被停用"_qs}});
    if (mode == u"refuse-silent")
        return jsonReply(200, {{u"status"_qs, 0}});
    if (mode == u"status-text")
        return jsonReply(200, {{u"status"_qs, u"1"_qs}, {u"message"_qs, u"登录成功"_qs}, {u"info"_qs, token}});
    if (mode == u"wrong-type")
        return jsonReply(200, {{u"status"_qs, 1}, {u"message"_qs, u"登录成功"_qs}, {u"info"_qs, 12345}});
    if (mode == u"no-token")
        return jsonReply(200, {{u"status"_qs, 1}, {u"message"_qs, u"登录成功"_qs}});
    // toJson escapes the line breaks, so the reply itself is valid JSON on one line; they reappear
    // when the client decodes "info".
    if (mode == u"header-token")
        return jsonReply(200,
                         {{u"status"_qs, 1},
                          {u"message"_qs, u"登录成功"_qs},
                          {u"info"_qs, QString(token + u"\r\nX-Injected: yes\r\nHost: evil.example"_qs)}});
    // Reached for the fixed modes, where answer puts its own reply in place of this one.
    return {};
}

// Control paths are matched first and are never recorded, so reading the records does not change
// them.
void StandIn::onImage(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    if (path.startsWith(u"/_control/"))
        return onControl(request, socket);
    if (path == u"/doc/img/upload")
        return onUpload(request, socket);
    if (path == u"/") {
        writeReply(socket,
                   {200, "text/html; charset=utf-8",
                    "<!DOCTYPE html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><title>Tavrin</title>"
                    "<body><h1>Tavrin</h1><p>This page stands in for the maker's web site during a local try-out.</p>"
                    "</body></html>"});
        return;
    }
    writeReply(socket, jsonReply(404, {{u"status"_qs, 404}, {u"message"_qs, u"没有这个接口"_qs}}));
}

void StandIn::onUpload(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QByteArray cookie = headerValue(request, "Cookie");
    QList<FormPart> parts;
    QString framingError;
    // The result is not tested because framingError carries the failure: uploadReply turns it into
    // a 400 in "ok" mode, and the parts read before the error are still recorded.
    parseMultipart(request.body(), headerValue(request, "Content-Type"), parts, framingError);

    QJsonArray recordedParts;
    for (const FormPart& part : parts) {
        QJsonArray headers;
        for (const auto& [name, value] : part.headers)
            headers.append(QJsonArray{QString::fromUtf8(name), QString::fromUtf8(value)});
        // "filename" is null when the part has no such parameter and "" when it was sent empty.
        // The data is Base64 because JSON cannot hold arbitrary bytes.
        recordedParts.append(QJsonObject{
            {u"headers"_qs, headers},
            {u"name"_qs, QString::fromUtf8(part.name)},
            {u"filename"_qs, part.hasFileName ? QJsonValue(QString::fromUtf8(part.fileName)) : QJsonValue()},
            {u"contentType"_qs, QString::fromUtf8(part.contentType)},
            {u"data"_qs, QString::fromLatin1(part.data.toBase64())},
        });
    }
    const ServiceBehaviour& behaviour = m_options.upload;
    // Modes that send the real reply, or half of it, also check the cookie and store the files. In
    // "reset", "no-head", "endless" and "gigabyte" no real reply goes out, so nothing is stored.
    const bool delivers = behaviour.mode == u"ok" || behaviour.mode == u"slow" || behaviour.mode == u"slow-body"
        || behaviour.mode == u"reset-body";
    QJsonArray storedAs;
    // Has to run before the record is built, because it fills storedAs.
    const RawReply reply = uploadReply(delivers ? u"ok"_qs : behaviour.mode, cookie, parts, framingError, storedAs);

    QJsonObject record = requestRecord(request);
    record.insert(u"cookie"_qs, QString::fromUtf8(cookie));
    record.insert(u"bodySize"_qs, request.body().size());
    record.insert(u"parts"_qs, recordedParts);
    record.insert(u"framingError"_qs, framingError);
    record.insert(u"storedAs"_qs, storedAs);
    m_uploadRecords.append(record);
    say(u"upload: "_qs + QString::number(parts.size()) + u" part(s), mode "_qs + behaviour.mode
        + (storedAs.isEmpty()
               ? QString()
               : u", stored as "_qs + QString::fromUtf8(QJsonDocument(storedAs).toJson(QJsonDocument::Compact))));
    answer(socket, behaviour, reply);
}

// "status" 0 means success here and 1 a refusal. Only "ok" checks the request and writes files;
// the other modes return canned replies, and their example names belong to no stored file.
RawReply StandIn::uploadReply(const QString& mode, const QByteArray& cookie, const QList<FormPart>& parts,
                              const QString& framingError, QJsonArray& storedAs)
{
    const QJsonArray exampleNames{u"stand-in-1.png"_qs, u"stand-in-2.png"_qs};
    if (mode == u"refuse")
        return jsonReply(200, {{u"status"_qs, 1}, {u"message"_qs, u"图片存储空间已满"_qs}});
    if (mode == u"refuse-silent")
        return jsonReply(200, {{u"status"_qs, 1}});
    if (mode == u"status-text")
        return jsonReply(200, {{u"status"_qs, u"0"_qs}, {u"filenames"_qs, exampleNames}});
    if (mode == u"wrong-type")
        return jsonReply(200, {{u"status"_qs, 0}, {u"filenames"_qs, QJsonArray{u"stand-in-1.png"_qs, 7}}});
    if (mode == u"no-filenames")
        return jsonReply(200, {{u"status"_qs, 0}});
    // Covers the fixed modes, which answer replaces, and the timing modes that deliver nothing.
    // For "endless" and "gigabyte" the status 200 of this empty reply is kept, without a content
    // type.
    if (mode != u"ok")
        return {};

    if (!framingError.isEmpty())
        return jsonReply(400, {{u"status"_qs, 1}, {u"message"_qs, QString(u"请求格式错误: "_qs + framingError)}});
    // The cookie must name a known account and carry the token that login issues for it, so an
    // upload works only with values from an earlier login or an equal calculation.
    const QString phone = cookieValue(cookie, u"myphone_number"_qs);
    if (!m_options.accounts.contains(phone) || cookieValue(cookie, u"key"_qs) != tokenFor(phone))
        return jsonReply(200, {{u"status"_qs, 1}, {u"message"_qs, u"登录已失效，请重新登录"_qs}});
    // Parts with another field name are recorded by onUpload but not stored, and a request with
    // only such parts is refused below.
    for (const FormPart& part : parts) {
        if (part.name == "files")
            storedAs.append(storeUpload(part));
    }
    if (storedAs.isEmpty())
        return jsonReply(200, {{u"status"_qs, 1}, {u"message"_qs, u"没有收到文件"_qs}});
    return jsonReply(200, {{u"status"_qs, 0}, {u"message"_qs, u"上传成功"_qs}, {u"filenames"_qs, storedAs}});
}

// Of the client's file name only a short alphanumeric suffix is used, so it cannot choose the
// path: "Photo.PNG" keeps ".png", "a.tar.gz" keeps ".gz", and "x.p-g" gets none.
QString StandIn::storeUpload(const FormPart& part)
{
    static const QRegularExpression plainSuffix(u"^[A-Za-z0-9]{1,8}$"_qs);
    const QString suffix = QFileInfo(QString::fromUtf8(part.fileName)).suffix();
    // The counter keeps names apart when several files arrive within one millisecond;
    // /_control/reset does not set it back.
    const QString name = u"img_"_qs + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd_HHmmsszzz"_qs) + u'_'
        + QString::number(++m_storedCount)
        + (plainSuffix.match(suffix).hasMatch() ? u'.' + suffix.toLower() : QString());
    const QString folder = m_options.stateDir + u"/uploads"_qs;
    // Repeated for each file, so the folder may be deleted while the service runs.
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(part.data) != part.data.size())
        say(u"cannot store "_qs + file.fileName() + u": "_qs + file.errorString());
    return name;
}

void StandIn::onControl(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    const QString service = query.queryItemValue(u"service"_qs);
    // Points into m_options, so a change through it takes effect from the next request on. It is
    // null for a missing or unknown service, which "received" and "reset" do not need.
    ServiceBehaviour* behaviour = service == u"login" ? &m_options.login
        : service == u"upload"                        ? &m_options.upload
                                                      : nullptr;
    if (path == u"/_control/received") {
        writeReply(socket, jsonReply(200, {{u"login"_qs, m_loginRecords}, {u"upload"_qs, m_uploadRecords}}));
    } else if (path == u"/_control/reset") {
        // Brings back the modes, delays and custom replies from the start and empties both
        // records. Stored files and the token secret stay, so tokens remain valid.
        m_options.login = m_startLogin;
        m_options.upload = m_startUpload;
        m_loginRecords = {};
        m_uploadRecords = {};
        writeControlReply(socket, 200, u"reset"_qs);
    } else if (path == u"/_control/mode" && behaviour) {
        const QString mode = query.queryItemValue(u"mode"_qs);
        // "custom" can be chosen only through /_control/reply, which brings the reply along with
        // it.
        if (!isMode(mode, service) || mode == u"custom")
            return writeControlReply(socket, 400, u"unknown mode: "_qs + mode);
        behaviour->mode = mode;
        // Without the parameter the service keeps the delay it had.
        if (query.hasQueryItem(u"delay"_qs))
            behaviour->delay = std::chrono::milliseconds(query.queryItemValue(u"delay"_qs).toLongLong());
        writeControlReply(socket, 200, service + u": "_qs + mode);
    } else if (path == u"/_control/reply" && behaviour) {
        behaviour->mode = u"custom"_qs;
        // The request body becomes the reply body byte for byte. With service=upload and
        // status=418, uploads are answered with 418 until the mode is changed or reset.
        behaviour->custom = {query.queryItemValue(u"status"_qs).toInt(),
                             query.queryItemValue(u"content-type"_qs, QUrl::FullyDecoded).toUtf8(), request.body()};
        writeControlReply(socket, 200, service + u": custom"_qs);
    } else {
        // Also answers "mode" and "reply" requests that name no known service.
        writeControlReply(socket, 400, u"unknown control request: "_qs + path);
    }
}
