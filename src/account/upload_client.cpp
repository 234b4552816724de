/*
 * Sends screenshots in one multipart POST and turns whatever comes back into an UploadOutcome.
 * upload() checks the login values, has buildBody() open the files, posts the request and waits in
 * finishExchange(). It then sorts the result in a fixed order: timeout, no status code, a status
 * other than 200, and lastly the body through parseUploadReply(). Failures caught along the way
 * become outcome kinds, so a caller branches on the kind and reads the fields that belong to it.
 */
#include "account/upload_client.h"

#include "account/http_exchange.h"
#include "account/login_values.h"
#include "account/reply_text.h"
#include "common/debug_console.h"
#include "common/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace tavrin {

namespace {

UploadOutcome outcomeOf(UploadOutcome::Kind kind, const QString& reason = {})
{
    UploadOutcome outcome;
    outcome.kind = kind;
    outcome.reason = reason;
    return outcome;
}

// Thrown by buildBody() and caught in upload(); the path travels apart from the error text so that
// the outcome can name the file.
struct PreparationFailure
{
    QString path;
    QString text;
};

// The file name parameter of a form-data part: quotes and line breaks are escaped as the
// form-data standard describes, the rest goes as UTF-8.
QByteArray fileNameParameter(const QString& path)
{
    // Only the base name goes into the request, not the local directories. A file called a"b.png
    // is sent as a%22b.png, since a bare quote would end the parameter early.
    QByteArray name = QFileInfo(path).fileName().toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return name;
}

// A part per path, in order. The files stay open, owned by the body, until it is sent.
std::unique_ptr<QHttpMultiPart> buildBody(const QStringList& paths)
{
    auto body = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const QString& path : paths) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw PreparationFailure{path, file->errorString()};
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"files\"; filename=\"" + fileNameParameter(path) + '"');
        part.setRawHeader("Content-Type", "application/octet-stream");
        part.setBodyDevice(file.get());
        // setBodyDevice() does not take ownership. As a child of the body the file stays open
        // while it is read and is closed when the body is deleted, also when a later path throws.
        file.release()->setParent(body.get());
        body->append(part);
        console::writeLine(u"添加文件到请求: "_qs + path);
    }
    return body;
}

// Logs and builds the outcome in one step, so that upload() can leave with a single co_return.
UploadOutcome failedWith(const QString& text)
{
    console::writeLine(u"图片上传时发生错误: "_qs + text);
    return outcomeOf(UploadOutcome::Kind::failed, text);
}

QString namesText(const QStringList& names)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

} // namespace

UploadOutcome parseUploadReply(QByteArrayView body)
{
    try {
        // A Failure thrown anywhere in this block, here or by the checks below, ends in the catch
        // as Kind::failed.
        const QJsonObject reply = parseJsonObject(decodeUtf8Body(body));
        const QJsonValue status = reply.value(u"status");
        const QJsonValue filenames = reply.value(u"filenames");
        // A reply with status 0 but no "filenames", or a null one, counts as refused too. An empty
        // array passes and gives an upload with no names.
        if (!isNumberEqualTo(status, 0) || filenames.isUndefined() || filenames.isNull()) {
            const QJsonValue message = reply.value(u"message");
            const bool silent = message.isUndefined() || message.isNull();
            UploadOutcome refused
                = outcomeOf(UploadOutcome::Kind::refused, silent ? u"未知 API 错误"_qs : jsonText(message));
            // Quoted when a text, so that "0" and 0 look different on the console.
            refused.serviceStatus = status.isString() ? u'"' + status.toString() + u'"' : jsonText(status);
            return refused;
        }
        if (!filenames.isArray())
            throw Failure(u"上传响应中的 \"filenames\" 不是数组"_qs);
        QStringList names;
        // One element that is not a text rejects the whole reply; the names gathered so far are
        // dropped with it.
        for (const QJsonValue& name : filenames.toArray()) {
            if (!name.isString())
                throw Failure(u"上传响应中的 \"filenames\" 含有非文本元素: "_qs + jsonText(name));
            names.append(name.toString());
        }
        UploadOutcome uploaded = outcomeOf(UploadOutcome::Kind::uploaded);
        uploaded.names = names;
        return uploaded;
    } catch (const Failure& failure) {
        return outcomeOf(UploadOutcome::Kind::failed, failure.description());
    }
}

UploadClient::UploadClient(QNetworkAccessManager& network, QUrl serverBase, std::chrono::milliseconds headLimit,
                           QSslConfiguration tls)
    : m_network(&network)
    , m_serverBase(std::move(serverBase))
    , m_headLimit(headLimit)
    , m_tls(std::move(tls))
{
}

QString UploadClient::cookieHeader(const QString& phone, const QString& token)
{
    return u"myphone_number="_qs + phone + u"; key="_qs + token;
}

QUrl UploadClient::uploadAddress() const
{
    // The path is appended to the end of this text, so a query or fragment left in place would
    // swallow it.
    QString base = m_serverBase.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Trailing slashes go before the join: a base path of /a// gives /a/doc/img/upload, without a
    // doubled slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + u"/doc/img/upload"_qs, QUrl::StrictMode);
}

// The parameters are taken by value, so the coroutine's own frame holds them across the wait.
QCoro::Task<UploadOutcome> UploadClient::upload(QStringList paths, QString phone, QString token)
{
    // Everything needed after the wait is copied: the client may be gone by then.
    const QPointer<QNetworkAccessManager> network = m_network;
    const QUrl address = uploadAddress();
    // Both values go into the header as they are: a value that would add cookies or headers of
    // its own never leaves the program.
    if (!isPhoneNumber(phone) || !isCookieValue(token))
        co_return failedWith(u"登录信息含有不允许的字符，无法放入请求，请重新登录"_qs);
    // The log line uses the same builder as the request below, with asterisks in place of the
    // token.
    console::writeLine(u"构造的 Cookie Header: "_qs + cookieHeader(phone, u"***"_qs));

    std::unique_ptr<QHttpMultiPart> body;
    // One file that cannot be opened stops the upload before anything is sent; the files already
    // opened are closed with the partial body.
    try {
        body = buildBody(paths);
    } catch (const PreparationFailure& failure) {
        console::writeLine(u"添加文件 "_qs + failure.path + u" 到请求时出错: "_qs + failure.text);
        UploadOutcome unprepared = outcomeOf(UploadOutcome::Kind::preparationFailed, failure.text);
        unprepared.failedPath = failure.path;
        co_return unprepared;
    }

    console::writeLine(u"发送图片上传请求至: "_qs + address.toString());
    // The QPointer is null once the manager is destroyed. Leaving here frees the body and closes
    // its files.
    if (!network)
        co_return failedWith(u"网络访问不可用"_qs);
    QNetworkRequest request(address);
    request.setRawHeader("Cookie", cookieHeader(phone, token).toUtf8());
    // Only the Cookie header above: nothing from the manager's cookie jar joins it.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(m_tls);
    // The Cookie header carries the token: a redirect must never carry it to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = network->post(request, body.get());
    // post() does not own the body, which must outlive the sending. Parenting it to the reply ties
    // the body and its open files to the reply's lifetime.
    body.release()->setParent(reply);
    // m_headLimit is read before the coroutine suspends; after the wait no member is touched.
    const ExchangeEnd end = co_await finishExchange(reply, m_headLimit, Deadline::replyHead);

    // Tested first, so a timeout is reported as one whatever else the exchange holds.
    if (end.timedOut) {
        console::writeLine(u"图片上传请求超时"_qs);
        co_return outcomeOf(UploadOutcome::Kind::timedOut);
    }
    if (!end.statusCode)
        co_return failedWith(end.failure);
    if (*end.statusCode != 200) {
        // fromUtf8() replaces invalid bytes instead of failing, so an error page in another
        // encoding can still be logged.
        console::writeLine(u"图片上传 HTTP 错误: "_qs + QString::number(*end.statusCode) + u", 响应: "_qs
                           + QString::fromUtf8(end.body));
        UploadOutcome answered = outcomeOf(UploadOutcome::Kind::httpError);
        answered.statusCode = *end.statusCode;
        co_return answered;
    }
    // Decoding for the log is strict: a body that is not UTF-8 ends here and does not reach
    // parseUploadReply().
    try {
        console::writeLine(u"图片上传响应体: "_qs + decodeUtf8Body(end.body));
    } catch (const Failure& failure) {
        co_return failedWith(failure.description());
    }
    UploadOutcome outcome = parseUploadReply(end.body);
    switch (outcome.kind) {
    case UploadOutcome::Kind::uploaded:
        console::writeLine(u"图片上传成功！服务器文件名: "_qs + namesText(outcome.names));
        break;
    case UploadOutcome::Kind::refused:
        console::writeLine(u"图片上传 API 错误: status="_qs + outcome.serviceStatus + u", message="_qs
                           + outcome.reason);
        break;
    // parseUploadReply() returns just one other kind, failed.
    default:
        console::writeLine(u"图片上传时发生错误: "_qs + outcome.reason);
        break;
    }
    co_return outcome;
}

} // namespace tavrin
