#include "account/http_exchange.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace tavrin {

namespace {

// Resumes the awaiting coroutine once: at the first of the reply's finished, destroyed or,
// when the head suffices, head signals, or when the limit runs out (a negative limit never
// does). QCoro's own signal awaiter is not used here: it resumes through queued calls and
// breaks when the reply sends its head and its end in one go, before the first call arrives.
class Settle
{
public:
    // With `silence`, the limit starts again whenever data arrives: it bounds a pause, not the whole wait.
    Settle(QNetworkReply* reply, bool headSuffices, std::chrono::milliseconds limit, bool silence = false)
        : m_state(std::make_shared<State>(reply, headSuffices, limit, silence))
    {
    }

    bool await_ready() const noexcept { return !m_state->reply || m_state->reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting) { m_state->start(awaiting); }
    bool await_resume() const noexcept { return m_state->inTime; }

private:
    // Shared, because QCoro copies an awaiter before it awaits it.
    struct State
    {
        State(QNetworkReply* watched, bool head, std::chrono::milliseconds within, bool silence)
            : reply(watched)
            , headSuffices(head)
            , limit(within)
            , restartOnData(silence)
        {
        }
        ~State()
        {
            if (!context)
                return;
            if (reply)
                QObject::disconnect(reply, nullptr, context.get(), nullptr);
            if (timer)
                timer->stop();
            // Not deleted at once: the resumption may be running inside a call delivered to it.
            context.release()->deleteLater();
        }

        void start(std::coroutine_handle<> awaiting)
        {
            this->awaiting = awaiting;
            context = std::make_unique<QObject>();
            QObject::connect(reply, &QNetworkReply::finished, context.get(), [this] { reach(true); });
            QObject::connect(reply, &QObject::destroyed, context.get(), [this] { reach(true); });
            if (headSuffices)
                QObject::connect(reply, &QNetworkReply::metaDataChanged, context.get(), [this] { reach(true); });
            if (limit.count() >= 0) {
                timer = new QTimer(context.get());
                timer->setSingleShot(true);
                QObject::connect(timer, &QTimer::timeout, context.get(), [this] { reach(false); });
                timer->start(limit);
                if (restartOnData)
                    QObject::connect(reply, &QNetworkReply::downloadProgress, context.get(), [this] {
                        if (!reached)
                            timer->start(limit);
                    });
            }
        }

        void reach(bool reachedInTime)
        {
            if (reached)
                return;
            reached = true;
            inTime = reachedInTime;
            if (reply)
                QObject::disconnect(reply, nullptr, context.get(), nullptr);
            if (timer)
                timer->stop();
            // Resumed from the event loop, never from inside the reply's own signal.
            QMetaObject::invokeMethod(
                context.get(), [resume = awaiting] { resume.resume(); }, Qt::QueuedConnection);
        }

        QPointer<QNetworkReply> reply;
        bool headSuffices;
        std::chrono::milliseconds limit;
        bool restartOnData;
        std::unique_ptr<QObject> context;
        QTimer* timer = nullptr;
        std::coroutine_handle<> awaiting;
        bool reached = false;
        bool inTime = true;
    };

    std::shared_ptr<State> m_state;
};

// Codes below 200 are failures of the connection, the TLS session or a proxy; the codes
// above stand for an HTTP status that the service did send, except a garbled reply.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && (error < 200 || error == QNetworkReply::ProtocolFailure);
}

void guardBodySize(QNetworkReply* reply, const std::shared_ptr<bool>& oversized)
{
    // The network thread reads ahead of this one; unbounded, a busy window would let it take in
    // hundreds of megabytes of an oversized body before the checks below run. Bounded to twice
    // the limit: the network thread stops short of a full buffer, so it must hold more than the
    // limit for the arrived bytes to pass it.
    reply->setReadBufferSize(2 * replyBodyLimit);
    const auto cutOffPast = [reply, oversized](qint64 bytes) {
        if (*oversized || bytes <= replyBodyLimit)
            return;
        *oversized = true;
        reply->abort();
    };
    // A length in the head is enough to refuse the body before it comes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cutOffPast] {
        bool known = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            cutOffPast(declared);
    });
    // Nothing is read before the end, so what is available is all that arrived. Looked at on
    // every chunk: progress signals are spaced out, and the last one before a full buffer may
    // lie under the limit.
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, cutOffPast] { cutOffPast(reply->bytesAvailable()); });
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

} // namespace

QCoro::Task<ExchangeEnd> finishExchange(QNetworkReply* reply, std::chrono::milliseconds limit, Deadline deadline)
{
    QPointer<QNetworkReply> guard(reply);
    auto oversized = std::make_shared<bool>(false);
    guardBodySize(reply, oversized);

    Settle head(reply, deadline == Deadline::replyHead, limit);
    if (!co_await head) {
        if (guard && guard->isFinished())
            guard->deleteLater();
        else if (guard)
            QObject::connect(guard, &QNetworkReply::finished, guard, &QObject::deleteLater);
        ExchangeEnd late;
        late.timedOut = true;
        co_return late;
    }
    // After the head the body may take its time: the limit no longer applies to it. Only a
    // body that stops arriving altogether, for many times the limit, is broken off, so that
    // a stalled service cannot hold a generation for ever.
    if (guard && !guard->isFinished()) {
        const bool arriving = co_await Settle(guard, false, limit * bodySilenceFactor, true);
        if (!arriving && guard) {
            QObject::connect(guard, &QNetworkReply::finished, guard, &QObject::deleteLater);
            guard->abort();
            ExchangeEnd stalled;
            stalled.failure = u"响应体接收中断: "_qs + QString::number((limit * bodySilenceFactor).count() / 1000.0)
                + u" 秒内没有收到数据";
            co_return stalled;
        }
    }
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
