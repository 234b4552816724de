#pragma once

#include <QByteArray>

class QTcpSocket;

// A reply the stand-in sends; written by hand on the connection so that the head and the body
// can go at different times.
struct RawReply
{
    int status = 200;
    QByteArray contentType; // no Content-Type header when empty
    QByteArray body;
};

// The status line and the headers; the connection is closed after the body.
void writeHead(QTcpSocket* socket, const RawReply& reply);
// The body, then the connection is closed once it has gone out.
void writeBody(QTcpSocket* socket, const RawReply& reply);
void writeReply(QTcpSocket* socket, const RawReply& reply);
// A reply whose body is `length` filler bytes after `reply.body`, or never ends when `length`
// is negative (then the head names no length). Sent as fast as the peer takes it, never held
// whole in memory.
void streamReply(QTcpSocket* socket, const RawReply& reply, qint64 length);
// Breaks the connection off without an answer (a reset where the system allows it).
void resetConnection(QTcpSocket* socket);
