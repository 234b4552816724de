/*
 * Runs model answers, written as literal strings, through the review of a small project on disk,
 * and compares the verdict on each file, the resulting bytes and the number of left-over snippets
 * with a table. Two further tests look below that level: one at the unified diff text made from a
 * before and an after, one at the choice of the spot where a hunk lands. Rows share no state,
 * since each run of the answer test builds its own project. The review itself must leave the disk
 * alone, and this is checked after each row.
 */
#include "apply/answer_review.h"
#include "apply/apply_fixture.h"
#include "apply/file_lines.h"
#include "apply/line_diff.h"
#include "apply/patch_hunks.h"
#include "common/paths.h"

#include <QTest>

using namespace tavrin;

namespace {

using Bytes = QList<std::pair<QString, QByteArray>>;

// Boils a verdict down to one line, so a whole review compares as a list of strings. A refused
// change must carry a refusal, because it is dereferenced without a check; the other kinds return
// before that point.
QString summaryOf(const FileChange& change)
{
    switch (change.kind) {
    case FileChange::Kind::changed:
        return u"changed "_qs + change.path;
    case FileChange::Kind::created:
        return u"created "_qs + change.path;
    case FileChange::Kind::unchanged:
        return u"unchanged "_qs + change.path;
    case FileChange::Kind::refused:
        break;
    }
    QString line = u"refused "_qs + change.path + u": " + applyRefusalRow(*change.refusal).words.toString();
    // In a FileChange, hunks count from 1 and 0 means that no hunk is to blame. A diff whose first
    // hunk finds no place therefore ends in "#1", while a refused path gets no suffix.
    if (change.failedHunk > 0)
        line += u" #"_qs + QString::number(change.failedHunk);
    return line;
}

const QString fence = u"```"_qs;

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row, so the
// two have to be renamed together.
class TestAnswerReview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void diffsOfChanges_data();
    void diffsOfChanges();
    void hunksFollowDriftedContext();
};

void TestAnswerReview::answers_data()
{
    // The summary lists the files in the order the review gives them. The after column names only
    // files whose resulting bytes are compared, so refused files do not appear there, and snippets
    // counts the blocks left for the user to place.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("summary");
    QTest::addColumn<Bytes>("after");
    QTest::addColumn<int>("snippets");

    // The same code twice: as bytes for the expected file, and as text to build the answers from.
    // It ends in a line break, which puts the closing fence on a line of its own.
    const QByteArray newMain = "int main(void)\n{\n    return 1;\n}\n";
    const QString mainCode = u"int main(void)\n{\n    return 1;\n}\n"_qs;

    // A blank line stands between the heading and the fence, and the path must still be tied to
    // the block.
    QTest::newRow("markdown heading") << u"修改如下：\n\n### src/main.c\n\n"_qs + fence + u"c\n" + mainCode + fence
                                      << QStringList{u"changed src/main.c"_qs} << Bytes{{u"src/main.c"_qs, newMain}}
                                      << 0;
    QTest::newRow("bold path") << u"**src/main.c**\n"_qs + fence + u"c\n" + mainCode + fence
                               << QStringList{u"changed src/main.c"_qs} << Bytes{{u"src/main.c"_qs, newMain}} << 0;
    QTest::newRow("back-ticked path with a colon")
        << u"修改后的 `src/main.c`：\n"_qs + fence + u"c\n" + mainCode + fence << QStringList{u"changed src/main.c"_qs}
        << Bytes{{u"src/main.c"_qs, newMain}} << 0;
    QTest::newRow("line ending in a colon")
        << u"src/main.c:\n"_qs + fence + u"\n" + mainCode + fence << QStringList{u"changed src/main.c"_qs}
        << Bytes{{u"src/main.c"_qs, newMain}} << 0;
    QTest::newRow("path in the info string")
        << u"Here it is.\n"_qs + fence + u"c src/main.c\n" + mainCode + fence << QStringList{u"changed src/main.c"_qs}
        << Bytes{{u"src/main.c"_qs, newMain}} << 0;
    // The info string says only gen.py. One project file has that base name, so the change goes to
    // tools/gen.py; the row with util.h below shows the opposite case.
    QTest::newRow("language:path info string and a unique base name")
        << fence + u"python:gen.py\nprint(2)\n"_qs + fence << QStringList{u"changed tools/gen.py"_qs}
        << Bytes{{u"tools/gen.py"_qs, "print(2)\n"}} << 0;
    // The path stands between Chinese words and a full-width colon, and neither may end up in the
    // file name.
    QTest::newRow("new file in a new folder")
        << u"新文件 src/net/socket.c：\n"_qs + fence + u"c\nint open_socket(void);\n" + fence
        << QStringList{u"created src/net/socket.c"_qs} << Bytes{{u"src/net/socket.c"_qs, "int open_socket(void);\n"}}
        << 0;
    // An unchanged file still carries its resulting bytes, so the after column is checked here as
    // well.
    QTest::newRow("same text is unchanged")
        << u"**src/util.h**\n"_qs + fence + u"c\n#pragma once\nint twice(int x);\n" + fence
        << QStringList{u"unchanged src/util.h"_qs} << Bytes{{u"src/util.h"_qs, "#pragma once\nint twice(int x);\n"}}
        << 0;

    QTest::newRow("diff with drifted line numbers")
        << u"```diff\n--- a/src/long.c\n+++ b/src/long.c\n@@ -3,3 +3,3 @@\n line 11\n-line 12\n+LINE TWELVE\n line 13\n```"_qs
        << QStringList{u"changed src/long.c"_qs}
        << Bytes{{u"src/long.c"_qs, ApplyFixture::longC().replace("line 12\n", "LINE TWELVE\n")}} << 0;
    QTest::newRow("diff whose context is not in the file")
        << u"```diff\n--- a/src/long.c\n+++ b/src/long.c\n@@ -3,3 +3,3 @@\n line 11\n-line 99\n+x\n line 13\n```"_qs
        << QStringList{u"refused src/long.c: the context of a hunk is not in the file #1"_qs} << Bytes{} << 0;
    // The index and mode lines of git have to be passed over. The old name /dev/null makes the
    // second file a created one, and the b/ prefix is dropped from both paths.
    QTest::newRow("git diff of two files, a new one among them")
        << u"```diff\ndiff --git a/src/util.h b/src/util.h\nindex 1..2 100644\n--- a/src/util.h\n+++ b/src/util.h\n"
           u"@@ -1,2 +1,3 @@\n #pragma once\n int twice(int x);\n+int thrice(int x);\n"
           u"diff --git a/src/thrice.c b/src/thrice.c\nnew file mode 100644\n--- /dev/null\n+++ b/src/thrice.c\n"
           u"@@ -0,0 +1,2 @@\n+#include \"util.h\"\n+int thrice(int x) { return 3 * x; }\n```"_qs
        << QStringList{u"changed src/util.h"_qs, u"created src/thrice.c"_qs}
        << Bytes{{u"src/util.h"_qs, "#pragma once\nint twice(int x);\nint thrice(int x);\n"},
                 {u"src/thrice.c"_qs, "#include \"util.h\"\nint thrice(int x) { return 3 * x; }\n"}}
        << 0;
    QTest::newRow("diff under a path line, without headers")
        << u"`src/long.c`:\n```diff\n@@ -1,2 +1,2 @@\n-line 1\n+first\n line 2\n```"_qs
        << QStringList{u"changed src/long.c"_qs}
        << Bytes{{u"src/long.c"_qs, ApplyFixture::longC().replace("line 1\n", "first\n")}} << 0;

    // The answer has bare line feeds; the line ending is taken from the file on disk.
    QTest::newRow("CRLF file stays CRLF")
        << u"### win/crlf.txt\n```\none\n2\nthree\n```"_qs << QStringList{u"changed win/crlf.txt"_qs}
        << Bytes{{u"win/crlf.txt"_qs, "one\r\n2\r\nthree\r\n"}} << 0;
    // Context without carriage returns must match the CRLF lines, and the added line must get a
    // CRLF too.
    QTest::newRow("CRLF file through a diff")
        << u"```diff\n--- a/win/crlf.txt\n+++ b/win/crlf.txt\n@@ -1,3 +1,4 @@\n one\n two\n+two and a half\n three\n```"_qs
        << QStringList{u"changed win/crlf.txt"_qs}
        << Bytes{{u"win/crlf.txt"_qs, "one\r\ntwo\r\ntwo and a half\r\nthree\r\n"}} << 0;
    // The expected literal is split after the mark because a hex escape runs on over hex digits:
    // the "a" of alpha would otherwise become part of \xBF.
    QTest::newRow("byte-order mark kept")
        << u"**bom.txt**\n```\nalpha\ngamma\n```"_qs << QStringList{u"changed bom.txt"_qs}
        << Bytes{{u"bom.txt"_qs,
                  "\xEF\xBB\xBF"
                  "alpha\ngamma\n"}}
        << 0;
    // The line break before the closing fence belongs to the markdown. As the file had no final
    // break, the result ends in "c" without one.
    QTest::newRow("no final line break kept")
        << u"**nofinal.txt**\n```\na\nc\n```"_qs << QStringList{u"changed nofinal.txt"_qs}
        << Bytes{{u"nofinal.txt"_qs, "a\nc"}} << 0;

    // A path inside a sentence does not claim the block below it, so both the C block and the bash
    // block count as snippets and no file is listed.
    QTest::newRow("snippets only")
        << u"在 src/main.c 的 main 函数中，把 return 0 改为：\n```c\n    return 1;\n```\n然后运行：\n```bash\nmake\n```"_qs
        << QStringList{} << Bytes{} << 2;
    // The block counts twice: as a refused file and as a snippet, so the user can still copy it.
    QTest::newRow("code that leaves parts out")
        << u"### src/main.c\n```c\n#include <stdio.h>\n// ... 其余代码保持不变 ...\n```"_qs
        << QStringList{u"refused src/main.c: the code leaves parts out"_qs} << Bytes{} << 1;

    // Refused paths are reported with forward slashes, as C:/work/x.c shows. Unlike the shortened
    // code above, these blocks are not offered as snippets.
    QTest::newRow("paths outside the root")
        << u"**../other/x.c**\n```c\nx\n```\n**/etc/passwd**\n```\nroot\n```\n**C:\\work\\x.c**\n```c\nx\n```"_qs
        << QStringList{u"refused ../other/x.c: the path climbs with '..'"_qs,
                       u"refused /etc/passwd: an absolute path"_qs, u"refused C:/work/x.c: an absolute path"_qs}
        << Bytes{} << 0;
    // Both folders begin with a dot, yet the prompt folder has a reason of its own, so that test
    // has to win over the one for hidden names.
    QTest::newRow("hidden folder and prompt folder")
        << u"**.github/ci.yml**\n```yaml\non: pull_request\n```\n**.qzr_prompts/prompt_1.txt**\n```\nx\n```"_qs
        << QStringList{u"refused .github/ci.yml: a hidden file or folder"_qs,
                       u"refused .qzr_prompts/prompt_1.txt: inside the prompt folder"_qs}
        << Bytes{} << 0;
    QTest::newRow("symbolic link") << u"**src/link.c**\n```c\nint x;\n```"_qs
                                   << QStringList{u"refused src/link.c: the path goes through a symbolic link"_qs}
                                   << Bytes{} << 0;
    // With several candidates nothing is picked by order or nearness; the block is refused.
    QTest::newRow("base name of two files")
        << u"**util.h**\n```c\nint x;\n```"_qs
        << QStringList{u"refused util.h: several files of the project have this name"_qs} << Bytes{} << 0;
    // The block is plain ASCII; it is the content already on disk that prevents the change.
    QTest::newRow("file that is not UTF-8")
        << u"**latin1.txt**\n```\ncafe\n```"_qs << QStringList{u"refused latin1.txt: the file is not UTF-8 text"_qs}
        << Bytes{} << 0;

    // An answer to a compressed prompt: the model saw the code without its blank lines and
    // indentation and gives it back so. The file takes it as given; the diff shows the loss.
    QTest::newRow("answer to a compressed prompt")
        << u"### src/main.c\n```c\n#include <stdio.h>\nint main(void)\n{\nreturn 2;\n}\n```"_qs
        << QStringList{u"changed src/main.c"_qs}
        << Bytes{{u"src/main.c"_qs, "#include <stdio.h>\nint main(void)\n{\nreturn 2;\n}\n"}} << 0;
    // The first block cuts the file to two lines and the diff then works on those. Applied to the
    // file on disk instead, the diff would keep the later lines, so the short result tells the two
    // apart. Both blocks merge into one change.
    QTest::newRow("later block of a file builds on the earlier")
        << u"### src/long.c\n```\nline 1\nline 2\n```\n```diff\n--- a/src/long.c\n+++ b/src/long.c\n@@ -1,2 +1,2 @@\n line 1\n-line 2\n+two\n```"_qs
        << QStringList{u"changed src/long.c"_qs} << Bytes{{u"src/long.c"_qs, "line 1\ntwo\n"}} << 0;
}

void TestAnswerReview::answers()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, summary);
    QFETCH(Bytes, after);
    QFETCH(int, snippets);

    const ApplyFixture project;
    const AnswerReview review = reviewAnswer(answer, {}, readApplyProject(project.root(), PathRules::host()));
    QStringList got;
    for (const FileChange& change : review.files)
        got.append(summaryOf(change));
    // Comparing the whole list first also catches extra files and a wrong order, which the search
    // by path below would miss.
    QCOMPARE(got, summary);
    for (const auto& [path, bytes] : after) {
        const auto change = std::find_if(review.files.begin(), review.files.end(),
                                         [&](const FileChange& file) { return file.path == path; });
        // A failed QVERIFY returns from the slot, so the end iterator is never dereferenced on the
        // next line.
        QVERIFY(change != review.files.end());
        QCOMPARE(change->after, bytes);
    }
    QCOMPARE(review.snippets.size(), snippets);
    // The review writes nothing.
    QCOMPARE(project.bytes(u"src/main.c"_qs), ApplyFixture::mainC);
    QVERIFY(!QFile::exists(project.path(u"src/net/socket.c"_qs)));
}

void TestAnswerReview::diffsOfChanges_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QByteArray>("diff");

    QTest::newRow("one line changed") << QByteArray("a\nb\nc\n") << QByteArray("a\nB\nc\n") << false
                                      << QByteArray("--- a/f.txt\n+++ b/f.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n");
    // The old side is /dev/null with the range 0,0, and a count of 1 is written out as "+1,1".
    QTest::newRow("new file") << QByteArray() << QByteArray("x\n") << true
                              << QByteArray("--- /dev/null\n+++ b/f.txt\n@@ -0,0 +1,1 @@\n+x\n");
    // Neither version ends in a line break, so the marker follows the removed line and the added
    // line, once each.
    QTest::newRow("last line without a break")
        << QByteArray("a\nb") << QByteArray("a\nc") << false
        << QByteArray("--- a/f.txt\n+++ b/f.txt\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
                      "\\ No newline at end of file\n");
    // The carriage return stays part of the line's text, while the header lines end in a bare line
    // feed.
    QTest::newRow("CRLF lines") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nc\r\n") << false
                                << QByteArray("--- a/f.txt\n+++ b/f.txt\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\r\n");
    QByteArray many;
    QByteArray twoChanges;
    for (int i = 0; i < 30; ++i) {
        many += QByteArray::number(i) + '\n';
        twoChanges += (i == 2 ? QByteArray("two") : i == 25 ? QByteArray("twenty-five") : QByteArray::number(i)) + '\n';
    }
    QTest::newRow("two hunks far apart")
        << many << twoChanges << false
        << QByteArray("--- a/f.txt\n+++ b/f.txt\n@@ -1,6 +1,6 @@\n 0\n 1\n-2\n+two\n 3\n 4\n 5\n"
                      "@@ -23,7 +23,7 @@\n 22\n 23\n 24\n-25\n+twenty-five\n 26\n 27\n 28\n");
    // Equal contents give an empty diff, without even the two header lines.
    QTest::newRow("nothing changed") << QByteArray("a\n") << QByteArray("a\n") << false << QByteArray();
}

void TestAnswerReview::diffsOfChanges()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, created);
    QFETCH(QByteArray, diff);
    // The expected texts all name f.txt, so the path here must stay the same. Whether the file is
    // new is passed in, since an empty before could also be an existing empty file.
    QCOMPARE(unifiedDiff(u"f.txt"_qs, before, after, created), diff);
}

// A hunk goes to the place nearest its header among those that match, after the hunk before.
void TestAnswerReview::hunksFollowDriftedContext()
{
    const std::optional<FileLines> file = fileLinesOf("x\ny\nx\ny\nx\ny\n");
    QVERIFY(file);
    // The second hunk names line 1 but must come after the first.
    const QList<FilePatch> patches = parseDiffBlock(u"@@ -5,2 +5,2 @@\n x\n-y\n+Y\n@@ -1,1 +1,1 @@\n-x\n+X\n"_qs);
    // Hunks without any file header still form one patch.
    QCOMPARE(patches.size(), 1);
    QCOMPARE(patches[0].hunks.size(), 2);
    QCOMPARE(patches[0].hunks[0].oldStart, 5);
    const HunkOutcome outcome = applyHunks(*file, patches[0].hunks);
    QCOMPARE(outcome.failedHunk, 1);
    // Alone, the first hunk succeeds and changes only the last y. The lines keep their own breaks,
    // which is why joining them with nothing between gives the text back.
    const HunkOutcome firstOnly = applyHunks(*file, {patches[0].hunks[0]});
    QCOMPARE(firstOnly.lines.join(QString()), u"x\ny\nx\ny\nx\nY\n"_qs);
}

// No widgets are used, so a core application without a display is enough. The moc include is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestAnswerReview)
#include "test_answer_review.moc"
