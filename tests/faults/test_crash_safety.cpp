/*
 * Tests what settings and prompt files look like on disk after their writer fails or dies. The
 * parent first works out the settings objects and prompt texts a writer can produce, then forks
 * children that loop over saves and prompt writes until SIGKILL ends them. After a kill it reads
 * the files back and looks them up in those precomputed lists. This works because parent and child
 * build their data with the same helpers from a bare state number. A separate test makes a file
 * source throw bad_alloc and expects a failure text and an empty folder.
 */
#include "common/durable_file.h"
#include "common/paths.h"
#include "history/prompt_files.h"
#include "prompt/file_source.h"
#include "prompt/prompt_document.h"
#include "prompt/prompt_file_writer.h"
#include "settings/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

using tavrin::PathRules;
using tavrin::PreferencesStore;
using tavrin::PromptRequest;

namespace {

constexpr int stateCount = 3;
constexpr int promptFileCount = 4;

// One whole set of settings as a save writes it; the states differ in every key.
void fillSettings(PreferencesStore& store, int state)
{
    const QString n = QString::number(state);
    store.writeText(u"initialDirectoryPath", u"/projects/p"_qs + n);
    store.writeText(u"currentDirectoryPath", u"/projects/p"_qs + n + u"/src"_qs);
    QStringList selected;
    // The list and the intro grow with the state, from 2,000 paths and 50,000 characters in state
    // 0 to 6,000 and 150,000 in state 2, so a file that mixes two states matches neither.
    for (int i = 0; i < 2000 * (state + 1); ++i)
        selected.append(u"/projects/p"_qs + n + u"/src/file_"_qs + QString::number(i) + u".cpp"_qs);
    store.writeTextList(u"selectedPaths", selected);
    store.writeText(u"projectIntro", QString(50000 * (state + 1), QChar(u'介' + state)));
    store.writeText(u"promptText", u"问题 "_qs + n);
    store.writeText(u"sendMode", state % 2 ? u"compressedAndAnonymized"_qs : u"original"_qs);
    store.writeBool(u"isLoggedIn", state % 2 == 1);
    // Only state 1 has this key. The writer reuses one store for all states, so without the
    // removal the number could linger in the saves that follow.
    if (state % 2)
        store.writeText(u"userPhoneNumber", u"1380000000"_qs + n);
    else
        store.remove(u"userPhoneNumber");
}

// Takes the expected value from a real save read back as plain JSON, so later comparisons depend
// on neither key order nor formatting. A file that cannot be opened or parsed gives an empty
// object.
QJsonObject settingsObject(const QString& path, int state)
{
    PreferencesStore store(path);
    fillSettings(store, state);
    store.commit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The result must depend on root and state alone: the parent composes the expected text from one
// call, the child writes from another, and the bytes are compared.
PromptRequest requestFor(const QString& root, int state)
{
    PromptRequest request;
    request.projectIntro = u"介绍 "_qs + QString::number(state);
    request.promptText = u"问题 "_qs + QString::number(state);
    request.sendMode = state % 2 ? tavrin::SendMode::compressedAndAnonymized : tavrin::SendMode::original;
    request.initialDirectoryPath = root;
    request.selectedFiles = {root + u"/src/big.txt"_qs, root + u"/src/small.cpp"_qs};
    request.uploadedImageNames = QStringList{u"img_"_qs + QString::number(state) + u".png"_qs};
    return request;
}

// The viewer's write-back of an edited prompt: a durable rewrite of a whole file.
QByteArray editedPrompt(int state)
{
    // State 1 gives 401,000 times 'l' and a newline. Length and letter both depend on the state,
    // so a cut or mixed file equals no expected text.
    return QByteArray(400000 + 1000 * state, static_cast<char>('k' + state)) + '\n';
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A failed check here leaves only this helper: the test is marked as failed, but its caller
    // carries on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs in a forked child and ends only by a signal or by a failed prompt write. That failure uses
// _exit, which skips the exit handlers and buffer flushing inherited from the parent, and the
// parent sees it as a normal exit instead of a signal.
[[noreturn]] void saveAndWriteForever(const QString& settingsPath, const QString& root, const QString& promptFolder)
{
    const PathRules& rules = PathRules::host();
    PreferencesStore store(settingsPath);
    for (int i = 0;; ++i) {
        const int state = i % stateCount;
        fillSettings(store, state);
        store.commit();
        // Three states against four names meet in every pairing within 12 rounds; round 5, for
        // example, puts state 2 into file 1.
        const QString promptPath
            = promptFolder + u"/prompt_20260101_00000"_qs + QString::number(i % promptFileCount) + u".txt"_qs;
        // With three states this branch is always state 2, so states 0 and 1 go through
        // composition and state 2 through the plain durable rewrite.
        if (i % 3 == 2)
            tavrin::writeTextFileDurably(promptPath, QString::fromLatin1(editedPrompt(state)));
        else if (!tavrin::writePromptFile(requestFor(root, state), promptPath, rules, tavrin::localFileSource())
                      .isEmpty())
            _exit(3);
    }
}

// A file system that runs out of memory as soon as composition asks it anything beyond one
// file: a failure that no single file's intake catches.
class OutOfMemoryFileSource final : public tavrin::FileSource
{
public:
    // The size of 1 agrees with the single byte that read() supplies, so the selected file need
    // not exist on disk.
    tavrin::FileStatus status(const QString&) const override { return {tavrin::FileStatus::Kind::RegularFile, 1, {}}; }
    void read(const QString&, qint64, qint64, QByteArray& into) const override { into = "x"; }
    QList<tavrin::RawEntry> entries(const QString&) const override { return {}; }
    bool allowsManyThreads() const override { throw std::bad_alloc(); }
};

} // namespace

// A process that saves its settings and writes prompt files, killed at random moments, leaves
// settings that parse and equal one of the states written, and only whole prompt files.
class TestCrashSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An exception that is not the program's own, thrown on the worker that writes the prompt,
    // ends the write as a failure: no file, and a text to show.
    void runningOutOfMemoryFailsTheWriteWithoutAFile()
    {
        QTemporaryDir dir;
        PromptRequest request;
        request.promptText = u"q"_qs;
        request.sendMode = tavrin::SendMode::compressedAndAnonymized;
        request.selectedFiles = {dir.filePath(u"a.cpp"_qs)};
        const QString path = dir.filePath(u"prompt.txt"_qs);
        const QString failure = tavrin::writePromptFile(request, path, PathRules::host(), OutOfMemoryFileSource());
        QVERIFY(failure.contains(u"bad_alloc"_qs));
        QVERIFY(!QFile::exists(path));
        // Hidden files count too, so a leftover temporary file with a dot name would fail the
        // test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void killedWhileSavingAndWriting_data()
    {
        QTest::addColumn<int>("kills");
        QTest::addColumn<int>("maxPauseMicroseconds");
        // The upper bound is exclusive: kills come 200 to 2,999 microseconds after the fork in
        // this row and 200 to 39,999 in the next.
        QTest::newRow("early kills") << 20 << 3000;
        QTest::newRow("later kills") << 25 << 40000;
    }

    void killedWhileSavingAndWriting()
    {
        QFETCH(int, kills);
        QFETCH(int, maxPauseMicroseconds);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(u"project"_qs);
        const QString promptFolder = root + u"/.qzr_prompts"_qs;
        QVERIFY(QDir().mkpath(root + u"/src"_qs));
        QVERIFY(QDir().mkpath(promptFolder));
        // Big enough that one prompt file takes many writes.
        writeFile(root + u"/src/big.txt"_qs, QByteArray(3 * 1024 * 1024, 'x') + "\n\n\n  tail  \n");
        writeFile(root + u"/src/small.cpp"_qs, "int main()\r\n{\r\n\r\n\r\n    return 0;  \r\n}\r\n");

        const QString settingsPath = dir.filePath(u"config/preferences.json"_qs);
        QList<QJsonObject> settingsStates;
        QList<QByteArray> documents;
        for (int state = 0; state < stateCount; ++state) {
            settingsStates.append(settingsObject(dir.filePath(u"expected.json"_qs), state));
            // Composed while the prompt folder is still empty. The children compose with prompt
            // files in it, so the bytes agree only if those files leave no trace in the document.
            documents.append(
                tavrin::_composePromptDocument(requestFor(root, state), PathRules::host(), tavrin::localFileSource()));
            documents.append(editedPrompt(state));
        }
        // Unparsable JSON also reads as an empty object, so an empty expected state would match a
        // torn file.
        QVERIFY(!settingsStates.first().isEmpty());

        // A first writer runs until every prompt file exists, so the kills below hit rewrites.
        const pid_t first = fork();
        QVERIFY(first >= 0);
        if (first == 0)
            saveAndWriteForever(settingsPath, root, promptFolder);
        QTRY_VERIFY_WITH_TIMEOUT(tavrin::listPromptFiles(promptFolder).size() == promptFileCount, 15000);
        QCOMPARE(kill(first, SIGKILL), 0);
        QCOMPARE(waitpid(first, nullptr, 0), first);

        // The fixed seed repeats the same pauses on each run, and adding the kill count gives each
        // row its own sequence.
        QRandomGenerator random(20261215u + static_cast<quint32>(kills));
        for (int round = 0; round < kills; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0)
                saveAndWriteForever(settingsPath, root, promptFolder);
            usleep(static_cast<useconds_t>(random.bounded(200, maxPauseMicroseconds)));
            QCOMPARE(kill(child, SIGKILL), 0);
            int status = 0;
            // Reaping the child before reading ensures that no writer is still changing the files.
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY2(WIFSIGNALED(status), "the writer stopped on its own: a write failed");

            if (QFile::exists(settingsPath)) {
                PreferencesStore check(settingsPath);
                check.reload(); // throws on a torn file
                QFile file(settingsPath);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
                QVERIFY2(settingsStates.contains(stored), qPrintable(u"round "_qs + QString::number(round)));
            }
            const QStringList listed = tavrin::listPromptFiles(promptFolder);
            // None of the four files may vanish during a rewrite, and no half-written temporary
            // file may be listed as a prompt.
            QCOMPARE(listed.size(), promptFileCount);
            for (const QString& path : listed) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                // Which version a file holds depends on the moment of the kill, so any of the six
                // whole texts is accepted.
                QVERIFY2(documents.contains(bytes),
                         qPrintable(path + u" is partial, "_qs + QString::number(bytes.size()) + u" bytes"_qs));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
