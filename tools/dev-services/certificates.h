#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The identity of the stand-in login service: a server certificate for 127.0.0.1, ::1 and
// localhost, signed by a CA of its own whose certificate the try-out build trusts.
struct ServerIdentity
{
    QSslCertificate certificate;
    QSslKey key;
    QString caFile; // PEM, the file a client adds to its trusted authorities
};

// Reads the identity from `stateDir`, making it first with the openssl command when it is
// missing or expired. Throws std::runtime_error with a readable text.
ServerIdentity loadOrMakeServerIdentity(const QString& stateDir);
