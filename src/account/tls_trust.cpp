/*
 * Extends a TLS configuration's certificate authorities with those of a PEM file; a file that
 * fails throws before the configuration is touched.
 */
#include "account/tls_trust.h"

#include "common/failure.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace tavrin {

void configureTrust(QSslConfiguration& tls, const QString& extraCaFile)
{
    if (extraCaFile.isEmpty())
        return;
    QFile file(extraCaFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(u"无法读取 CA 证书文件 "_qs + extraCaFile + u": "_qs + file.errorString());
    const QList<QSslCertificate> extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (extra.isEmpty())
        throw Failure(u"CA 证书文件中没有证书: "_qs + extraCaFile);
    // setCaCertificates() replaces the list, so the system's authorities are passed again.
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
}

} // namespace tavrin
