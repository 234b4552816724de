// tavrin-dev-services: the stand-in login service (HTTPS) and image service (HTTP) on
// loopback. It prints its addresses, then "ready", and serves until it is stopped.

#include "certificates.h"
#include "stand_in.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QStandardPaths>
#include <cstdio>
#include <stdexcept>

namespace {

// Flushed line by line because stdout is buffered when it goes to a pipe, and a script waiting for
// "ready" would otherwise see nothing.
void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Ends the process through std::exit, so callers need no return after it and objects on the stack,
// the application included, are not destroyed.
[[noreturn]] void stop(const QString& text)
{
    std::fputs((u"tavrin-dev-services: "_qs + text + u'\n').toUtf8().constData(), stderr);
    std::exit(1);
}

// toUInt reports empty text, letters and negative numbers through `ok`. The range check has to
// come before the cast, which would quietly turn 70000 into 4464.
quint16 portOption(const QCommandLineParser& parser, const QString& name)
{
    bool ok = false;
    const uint port = parser.value(name).toUInt(&ok);
    if (!ok || port > 65535)
        stop(u"--"_qs + name + u" takes a port number (0 picks a free one)"_qs);
    return static_cast<quint16>(port);
}

// `service` is both the prefix of the option name and the service isMode checks against, so
// "no-token" passes for login and stops the program for upload. "custom" is refused because no
// option supplies the reply it would send.
ServiceBehaviour behaviourOption(const QCommandLineParser& parser, const QString& service,
                                 std::chrono::milliseconds delay)
{
    ServiceBehaviour behaviour;
    behaviour.mode = parser.value(service + u"-mode"_qs);
    behaviour.delay = delay;
    if (!StandIn::isMode(behaviour.mode, service) || behaviour.mode == u"custom")
        stop(u"unknown "_qs + service + u" mode \""_qs + behaviour.mode + u"\"; the modes: "_qs + StandIn::modeHelp());
    return behaviour;
}

// The ports leave through the references because main hands them to listen, while the returned
// options go to the StandIn constructor.
StandInOptions parseOptions(const QCoreApplication& app, quint16& loginPort, quint16& imagePort)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Stand-in login (HTTPS) and image upload (HTTP) services for Tavrin on "
                                     "127.0.0.1. Control at run time: POST /_control/mode?service=login|upload&"
                                     "mode=M[&delay=MS], POST /_control/reply?service=..&status=N[&content-type=T] "
                                     "with the reply body, GET /_control/received, POST /_control/reset, all on the "
                                     "image port. Modes: "_qs
                                     + StandIn::modeHelp());
    parser.addHelpOption();
    const QString defaultState
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Tavrin-dev-services"_qs;
    parser.addOptions({
        {u"state-dir"_qs, u"Folder for the certificates, the token secret and uploaded images."_qs, u"dir"_qs,
         defaultState},
        {u"login-port"_qs, u"Port of the login service (0: a free one)."_qs, u"port"_qs, u"8443"_qs},
        {u"image-port"_qs, u"Port of the image service and the control endpoints (0: a free one)."_qs, u"port"_qs,
         u"8080"_qs},
        {u"account"_qs, u"An account phone:password (repeatable; default 13800000000:tavrin)."_qs,
         u"phone:password"_qs},
        {u"login-mode"_qs, u"How the login service answers."_qs, u"mode"_qs, u"ok"_qs},
        {u"upload-mode"_qs, u"How the image service answers."_qs, u"mode"_qs, u"ok"_qs},
        {u"delay-ms"_qs, u"The delay of the modes no-head, slow and slow-body."_qs, u"ms"_qs, u"90000"_qs},
    });
    // Handles --help and unknown options by ending the process, so the code below sees only a
    // command line that parsed.
    parser.process(app);

    StandInOptions options;
    // A relative folder is resolved against the current directory here, once, and later code
    // builds its file paths on the full path.
    options.stateDir = QDir(parser.value(u"state-dir"_qs)).absolutePath();
    // The option is declared without a default value, so the list is empty when it is not given.
    // Naming any account therefore replaces the built-in one instead of adding to it.
    QStringList accounts = parser.values(u"account"_qs);
    if (accounts.isEmpty())
        accounts.append(u"13800000000:tavrin"_qs);
    for (const QString& account : accounts) {
        // Split at the first colon, so "138:a:b" gives phone 138 and password "a:b". A missing
        // colon (-1) and an empty phone (0) both stop the program; an empty password is accepted.
        const qsizetype colon = account.indexOf(u':');
        if (colon <= 0)
            stop(u"--account takes phone:password"_qs);
        options.accounts.insert(account.left(colon), account.mid(colon + 1));
    }
    bool ok = false;
    // One delay serves as the starting value of both services; 0 is allowed, and a control request
    // can change it for one service later.
    const std::chrono::milliseconds delay(parser.value(u"delay-ms"_qs).toLongLong(&ok));
    if (!ok || delay.count() < 0)
        stop(u"--delay-ms takes a number of milliseconds"_qs);
    options.login = behaviourOption(parser, u"login"_qs, delay);
    options.upload = behaviourOption(parser, u"upload"_qs, delay);
    loginPort = portOption(parser, u"login-port"_qs);
    imagePort = portOption(parser, u"image-port"_qs);
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(u"tavrin-dev-services"_qs);
    quint16 loginPort = 0;
    quint16 imagePort = 0;
    const StandInOptions options = parseOptions(app, loginPort, imagePort);
    // Checked after the options are parsed, so --help still works on a Qt without TLS.
    if (!QSslSocket::supportsSsl())
        stop(u"this Qt has no TLS support"_qs);
    // mkpath also succeeds when the folder exists, so a restart reuses it. It has to come before
    // the identity and the token secret, which are kept in there.
    if (!QDir().mkpath(options.stateDir))
        stop(u"cannot make the state folder "_qs + options.stateDir);
    // Only the owner may enter the folder, since it holds the server key, the token secret and
    // uploaded images.
    QFile::setPermissions(options.stateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    try {
        const ServerIdentity identity = loadOrMakeServerIdentity(options.stateDir);
        // Owned by `app`, because it has to live on after this block while the event loop runs.
        auto* standIn = new StandIn(options, identity, &app);
        // Listening comes before the addresses are printed: with port 0 the real number is known
        // only once the system has picked one.
        standIn->listen(loginPort, imagePort);
        say(u"login service: https://127.0.0.1:"_qs + QString::number(standIn->loginPort()));
        say(u"image service: http://127.0.0.1:"_qs + QString::number(standIn->imagePort()));
        say(u"CA certificate: "_qs + identity.caFile);
        for (auto account = options.accounts.cbegin(); account != options.accounts.cend(); ++account)
            say(u"account: "_qs + account.key() + u" / "_qs + account.value());
        // Printed last, when both ports are open. A client that connects at once waits in the
        // system's queue until exec starts accepting.
        say(u"ready"_qs);
    } catch (const std::runtime_error& error) {
        stop(QString::fromStdString(error.what()));
    }
    return app.exec();
}
