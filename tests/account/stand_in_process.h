#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>

namespace tavrin::test {

// The stand-in's account.
inline const QString standInPhone = QStringLiteral("13800000000");
inline const QString standInPassword = QStringLiteral("tavrin");

// The stand-in services (tools/dev-services) as a child process on loopback, with a fresh
// state folder and free ports, steered through its control endpoints.
class StandInProcess
{
public:
    StandInProcess();
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    // Starts it and waits until it says "ready"; the error text when it does not.
    QString start();

    QUrl loginBase() const { return m_loginBase; }
    QUrl imageBase() const { return m_imageBase; }
    QString caFile() const { return m_caFile; }
    // TLS settings that trust the stand-in's own authority as well as the system's.
    QSslConfiguration trustingTls() const;

    // Each returns false when the stand-in refuses or does not answer.
    bool setMode(const QString& service, const QString& mode, int delayMs = -1);
    bool setReply(const QString& service, int status, const QByteArray& contentType, const QByteArray& body);
    bool reset();
    // {"login": [requests], "upload": [requests]} as the services received them.
    QJsonObject received();

private:
    std::optional<QByteArray> control(const QString& pathAndQuery, const QByteArray& body, bool post);

    QTemporaryDir m_state;
    QProcess m_process;
    QNetworkAccessManager m_control;
    QUrl m_loginBase;
    QUrl m_imageBase;
    QString m_caFile;
};

} // namespace tavrin::test
