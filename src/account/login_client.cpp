/*
 * Builds the login request, sends it and sorts whatever comes back into a LoginOutcome. login()
 * forms the address, starts the GET and waits for finishExchange() under the time limit. It then
 * settles in turn a time-out, an exchange without a status code, a receiver that is gone and a
 * status other than 200; what is left goes to parseLoginReply(). One helper builds both the real
 * address for the request and the masked one for the console and for failure texts.
 */
#include "account/login_client.h"

#include "account/http_exchange.h"
#include "account/login_values.h"
#include "account/reply_text.h"
#include "common/debug_console.h"
#include "common/failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavrin {

namespace {

const QString mask = u"***"_qs;

LoginOutcome outcomeOf(LoginOutcome::Kind kind, const QString& reason = {})
{
    LoginOutcome outcome;
    outcome.kind = kind;
    outcome.reason = reason;
    return outcome;
}

QString maskedReplyText(QJsonObject reply)
{
    // The argument is the function's own copy, so the mask does not reach the object the token is
    // read from. A reply without "info" is left without it: {"status":0} is logged as it is,
    // {"status":1,"info":"abc"} as {"info":"***","status":1}.
    if (reply.contains(u"info"))
        reply.insert(u"info", mask);
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// For the console only: a body that does not decode is still worth seeing.
QString bodyForConsole(const ExchangeEnd& end)
{
    try {
        return decodeByContentType(end.body, end.contentType);
    } catch (const Failure&) {
        return QString::fromUtf8(end.body);
    }
}

// Some failure texts of Qt quote the request address, and with it the password.
QString withoutAddress(QString text, const QUrl& address, const QString& maskedAddress)
{
    // The three forms can differ once a value holds escaped characters, so each one is replaced.
    for (const QString& form : {address.toString(QUrl::FullyEncoded), address.toString(), address.toDisplayString()})
        text.replace(form, maskedAddress);
    return text;
}

LoginOutcome failedWith(const QString& text)
{
    console::writeLine(u"Error during login: "_qs + text);
    return outcomeOf(LoginOutcome::Kind::failed, text);
}

} // namespace

LoginOutcome parseLoginReply(QByteArrayView body, QByteArrayView contentTypeHeader, QString* loggedReply)
{
    try {
        const QJsonObject reply = parseJsonObject(decodeByContentType(body, contentTypeHeader));
        // Filled before the fields are checked, so a refusal or an unusable token still leaves
        // something to log. When decoding or parsing throws, the caller's string stays untouched.
        if (loggedReply)
            *loggedReply = maskedReplyText(reply);
        // A missing "status" or the text "1" counts as a refusal too, not as a failure.
        if (!isNumberEqualTo(reply.value(u"status"), 1)) {
            const QJsonValue message = reply.value(u"message");
            const bool silent = message.isUndefined() || message.isNull();
            return outcomeOf(LoginOutcome::Kind::refused, silent ? u"未知错误"_qs : jsonText(message));
        }
        const QJsonValue info = reply.value(u"info");
        // A null is neither undefined nor a text: {"status":1,"info":null} ends as failed, while a
        // missing "info" is accepted without a token.
        if (!info.isUndefined() && !info.isString())
            throw Failure(u"登录响应中的 \"info\" 不是文本"_qs);
        // The token goes into a request header later: one that would change that header is refused.
        if (info.isString() && !isCookieValue(info.toString()))
            throw Failure(u"登录服务返回的令牌含有不允许的字符（空格、引号、分号、换行等），无法使用"_qs);
        LoginOutcome accepted = outcomeOf(LoginOutcome::Kind::accepted);
        // An empty text passes the checks above and gives a token that is set but empty, which
        // callers can tell from nullopt.
        if (info.isString())
            accepted.token = info.toString();
        return accepted;
    } catch (const Failure& failure) {
        return outcomeOf(LoginOutcome::Kind::failed, failure.description());
    }
}

LoginClient::LoginClient(QNetworkAccessManager& network, QUrl serviceBase, std::chrono::milliseconds limit,
                         QSslConfiguration tls)
    : m_network(&network)
    , m_serviceBase(std::move(serviceBase))
    , m_limit(limit)
    , m_tls(std::move(tls))
{
}

QString LoginClient::addressText(const QString& phone, const QByteArray& encodedPassword) const
{
    // The path and query are appended as text, so a query or fragment of the base would end up in
    // front of them. A base path "/api//" is cut to "/api", which keeps a double slash out of the
    // result.
    QString base = m_serviceBase.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(u'/'))
        base.chop(1);
    // Both values as query components: every byte outside the unreserved set is escaped, so
    // '+', '&', '=', '#' and the space reach the service as they were typed.
    return base + u"/qorlan/user/login?phone_number="_qs + QString::fromLatin1(QUrl::toPercentEncoding(phone))
        + u"&password="_qs + QString::fromLatin1(encodedPassword);
}

QUrl LoginClient::loginAddress(const QString& phone, const QString& password) const
{
    // The text is escaped already, 'a+b' being 'a%2Bb' by now, so strict parsing is used instead
    // of the tolerant mode that repairs its input.
    return QUrl(addressText(phone, QUrl::toPercentEncoding(password)), QUrl::StrictMode);
}

QString LoginClient::maskedLoginAddress(const QString& phone) const
{
    // The mask goes in where the encoded password would; escaping it as well would show %2A%2A%2A.
    return addressText(phone, mask.toLatin1());
}

// The arguments are taken by value so that they live in the coroutine's frame for as long as the
// login runs.
QCoro::Task<LoginOutcome> LoginClient::login(QString phone, QString password)
{
    // Everything needed after the wait is copied: the client may be gone by then.
    const QPointer<QNetworkAccessManager> network = m_network;
    const std::function<bool()> receiverExists = m_receiverExists;
    const QUrl address = loginAddress(phone, password);
    const QString shownAddress = maskedLoginAddress(phone);
    console::writeLine(u"Attempting login to: "_qs + shownAddress);
    if (!network)
        co_return failedWith(u"网络访问不可用"_qs);

    QNetworkRequest request(address);
    request.setSslConfiguration(m_tls);
    // The password travels in the query: a redirect must never carry it to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Code below this wait uses locals and no members; anything more it needs has to be copied
    // above.
    const ExchangeEnd end = co_await finishExchange(network->get(request), m_limit, Deadline::wholeReply);

    if (end.timedOut) {
        console::writeLine(u"Login timed out."_qs);
        co_return outcomeOf(LoginOutcome::Kind::timedOut);
    }
    // Without a status code there is no HTTP answer to judge. This must come before the lines that
    // dereference statusCode.
    if (!end.statusCode)
        co_return failedWith(withoutAddress(end.failure, address, shownAddress));
    if (receiverExists && !receiverExists()) {
        console::writeLine(u"Login response received but widget is disposed."_qs);
        co_return outcomeOf(LoginOutcome::Kind::receiverGone);
    }
    if (*end.statusCode != 200) {
        console::writeLine(u"Login failed with status code: "_qs + QString::number(*end.statusCode) + u", body: "_qs
                           + bodyForConsole(end));
        LoginOutcome answered = outcomeOf(LoginOutcome::Kind::httpError);
        answered.statusCode = *end.statusCode;
        co_return answered;
    }
    QString loggedReply;
    LoginOutcome outcome = parseLoginReply(end.body, end.contentType, &loggedReply);
    if (!loggedReply.isNull())
        console::writeLine(u"Login response: "_qs + loggedReply);
    // parseLoginReply() writes nothing itself, so its failures get their console line here. A
    // refusal is already visible in the logged reply.
    if (outcome.kind == LoginOutcome::Kind::failed)
        console::writeLine(u"Error during login: "_qs + outcome.reason);
    co_return outcome;
}

} // namespace tavrin
