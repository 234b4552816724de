/*
 * Applies reviewed answers to a project on disk, takes them back, and checks the bytes after each
 * step. The order is review, apply, undo: the apply works from what the review saw, and the undo
 * from what the apply left. Several tests change the disk between two of these steps and expect
 * just the affected files to be refused, while the others go ahead.
 */
#include "apply/apply_changes.h"
#include "apply/apply_fixture.h"
#include "common/failure.h"
#include "common/paths.h"
#include "history/prompt_files.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

using namespace tavrin;

namespace {

// Reads the project as it is at the time of the call, so a later edit on disk makes the returned
// review out of date.
AnswerReview review(const ApplyFixture& project, const QString& answer)
{
    return reviewAnswer(answer, {}, readApplyProject(project.root(), PathRules::host()));
}

// Every file below the root, hidden ones and the prompt folder apart, with its bytes.
QMap<QString, QByteArray> snapshot(const ApplyFixture& project)
{
    QMap<QString, QByteArray> files;
    // Folders are listed along with files, so an empty folder left behind by an undo shows up as a
    // difference.
    QDirIterator it(project.root(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(project.root()).relativeFilePath(path);
        // The filter already omits hidden entries, but a leading dot does not hide a file on
        // Windows. This check drops such top-level names there too, and with them the prompt
        // folder.
        if (relative.startsWith(u'.'))
            continue;
        files.insert(relative, it.fileInfo().isDir() ? QByteArray("<folder>") : project.bytes(relative));
    }
    return files;
}

// Two changes and one new file whose folder does not exist yet. The block for crlf.txt has bare
// line feeds, while the file must keep its CRLF.
const QString answer = u"### src/main.c\n```c\nint main(void) { return 1; }\n```\n"
                       u"**win/crlf.txt**\n```\none\nTWO\nthree\n```\n"
                       u"新文件 src/net/socket.c：\n```c\nint open_socket(void);\n```\n"_qs;

} // namespace

class TestApplyChanges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void applyThenUndoGivesTheBytesBack();
    void fileChangedSinceTheReviewIsRefused();
    void undoRefusesFileChangedSinceTheApply();
    void linkPutInPlaceAfterTheReviewIsRefused();
    void undoFolderIsNoPrompt();
};

void TestApplyChanges::applyThenUndoGivesTheBytesBack()
{
    const ApplyFixture project;
    const QMap<QString, QByteArray> before = snapshot(project);
    QVERIFY(!hasUndo(project.root()));

    const AppliedChanges applied = applyChanges(project.root(), review(project, answer).files);
    // The paths come in the order of the answer.
    QCOMPARE(applied.written, (QStringList{u"src/main.c"_qs, u"win/crlf.txt"_qs, u"src/net/socket.c"_qs}));
    QVERIFY(applied.refused.isEmpty());
    QCOMPARE(project.bytes(u"src/main.c"_qs), QByteArray("int main(void) { return 1; }\n"));
    QCOMPARE(project.bytes(u"win/crlf.txt"_qs), QByteArray("one\r\nTWO\r\nthree\r\n"));
    QCOMPARE(project.bytes(u"src/net/socket.c"_qs), QByteArray("int open_socket(void);\n"));
    QVERIFY(hasUndo(project.root()));

    const UndoneApply undone = undoLastApply(project.root());
    QCOMPARE(undone.restored, (QStringList{u"src/main.c"_qs, u"win/crlf.txt"_qs}));
    QCOMPARE(undone.removed, QStringList{u"src/net/socket.c"_qs});
    QVERIFY(undone.refused.isEmpty());
    QCOMPARE(snapshot(project), before); // the new folder is gone too
    QVERIFY(!hasUndo(project.root()));
    // A complete undo uses up the record, and a further call throws instead of returning an empty
    // result.
    QVERIFY_THROWS_EXCEPTION(Failure, undoLastApply(project.root()));
}

void TestApplyChanges::fileChangedSinceTheReviewIsRefused()
{
    const ApplyFixture project;
    const AnswerReview reviewed = review(project, answer);
    // One reviewed file gets other content, and a file appears where the review expected none.
    // Both count as changed since the review.
    project.write(u"src/main.c"_qs, "int main(void) { return 7; }\n"); // edited meanwhile
    project.write(u"src/net/socket.c"_qs, "made meanwhile\n");

    const AppliedChanges applied = applyChanges(project.root(), reviewed.files);
    // Refusal is decided file by file: crlf.txt is untouched on disk and is still written.
    QCOMPARE(applied.written, QStringList{u"win/crlf.txt"_qs});
    QCOMPARE(applied.refused.size(), 2);
    for (const FileChange& refused : applied.refused)
        QCOMPARE(refused.refusal, ApplyRefusal::changedSinceReview);
    QCOMPARE(project.bytes(u"src/main.c"_qs), QByteArray("int main(void) { return 7; }\n"));
    QCOMPARE(project.bytes(u"src/net/socket.c"_qs), QByteArray("made meanwhile\n"));
}

void TestApplyChanges::undoRefusesFileChangedSinceTheApply()
{
    const ApplyFixture project;
    applyChanges(project.root(), review(project, answer).files);
    project.write(u"src/main.c"_qs, "edited after the apply\n");

    const UndoneApply undone = undoLastApply(project.root());
    QCOMPARE(undone.restored, QStringList{u"win/crlf.txt"_qs});
    QCOMPARE(undone.removed, QStringList{u"src/net/socket.c"_qs});
    QCOMPARE(undone.refused.size(), 1);
    QCOMPARE(undone.refused[0].path, u"src/main.c"_qs);
    QCOMPARE(undone.refused[0].refusal, ApplyRefusal::changedSinceApply);
    QCOMPARE(project.bytes(u"src/main.c"_qs), QByteArray("edited after the apply\n"));
    QCOMPARE(project.bytes(u"win/crlf.txt"_qs), QByteArray("one\r\ntwo\r\nthree\r\n"));

    // The refused file can still be undone once it is as the apply left it.
    QVERIFY(hasUndo(project.root()));
    // These bytes must equal what the apply wrote, final line break included, or the file would be
    // refused again.
    project.write(u"src/main.c"_qs, "int main(void) { return 1; }\n");
    const UndoneApply again = undoLastApply(project.root());
    // Only the file refused before is handled now; the two already undone are not reported a
    // second time.
    QCOMPARE(again.restored, QStringList{u"src/main.c"_qs});
    QCOMPARE(project.bytes(u"src/main.c"_qs), ApplyFixture::mainC);
    QVERIFY(!hasUndo(project.root()));
}

void TestApplyChanges::linkPutInPlaceAfterTheReviewIsRefused()
{
    const ApplyFixture project;
    const AnswerReview reviewed = review(project, u"**tools/gen.py**\n```python\nprint(2)\n```\n"_qs);
    QCOMPARE(reviewed.files.size(), 1);
    // The path stays the same, but a link to another file in the project takes the place of the
    // reviewed file.
    QVERIFY(QFile::remove(project.path(u"tools/gen.py"_qs)));
    project.write(u"elsewhere.py"_qs, "print(1)\n");
    QVERIFY(QFile::link(project.path(u"elsewhere.py"_qs), project.path(u"tools/gen.py"_qs)));

    const AppliedChanges applied = applyChanges(project.root(), reviewed.files);
    QVERIFY(applied.written.isEmpty());
    QCOMPARE(applied.refused.size(), 1);
    // The expected reason is the link, not changed content, so the path is examined again when
    // applying and not just during the review.
    QCOMPARE(applied.refused[0].refusal, ApplyRefusal::symbolicLink);
    // Writing through the link would have put print(2) into this file.
    QCOMPARE(project.bytes(u"elsewhere.py"_qs), QByteArray("print(1)\n"));
    QVERIFY(!hasUndo(project.root()));
}

void TestApplyChanges::undoFolderIsNoPrompt()
{
    const ApplyFixture project;
    applyChanges(project.root(), review(project, answer).files);
    QVERIFY(QFileInfo(undoFolderPath(project.root())).isDir());
    // The undo data lies directly inside the prompt folder, so the listing of prompts has to skip
    // it.
    QCOMPARE(PathRules::host().parent(undoFolderPath(project.root())), promptFolderPath(project.root()));
    QVERIFY(listPromptFiles(promptFolderPath(project.root())).isEmpty());
}

QTEST_GUILESS_MAIN(TestApplyChanges)
#include "test_apply_changes.moc"
