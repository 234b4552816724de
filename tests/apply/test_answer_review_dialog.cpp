/*
 * Drives the review dialog as a user would: it opens from the panel's button, takes a pasted
 * answer, and is then read and clicked through its named child widgets. The results are checked in
 * three places: the widgets, the files in a temporary project and the messages or clipboard text
 * recorded by the test platform. The review finishes some time after the paste, so a test waits
 * for it before reading rows. A dialog also has to be closed and settled before the next is opened
 * or the panel goes away.
 */
#include "apply/answer_review_dialog.h"
#include "apply/apply_changes.h"
#include "browser/directory_entry.h"
#include "common/debug_console.h"
#include "panels/request_panel_fixture.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The blank line and the indented return are needed by the test of compressed prompts, which looks
// for both as losses in the diff.
const QByteArray mainC = "#include <stdio.h>\n\nint main(void)\n{\n    return 0;\n}\n";

// A panel whose working directory is a real temporary project with two files in it.
struct ReviewPanel : Panel
{
    ReviewPanel()
    {
        root = project.path();
        write(u"src/main.c"_qs, mainC);
        write(u"win/crlf.txt"_qs, "one\r\ntwo\r\n");
        // The files are on disk before the state points at the folder, so whatever reacts to the
        // new path finds them there.
        state().setState([&] {
            state().initialDirectoryPath = root;
            state().currentDirectoryPath = root;
        });
    }

    // Creates missing parent folders and replaces old content. It aborts through qFatal, because a
    // failed QVERIFY in a helper would only leave the helper and let the test go on.
    void write(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(root + u'/' + relative).path());
        QFile file(root + u'/' + relative);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
    }
    // A file that cannot be opened yields a marker instead of empty bytes, so it is not mistaken
    // for an empty file.
    QByteArray bytes(const QString& relative) const
    {
        QFile file(root + u'/' + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QPushButton* applyAnswerButton() const { return find<QPushButton>(u"applyAnswerButton"_qs); }

    // Opens the review from the keyboard, pastes `answer` and waits for its rows.
    AnswerReviewDialog* review(const QString& answer)
    {
        QPushButton* button = applyAnswerButton();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        // The search can return any matching child, so a dialog from an earlier review must
        // already be deleted. For that reason the tests call settle() after closing one.
        auto* dialog = panel->findChild<AnswerReviewDialog*>();
        if (!dialog || !dialog->isVisible())
            qFatal("the review did not open");
        dialog->findChild<QPlainTextEdit*>(u"answerTextEdit"_qs)->setPlainText(answer);
        // Setting the text only starts the review. The wait keeps the event loop running until the
        // dialog reports ready, for at most ten seconds.
        if (!QTest::qWaitFor([&] { return dialog->isReady(); }, 10000))
            qFatal("the review did not finish");
        return dialog;
    }

    // Deletes the folder when the struct is destroyed, which happens before the Panel base is torn
    // down.
    QTemporaryDir project;
    QString root;
};

// Puts the tick and the text into one string. An item without a check box also reads as "[ ]",
// since its check state defaults to unchecked.
QStringList rowsOf(const QListWidget* list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        rows.append((item->checkState() == Qt::Checked ? u"[x] "_qs : u"[ ] "_qs) + item->text());
    }
    return rows;
}

// The lines of the diff view drawn with a background, by the colour's name.
QStringList colouredLines(const QPlainTextEdit* view)
{
    // Looks at the formats of the block layouts, where a QSyntaxHighlighter puts its colours; a
    // background set on the text itself would not be found. A line with two coloured ranges would
    // be listed twice.
    QStringList lines;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.hasProperty(QTextFormat::BackgroundBrush))
                lines.append(range.format.background().color().name() + u' ' + block.text());
        }
    }
    return lines;
}

// Four blocks, one for each outcome: a changed file, a new file, a refused path and a snippet. The
// tests rely on this order, with the new file in row 1 and the refused one in row 2.
const QString answer = u"### src/main.c\n```c\n#include <stdio.h>\n\nint main(void)\n{\n    return 1;\n}\n```\n"
                       u"新文件 src/net/socket.c：\n```c\nint open_socket(void);\n```\n"
                       u"**../outside.c**\n```c\nint x;\n```\n"
                       u"然后在调用处加上：\n```c\nopen_socket();\n```\n"_qs;

} // namespace

class TestAnswerReviewDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function, so the setting holds whichever test is run
    // alone.
    void init() { console::setEchoToStandardError(false); }

    void theButtonNeedsAProject()
    {
        // A plain Panel, not a ReviewPanel: no working directory is set, which is the state under
        // test.
        Panel p;
        auto* button = p.find<QPushButton>(u"applyAnswerButton"_qs);
        QCOMPARE(button->text(), u"应用修改"_qs);
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), u"请先选择工作目录"_qs);
    }

    // Rows say what each file would get, the diff is coloured, the ticked files are written,
    // and the undo puts them back.
    void reviewApplyAndUndo()
    {
        ReviewPanel p;
        QVERIFY(p.applyAnswerButton()->isEnabled());
        AnswerReviewDialog* dialog = p.review(answer);
        QCOMPARE(dialog->title(), u"应用回答中的修改"_qs);
        // Ready: the ticked files can be written at once.
        QVERIFY(dialog->findChild<QPushButton*>(u"applyChangesButton"_qs)->isEnabled());
        auto* list = dialog->findChild<QListWidget*>(u"changedFilesListWidget"_qs);
        // Replacing "return 0" by "return 1" counts as one line added and one removed. The minus
        // in the counts is the mathematical sign, not a hyphen.
        QCOMPARE(rowsOf(list),
                 (QStringList{u"[x] 修改  src/main.c  (+1 −1)"_qs, u"[x] 新建  src/net/socket.c  (+1 −0)"_qs,
                              u"[ ] 拒绝  ../outside.c：路径含有 .."_qs}));
        QCOMPARE(dialog->findChild<QLabel*>(u"answerReviewStatusLabel"_qs)->text(),
                 u"回答涉及 3 个文件，其中 2 个可以应用:"_qs);
        auto* diff = dialog->findChild<QPlainTextEdit*>(u"diffTextEdit"_qs);
        // The first row's diff is shown without a selection being made. Its --- and +++ header
        // lines must not be coloured as removed or added text.
        QCOMPARE(colouredLines(diff), (QStringList{u"#ffebe9 -    return 0;"_qs, u"#e6ffec +    return 1;"_qs}));
        // A refused file has no diff to show, so the view gives the reason instead.
        list->setCurrentRow(2);
        QCOMPARE(diff->toPlainText(), u"不会写入 ../outside.c：路径含有 .."_qs);

        // The snippet is for the user to place, copied with its button.
        auto* snippets = dialog->findChild<QListWidget*>(u"snippetsListWidget"_qs);
        QCOMPARE(snippets->count(), 1);
        QTest::mouseClick(snippets->findChild<QPushButton*>(u"copySnippetButton"_qs), Qt::LeftButton);
        // The copied text lacks the line break that stood before the closing fence.
        QCOMPARE(p.workspace.platform.clipboard, u"open_socket();"_qs);

        // The new file is left out; the change to main.c is written.
        list->item(1)->setCheckState(Qt::Unchecked);
        auto* apply = dialog->findChild<QPushButton*>(u"applyChangesButton"_qs);
        QVERIFY(apply->isEnabled());
        // Applying closes and deletes the dialog. The QPointer turns null at that moment, where
        // the plain pointer would dangle.
        QPointer<AnswerReviewDialog> watched(dialog);
        QTest::mouseClick(apply, Qt::LeftButton);
        TestWorkspace::settle();
        QVERIFY(!watched);
        // The copy is needed because replace changes its object in place and mainC is const.
        QCOMPARE(p.bytes(u"src/main.c"_qs), QByteArray(mainC).replace("return 0", "return 1"));
        QVERIFY(!QFile::exists(p.root + u"/src/net/socket.c"_qs));
        QVERIFY(p.workspace.platform.hasMessage(u"已应用 1 个文件的修改，可用“撤销上次应用”恢复"_qs));

        // Opened again, the file is as the answer has it; the undo is there.
        dialog = p.review(answer);
        list = dialog->findChild<QListWidget*>(u"changedFilesListWidget"_qs);
        QCOMPARE(list->item(0)->text(), u"无变化  src/main.c"_qs);
        auto* undo = dialog->findChild<QPushButton*>(u"undoApplyButton"_qs);
        QVERIFY(undo->isEnabled());
        // Unlike applying, undoing leaves the dialog open, so its widgets can still be read below.
        QTest::mouseClick(undo, Qt::LeftButton);
        QCOMPARE(p.bytes(u"src/main.c"_qs), mainC);
        QVERIFY(p.workspace.platform.hasMessage(u"已撤销上次应用：恢复 1 个文件，删除 0 个新建文件"_qs));
        QVERIFY(!undo->isEnabled());
        // The file is back at once, but the rows come from a new review that finishes later, so
        // this comparison is retried.
        QTRY_COMPARE(list->item(0)->text(), u"修改  src/main.c  (+1 −1)"_qs);
        dialog->reject();
        TestWorkspace::settle();
    }

    // The file list behind the dialog shows a file the apply made, and loses it on the undo.
    void theListFollowsTheApplyAndTheUndo()
    {
        ReviewPanel p;
        p.state()._loadDirectoryContents(p.root);
        // Without this wait the list could still be empty, and the check that made.c is not listed
        // would prove nothing.
        QTRY_VERIFY(!p.state().directoryEntries.isEmpty());
        const QString made = p.root + u"/made.c"_qs;
        // Reads the current entries on each call, which lets the retrying macros below see the
        // list change.
        const auto listed = [&] {
            return std::any_of(p.state().directoryEntries.cbegin(), p.state().directoryEntries.cend(),
                               [&](const DirectoryEntry& entry) { return entry.path == made; });
        };
        QVERIFY(!listed());
        AnswerReviewDialog* dialog = p.review(u"新文件 made.c：\n```c\nint made;\n```\n"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"applyChangesButton"_qs), Qt::LeftButton);
        TestWorkspace::settle();
        QVERIFY(QFile::exists(made));
        QTRY_VERIFY(listed());

        dialog = p.review(u"新文件 made.c：\n```c\nint made;\n```\n"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"undoApplyButton"_qs), Qt::LeftButton);
        // The undo has removed the file by the time the click returns; only the list needs a
        // retry.
        QVERIFY(!QFile::exists(made));
        QTRY_VERIFY(!listed());
        dialog->reject();
        TestWorkspace::settle();
    }

    // A file edited elsewhere while the review was open keeps that edit.
    void fileChangedAfterTheReviewOpened()
    {
        ReviewPanel p;
        AnswerReviewDialog* dialog = p.review(answer);
        p.write(u"src/main.c"_qs, "edited elsewhere\n");
        // With the new file unticked, the edited one is the only candidate. Nothing gets written,
        // so the message counts 0 files and no undo may exist afterwards.
        dialog->findChild<QListWidget*>(u"changedFilesListWidget"_qs)->item(1)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"applyChangesButton"_qs), Qt::LeftButton);
        TestWorkspace::settle();
        QCOMPARE(p.bytes(u"src/main.c"_qs), QByteArray("edited elsewhere\n"));
        QVERIFY(p.workspace.platform.hasMessage(u"已应用 0 个文件的修改；未应用: src/main.c（审阅后文件已被修改）"_qs));
        QVERIFY(!hasUndo(p.root));
    }

    // An answer to a compressed, anonymised prompt: placeholders restored first, with a word
    // on the placeholders two rules share, and a note on what compression took.
    void answerToACompressedPrompt()
    {
        ReviewPanel p;
        // The first placeholder belongs to one rule and can be turned back into stdio. The second
        // is shared by Acme and Beta, so there is no telling which was meant and it stays in the
        // answer.
        p.state().applyRules({{u"1"_qs, u"stdio"_qs, u"占位符1"_qs},
                              {u"2"_qs, u"Acme"_qs, u"占位符2"_qs},
                              {u"3"_qs, u"Beta"_qs, u"占位符2"_qs}});
        // The send mode is set before the review opens, since the first sentence of the note
        // depends on it.
        p.state().setState([&] { p.state().sendMode = SendMode::compressedAndAnonymized; });
        AnswerReviewDialog* dialog
            = p.review(u"### src/main.c\n```c\n#include <占位符1.h>\nint main(void)\n{\nreturn 占位符2;\n}\n```\n"_qs);
        auto* note = dialog->findChild<QLabel*>(u"answerReviewNoteLabel"_qs);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(),
                 u"提示词以压缩方式发送：回答中的完整文件会缺少压缩时去掉的空行和缩进（差异中可以看到）。\n"
                 u"以下占位符被多条规则用于不同的原始字符串，未还原: \"占位符2\""_qs);
        const QString diff = dialog->findChild<QPlainTextEdit*>(u"diffTextEdit"_qs)->toPlainText();
        QVERIFY(diff.contains(u"\n-\n"_qs)); // the blank line the compression took
        QVERIFY(diff.contains(u"\n-    return 0;\n+return 占位符2;\n"_qs));
        // The leading space marks an unchanged line. It proves that the placeholder was restored
        // before the diff was made; otherwise the include would show as removed and added.
        QVERIFY(diff.contains(u" #include <stdio.h>\n"_qs));
        dialog->reject();
        TestWorkspace::settle();
    }
};

// Real widgets need a full QApplication, so the variant without a GUI will not do here.
QTEST_MAIN(TestAnswerReviewDialog)
#include "test_answer_review_dialog.moc"
