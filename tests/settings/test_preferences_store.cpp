/*
 * Checks a JSON settings store against real files in temporary folders. Values written to a store
 * are saved by commit() and read back after reload(), often through a second store so that they
 * must come from the disk. Unusable content, a value of the wrong type, a huge file or something
 * that is no file raises Failure and sets the damaged flag, after which keepDamagedFile() puts
 * aside what can be kept. The last tests fix what a commit may replace and what a kill during one
 * may leave behind.
 */
#include "common/failure.h"
#include "settings/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tavrin::Failure;
using tavrin::PreferencesStore;

namespace {
// Puts bytes at the path without going through the store. The file is closed on return, which
// flushes the buffered bytes before a store opens it.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

class TestPreferencesStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedValuesSurviveACommit()
    {
        QTemporaryDir dir;
        // Nothing here creates nested/folder, so the commit has to.
        const QString path = dir.filePath(u"nested/folder/preferences.json"_qs);
        PreferencesStore store(path);
        store.reload(); // a missing file is an empty store
        QCOMPARE(store.readText(u"initialDirectoryPath"), std::nullopt);
        store.writeText(u"initialDirectoryPath", u"/work/项目"_qs);
        store.writeTextList(u"selectedPaths", {u"/a"_qs, u"/b"_qs});
        store.writeBool(u"isLoggedIn", true);
        store.writeText(u"gone", u"x"_qs);
        store.remove(u"gone");
        store.commit();

        // A second store has none of the first one's values in memory, so what it returns was read
        // from the file.
        PreferencesStore reread(path);
        reread.reload();
        QCOMPARE(reread.readText(u"initialDirectoryPath"), u"/work/项目"_qs);
        QCOMPARE(reread.readTextList(u"selectedPaths"), QStringList({u"/a"_qs, u"/b"_qs}));
        QCOMPARE(reread.readBool(u"isLoggedIn"), true);
        QVERIFY(!reread.contains(u"gone"));
    }

    // All rows are well-formed JSON objects, so reload() accepts them and the failure comes only
    // when the value is read. Values are not converted: the text "true" is no yes/no, and one
    // number spoils a whole list.
    void aValueOfAnotherTypeIsAReadFailure_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("reader"); // 0 text, 1 list, 2 yes/no
        QTest::newRow("number as text") << QByteArray(R"({"k": 5})") << 0;
        QTest::newRow("list as text") << QByteArray(R"({"k": ["a"]})") << 0;
        QTest::newRow("text as list") << QByteArray(R"({"k": "a"})") << 1;
        QTest::newRow("list with a number") << QByteArray(R"({"k": ["a", 1]})") << 1;
        QTest::newRow("text as yes/no") << QByteArray(R"({"k": "true"})") << 2;
        QTest::newRow("null as yes/no") << QByteArray(R"({"k": null})") << 2;
    }
    void aValueOfAnotherTypeIsAReadFailure()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, reader);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_qs);
        writeRaw(path, json);
        PreferencesStore store(path);
        store.reload();
        switch (reader) {
        case 0:
            QVERIFY_THROWS_EXCEPTION(Failure, store.readText(u"k"));
            break;
        case 1:
            QVERIFY_THROWS_EXCEPTION(Failure, store.readTextList(u"k"));
            break;
        default:
            QVERIFY_THROWS_EXCEPTION(Failure, store.readBool(u"k"));
        }
        // The failed read marks the file as damaged, although loading it went well.
        QVERIFY(store.holdsDamagedFile());
    }

    void aDamagedFileFailsToLoadAndTheNextCommitWritesAGoodOne_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{\"initialDirectoryPath\": \"/a\"");
        // Valid JSON, but settings need an object at the top.
        QTest::newRow("array") << QByteArray("[1, 2]");
        // The length is given because the first byte is zero: without it the array would end there
        // and be empty.
        QTest::newRow("binary") << QByteArray("\x00\xFF\x10", 3);
    }
    void aDamagedFileFailsToLoadAndTheNextCommitWritesAGoodOne()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_qs);
        writeRaw(path, content);
        PreferencesStore store(path);
        QVERIFY_THROWS_EXCEPTION(Failure, store.reload());
        QVERIFY(store.holdsDamagedFile());
        // A fixed time makes the name of the kept file predictable: 14:25:07 on 15 March 2024
        // becomes 20240315_142507.
        const QDateTime now(QDate(2024, 3, 15), QTime(14, 25, 7));
        QCOMPARE(store.keepDamagedFile(now), path + u".damaged-20240315_142507"_qs);
        // Keeping the file clears the flag, and the store can then be written and committed as
        // usual.
        QVERIFY(!store.holdsDamagedFile());
        store.writeText(u"promptText", u"q"_qs);
        store.commit();
        store.reload();
        QCOMPARE(store.readText(u"promptText"), u"q"_qs);
        QVERIFY(!store.holdsDamagedFile());

        QFile kept(path + u".damaged-20240315_142507"_qs);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The copy must hold the damaged content byte for byte, not a cleaned-up form of it.
        QCOMPARE(kept.readAll(), content);
        // A second damaged file within the same second does not replace the first copy.
        store.markDamaged();
        // The flag was set by hand, as the file at the path is a good one by now. The same time
        // gives the same name, which is taken, so _2 is added.
        QCOMPARE(store.keepDamagedFile(now), path + u".damaged-20240315_142507_2"_qs);
    }

    // Opening a FIFO for reading waits for a writer; a device may never end. Neither may hold
    // up a start, and neither is settings to keep.
    void somethingOtherThanAFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << u"fifo"_qs;
        QTest::newRow("folder") << u"folder"_qs;
        // /dev/zero never reports an end, so a store that read it through the link would not come
        // back.
        QTest::newRow("link to a device") << u"device"_qs;
    }
    void somethingOtherThanAFileIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_qs);
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(u"/dev/zero"_qs, path));
        PreferencesStore store(path);
        QVERIFY_THROWS_EXCEPTION(Failure, store.reload());
        QVERIFY(store.holdsDamagedFile());
        // The store does count as damaged, yet nothing is put aside: nullopt says there was no
        // file to keep.
        QCOMPARE(store.keepDamagedFile(QDateTime::currentDateTime()), std::nullopt);
    }

    // A commit replaces only a regular file: through a link when the link leads to one (the
    // link stays), and never a FIFO, a folder or a device, whether at the path or behind a link.
    void aCommitReplacesOnlyARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        // Whether the commit must succeed; where it is false, the test checks that what stood
        // there is still in place.
        QTest::addColumn<bool>("written");
        QTest::newRow("link to a file") << u"link to file"_qs << true;
        QTest::newRow("fifo") << u"fifo"_qs << false;
        QTest::newRow("link to a fifo") << u"link to fifo"_qs << false;
        QTest::newRow("link to a folder") << u"link to folder"_qs << false;
        QTest::newRow("dangling link") << u"dangling link"_qs << false;
    }
    void aCommitReplacesOnlyARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_qs);
        // The target lies in another folder than the link, so the write has to land where the link
        // leads, not beside the link.
        const QString target = dir.filePath(u"elsewhere/target"_qs);
        QVERIFY(QDir().mkdir(dir.filePath(u"elsewhere"_qs)));
        if (kind == u"link to file")
            writeRaw(target, R"({"promptText": "old"})");
        else if (kind.endsWith(u"fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(kind == u"fifo" ? path : target).constData(), 0600), 0);
        else if (kind == u"link to folder")
            QVERIFY(QDir().mkdir(target));
        // "dangling link" does not start with "link" and needs its own test. No branch above
        // created its target, which is what makes it dangle.
        if (kind.startsWith(u"link") || kind == u"dangling link")
            QVERIFY(QFile::link(target, path));

        // There is no reload() first, so the commit itself has to find out what stands at the
        // path.
        PreferencesStore store(path);
        store.writeText(u"promptText", u"new"_qs);
        if (!written) {
            QVERIFY_THROWS_EXCEPTION(Failure, store.commit());
            // lstat reports on the link itself. stat would follow it and could not tell a link
            // that stayed from one that was replaced by its target's kind.
            struct stat info;
            if (kind == u"fifo") {
                QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
                QVERIFY(S_ISFIFO(info.st_mode));
            } else {
                QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
                QVERIFY(S_ISLNK(info.st_mode));
            }
            if (kind == u"link to fifo") {
                QCOMPARE(::lstat(QFile::encodeName(target).constData(), &info), 0);
                QVERIFY(S_ISFIFO(info.st_mode));
            }
            if (kind == u"link to folder")
                QVERIFY(QFileInfo(target).isDir());
            // The commit must not bring the missing target into being either.
            if (kind == u"dangling link")
                QVERIFY(!QFileInfo::exists(target));
            return;
        }
        store.commit();
        // The link must still be there and lead to the same place, while the new text is read from
        // the target directly.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
        PreferencesStore reread(target);
        reread.reload();
        QCOMPARE(reread.readText(u"promptText"), u"new"_qs);
    }

    // A file far larger than settings ever are is damage: it is refused without being read, and
    // kept beside by renaming it, not by copying half a gigabyte.
    void aHugeFileIsDamagedUnreadAndKeptByRenaming()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_qs);
        {
            // The inner block closes the file before its state is taken below.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"promptText": "q"})");
            // The content begins as valid settings and goes on with zero bytes up to 512 MiB, so
            // it is the size that has to be noticed.
            QVERIFY(file.resize(qint64(512) * 1024 * 1024)); // sparse: no blocks behind it
        }
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        PreferencesStore store(path);
        // Caught by hand because the message matters too: a failure to parse would also throw, but
        // only "too large" shows that the size was the reason.
        try {
            store.reload();
            QFAIL("a 512 MiB preferences file was read");
        } catch (const Failure& failure) {
            QVERIFY2(failure.description().contains(u"too large"_qs), qPrintable(failure.description()));
        }
        QVERIFY(store.holdsDamagedFile());
        const std::optional<QString> kept = store.keepDamagedFile(QDateTime(QDate(2024, 3, 15), QTime(14, 25, 7)));
        QCOMPARE(kept, path + u".damaged-20240315_142507"_qs);
        QVERIFY(!QFileInfo::exists(path));
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(*kept).constData(), &after), 0);
        // A rename keeps the inode number, while a copy would be a new file with another one.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
    }

    // A process killed in the middle of a save leaves the old or the new file, never a mix.
    void aKillDuringCommitNeverLeavesATornFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_qs);
        // Two states large enough that a write takes several system calls.
        const QString big(200000, u'a');
        // The two texts differ in letter and in length, so a mixture or a shortened text equals
        // neither.
        const QString other(300000, u'b');
        {
            // Seeds the file, so that a child killed before its first commit is done still leaves
            // something whole to read.
            PreferencesStore seed(path);
            seed.writeText(u"promptText", big);
            seed.commit();
        }
        QRandomGenerator random(12345);
        for (int round = 0; round < 40; ++round) {
            // The child writes the two texts in turn without end and never returns into the test;
            // only the signal stops it.
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                PreferencesStore store(path);
                for (int i = 0;; ++i) {
                    store.writeText(u"promptText", (i % 2) ? big : other);
                    store.commit();
                }
            }
            // Waits 1 to just under 30 milliseconds, so that the kills fall at different points of
            // a save. The fixed seed repeats the delays from run to run, not the exact points.
            usleep(static_cast<useconds_t>(random.bounded(1000, 30000)));
            kill(child, SIGKILL);
            int status = 0;
            // Waits until the child is gone, so that nothing writes to the file while it is
            // checked and no zombie is left.
            waitpid(child, &status, 0);

            PreferencesStore check(path);
            check.reload(); // throws on a torn file
            const std::optional<QString> text = check.readText(u"promptText");
            QVERIFY(text == big || text == other);
        }
    }
};

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "test_preferences_store.moc"
