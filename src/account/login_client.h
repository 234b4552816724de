#pragma once

#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tavrin {

struct LoginOutcome
{
    enum class Kind {
        accepted,
        refused,
        httpError,
        timedOut,
        failed,
        receiverGone, // a reply came but the receiver check said nobody waits for it any more
    };
    Kind kind = Kind::failed;
    std::optional<QString> token; // accepted: "info" (absent -> nullopt)
    QString reason; // refused: text form of "message", or "未知错误" when absent/null; failed: the failure's text
    int statusCode = 0; // httpError
};

// The reply of the login service with status 200, read as the program relies on it: the body
// decoded by the charset of `contentTypeHeader`, parsed as a JSON object, "status" the number
// 1 for success with "info" a text or absent. Never throws: a failure is Kind::failed with
// its text. When the body parsed, `loggedReply` receives the object as compact JSON with the
// value of "info" masked, for the debug console.
LoginOutcome parseLoginReply(QByteArrayView body, QByteArrayView contentTypeHeader, QString* loggedReply = nullptr);

// The login request: one HTTPS GET of <serviceBase>/qorlan/user/login with the phone number
// and the password as percent-encoded query components.
class LoginClient
{
public:
    // `limit` covers the whole exchange. `tls` holds the trusted authorities (configureTrust).
    LoginClient(QNetworkAccessManager& network, QUrl serviceBase, std::chrono::milliseconds limit,
                QSslConfiguration tls = QSslConfiguration::defaultConfiguration());

    // Asked when a reply arrives; false means the receiver is gone and the reply is dropped
    // with the line "Login response received but widget is disposed.".
    void setReceiverCheck(std::function<bool()> receiverExists) { m_receiverExists = std::move(receiverExists); }

    // The request address, and its form for the console with the password replaced by "***".
    QUrl loginAddress(const QString& phone, const QString& password) const;
    QString maskedLoginAddress(const QString& phone) const;

    // Sends the request and reads the reply. Writes the debug lines "Attempting login to: ",
    // "Login response: ", "Login failed with status code: ", "Login timed out." and
    // "Error during login: " itself; neither the password nor the token reaches the console.
    // Never throws. The client may be destroyed while a login runs; the network manager must
    // outlive the task.
    QCoro::Task<LoginOutcome> login(QString phone, QString password);

private:
    QString addressText(const QString& phone, const QByteArray& encodedPassword) const;

    QPointer<QNetworkAccessManager> m_network;
    QUrl m_serviceBase;
    std::chrono::milliseconds m_limit;
    QSslConfiguration m_tls;
    std::function<bool()> m_receiverExists;
};

} // namespace tavrin
