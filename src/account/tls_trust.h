#pragma once

#include <QString>

class QSslConfiguration;

namespace tavrin {

// Sets the certificate authorities that `tls` trusts: the system's, plus those in the PEM
// file `extraCaFile` when a build names one (the stand-in services' own CA for a local
// try-out). Peer verification is left on. Throws Failure when the named file cannot be read
// or holds no certificate.
void configureTrust(QSslConfiguration& tls, const QString& extraCaFile);

} // namespace tavrin
