/*
 * Runs the built tavrin-prompt program as a child process and checks its exit code, standard
 * output and standard error; only the option parser is also called directly. initTestCase() fills
 * one temporary folder with a small project, rules and question files, and the later tests share
 * it. That folder is also the child's working folder, so "proj/..." and paths under m_root name
 * the same files. Tests that save a prompt must remove .qzr_prompts again, because
 * refusesBadInput() takes its absence as proof that nothing was saved.
 */
#include "build_settings.h"
#include "common/failure.h"
#include "prompt/cli/cli_options.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using namespace tavrin;

namespace {

// What a finished child process left behind. An exit code of -1 stands for a crash, so a crash
// cannot pass for an ordinary failure.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Returns only after the child has ended, so both outputs are complete.
Run run(const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), arguments);
    // The wait also fails when the program could not be started. qFatal() ends the whole test
    // program, since a helper that returns a value cannot use the QVERIFY macros.
    if (!process.waitForFinished(60000))
        qFatal("tavrin-prompt did not finish");
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
               process.readAllStandardError()};
}

// Creates missing parent folders and replaces an existing file. The bytes are written without text
// translation, so \r\n stays as given, and the file is closed when the function returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
}

// The end of a prompt whose question is "Why?" after trimming, in a run without --mode. Tests that
// compare with it have to ask exactly that.
const QByteArray questionBlock = "  --- 用户的提问 Start ---\nWhy?\n\n  --- 用户的提问 End ---\n"
                                 "给出修改后的完整代码\n\n中文回答我\n";

} // namespace

class TestTavrinPromptCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The project folder as an absolute path, set in initTestCase().
    QString m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(u"proj"_qs);
        // The blank lines here and the trailing spaces in A.c show whether a prompt keeps the text
        // as it is: writesTheDocument() expects them all, while compressesWithRulesAndNoRoot()
        // expects the trailing spaces gone.
        writeFile(m_root + u"/src/b.c"_qs, "int b;\r\n\r\n\r\n");
        writeFile(m_root + u"/src/A.c"_qs, "Acme a;  \n");
        // Folder z lies on the fourth level (lib, x, y, z), one deeper than the tree goes, so the
        // expected tree ends at y.
        writeFile(m_root + u"/lib/x/y/z/deep.txt"_qs, "deep");
        writeFile(m_dir.filePath(u"rules.json"_qs), R"([{"id":"1","originalString":"Acme","placeholder":"P1"}])");
        // Well-formed JSON, but the placeholder is a number and not a string; the program has to
        // refuse it as damaged.
        writeFile(m_dir.filePath(u"damaged.json"_qs), R"([{"id":"1","originalString":"Acme","placeholder":2}])");
        writeFile(m_dir.filePath(u"question.txt"_qs), "\xEF\xBB\xBF  Why?\n\n");
        // One MiB is far more than an output buffer usually holds, so writing this prompt to a
        // full device can fail before the last flush.
        writeFile(m_dir.filePath(u"large.txt"_qs), QByteArray(1024 * 1024, 'x'));
    }

    void parsesOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: accepted
        // The only accepted row; parsesOptions() compares the result with exactly these values.
        // The "--" ends the options, so "--b" after it is a file name.
        QTest::newRow("everything") << QStringList{
            u"--root"_qs,  u"r"_qs,      u"--intro"_qs,    u"i"_qs,      u"--question"_qs,
            u"q"_qs,       u"--mode"_qs, u"keyChanges"_qs, u"--send"_qs, u"compressedAndAnonymized"_qs,
            u"--rules"_qs, u"f"_qs,      u"--save"_qs,     u"a"_qs,      u"--"_qs,
            u"--b"_qs} << QString();
        QTest::newRow("unknown option") << QStringList{u"--question"_qs, u"q"_qs, u"--verbose"_qs}
                                        << u"unknown option --verbose"_qs;
        QTest::newRow("missing value") << QStringList{u"--question"_qs} << u"option --question needs a value"_qs;
        QTest::newRow("given twice") << QStringList{u"--root"_qs, u"a"_qs, u"--root"_qs, u"b"_qs}
                                     << u"option --root is given twice"_qs;
        QTest::newRow("both introductions") << QStringList{u"--intro"_qs, u"a"_qs, u"--intro-file"_qs, u"b"_qs}
                                            << u"give the introduction with --intro or --intro-file, not both"_qs;
        QTest::newRow("both questions") << QStringList{u"--question"_qs, u"a"_qs, u"--question-file"_qs, u"b"_qs}
                                        << u"give the question with --question or --question-file, not both"_qs;
        QTest::newRow("mode twice") << QStringList{u"--mode"_qs, u"keyChanges"_qs, u"--mode"_qs, u"completeCode"_qs}
                                    << u"option --mode is given twice"_qs;
        // Repeating an option is refused even when both values are the same.
        QTest::newRow("send mode twice") << QStringList{u"--send"_qs, u"original"_qs, u"--send"_qs, u"original"_qs}
                                         << u"option --send is given twice"_qs;
        // The names of the modes are case-sensitive: only the first letter differs from an
        // accepted value.
        QTest::newRow("unknown mode") << QStringList{u"--mode"_qs, u"CompleteCode"_qs}
                                      << u"unknown value 'CompleteCode' for --mode (expected "
                                         u"completeCode|keyChanges|askForMoreFiles|directFileModification)"_qs;
        QTest::newRow("unknown send mode") << QStringList{u"--send"_qs, u"compressed"_qs}
                                           << u"unknown value 'compressed' for --send (expected "
                                              u"original|compressedAndAnonymized)"_qs;
    }

    // parseCliArguments() reports bad arguments by throwing a Failure, so each row ends in one of
    // two places: the checks in the try block or the comparison in the handler.
    void parsesOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        try {
            const CliOptions options = parseCliArguments(arguments);
            // A row that should have been refused stops here, as QVERIFY2 returns on failure. The
            // fixed values below are therefore compared for the accepted row only.
            QVERIFY2(error.isEmpty(), qPrintable(u"accepted, expected: " + error));
            QCOMPARE(options.root, std::optional<QString>(u"r"_qs));
            QCOMPARE(options.intro, std::optional<QString>(u"i"_qs));
            QCOMPARE(options.question, std::optional<QString>(u"q"_qs));
            QVERIFY(options.mode == CodeGenerationMode::keyChanges);
            QVERIFY(options.send == SendMode::compressedAndAnonymized);
            QCOMPARE(options.rulesFile, std::optional<QString>(u"f"_qs));
            QVERIFY(options.save);
            // The extra parentheses keep the preprocessor from taking the commas in the braces as
            // separators of macro arguments.
            QCOMPARE(options.files, (QStringList{u"a"_qs, u"--b"_qs}));
        } catch (const Failure& failure) {
            // If the accepted row throws, its expected text is empty and the comparison fails.
            QCOMPARE(failure.description(), error);
        }
    }

    // The selection is taken as the window takes it: relative paths against the working
    // folder, folders dropped, the rest in UTF-16 order; texts trimmed, of byte-order marks too.
    void writesTheDocument()
    {
        // b.c is named before A.c, one relative and one absolute, with the folder proj/src between
        // them. The prompt must list A.c first, show both relative to the root and count two
        // files.
        const Run result
            = run({u"--root"_qs, u"proj"_qs, u"--intro"_qs, u"\uFEFF  Intro.\n\uFEFF"_qs, u"--question-file"_qs,
                   u"question.txt"_qs, u"proj/src/b.c"_qs, u"proj/src"_qs, m_root + u"/src/A.c"_qs},
                  m_dir.path());
        // Compared before the exit code, so that a failed run shows the program's own message.
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        // Each file's text is followed by one added line break, even when it already ends in one:
        // "Acme a;  \n" is followed by an empty line before the end marker. The tree lists folders
        // only, so deep.txt does not appear.
        const QByteArray expected = "Intro.\n\n"
                                    "项目根目录结构 (仅显示目录, 最多3级, 排除隐藏项):\n---\n"
                                    "proj\n├─ lib\n│   └─ x\n│       └─ y\n└─ src\n---\n\n"
                                    "这个项目中可能与问题相关的2个文件如下：\n---\n"
                                    "src/A.c\n  --- File Content Start ---\nAcme a;  \n\n  --- File Content End ---\n"
                                    "---\n"
                                    "src/b.c\n  --- File Content Start ---\nint b;\r\n\r\n\r\n\n"
                                    "  --- File Content End ---\n---\n\n"
            + questionBlock;
        QCOMPARE(result.out, expected);
    }

    // However the root is spelled, the tree is headed by the folder's name, and its files are
    // shown relative to it.
    void namesTheRootByItsFolder_data()
    {
        // The rows can use m_root because Qt Test runs initTestCase() before it asks for the data
        // of a test.
        QTest::addColumn<QString>("root");
        QTest::newRow("relative") << u"proj/."_qs;
        QTest::newRow("absolute, with a dot") << m_root + u"/."_qs;
        QTest::newRow("absolute, up from a subfolder") << m_root + u"/src/.."_qs;
        QTest::newRow("absolute, trailing separators") << m_root + u"//"_qs;
    }

    void namesTheRootByItsFolder()
    {
        QFETCH(QString, root);
        const Run result
            = run({u"--root"_qs, root, u"--question"_qs, u"Why?"_qs, m_root + u"/src/A.c"_qs}, m_dir.path());
        QCOMPARE(result.exitCode, 0);
        // The heading has to be "proj", not the "." or ".." that the given path ends in.
        QVERIFY2(result.out.contains("---\nproj\n├─ lib\n"), result.out.constData());
        QVERIFY(result.out.contains("\n---\nsrc/A.c\n  --- File Content Start ---\n"));
    }

    // As in the window's selection, a file named several ways is taken in once.
    void aFileNamedTwiceIsTakenOnce()
    {
        // A.c is named four times, once in this list and three times as an argument, and b.c
        // twice: six names for two files. The list is found through the child's working folder.
        writeFile(m_dir.filePath(u"list.txt"_qs), "proj/src/A.c\n");
        const Run result = run({u"--question"_qs, u"Why?"_qs, u"--files-from"_qs, u"list.txt"_qs, u"proj/src/A.c"_qs,
                                u"./proj/src/A.c"_qs, m_root + u"/src/A.c"_qs, u"proj/src/b.c"_qs, u"proj/src/b.c"_qs},
                               m_dir.path());
        QCOMPARE(result.exitCode, 0);
        // Without --root the file is headed by "A.c", not by "src/A.c" as in the tests that give a
        // root.
        QVERIFY2(result.out.contains("这个项目中可能与问题相关的2个文件如下：\n---\nA.c\n"), result.out.constData());
        QCOMPARE(result.out.count("  --- File Content Start ---"), 2);
    }

    // Arguments are bytes: a file whose name is not UTF-8 is found by the name it was given.
    void aFileNameThatIsNotUtf8IsFound()
    {
        // The name is built as bytes, because the lone byte E9 is not valid UTF-8 and might not
        // survive a conversion to QString and back.
        const QByteArray name = QFile::encodeName(m_root) + "/caf\xE9.c";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "latin", 5), 5);
        ::close(fd);
        // In the shell command "$0" is the program's path, passed as the argument after the
        // script, and printf turns the octal 351 into the byte E9. Because of exec the program
        // replaces the shell, so the exit code and the outputs read below are its own.
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        // Through the shell, so that the byte reaches the program as it is.
        process.start(u"/bin/sh"_qs,
                      {u"-c"_qs, u"exec \"$0\" --question q --root proj \"proj/$(printf 'caf\\351.c')\""_qs,
                       QStringLiteral(TAVRIN_PROMPT_EXECUTABLE)});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.exitCode(), 0);
        const QByteArray out = process.readAllStandardOutput();
        QVERIFY2(out.contains("--- File Content Start ---\nlatin\n"), out.constData());
    }

    void compressesWithRulesAndNoRoot()
    {
        const Run result = run({u"--question"_qs, u"Why?"_qs, u"--send"_qs, u"compressedAndAnonymized"_qs,
                                u"--rules"_qs, u"rules.json"_qs, u"proj/src/A.c"_qs},
                               m_dir.path());
        QCOMPARE(result.exitCode, 0);
        // Without a root a notice takes the place of the tree. The file's "Acme a;  " becomes "P1
        // a;", with the word replaced by the rule and the trailing spaces dropped, and a closing
        // note lists the placeholder that was used.
        const QByteArray expected = "[提示: 未设置项目根目录，无法生成目录结构树]\n\n"
                                    "这个项目中可能与问题相关的1个文件如下：\n---\n"
                                    "A.c\n  --- File Content Start ---\nP1 a;\n  --- File Content End ---\n---\n\n"
            + questionBlock
            + "\n--- 脱敏说明 ---\n请注意：以下占位符在大模型生成的代码中需要被还原：\n\"P1\"\n--- 脱敏说明结束 ---\n";
        QCOMPARE(result.out, expected);

        // An empty root (an unset variable in a script) is no root, not the working folder.
        const Run emptyRoot = run({u"--root"_qs, u""_qs, u"--question"_qs, u"Why?"_qs, u"--send"_qs,
                                   u"compressedAndAnonymized"_qs, u"--rules"_qs, u"rules.json"_qs, u"proj/src/A.c"_qs},
                                  m_dir.path());
        QCOMPARE(emptyRoot.exitCode, 0);
        QCOMPARE(emptyRoot.out, expected);
    }

    void savesIntoThePromptFolder()
    {
        const QStringList arguments{u"--root"_qs, m_root, u"--question"_qs, u"Why?"_qs, u"proj/src/A.c"_qs};
        // The same arguments without --save give the text that the saved file must match byte for
        // byte.
        const Run printed = run(arguments, m_dir.path());
        // A save killed long ago left its named temporary file: the next save removes it.
        QVERIFY(QDir().mkpath(m_root + u"/.qzr_prompts"_qs));
        const QString leftover = m_root + u"/.qzr_prompts/prompt_20240101_090000.txt.Ab12Cd"_qs;
        QFile stale(leftover);
        // The 13 bytes are flushed before the time is set; if they were still buffered, writing
        // them at the close would make the file new again.
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("half a prompt") == 13 && stale.flush());
        // Puts the file's last change an hour back. Qt can set the time only while the file is
        // open, so the close comes after it.
        QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        stale.close();
        const Run saved = run(arguments + QStringList{u"--save"_qs}, m_dir.path());
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(saved.exitCode, 0);
        // With --save the output is the path of the saved file and a line break, which is cut off
        // here and checked in the next line.
        const QString path = QString::fromUtf8(saved.out).chopped(1);
        QCOMPARE(saved.out.back(), '\n');
        QCOMPARE(QFileInfo(path).path(), m_root + u"/.qzr_prompts"_qs);
        QVERIFY2(QFileInfo(path).fileName().startsWith(u"prompt_"_qs), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), printed.out);

        // A second prompt of the same second gets a name of its own.
        const Run again = run(arguments + QStringList{u"--save"_qs}, m_dir.path());
        QCOMPARE(again.exitCode, 0);
        // This holds also when the clock has moved on between the two runs, since the name then
        // differs by its time.
        QVERIFY(again.out != saved.out);
        // The real folder has to go first, because a link cannot be created under a name that is
        // taken.
        QVERIFY(QDir(m_root + u"/.qzr_prompts"_qs).removeRecursively());

        // A prompt folder that is a link leads out of the project: nothing is saved there.
        const QString elsewhere = m_dir.path() + u"/elsewhere"_qs;
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, m_root + u"/.qzr_prompts"_qs));
        const Run linked = run(arguments + QStringList{u"--save"_qs}, m_dir.path());
        QCOMPARE(linked.exitCode, 1);
        QVERIFY2(linked.err.contains("the prompt folder is a link"), linked.err.constData());
        // The message alone would not prove it: the target of the link must still be empty.
        QVERIFY(QDir(elsewhere).isEmpty());
        // Removes the link and not the folder it points to. If it stayed, refusesBadInput() would
        // find a prompt folder it did not expect.
        QVERIFY(QFile::remove(m_root + u"/.qzr_prompts"_qs));
    }

    // The rows that give both a usable root and --save show more than the message: if such input
    // were accepted, a prompt folder would appear in the project and the last check would catch
    // it.
    void refusesBadInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("blank question") << QStringList{u"--root"_qs, u"proj"_qs, u"--question"_qs, u" \n\t"_qs,
                                                       u"--save"_qs}
                                        << QByteArray("the question is empty");
        QTest::newRow("no question") << QStringList{u"--root"_qs, u"proj"_qs} << QByteArray("the question is empty");
        // The byte-order mark is trimmed like blank space, so nothing is left of the question.
        QTest::newRow("a byte-order mark for a question")
            << QStringList{u"--root"_qs, u"proj"_qs, u"--question"_qs, u"\uFEFF"_qs, u"--save"_qs}
            << QByteArray("the question is empty");
        QTest::newRow("root is a file") << QStringList{u"--root"_qs, u"question.txt"_qs, u"--question"_qs, u"q"_qs}
                                        << QByteArray("the root is not a folder");
        QTest::newRow("missing root") << QStringList{u"--root"_qs, u"nowhere"_qs, u"--question"_qs, u"q"_qs}
                                      << QByteArray("the root is not a folder");
        QTest::newRow("save without root")
            << QStringList{u"--question"_qs, u"q"_qs, u"--save"_qs} << QByteArray("--save needs --root");
        // An empty root counts as none, so there is no folder to save into.
        QTest::newRow("save with an empty root")
            << QStringList{u"--root"_qs, u""_qs, u"--question"_qs, u"q"_qs, u"--save"_qs}
            << QByteArray("--save needs --root");
        QTest::newRow("rules file missing") << QStringList{u"--root"_qs,  u"proj"_qs,      u"--question"_qs, u"q"_qs,
                                                           u"--rules"_qs, u"none.json"_qs, u"--save"_qs}
                                            << QByteArray("cannot read the rules file");
        QTest::newRow("rules file damaged") << QStringList{u"--root"_qs,  u"proj"_qs,         u"--question"_qs, u"q"_qs,
                                                           u"--rules"_qs, u"damaged.json"_qs, u"--save"_qs}
                                            << QByteArray("the rules file is damaged");
        QTest::newRow("question file missing")
            << QStringList{u"--question-file"_qs, u"none.txt"_qs} << QByteArray("cannot read the question file");
        QTest::newRow("unknown option") << QStringList{u"--root"_qs, u"proj"_qs,   u"--question"_qs,
                                                       u"q"_qs,      u"--save"_qs, u"--force"_qs}
                                        << QByteArray("unknown option --force");
    }

    void refusesBadInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Run result = run(arguments, m_dir.path());
        // Greater than zero, not just different from it, because run() reports a crash as -1.
        QVERIFY(result.exitCode > 0);
        // A caller that redirects the output must not get part of a prompt from a refused run.
        QCOMPARE(result.out, QByteArray());
        const QByteArray expectedStart = "tavrin-prompt: " + message;
        // Only the start is compared, so the program may add details after the message.
        QVERIFY2(result.err.startsWith(expectedStart), result.err.constData());
        QVERIFY(!QFileInfo::exists(m_root + u"/.qzr_prompts"_qs));
    }

    // Output that cannot be written is a failure the caller must see, however small the output
    // and wherever it fails: in a write, or in the last flush at the end.
    void anOutputThatCannotBeWrittenFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a small prompt") << QStringList{u"--question"_qs, u"q"_qs, u"proj/src/b.c"_qs};
        QTest::newRow("with --stats") << QStringList{u"--question"_qs, u"q"_qs, u"--stats"_qs, u"proj/src/b.c"_qs};
        QTest::newRow("a large prompt") << QStringList{u"--question"_qs, u"q"_qs, u"large.txt"_qs};
        // With --save only the path goes to standard output, so this row tests that even a lost
        // path makes the run fail.
        QTest::newRow("the saved path") << QStringList{u"--root"_qs, u"proj"_qs, u"--question"_qs, u"q"_qs,
                                                       u"--save"_qs};
        QTest::newRow("the help") << QStringList{u"--help"_qs};
        QTest::newRow("the version") << QStringList{u"--version"_qs};
    }
    void anOutputThatCannotBeWrittenFails()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        // On Linux /dev/full can be opened like a file, but each write to it fails with ENOSPC. A
        // short output may sit in a buffer until the end, so its failure can first show in the
        // last flush.
        process.setStandardOutputFile(u"/dev/full"_qs);
        process.start(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), arguments);
        QVERIFY(process.waitForFinished(60000));
        // Checked apart from the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains("tavrin-prompt: cannot write to standard output: No space left on device\n"),
                 err.constData());
        // The row that saves may have written its prompt before printing the path failed; the
        // folder is removed so that it does not stay in the shared project.
        QDir(m_root + u"/.qzr_prompts"_qs).removeRecursively();
    }

    void explainsItself()
    {
        const Run result = run({u"--help"_qs}, m_dir.path());
        QCOMPARE(result.exitCode, 0);
        // Only the start of the usage line is fixed, so options can be added to the help without
        // changing this test.
        QVERIFY(result.out.startsWith("Usage: tavrin-prompt [--root DIR]"));
        QCOMPARE(result.err, QByteArray());
    }

    void tellsItsVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("answers"); // false: "--version" is a file name there
        QTest::newRow("alone") << QStringList{u"--version"_qs} << true;
        // The version is printed even though an unknown option follows, so --version has to win
        // over the error that --bogus would give on its own.
        QTest::newRow("among options") << QStringList{u"--question"_qs, u"q"_qs, u"--version"_qs, u"--bogus"_qs}
                                       << true;
        QTest::newRow("after --") << QStringList{u"--question"_qs, u"q"_qs, u"--"_qs, u"--version"_qs} << false;
    }
    void tellsItsVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, answers);
        const Run result = run(arguments, m_dir.path());
        const QByteArray version = QByteArray("tavrin-prompt ") + build::version + '\n';
        // For the row that expects no answer this shows only that the output is something other
        // than the version line; how that run ends is left open.
        QCOMPARE(result.out == version, answers);
        if (answers) {
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(result.err, QByteArray());
        }
    }
};

// Needs no display, since the test only starts processes and handles files.
QTEST_GUILESS_MAIN(TestTavrinPromptCli)
#include "test_tavrin_prompt_cli.moc"
