/*
 * Passes every request and its socket straight to the stored handler, which writes the whole
 * answer on the connection itself.
 */
#include "http_endpoint.h"

HttpEndpoint::HttpEndpoint(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
{
}

bool HttpEndpoint::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // True tells the server the request is dealt with, even when the handler has only started a
    // timer.
    m_handler(request, socket);
    return true;
}

void HttpEndpoint::missingHandler(const QHttpServerRequest&, QTcpSocket*)
{
    // Never reached: every request is handled.
}
