#include "account/http_exchange.h"

#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QPointer>
#include <memory>

namespace tavrin {

namespace {

// One signal for "the awaited moment came", fed by the reply's finished, head and
// destroyed signals, so that a single timed wait covers all of them.
class Settled final : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void reached();
};

struct DeleteLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Codes below 200 are failures of the connection, the TLS session or a proxy; the codes
// above stand for an HTTP status that the service did send, except a garbled reply.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && (error < 200 || error == QNetworkReply::ProtocolFailure);
}

void guardBodySize(QNetworkReply* reply, const std::shared_ptr<bool>& oversized)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, oversized](qint64 received, qint64 total) {
        if (*oversized || (received <= replyBodyLimit && total <= replyBodyLimit))
            return;
        *oversized = true;
        reply->abort();
    });
}

ExchangeEnd readFinished(QNetworkReply* reply, bool oversized)
{
    ExchangeEnd end;
    if (oversized) {
        end.failure = u"响应体超过 "_qs + QString::number(replyBodyLimit / (1024 * 1024)) + u" MiB，已中断接收"_qs;
        return end;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(reply->error()) || !status.isValid()) {
        end.failure = reply->errorString();
        return end;
    }
    end.statusCode = status.toInt();
    end.body = reply->readAll();
    end.contentType = reply->rawHeader("Content-Type");
    return end;
}

// True when the reply finished, was destroyed or, when `headSuffices`, delivered its head
// within the limit (a negative limit never runs out).
QCoro::Task<bool> settle(QNetworkReply* reply, bool headSuffices, std::chrono::milliseconds limit)
{
    std::unique_ptr<Settled, DeleteLater> settled(new Settled);
    QObject::connect(reply, &QNetworkReply::finished, settled.get(), &Settled::reached);
    QObject::connect(reply, &QObject::destroyed, settled.get(), &Settled::reached);
    if (headSuffices)
        QObject::connect(reply, &QNetworkReply::metaDataChanged, settled.get(), &Settled::reached);
    co_return (co_await qCoro(settled.get(), &Settled::reached, limit)).has_value();
}

} // namespace

QCoro::Task<ExchangeEnd> finishExchange(QNetworkReply* reply, std::chrono::milliseconds limit, Deadline deadline)
{
    QPointer<QNetworkReply> guard(reply);
    auto oversized = std::make_shared<bool>(false);
    guardBodySize(reply, oversized);

    if (!reply->isFinished() && !co_await settle(reply, deadline == Deadline::replyHead, limit)) {
        if (guard)
            QObject::connect(guard, &QNetworkReply::finished, guard, &QObject::deleteLater);
        ExchangeEnd late;
        late.timedOut = true;
        co_return late;
    }
    // After the head the body may take its time: the limit no longer applies.
    if (guard && !guard->isFinished())
        co_await settle(guard, false, std::chrono::milliseconds{-1});
    if (!guard) {
        ExchangeEnd gone;
        gone.failure = u"请求已被中止"_qs;
        co_return gone;
    }
    ExchangeEnd end = readFinished(guard, *oversized);
    guard->deleteLater();
    co_return end;
}

} // namespace tavrin

#include "http_exchange.moc"
