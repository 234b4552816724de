#include "settings/preferences_writer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <thread>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {

QJsonObject valuesNumbered(int n)
{
    return QJsonObject{{u"promptText"_qs, u"question %1"_qs.arg(n)}};
}

QJsonObject storedAt(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A pool of one thread, held busy until released: writes asked for meanwhile wait behind it.
struct HeldPool
{
    HeldPool()
    {
        pool.setMaxThreadCount(1);
        pool.start([this] { release.acquire(); });
    }
    ~HeldPool()
    {
        if (release.available() == 0)
            release.release();
        pool.waitForDone();
    }
    QThreadPool pool;
    QSemaphore release;
};

} // namespace

class TestPreferencesWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Saves asked for while the worker is busy go out in one write, of the newest values, and
    // each of them learns that it is done.
    void savesAskedForMeanwhileAreWrittenOnceNewestFirst()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"preferences.json"_qs);
        HeldPool held;
        PreferencesWriter writer(&held.pool);
        QList<QFuture<QString>> done;
        for (int n = 1; n <= 3; ++n)
            done.append(writer.write(path, valuesNumbered(n)));
        QVERIFY(!QFile::exists(path));

        held.release.release();
        QVERIFY(writer.waitUntilIdle(10s));
        QCOMPARE(writer.writesDone(), 1);
        QCOMPARE(storedAt(path), valuesNumbered(3));
        for (QFuture<QString>& future : done) {
            future.waitForFinished();
            QCOMPARE(future.result(), QString());
        }
    }

    // One after another without waiting: the file ends with the last values asked for, never
    // with an older set written after a newer one.
    void theLastValuesAskedForAreTheOnesKept()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"settings/preferences.json"_qs);
        PreferencesWriter writer;
        QFuture<QString> last;
        for (int n = 1; n <= 50; ++n)
            last = writer.write(path, valuesNumbered(n));
        last.waitForFinished();
        QCOMPARE(last.result(), QString());
        QVERIFY(writer.waitUntilIdle(10s));
        QCOMPARE(storedAt(path), valuesNumbered(50));
        QVERIFY(writer.writesDone() >= 1 && writer.writesDone() <= 50);
        // No temporary file is left beside it.
        QCOMPARE(QDir(folder.filePath(u"settings"_qs)).entryList(QDir::Files), QStringList{u"preferences.json"_qs});
    }

    // A write the store refuses (a folder, a link to one) gives its failure to every save it
    // stood for, and the next write is tried afresh.
    void aFailedWriteIsReportedToItsSaves_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("a folder at the path") << false;
        QTest::newRow("a link to a folder") << true;
    }
    void aFailedWriteIsReportedToItsSaves()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"preferences.json"_qs);
        if (throughLink) {
            QVERIFY(QDir().mkpath(folder.filePath(u"elsewhere"_qs)));
            QVERIFY(QFile::link(folder.filePath(u"elsewhere"_qs), path));
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        HeldPool held;
        PreferencesWriter writer(&held.pool);
        QFuture<QString> first = writer.write(path, valuesNumbered(1));
        QFuture<QString> second = writer.write(path, valuesNumbered(2));
        held.release.release();
        first.waitForFinished();
        second.waitForFinished();
        QVERIFY(first.result().contains(u"not a regular file"_qs));
        QCOMPARE(second.result(), first.result());

        const QString good = folder.filePath(u"other.json"_qs);
        QFuture<QString> next = writer.write(good, valuesNumbered(3));
        next.waitForFinished();
        QCOMPARE(next.result(), QString());
        QCOMPARE(storedAt(good), valuesNumbered(3));
    }

    // A write still waiting for the worker when the writer goes is not lost: the writer waits
    // for it (a bounded time), and the worker writes it.
    void aWritePendingAtTheEndIsWritten()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"preferences.json"_qs);
        HeldPool held;
        std::thread releaser;
        {
            PreferencesWriter writer(&held.pool);
            writer.write(path, valuesNumbered(7));
            releaser = std::thread([&] {
                std::this_thread::sleep_for(100ms);
                held.release.release();
            });
        }
        releaser.join();
        QCOMPARE(storedAt(path), valuesNumbered(7));
    }
};

QTEST_GUILESS_MAIN(TestPreferencesWriter)
#include "test_preferences_writer.moc"
