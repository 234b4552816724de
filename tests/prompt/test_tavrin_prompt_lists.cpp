// tavrin-prompt for scripts: the file list, the statistics and the quiet debug console.

#include "common/file_names.h"
#include "prompt/cli/cli_options.h"
#include "prompt/cli/file_list_input.h"
#include "prompt/token_estimate.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using namespace tavrin;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QStringList& arguments, const QString& workingFolder, const QByteArray& input = {})
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("tavrin-prompt did not finish");
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
               process.readAllStandardError()};
}

// Through the POSIX calls, since the name may not be UTF-8.
void writeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        qFatal("cannot write a fixture");
    ::close(fd);
}

QString makeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot make a fixture");
    return path;
}

// The last `count` lines of `text`, split at the tabs.
QList<QByteArrayList> lastRows(const QByteArray& text, qsizetype count)
{
    QList<QByteArrayList> rows;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            rows.append(line.split('\t'));
    }
    return rows.mid(std::max<qsizetype>(0, rows.size() - count));
}

} // namespace

class TestTavrinPromptLists : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_src; // the source folder, as bytes

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(u"proj/src"_qs));
        m_src = QFile::encodeName(m_dir.filePath(u"proj/src"_qs));
        writeFile(m_src + "/with space.c", "int main() { return 0; }\n");
        writeFile(m_src + "/caf\xE9.c", "latin\n"); // a name that is not UTF-8
        writeFile(m_src + "/notes.md", "# 说明\n这是中文。\n");
        writeFile(m_src + "/image.png", QByteArray(300, '\x89'));
        // A list whose one line is longer than any path, as a binary file named by mistake is.
        writeFile(QFile::encodeName(m_dir.filePath(u"no-line-end.bin"_qs)), QByteArray(2 * 1024 * 1024, 'a'));
    }

    // Qt cannot name the file that is not UTF-8, so it would stay behind.
    void cleanupTestCase() { ::unlink(QByteArray(m_src + "/caf\xE9.c").constData()); }

    void pathsInAList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("lines") << QByteArray("a\nb c\n") << QStringList{u"a"_qs, u"b c"_qs};
        QTest::newRow("no final line break") << QByteArray("a\nb") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("written on Windows, blank lines")
            << QByteArray("a\r\n\r\n\nb\r\n") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("spaces are part of the name") << QByteArray(" a \n") << QStringList{u" a "_qs};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void pathsInAList()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, paths);
        QCOMPARE(pathsInList(list), paths);
    }

    // A name that is not UTF-8 survives the list as it does the command line.
    void aListKeepsNamesThatAreNotUtf8()
    {
        const QStringList paths = pathsInList("caf\xE9.c\n");
        QCOMPARE(paths.size(), 1);
        QCOMPARE(fileNameBytes(paths.first()), QByteArray("caf\xE9.c"));
    }

    void takesTheVerboseSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QStringList>("rest");
        QTest::newRow("first") << QStringList{u"--verbose"_qs, u"--question"_qs, u"q"_qs} << true
                               << QStringList{u"--question"_qs, u"q"_qs};
        QTest::newRow("last") << QStringList{u"--stats"_qs, u"--verbose"_qs} << true << QStringList{u"--stats"_qs};
        QTest::newRow("absent") << QStringList{u"--stats"_qs} << false << QStringList{u"--stats"_qs};
        QTest::newRow("a file after --") << QStringList{u"--"_qs, u"--verbose"_qs} << false
                                         << QStringList{u"--"_qs, u"--verbose"_qs};
    }

    void takesTheVerboseSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, verbose);
        QFETCH(QStringList, rest);
        QCOMPARE(takeVerboseSwitch(arguments), verbose);
        QCOMPARE(arguments, rest);
    }

    // Names with spaces and bytes outside UTF-8 on standard input are read like arguments:
    // the same document, and the file that is not UTF-8 by name is read, not missing.
    void readsTheSelectionFromStandardInput()
    {
        const QByteArray list = "proj/src/with space.c\r\nproj/src/caf\xE9.c\n\nproj/src/notes.md\n";
        const QStringList options{u"--root"_qs, u"proj"_qs, u"--question"_qs, u"Why?"_qs};
        const Run listed = run(options + QStringList{u"--files-from"_qs, u"-"_qs}, m_dir.path(), list);
        QCOMPARE(listed.err, QByteArray());
        QCOMPARE(listed.exitCode, 0);
        QVERIFY2(listed.out.contains("这个项目中可能与问题相关的3个文件如下："), listed.out.constData());
        QVERIFY(listed.out.contains("with space.c\n  --- File Content Start ---\nint main() { return 0; }\n"));
        QVERIFY(listed.out.contains("  --- File Content Start ---\nlatin\n\n  --- File Content End ---"));
        QVERIFY(!listed.out.contains("无法读取"));

        // The same files given as arguments, through the shell so that the byte arrives as it is.
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(u"/bin/sh"_qs,
                      {u"-c"_qs,
                       u"exec \"$0\" --root proj --question 'Why?' 'proj/src/with space.c' "
                       u"\"proj/src/$(printf 'caf\\351.c')\" proj/src/notes.md"_qs,
                       QStringLiteral(TAVRIN_PROMPT_EXECUTABLE)});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.readAllStandardOutput(), listed.out);
    }

    void readsTheSelectionFromAFileBesideArguments()
    {
        writeFile(QFile::encodeName(m_dir.filePath(u"list.txt"_qs)), "proj/src/notes.md\n");
        const Run result = run(
            {u"--question"_qs, u"q"_qs, u"--files-from"_qs, u"list.txt"_qs, u"proj/src/with space.c"_qs}, m_dir.path());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.contains("这个项目中可能与问题相关的2个文件如下："));
    }

    // A list saved by Notepad begins with a byte-order mark that belongs to no name.
    void aListWithAByteOrderMarkNamesItsFirstFile()
    {
        writeFile(QFile::encodeName(m_dir.filePath(u"notepad.txt"_qs)),
                  "\xEF\xBB\xBFproj/src/notes.md\r\nproj/src/with space.c\r\n");
        const Run result = run({u"--question"_qs, u"q"_qs, u"--files-from"_qs, u"notepad.txt"_qs}, m_dir.path());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains("notes.md\n  --- File Content Start ---\n# 说明\n"), result.out.constData());
    }

    void refusesAListItCannotRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing") << QStringList{u"--question"_qs, u"q"_qs, u"--files-from"_qs, u"none.txt"_qs}
                                 << QByteArray("tavrin-prompt: cannot read the file list none.txt");
        QTest::newRow("a folder") << QStringList{u"--question"_qs, u"q"_qs, u"--files-from"_qs, u"proj"_qs}
                                  << QByteArray("tavrin-prompt: cannot read the file list");
        // Refused after its first megabyte, instead of read on until the memory runs out.
        QTest::newRow("a line without end")
            << QStringList{u"--question"_qs, u"q"_qs, u"--files-from"_qs, u"no-line-end.bin"_qs}
            << QByteArray("tavrin-prompt: cannot read the file list: a line is longer than 1048576 bytes");
        QTest::newRow("a device that never ends")
            << QStringList{u"--question"_qs, u"q"_qs, u"--files-from"_qs, u"/dev/zero"_qs}
            << QByteArray("tavrin-prompt: cannot read the file list: a line is longer than 1048576 bytes");
        QTest::newRow("given twice") << QStringList{u"--files-from"_qs, u"a"_qs, u"--files-from"_qs, u"b"_qs}
                                     << QByteArray("tavrin-prompt: option --files-from is given twice");
    }

    void refusesAListItCannotRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Run result = run(arguments, m_dir.path());
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.startsWith(message), result.err.constData());
    }

    // One row per file in the prompt's order, then the total of the document written, both
    // for the document on standard output and for the one saved.
    void statisticsFollowTheDocument_data()
    {
        QTest::addColumn<QString>("send");
        QTest::addColumn<bool>("save");
        QTest::newRow("original, printed") << u"original"_qs << false;
        QTest::newRow("compressed, printed") << u"compressedAndAnonymized"_qs << false;
        QTest::newRow("original, saved") << u"original"_qs << true;
    }

    void statisticsFollowTheDocument()
    {
        QFETCH(QString, send);
        QFETCH(bool, save);
        const QString src = m_dir.filePath(u"proj/src/"_qs);
        QStringList arguments{u"--root"_qs,          u"proj"_qs,
                              u"--question"_qs,      u"Why?"_qs,
                              u"--send"_qs,          send,
                              u"--stats"_qs,         src + u"notes.md"_qs,
                              src + u"image.png"_qs, src + u"with space.c"_qs,
                              src + u"gone.c"_qs};
        if (save)
            arguments.append(u"--save"_qs);
        const Run result = run(arguments, m_dir.path());
        QCOMPARE(result.exitCode, 0);
        QByteArray document = result.out;
        if (save) {
            QFile saved(QString::fromUtf8(result.out.trimmed()));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            document = saved.readAll();
        }
        const QList<QByteArrayList> all = lastRows(result.err, 5);
        QCOMPARE(all.size(), 5);
        const QByteArray base = src.toUtf8();
        // In the prompt's order: UTF-16 order of the paths.
        QCOMPARE(all[0], (QByteArrayList{base + "gone.c", "-1", "0"}));
        QCOMPARE(all[1], (QByteArrayList{base + "image.png", "300", "0"}));
        const QByteArray notes = "# 说明\n这是中文。\n";
        const QByteArray code = "int main() { return 0; }\n";
        const bool compressed = send != u"original";
        QCOMPARE(all[2],
                 (QByteArrayList{base + "notes.md", QByteArray::number(notes.size()),
                                 QByteArray::number(estimateTokens(compressed ? notes.trimmed() : notes))}));
        QCOMPARE(all[3],
                 (QByteArrayList{base + "with space.c", QByteArray::number(code.size()),
                                 QByteArray::number(estimateTokens(compressed ? code.trimmed() : code))}));
        QCOMPARE(all[4],
                 (QByteArrayList{"total", QByteArray::number(document.size()),
                                 QByteArray::number(estimateTokens(document))}));
        if (save)
            QVERIFY(QDir(m_dir.filePath(u"proj/.qzr_prompts"_qs)).removeRecursively());
    }

    // Files whose text stays out are counted by reason and listed on standard error; the
    // document and the exit status are those of any prompt.
    void reportsSkippedFiles()
    {
        const QString src = m_dir.filePath(u"proj/src/"_qs);
        QVERIFY(QFile::resize(makeFile(src + u"large.c"_qs), 5 * 1024 * 1024 + 1));
        const QByteArray latin = "proj/src/caf\xE9.c";
        writeFile(QFile::encodeName(m_dir.filePath(u"bad.c"_qs)), "caf\xE9\n");
        const Run result
            = run({u"--question"_qs, u"q"_qs, u"--files-from"_qs, u"-"_qs}, m_dir.path(),
                  "proj/src/notes.md\nproj/src/image.png\nproj/src/large.c\nbad.c\nproj/src/gone.c\n" + latin + '\n');
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.contains("中文回答我\n"));
        const QByteArray base = QFile::encodeName(m_dir.path());
        const QByteArray expected
            = "tavrin-prompt: 2 files included whole, 4 skipped: 1 not text by its extension, 1 over 5 MiB, "
              "1 not valid UTF-8, 1 missing\n"
              "tavrin-prompt: skipped "
            + base + "/bad.c (not valid UTF-8, 5 bytes)\ntavrin-prompt: skipped " + base
            + "/proj/src/gone.c (missing)\ntavrin-prompt: skipped " + base
            + "/proj/src/image.png (not text by its extension, 300 bytes)\ntavrin-prompt: skipped " + base
            + "/proj/src/large.c (over 5 MiB, 5242881 bytes)\n";
        QCOMPARE(result.err, expected);
        QVERIFY(QFile::remove(src + u"large.c"_qs));
    }

    // The per-file debug lines stay off standard error unless asked for.
    void debugLinesOnlyWhenVerbose()
    {
        const QStringList arguments{u"--question"_qs, u"q"_qs, u"--send"_qs, u"compressedAndAnonymized"_qs,
                                    u"proj/src/notes.md"_qs};
        const Run quiet = run(arguments, m_dir.path());
        QCOMPARE(quiet.exitCode, 0);
        QCOMPARE(quiet.err, QByteArray());
        const Run verbose = run(QStringList{u"--verbose"_qs} + arguments, m_dir.path());
        QCOMPARE(verbose.exitCode, 0);
        QVERIFY2(verbose.err.contains("Compressing file: "), verbose.err.constData());
        QCOMPARE(verbose.out, quiet.out);
    }
};

QTEST_GUILESS_MAIN(TestTavrinPromptLists)
#include "test_tavrin_prompt_lists.moc"
