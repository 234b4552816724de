#include "support/test_workspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace tavrin::test {

TestWorkspace::TestWorkspace()
    : preferences(std::make_unique<PreferencesStore>(preferencesPath()))
{
}

TestWorkspace::~TestWorkspace()
{
    state.reset();
    settle();
}

void TestWorkspace::writePreferences(const QByteArray& json) const
{
    makeFile(preferencesPath(), json);
}

QJsonObject TestWorkspace::storedPreferences() const
{
    QFile file(preferencesPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

MyHomePageState& TestWorkspace::start()
{
    state = std::make_unique<MyHomePageState>(platform, *preferences, secrets);
    state->initState();
    settle();
    return *state;
}

MyHomePageState& TestWorkspace::startOn(const QString& root, const QString& current)
{
    QJsonObject stored{{u"initialDirectoryPath"_qs, root}};
    if (!current.isEmpty())
        stored.insert(u"currentDirectoryPath"_qs, current);
    writePreferences(QJsonDocument(stored).toJson());
    return start();
}

void TestWorkspace::settle()
{
    // Deferred steps and fake waits each take a turn or two of the event loop; a few
    // dozen turns let any chain of them finish. Work on a worker (reading a prompt, writing
    // one back) takes as long as the disk does, on a busy machine much longer than that:
    // the turns are counted from the moment no worker is busy any more.
    QDeadlineTimer deadline(30s);
    for (int idleTurns = 0; idleTurns < 50 && !deadline.hasExpired();) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(1);
        idleTurns = QThreadPool::globalInstance()->activeThreadCount() > 0 ? 0 : idleTurns + 1;
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString makeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot create test file %s", qPrintable(path));
    file.write(bytes);
    return path;
}

QString makeFolder(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

} // namespace tavrin::test
