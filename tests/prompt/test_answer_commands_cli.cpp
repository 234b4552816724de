/*
 * Runs the tavrin-prompt executable as a child process and checks its exit code, standard output
 * and standard error byte for byte or by their telling part. The fixtures are written once into a
 * temporary folder, which is also the child's working directory, so the arguments can use short
 * relative names. Ordinary cases go through one helper that pipes the input in, while cases that
 * need a broken input or output set up their own process. The expected exit codes are 0 for
 * success, even with warnings, 2 for refused arguments or input, and 1 for output that cannot be
 * written.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

struct Run
{
    // Stays -1 for a crash, so a crashed child cannot match any exit code expected here.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs tavrin-prompt with `input` on its standard input.
Run run(const QStringList& arguments, const QByteArray& input, const QString& workingFolder)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), arguments);
    if (!process.waitForStarted(60000))
        qFatal("tavrin-prompt did not start");
    process.write(input);
    // Gives the child its end of input once the pending bytes are written; a child that reads to
    // the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("tavrin-prompt did not finish");
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
               process.readAllStandardError()};
}

// Creates missing parent folders and replaces an existing file. Without `bytes` the file is empty,
// which is enough where only its existence matters.
void writeFile(const QString& path, const QByteArray& bytes = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
}

} // namespace

class TestAnswerCommandsCli : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, which only read from it after initTestCase(); it is deleted together
    // with the test object.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.filePath(u"proj"_qs);
        writeFile(root + u"/src/main.cpp"_qs);
        writeFile(root + u"/src/app/main_window.h"_qs);
        writeFile(root + u"/README.md"_qs);
        writeFile(root + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs);
        // The rules overlap on purpose: 占位符1 is the beginning of 占位符12, and rules 2 and 3 share
        // 占位符2 for different strings, so that one cannot be restored unambiguously.
        writeFile(m_dir.filePath(u"rules.json"_qs),
                  R"([{"id":"1","originalString":"Acme","placeholder":"占位符1"},)"
                  R"({"id":"12","originalString":"AcmeBilling","placeholder":"占位符12"},)"
                  R"({"id":"2","originalString":"acme.com","placeholder":"占位符2"},)"
                  R"({"id":"3","originalString":"Beta","placeholder":"占位符2"}])");
        // Valid JSON, but the rule has no placeholder, so the damage lies in the content rather
        // than the syntax.
        writeFile(m_dir.filePath(u"damaged.json"_qs), R"([{"id":"1","originalString":"Acme"}])");
    }

    void printsTheFilesAnAnswerNames()
    {
        // Mixes backslashes, a leading ./, a list and a fenced block. src/main.cpp is named twice
        // but printed once, at its first mention, and the closing bare main_window.h adds no
        // second line for src/app/main_window.h. The missing file goes to standard error and
        // leaves the exit code at 0.
        const QByteArray answer = "我还需要以下文件：\n- `src\\app\\main_window.h`\n- ./src/main.cpp\n"
                                  "- src/missing.cpp\n```\nREADME.md\nsrc/main.cpp\n```\n请提供main_window.h。";
        const Run result = run({u"--files-in-answer"_qs, u"--root"_qs, u"proj"_qs}, answer, m_dir.path());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("src/app/main_window.h\nsrc/main.cpp\nREADME.md\n"));
        QCOMPARE(result.err, QByteArray("tavrin-prompt: not found: src/missing.cpp\n"));
    }

    void restoresThePlaceholders()
    {
        // 占位符12 must become AcmeBilling, not Acme followed by 2. The \r\n and the missing final
        // newline must come through unchanged, as the output is compared byte for byte.
        const QByteArray answer = "把 占位符12 移到 占位符1 里，域名 占位符2 不变。\r\n没有换行结尾";
        const Run result = run({u"--rules"_qs, u"rules.json"_qs, u"--restore-placeholders"_qs}, answer, m_dir.path());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("把 AcmeBilling 移到 Acme 里，域名 占位符2 不变。\r\n没有换行结尾"));
        QCOMPARE(result.err,
                 QByteArray("tavrin-prompt: warning: the placeholder \"占位符2\" stands for different "
                            "strings in several rules and was not restored\n"
                            "tavrin-prompt: warning: \"占位符12\" was restored by its rule, but it may also be "
                            "\"占位符1\" followed by \"2\"\n"));
    }

    void refusesBadInput_data()
    {
        // The column names and types must match the QFETCH calls in refusesBadInput().
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("restore without rules") << QStringList{u"--restore-placeholders"_qs} << QByteArray("x")
                                               << QByteArray("--restore-placeholders needs --rules FILE");
        QTest::newRow("files without a root") << QStringList{u"--files-in-answer"_qs} << QByteArray("x")
                                              << QByteArray("--files-in-answer needs --root DIR");
        // Each command gets the option it needs, so the combination is the sole reason to refuse.
        QTest::newRow("both commands") << QStringList{u"--files-in-answer"_qs,      u"--root"_qs,  u"proj"_qs,
                                                      u"--restore-placeholders"_qs, u"--rules"_qs, u"rules.json"_qs}
                                       << QByteArray("x")
                                       << QByteArray("give --restore-placeholders or --files-in-answer, not both");
        QTest::newRow("root is a file") << QStringList{u"--files-in-answer"_qs, u"--root"_qs, u"rules.json"_qs}
                                        << QByteArray("x") << QByteArray("the root is not a folder");
        QTest::newRow("rules file missing") << QStringList{u"--restore-placeholders"_qs, u"--rules"_qs, u"none.json"_qs}
                                            << QByteArray("x") << QByteArray("cannot read the rules file");
        QTest::newRow("rules file damaged")
            << QStringList{u"--restore-placeholders"_qs, u"--rules"_qs, u"damaged.json"_qs} << QByteArray("x")
            << QByteArray("the rules file is damaged");
        // \xE9 opens a three-byte UTF-8 sequence, but the input ends there, so the bytes cannot be
        // decoded.
        QTest::newRow("answer not UTF-8")
            << QStringList{u"--restore-placeholders"_qs, u"--rules"_qs, u"rules.json"_qs} << QByteArray("caf\xE9")
            << QByteArray("the answer on standard input is not UTF-8 text");
    }

    void refusesBadInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, message);
        const Run result = run(arguments, input, m_dir.path());
        QCOMPARE(result.exitCode, 2);
        // Nothing may reach standard output before the refusal, or a script could take it for a
        // result.
        QCOMPARE(result.out, QByteArray());
        // Just the start is compared, which leaves room for details after the message.
        const QByteArray expectedStart = "tavrin-prompt: " + message;
        QVERIFY2(result.err.startsWith(expectedStart), result.err.constData());
    }

    // An input that cannot be read is no empty answer: a script must not take "no files
    // named" or an empty restored answer for a result.
    void anUnreadableStandardInputIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closed"); // else a folder
        QTest::addColumn<QByteArray>("reason");
        const QStringList files{u"--files-in-answer"_qs, u"--root"_qs, u"proj"_qs};
        const QStringList restore{u"--restore-placeholders"_qs, u"--rules"_qs, u"rules.json"_qs};
        QTest::newRow("files, a folder") << files << false << QByteArray("Is a directory");
        QTest::newRow("files, closed") << files << true << QByteArray("it is closed");
        QTest::newRow("restore, a folder") << restore << false << QByteArray("Is a directory");
        QTest::newRow("restore, closed") << restore << true << QByteArray("it is closed");
    }
    void anUnreadableStandardInputIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closed);
        QFETCH(QByteArray, reason);
        // Set up by hand because run() always connects a readable pipe.
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        // The modifier runs in the child between fork and exec, after QProcess has set up the
        // standard streams, so the program starts with descriptor 0 closed and the test's own
        // input is unaffected.
        if (closed)
            process.setChildProcessModifier([] { ::close(STDIN_FILENO); });
        else
            process.setStandardInputFile(m_dir.filePath(u"proj"_qs));
        // No input is written: the child has either a closed descriptor or the folder proj, which
        // opens for reading but fails with "Is a directory" on the first read.
        process.start(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.readAllStandardError(), "tavrin-prompt: cannot read standard input: " + reason + '\n');
    }

    void anOutputThatCannotBeWrittenFails_data()
    {
        // Both inputs must lead to some output, since without a write there would be nothing to
        // fail: the first names an existing file, the second restores to Acme.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("files") << QStringList{u"--files-in-answer"_qs, u"--root"_qs, u"proj"_qs}
                               << QByteArray("src/main.cpp");
        QTest::newRow("restore") << QStringList{u"--restore-placeholders"_qs, u"--rules"_qs, u"rules.json"_qs}
                                 << QByteArray("占位符1");
    }
    void anOutputThatCannotBeWrittenFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        // This Linux device opens normally but fails every write with "No space left on device",
        // so the error appears only when the program delivers its result.
        process.setStandardOutputFile(u"/dev/full"_qs);
        process.start(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), arguments);
        QVERIFY(process.waitForStarted(60000));
        process.write(input);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Differs from the 2 of refused input, so a caller can tell a failed delivery from a bad
        // request.
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardError(),
                 QByteArray("tavrin-prompt: cannot write to standard output: No space left on device\n"));
    }

    void explainsTheAnswerCommands()
    {
        // Needs neither fixtures nor input; standard input is closed at once.
        const Run result = run({u"--help"_qs}, {}, m_dir.path());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.contains("--restore-placeholders --rules FILE"));
        QVERIFY(result.out.contains("--files-in-answer --root DIR"));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAnswerCommandsCli)
#include "test_answer_commands_cli.moc"
