#pragma once

#include "raw_http.h"

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <chrono>

struct ServerIdentity;
class HttpEndpoint;
class QHttpServerRequest;
class QTcpSocket;

// How one service answers: a mode (see StandIn::modeHelp), the delay of the slow modes and,
// in mode "custom", the reply to send.
struct ServiceBehaviour
{
    QString mode = QStringLiteral("ok");
    std::chrono::milliseconds delay{90'000};
    RawReply custom;
};

struct StandInOptions
{
    QString stateDir;
    QMap<QString, QString> accounts; // phone number -> password
    ServiceBehaviour login;
    ServiceBehaviour upload;
};

// The stand-in login service (HTTPS) and image service (HTTP, also serving the web site page
// and the control endpoints under /_control/). It records every request the services receive.
class StandIn final : public QObject
{
public:
    StandIn(StandInOptions options, const ServerIdentity& identity, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free one. Throws std::runtime_error.
    void listen(quint16 loginPort, quint16 imagePort);
    quint16 loginPort() const;
    quint16 imagePort() const;

    static bool isMode(const QString& mode, const QString& service);
    static QString modeHelp();

private:
    void onLogin(const QHttpServerRequest& request, QTcpSocket* socket);
    void onImage(const QHttpServerRequest& request, QTcpSocket* socket);
    void onUpload(const QHttpServerRequest& request, QTcpSocket* socket);
    void onControl(const QHttpServerRequest& request, QTcpSocket* socket);

    RawReply loginReply(const QString& mode, const QString& phone, const QString& password) const;
    RawReply uploadReply(const QString& mode, const QByteArray& cookie, const QList<struct FormPart>& parts,
                         const QString& framingError, QJsonArray& storedAs);
    void answer(QTcpSocket* socket, const ServiceBehaviour& behaviour, const RawReply& serviceReply);
    QString tokenFor(const QString& phone) const;
    QString storeUpload(const struct FormPart& part);

    StandInOptions m_options;
    const ServiceBehaviour m_startLogin;
    const ServiceBehaviour m_startUpload;
    QByteArray m_tokenSecret;
    int m_storedCount = 0;
    QJsonArray m_loginRecords;
    QJsonArray m_uploadRecords;
    HttpEndpoint* m_login;
    HttpEndpoint* m_image;
};
