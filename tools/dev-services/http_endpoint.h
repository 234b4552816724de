#pragma once

#include <QAbstractHttpServer>
#include <functional>

// An HTTP(S) server that hands every request, with its connection, to one function. The
// stand-in needs the connection itself: several failure modes answer late, answer half or
// break the connection instead of answering.
class HttpEndpoint final : public QAbstractHttpServer
{
public:
    using Handler = std::function<void(const QHttpServerRequest&, QTcpSocket*)>;

    explicit HttpEndpoint(Handler handler, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler m_handler;
};
