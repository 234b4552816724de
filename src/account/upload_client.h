#pragma once

#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;

namespace tavrin {

struct UploadOutcome
{
    enum class Kind { uploaded, preparationFailed, refused, httpError, timedOut, failed };
    Kind kind = Kind::failed;
    QStringList names; // uploaded
    QString reason; // refused: "message" or "未知 API 错误"; failed / preparationFailed: failure text
    QString failedPath; // preparationFailed
    int statusCode = 0; // httpError
    QString serviceStatus; // refused: the text form of "status" as the service sent it ("null" when absent)
};

// The reply of the image service with status 200: strict UTF-8, a JSON object, "status" the
// number 0 and "filenames" an array of texts for success. Never throws: a failure is
// Kind::failed with its text.
UploadOutcome parseUploadReply(QByteArrayView body);

// The screenshot upload: one multipart/form-data POST of <serverBase>/doc/img/upload.
class UploadClient
{
public:
    // `headLimit` covers sending the request and receiving the reply's head, not the reply
    // body. `tls` matters only when the server address is an HTTPS one.
    UploadClient(QNetworkAccessManager& network, QUrl serverBase, std::chrono::milliseconds headLimit,
                 QSslConfiguration tls = QSslConfiguration::defaultConfiguration());

    // The Cookie header, the two values inserted as they are; upload() sends it only for a
    // phone number and a token that isPhoneNumber and isCookieValue accept.
    static QString cookieHeader(const QString& phone, const QString& token);

    QUrl uploadAddress() const;

    // Builds the request (a "files" part per path, in order, named by the base name, typed
    // application/octet-stream; the Cookie header), sends it and reads the reply. Writes its
    // debug lines itself, the token masked. Never throws. The client may be destroyed while
    // an upload runs; the network manager must outlive the task.
    QCoro::Task<UploadOutcome> upload(QStringList paths, QString phone, QString token);

private:
    QPointer<QNetworkAccessManager> m_network;
    QUrl m_serverBase;
    std::chrono::milliseconds m_headLimit;
    QSslConfiguration m_tls;
};

} // namespace tavrin
