/*
 * Runs a helper server as a child process and steers it over HTTP. start() launches it, reads its
 * output up to the ready line and takes two base addresses and a CA path from it. The control
 * calls build on the image address, so they need a successful start() first, and each blocks in
 * control() until a reply or a timeout.
 */
#include "stand_in_process.h"

#include "account/tls_trust.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace tavrin::test {

StandInProcess::StandInProcess()
{
    // Errors go to the test's own error output, which keeps them out of the text that start()
    // parses.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that crashes or is killed runs no destructor; the stand-in must not outlive it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
}

StandInProcess::~StandInProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString StandInProcess::start()
{
    if (!m_state.isValid())
        return u"no temporary state folder"_qs;
    m_process.start(QStringLiteral(TAVRIN_DEV_SERVICES),
                    {u"--state-dir"_qs, m_state.path(), u"--login-port"_qs, u"0"_qs, u"--image-port"_qs, u"0"_qs});
    // The first start makes a CA and a certificate with openssl, which takes a moment.
    const QDeadlineTimer deadline(30'000);
    QByteArray said;
    // Output arrives in arbitrary pieces, so it is collected until the marker appears; the 30
    // seconds cover the whole wait, not each read.
    while (!said.contains("ready\n")) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return u"the stand-in did not become ready; it said: "_qs + QString::fromUtf8(said);
        said += m_process.readAllStandardOutput();
    }
    for (const QByteArray& line : said.split('\n')) {
        // The offsets are the prefix lengths: 15 characters for both services, 16 for the
        // certificate.
        if (line.startsWith("login service: "))
            m_loginBase = QUrl(QString::fromUtf8(line.mid(15)));
        else if (line.startsWith("image service: "))
            m_imageBase = QUrl(QString::fromUtf8(line.mid(15)));
        else if (line.startsWith("CA certificate: "))
            m_caFile = QString::fromUtf8(line.mid(16));
    }
    return m_loginBase.isValid() && m_imageBase.isValid() && !m_caFile.isEmpty()
        ? QString()
        : u"the stand-in did not name its addresses: "_qs + QString::fromUtf8(said);
}

std::optional<QByteArray> StandInProcess::control(const QString& pathAndQuery, const QByteArray& body, bool post)
{
    const QUrl url(m_imageBase.toString() + pathAndQuery);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_qs);
    QNetworkReply* reply = post ? m_control.post(request, body) : m_control.get(request);
    QEventLoop loop;
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Skips the loop when the reply has already finished, as its signal would not come again.
    if (!reply->isFinished())
        loop.exec();
    std::optional<QByteArray> answer;
    // HTTP error statuses count as errors here too, while a success with an empty body still
    // yields a value, hence the has_value() checks in the callers.
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

bool StandInProcess::setMode(const QString& service, const QString& mode, int delayMs)
{
    QUrlQuery query{{u"service"_qs, service}, {u"mode"_qs, mode}};
    if (delayMs >= 0)
        query.addQueryItem(u"delay"_qs, QString::number(delayMs));
    return control(u"/_control/mode?"_qs + query.toString(QUrl::FullyEncoded), {}, true).has_value();
}

bool StandInProcess::setReply(const QString& service, int status, const QByteArray& contentType, const QByteArray& body)
{
    // Encoding keeps the type a single query value: "text/html; charset=utf-8" becomes
    // "text%2Fhtml%3B%20charset%3Dutf-8".
    const QString query = u"service="_qs + service + u"&status="_qs + QString::number(status) + u"&content-type="_qs
        + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(contentType)));
    return control(u"/_control/reply?"_qs + query, body, true).has_value();
}

bool StandInProcess::reset()
{
    return control(u"/_control/reset"_qs, {}, true).has_value();
}

QJsonObject StandInProcess::received()
{
    // A failed request or a body that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(control(u"/_control/received"_qs, {}, false).value_or(QByteArray())).object();
}

QSslConfiguration StandInProcess::trustingTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    configureTrust(tls, m_caFile);
    return tls;
}

} // namespace tavrin::test
