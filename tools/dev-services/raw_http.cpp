#include "raw_http.h"

#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {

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
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
}

void writeBody(QTcpSocket* socket, const RawReply& reply)
{
    socket->write(reply.body);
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
    socket->abort();
}
