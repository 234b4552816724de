#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

class QNetworkReply;

namespace tavrin {

// Replies larger than this are broken off: the services answer with a few hundred bytes,
// and a runaway body must not fill the memory of a desktop program.
inline constexpr qint64 replyBodyLimit = 4 * 1024 * 1024;

// After the head, a body that sends nothing for this many times the limit is broken off.
inline constexpr int bodySilenceFactor = 10;

// What the time limit of an exchange covers.
enum class Deadline {
    wholeReply, // the request and the complete reply
    replyHead, // sending the request and receiving the reply's status line and headers; then
               // only a body silent for bodySilenceFactor times the limit ends the exchange
};

// How an exchange ended.
struct ExchangeEnd
{
    bool timedOut = false;
    std::optional<int> statusCode; // the service answered with this HTTP status (body complete)
    QByteArray body;
    QByteArray contentType; // the reply's Content-Type header, as sent
    QString failure; // set when the exchange failed otherwise: connection, TLS, broken or oversized reply
};

// Waits for `reply` within `limit` as `deadline` says and reads it. Takes the reply over: it
// is freed when read, or, after a time-out, when it finishes on its own (it is not cancelled,
// and its late result is ignored). A body over replyBodyLimit is broken off as a failure.
QCoro::Task<ExchangeEnd> finishExchange(QNetworkReply* reply, std::chrono::milliseconds limit, Deadline deadline);

} // namespace tavrin
