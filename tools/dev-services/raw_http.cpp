/*
 * Writes HTTP/1.1 replies straight onto a socket in separable steps, so a caller can delay the
 * body, cut it short or never finish it. writeReply is the plain path, head then body then close;
 * streamReply builds its own head and refills the socket as it drains. All replies announce that
 * the connection closes, so none is reused for a second request.
 */
#include "raw_http.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {

// Codes not listed get a placeholder, so a custom 418 goes out as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

} // namespace

void writeHead(QTcpSocket* socket, const RawReply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    // The length is that of the whole body even if the caller sends less of it, which is how a
    // client can notice a body that was cut off.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
}

void streamReply(QTcpSocket* socket, const RawReply& reply, qint64 length)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(reply.body.size() + length) + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n" + reply.body);
    // Shared, because each connection below keeps its own copy of `feed` and all of them must
    // count down the same number.
    auto remaining = std::make_shared<qint64>(length);
    auto feed = [socket, remaining] {
        static const QByteArray filler(256 * 1024, 'x');
        // A TLS socket hands what it is given on to its encrypted buffer at once.
        const auto* tls = qobject_cast<QSslSocket*>(socket);
        const auto pending
            = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
        // Refills only while less than 1 MiB waits, so an unread stream stays below 1.25 MiB: the
        // limit plus one 256 KiB block. Once closing has begun the state is no longer connected,
        // and late signals do nothing.
        while (socket->state() == QAbstractSocket::ConnectedState && pending() < 1024 * 1024) {
            const qint64 size = *remaining < 0 ? filler.size() : std::min<qint64>(filler.size(), *remaining);
            if (size == 0) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(filler.constData(), size);
            if (*remaining > 0)
                *remaining -= size;
        }
    };
    // Queued: a TLS socket may report bytes written from inside write().
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, feed, Qt::QueuedConnection);
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, feed, Qt::QueuedConnection);
    // The first call fills the buffer; after that the signals keep it going.
    feed();
}

void writeBody(QTcpSocket* socket, const RawReply& reply)
{
    socket->write(reply.body);
    // Qt sends what is still buffered before it closes, so the body is not lost.
    socket->disconnectFromHost();
}

void writeReply(QTcpSocket* socket, const RawReply& reply)
{
    writeHead(socket, reply);
    writeBody(socket, reply);
}

void resetConnection(QTcpSocket* socket)
{
#ifdef Q_OS_UNIX
    // A zero linger time makes the close send a reset rather than an orderly end.
    const linger abrupt{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
#endif
    // Drops unsent data and closes at once; the linger option has to be set before this, while the
    // descriptor is still open.
    socket->abort();
}
