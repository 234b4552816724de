/*
 * Supplies the TLS identity of a local server, making it with the openssl command when there is
 * none fit for use. loadOrMakeServerIdentity asks usable() about the three files in the state
 * folder, has makeIdentity() create a new CA and server certificate if needed, and then loads the
 * result. Failures in the helpers are thrown as std::runtime_error and are not caught here.
 */
#include "certificates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

constexpr auto caConfig = R"(
[req]
distinguished_name = dn
prompt = no
x509_extensions = ca
[dn]
CN = Tavrin dev-services local CA
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
)";

// The [server] section is not used when the request is made; it is applied at signing. Clients
// match the address they connect to against subjectAltName, so a new host name or address belongs
// there.
constexpr auto serverConfig = R"(
[req]
distinguished_name = dn
prompt = no
[dn]
CN = 127.0.0.1
[server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,IP:::1,DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
)";

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"cannot read "_qs + path + u": "_qs + file.errorString());
    return file.readAll();
}

void writeFile(const QString& path, const char* text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        fail(u"cannot write "_qs + path + u": "_qs + file.errorString());
}

void runOpenssl(const QStringList& arguments, const QString& folder)
{
    QProcess openssl;
    // The arguments name files without a path, so they resolve inside this folder.
    openssl.setWorkingDirectory(folder);
    // Brings openssl's error output into readAll(), and so into the message below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(u"openssl"_qs, arguments);
    if (!openssl.waitForStarted())
        fail(u"cannot start the openssl command: "_qs + openssl.errorString());
    // A run of over 60 seconds, a crash and a non-zero exit code are all failures. The exit status
    // is looked at only once the process has finished.
    if (!openssl.waitForFinished(60'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        fail(u"openssl "_qs + arguments.join(u' ') + u" failed: "_qs + QString::fromLocal8Bit(openssl.readAll()));
}

// Made in a scratch folder and moved in at the end, so an interrupted start leaves no half
// identity. The CA's private key is thrown away once it has signed the one server
// certificate: nobody can issue more certificates that the try-out build would trust.
void makeIdentity(const QString& stateDir)
{
    // Lies inside stateDir so that the final moves stay within one folder tree. Whatever is not
    // moved out, ca.key included, is deleted with the scratch folder, also when fail() throws.
    QTemporaryDir scratch(stateDir + u"/.identity-XXXXXX"_qs);
    if (!scratch.isValid())
        fail(u"cannot make a scratch folder in "_qs + stateDir);
    const QString folder = scratch.path();
    writeFile(folder + u"/ca.cnf"_qs, caConfig);
    writeFile(folder + u"/server.cnf"_qs, serverConfig);
    // The key is left without a passphrase because the loader supplies none. The loader also
    // expects an EC key, so a change of key type must be made in both places.
    const QStringList ecKey{u"-newkey"_qs, u"ec"_qs, u"-pkeyopt"_qs, u"ec_paramgen_curve:prime256v1"_qs, u"-nodes"_qs};
    runOpenssl(QStringList{u"req"_qs, u"-x509"_qs, u"-config"_qs, u"ca.cnf"_qs, u"-days"_qs, u"3650"_qs} + ecKey
                   + QStringList{u"-keyout"_qs, u"ca.key"_qs, u"-out"_qs, u"ca.pem"_qs},
               folder);
    runOpenssl(QStringList{u"req"_qs, u"-new"_qs, u"-config"_qs, u"server.cnf"_qs} + ecKey
                   + QStringList{u"-keyout"_qs, u"server.key"_qs, u"-out"_qs, u"server.csr"_qs},
               folder);
    // 64 random bits in hex, so 255 would become 0xff. Passing the serial spares openssl a serial
    // file.
    const QString serial = u"0x"_qs + QString::number(QRandomGenerator::system()->generate64(), 16);
    // The extensions must be named here: without them the certificate would lack its
    // subjectAltName.
    runOpenssl({u"x509"_qs, u"-req"_qs, u"-in"_qs, u"server.csr"_qs, u"-CA"_qs, u"ca.pem"_qs, u"-CAkey"_qs,
                u"ca.key"_qs, u"-set_serial"_qs, serial, u"-days"_qs, u"825"_qs, u"-extfile"_qs, u"server.cnf"_qs,
                u"-extensions"_qs, u"server"_qs, u"-out"_qs, u"server.pem"_qs},
               folder);
    // Narrowed before the move, so the key arrives in stateDir with these permissions.
    QFile::setPermissions(folder + u"/server.key"_qs, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& name : {u"ca.pem"_qs, u"server.pem"_qs, u"server.key"_qs}) {
        // QFile::rename does not overwrite, so an old file has to go first. A file that was not
        // there is no error.
        QFile::remove(stateDir + u'/' + name);
        if (!QFile::rename(folder + u'/' + name, stateDir + u'/' + name))
            fail(u"cannot move "_qs + name + u" into "_qs + stateDir);
    }
}

// A certificate with 20 hours left counts as unusable, since more than a day is required. The CA's
// own end date needs no check: it is made in the same run for 3650 days against 825. The key is
// only checked for presence; the loader finds out whether it can be read.
bool usable(const QString& stateDir)
{
    for (const QString& name : {u"ca.pem"_qs, u"server.pem"_qs, u"server.key"_qs}) {
        if (!QFile::exists(stateDir + u'/' + name))
            return false;
    }
    const QList<QSslCertificate> server = QSslCertificate::fromPath(stateDir + u"/server.pem"_qs);
    return !server.isEmpty() && server.first().expiryDate() > QDateTime::currentDateTimeUtc().addDays(1);
}

} // namespace

// The folder must already exist. Making a new identity replaces the CA too, so clients have to
// take up the new caFile.
ServerIdentity loadOrMakeServerIdentity(const QString& stateDir)
{
    if (!usable(stateDir))
        makeIdentity(stateDir);
    ServerIdentity identity;
    const QList<QSslCertificate> server = QSslCertificate::fromData(readFile(stateDir + u"/server.pem"_qs));
    identity.key = QSslKey(readFile(stateDir + u"/server.key"_qs), QSsl::Ec);
    if (server.isEmpty() || identity.key.isNull())
        fail(u"the server certificate or key in "_qs + stateDir + u" cannot be read; delete them to make new ones"_qs);
    identity.certificate = server.first();
    // Absolute, so the path holds whatever the working directory of its reader.
    identity.caFile = QDir(stateDir).absoluteFilePath(u"ca.pem"_qs);
    return identity;
}
