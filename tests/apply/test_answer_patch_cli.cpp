/*
 * Runs the command-line program as a child process inside a fresh ApplyFixture, feeds it an answer
 * on standard input and checks the exit code and both output streams. Exit code 0 comes with a
 * diff on standard output, 3 with refusals on standard error, and 2 with a mistake in the
 * arguments. The printed diff is also piped into git and patch, so both tools must be installed
 * where the tests run.
 */
#include "apply/apply_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

struct Run
{
    // Stays -1 for a process that crashed, because QProcess gives a meaningful exit code after a
    // normal exit only.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks until the program ends. A program that cannot start or takes longer than 60 seconds ends
// the whole test run through qFatal, so callers get a Run just for a finished process.
Run run(const QString& program, const QStringList& arguments, const QByteArray& input, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(60000))
        qFatal("a program did not start");
    process.write(input);
    // Closing the channel gives the child its end of input; a program that reads to the end would
    // otherwise wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("a program did not finish");
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
               process.readAllStandardError()};
}

// The working folder is the project root, so relative paths in the extra arguments, such as
// rules.json, are looked up there.
Run answerPatch(const QString& root, const QByteArray& answer, const QStringList& more = {})
{
    return run(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), QStringList{u"--answer-patch"_qs, u"--root"_qs, root} + more,
               answer, root);
}

using Bytes = QList<std::pair<QString, QByteArray>>;

} // namespace

class TestAnswerPatchCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void patchToolsTakeTheDiff_data();
    void patchToolsTakeTheDiff();
    void refusalsOnStandardError();
    void commandLineMistakes_data();
    void commandLineMistakes();
    void placeholdersRestoredFirst();
};

void TestAnswerPatchCli::patchToolsTakeTheDiff_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Bytes>("after");

    QTest::newRow("whole file under a heading")
        << QByteArray("### src/main.c\n```c\nint main(void)\n{\n    return 1;\n}\n```\n")
        << Bytes{{u"src/main.c"_qs, "int main(void)\n{\n    return 1;\n}\n"}};
    QTest::newRow("diff with drifted line numbers")
        << QByteArray("```diff\n--- a/src/long.c\n+++ b/src/long.c\n@@ -2,3 +2,3 @@\n line 17\n-line 18\n+eighteen\n"
                      " line 19\n```\n")
        << Bytes{{u"src/long.c"_qs, ApplyFixture::longC().replace("line 18\n", "eighteen\n")}};
    QTest::newRow("new file in a new folder")
        << QByteArray("新文件 `src/net/socket.c`：\n```c\nint open_socket(void);\n```\n")
        << Bytes{{u"src/net/socket.c"_qs, "int open_socket(void);\n"}};
    // The answer has plain LF and no BOM, yet each file must keep its own form: CRLF in crlf.txt,
    // the three BOM bytes in bom.txt, and no line break after the last line of nofinal.txt.
    QTest::newRow("CRLF, BOM and no final line break")
        << QByteArray("**win/crlf.txt**\n```\none\nTWO\nthree\n```\n**bom.txt**\n```\nALPHA\nbeta\n```\n"
                      "**nofinal.txt**\n```\na\nB\n```\n")
        << Bytes{{u"win/crlf.txt"_qs, "one\r\nTWO\r\nthree\r\n"},
                 {u"bom.txt"_qs,
                  "\xEF\xBB\xBF"
                  "ALPHA\nbeta\n"},
                 {u"nofinal.txt"_qs, "a\nB"}};
    // The answer lacks the blank line and the indent that main.c has, and the result must follow
    // the answer as it stands.
    QTest::newRow("answer to a compressed prompt")
        << QByteArray("### src/main.c\n```c\n#include <stdio.h>\nint main(void)\n{\nreturn 2;\n}\n```\n")
        << Bytes{{u"src/main.c"_qs, "#include <stdio.h>\nint main(void)\n{\nreturn 2;\n}\n"}};
}

// What the command prints, git apply and patch -p1 take, and applying it gives the bytes the
// answer asks for.
void TestAnswerPatchCli::patchToolsTakeTheDiff()
{
    QFETCH(QByteArray, answer);
    QFETCH(Bytes, after);

    const ApplyFixture project;
    const Run patch = answerPatch(project.root(), answer);
    QCOMPARE(patch.exitCode, 0);
    QVERIFY2(patch.err.isEmpty(), patch.err.constData());

    // The check and the dry run write nothing, so both tools judge the diff against the untouched
    // project; the later git apply is the one that changes files.
    const Run check = run(u"git"_qs, {u"apply"_qs, u"--check"_qs, u"-"_qs}, patch.out, project.root());
    QVERIFY2(check.exitCode == 0, QByteArray(check.err + "\n" + patch.out).constData());
    const Run dryRun = run(u"patch"_qs, {u"-p1"_qs, u"--dry-run"_qs, u"--batch"_qs}, patch.out, project.root());
    QVERIFY2(dryRun.exitCode == 0, QByteArray(dryRun.out + dryRun.err).constData());

    const Run apply = run(u"git"_qs, {u"apply"_qs, u"-"_qs}, patch.out, project.root());
    QCOMPARE(apply.exitCode, 0);
    for (const auto& [path, bytes] : after)
        QCOMPARE(project.bytes(path), bytes);
}

void TestAnswerPatchCli::refusalsOnStandardError()
{
    const ApplyFixture project;
    const QByteArray answer
        = "**../outside.c**\n```c\nx\n```\n"
          "```diff\n--- a/src/long.c\n+++ b/src/long.c\n@@ -1,2 +1,2 @@\n-nothing\n+x\n line 2\n```\n"
          "在 main 函数里加上：\n```c\nputs(\"hi\");\n```\n";
    const Run patch = answerPatch(project.root(), answer);
    QCOMPARE(patch.exitCode, 3);
    QCOMPARE(patch.out, QByteArray());
    QCOMPARE(patch.err,
             QByteArray("tavrin-prompt: not applied: ../outside.c: the path climbs with '..'\n"
                        "tavrin-prompt: not applied: src/long.c: the context of a hunk is not in the "
                        "file (hunk 1)\n"
                        "tavrin-prompt: not applied: the code block at line 14 of the answer names no "
                        "file: place it by hand\n"));
    QCOMPARE(project.bytes(u"src/long.c"_qs), ApplyFixture::longC());
}

void TestAnswerPatchCli::commandLineMistakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no root") << QStringList{u"--answer-patch"_qs};
    // bom.txt exists in the project, but as a file; the path is relative to the working folder.
    QTest::newRow("root is no folder") << QStringList{u"--answer-patch"_qs, u"--root"_qs, u"bom.txt"_qs};
    QTest::newRow("with another answer command")
        << QStringList{u"--answer-patch"_qs, u"--files-in-answer"_qs, u"--root"_qs, u"."_qs};
    QTest::newRow("rules that cannot be read")
        << QStringList{u"--answer-patch"_qs, u"--root"_qs, u"."_qs, u"--rules"_qs, u"missing.json"_qs};
}

void TestAnswerPatchCli::commandLineMistakes()
{
    QFETCH(QStringList, arguments);
    const ApplyFixture project;
    // Calls run directly, since answerPatch would add the --root that one row leaves out. The
    // answer itself names an existing file, so the exit code 2 comes from the arguments.
    const Run patch
        = run(QStringLiteral(TAVRIN_PROMPT_EXECUTABLE), arguments, "### src/main.c\n```\nx\n```\n", project.root());
    QCOMPARE(patch.exitCode, 2);
    QVERIFY(patch.out.isEmpty());
    QVERIFY(patch.err.startsWith("tavrin-prompt: "));
    QCOMPARE(project.bytes(u"src/main.c"_qs), ApplyFixture::mainC);
}

// The answer holds the placeholder and the printed diff must already hold Acme, so the replacement
// happens before the diff is made. The diff is compared as text and not applied.
void TestAnswerPatchCli::placeholdersRestoredFirst()
{
    const ApplyFixture project;
    project.write(u"rules.json"_qs, R"([{"id":"1","originalString":"Acme","placeholder":"占位符1"}])");
    const Run patch = answerPatch(project.root(), "**tools/gen.py**\n```python\nprint(\"占位符1\")\n```\n",
                                  {u"--rules"_qs, u"rules.json"_qs});
    QCOMPARE(patch.exitCode, 0);
    QCOMPARE(patch.out,
             QByteArray("--- a/tools/gen.py\n+++ b/tools/gen.py\n@@ -1,1 +1,1 @@\n-print(1)\n"
                        "+print(\"Acme\")\n"));
}

// The tests use no widgets, so the guiless main, with a QCoreApplication, is enough and needs no
// display.
QTEST_GUILESS_MAIN(TestAnswerPatchCli)
#include "test_answer_patch_cli.moc"
