#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>

namespace tavrin {

// The network manager of the workspace and the authorities its HTTPS requests trust.
// Running requests hold it too, so it outlives a window that closes under them.
struct NetworkContext
{
    QNetworkAccessManager manager;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
};

} // namespace tavrin
