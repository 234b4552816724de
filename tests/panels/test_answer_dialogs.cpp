#include "anonymize/restore_placeholders_dialog.h"
#include "common/debug_console.h"
#include "panels/answer_files_dialog.h"
#include "request_panel_fixture.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

// The request panel over a small project, with the button of one dialog.
struct AnswerPanel : Panel
{
    AnswerPanel()
    {
        root = project.filePath(u"proj"_qs);
        for (const QString& file : {u"src/main.cpp"_qs, u"src/app/main_window.h"_qs, u"README.md"_qs, u".env"_qs})
            makeFile(root + u'/' + file);
        makeFile(root + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs);
    }

    void openProject()
    {
        state().setState([&] {
            state().initialDirectoryPath = root;
            state().currentDirectoryPath = root;
        });
    }

    QPushButton* filesButton() const { return find<QPushButton>(u"answerFilesButton"_qs); }
    QPushButton* restoreButton() const { return find<QPushButton>(u"restorePlaceholdersButton"_qs); }

    // Presses a button from the keyboard, as a user who tabbed to it would.
    template <typename Dialog>
    Dialog* openWithKeyboard(QPushButton* button)
    {
        button->setFocus(Qt::TabFocusReason);
        if (!button->hasFocus())
            qFatal("the button takes no focus");
        QTest::keyClick(button, Qt::Key_Space);
        auto* dialog = panel->findChild<Dialog*>();
        if (!dialog || !dialog->isVisible())
            qFatal("the dialog did not open");
        return dialog;
    }

    QTemporaryDir project;
    QString root;
};

QStringList rowsOf(const QListWidget* list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        rows.append((item->checkState() == Qt::Checked ? u"[x] "_qs : u"[ ] "_qs) + item->text());
    }
    return rows;
}

// The marked pieces of a document, in order.
QStringList markedPieces(const QTextDocument* document)
{
    QStringList pieces;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush))
                pieces.append(fragment.fragment().text());
        }
    }
    return pieces;
}

} // namespace

class TestAnswerDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    // Without a project there is nothing to tick, without rules nothing to restore; the
    // tooltips say so.
    void theButtonsFollowTheWorkspace()
    {
        AnswerPanel p;
        QCOMPARE(p.filesButton()->text(), u"勾选回答中的文件"_qs);
        QCOMPARE(p.restoreButton()->text(), u"还原占位符"_qs);
        QVERIFY(!p.filesButton()->isEnabled());
        QCOMPARE(p.filesButton()->toolTip(), u"请先选择工作目录"_qs);
        QVERIFY(!p.restoreButton()->isEnabled());
        QCOMPARE(p.restoreButton()->toolTip(), u"暂无脱敏规则，没有可还原的占位符"_qs);

        p.openProject();
        p.state().applyRules({{u"1"_qs, u"Acme"_qs, u"占位符1"_qs}});
        QVERIFY(p.filesButton()->isEnabled());
        QCOMPARE(p.filesButton()->toolTip(), u"粘贴大模型的回答，勾选其中提到的项目文件"_qs);
        QVERIFY(p.restoreButton()->isEnabled());
        QCOMPARE(p.restoreButton()->toolTip(), u"粘贴大模型的回答，把其中的占位符还原为原始字符串"_qs);
        QVERIFY(p.filesButton()->focusPolicy() & Qt::TabFocus);
        QVERIFY(p.restoreButton()->focusPolicy() & Qt::TabFocus);
    }

    // The answer can be pasted before the project has been read; the files it names are then
    // listed ticked, the rest apart. What stays ticked joins the selection, stored as a tick
    // in the file list is.
    void ticksTheFilesTheAnswerAsksFor()
    {
        AnswerPanel p;
        p.openProject();
        p.state().setFileSelected(p.root + u"/README.md"_qs, true);
        TestWorkspace::settle();
        auto* dialog = p.openWithKeyboard<AnswerFilesDialog>(p.filesButton());
        QCOMPARE(dialog->title(), u"勾选回答中的文件"_qs);
        auto* status = dialog->findChild<QLabel*>(u"answerFilesStatusLabel"_qs);
        // The project is read on a worker: one this small may be read before the dialog shows.
        if (!dialog->isReady())
            QCOMPARE(status->text(), u"正在读取项目文件..."_qs);

        dialog->findChild<QPlainTextEdit*>(u"answerTextEdit"_qs)
            ->setPlainText(u"我还需要以下文件：\n- `src\\app\\main_window.h`\n- ./src/main.cpp\n"
                           "- `src/missing.cpp`、.env 和 .qzr_prompts/prompt_20240315_142507.txt\n"
                           "以及README.md。"_qs);
        QTRY_VERIFY(dialog->isReady());
        auto* list = dialog->findChild<QListWidget*>(u"foundFilesListWidget"_qs);
        QCOMPARE(rowsOf(list),
                 (QStringList{u"[x] src/app/main_window.h"_qs, u"[x] src/main.cpp"_qs, u"[x] README.md"_qs}));
        QCOMPARE(status->text(), u"回答中提到的项目文件 (3个):"_qs);
        auto* notFound = dialog->findChild<QLabel*>(u"notFoundLabel"_qs);
        QVERIFY(notFound->isVisible());
        QCOMPARE(notFound->text(), u"未在项目中找到: src/missing.cpp、.qzr_prompts/prompt_20240315_142507.txt"_qs);

        // Unticked from the keyboard, and it stays so while the answer changes.
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Space);
        auto* answer = dialog->findChild<QPlainTextEdit*>(u"answerTextEdit"_qs);
        answer->appendPlainText(u"src/main.cpp"_qs);
        QTRY_VERIFY(dialog->isReady());
        QCOMPARE(rowsOf(list),
                 (QStringList{u"[x] src/app/main_window.h"_qs, u"[ ] src/main.cpp"_qs, u"[x] README.md"_qs}));

        p.forgetStoredSettings();
        QPointer<AnswerFilesDialog> watched(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"tickAnswerFilesButton"_qs), Qt::LeftButton);
        TestWorkspace::settle();
        QVERIFY(!watched);
        const QStringList expected{p.root + u"/README.md"_qs, p.root + u"/src/app/main_window.h"_qs};
        QCOMPARE(p.state().selectedFilePaths.toList(), expected);
        QStringList stored;
        for (const QJsonValue& value : p.workspace.storedPreferences()[u"selectedPaths"_qs].toArray())
            stored.append(value.toString());
        QCOMPARE(stored, expected);
        QVERIFY(p.workspace.platform.hasMessage(u"已勾选回答中的 2 个文件"_qs));
    }

    // Nothing ticked, nothing to add; cancelling changes nothing.
    void tickingNeedsATickedFile()
    {
        AnswerPanel p;
        p.openProject();
        auto* dialog = p.openWithKeyboard<AnswerFilesDialog>(p.filesButton());
        QTRY_VERIFY(dialog->isReady());
        auto* tick = dialog->findChild<QPushButton*>(u"tickAnswerFilesButton"_qs);
        QCOMPARE(dialog->findChild<QLabel*>(u"answerFilesStatusLabel"_qs)->text(),
                 u"粘贴回答后，这里列出其中提到的项目文件"_qs);
        QVERIFY(!tick->isEnabled());
        dialog->findChild<QPlainTextEdit*>(u"answerTextEdit"_qs)->setPlainText(u"不需要其他文件。"_qs);
        QTRY_VERIFY(dialog->isReady());
        QCOMPARE(dialog->findChild<QLabel*>(u"answerFilesStatusLabel"_qs)->text(), u"回答中没有找到项目里的文件"_qs);
        QVERIFY(!tick->isEnabled());

        p.forgetStoredSettings();
        QPointer<AnswerFilesDialog> watched(dialog);
        QTest::keyClick(dialog->findChild<QPlainTextEdit*>(u"answerTextEdit"_qs), Qt::Key_Escape);
        TestWorkspace::settle();
        QVERIFY(!watched);
        QVERIFY(p.state().selectedFilePaths.isEmpty());
        QVERIFY(!p.settingsStored());
    }

    // An answer is matched off the window's thread; texts pasted one after another while an
    // earlier one is being matched end with the files of the newest, whatever came back first.
    void theNewestAnswerWins()
    {
        AnswerPanel p;
        p.openProject();
        auto* dialog = p.openWithKeyboard<AnswerFilesDialog>(p.filesButton());
        QTRY_VERIFY(dialog->isReady());
        auto* answer = dialog->findChild<QPlainTextEdit*>(u"answerTextEdit"_qs);
        // A long word of slash-separated parts first, which takes the matcher longest.
        answer->setPlainText(u"src/"_qs.repeated(200000) + u"missing.cpp README.md"_qs);
        answer->setPlainText(u"只需要 src/main.cpp"_qs);
        answer->setPlainText(u"需要 `src/app/main_window.h` 和 src/gone.cpp"_qs);
        QTRY_VERIFY(dialog->isReady());
        auto* list = dialog->findChild<QListWidget*>(u"foundFilesListWidget"_qs);
        QCOMPARE(rowsOf(list), QStringList{u"[x] src/app/main_window.h"_qs});
        QCOMPARE(dialog->findChild<QLabel*>(u"notFoundLabel"_qs)->text(), u"未在项目中找到: src/gone.cpp"_qs);
    }

    // A dialog closed while the project is still being read goes quietly.
    void closingWhileReadingIsSafe()
    {
        AnswerPanel p;
        p.openProject();
        QPointer<AnswerFilesDialog> dialog = p.openWithKeyboard<AnswerFilesDialog>(p.filesButton());
        dialog->reject();
        TestWorkspace::settle();
        QTest::qWait(50);
        TestWorkspace::settle();
        QVERIFY(!dialog);
    }

    // The answer comes back with the placeholders of the rules in force: the result shows
    // the original strings marked, names the placeholder two rules share, and is copied.
    void restoresAndCopiesTheAnswer()
    {
        AnswerPanel p;
        p.state().applyRules({{u"1"_qs, u"Acme"_qs, u"占位符1"_qs},
                              {u"12"_qs, u"AcmeBilling"_qs, u"占位符12"_qs},
                              {u"2"_qs, u"acme.com"_qs, u"占位符2"_qs},
                              {u"3"_qs, u"Beta"_qs, u"占位符2"_qs}});
        auto* dialog = p.openWithKeyboard<RestorePlaceholdersDialog>(p.restoreButton());
        QCOMPARE(dialog->title(), u"还原占位符"_qs);
        auto* copy = dialog->findChild<QPushButton*>(u"copyRestoredButton"_qs);
        QVERIFY(!copy->isEnabled());
        auto* shared = dialog->findChild<QLabel*>(u"sharedPlaceholdersLabel"_qs);
        QVERIFY(!shared->isVisible());

        dialog->findChild<QPlainTextEdit*>(u"answerTextEdit"_qs)
            ->setPlainText(u"```cpp\nnamespace 占位符1 {\nclass 占位符12;\n}\n```\n域名 占位符2 保持不变。"_qs);
        const QString restored = u"```cpp\nnamespace Acme {\nclass AcmeBilling;\n}\n```\n域名 占位符2 保持不变。"_qs;
        // A plain-text view, which lays out a pasted prompt of megabytes at once.
        auto* result = dialog->findChild<QPlainTextEdit*>(u"restoredTextEdit"_qs);
        QVERIFY(result);
        QCOMPARE(result->toPlainText(), restored);
        QCOMPARE(markedPieces(result->document()), (QStringList{u"Acme"_qs, u"AcmeBilling"_qs}));
        QVERIFY(shared->isVisible());
        QCOMPARE(shared->text(),
                 u"以下占位符被多条规则用于不同的原始字符串，未还原: \"占位符2\"\n"
                 "以下占位符已还原，请核对: \"占位符12\"（也可能是 \"占位符1\" 后接 \"2\"）"_qs);

        QPointer<RestorePlaceholdersDialog> watched(dialog);
        copy->setFocus(Qt::TabFocusReason);
        QTest::keyClick(copy, Qt::Key_Space);
        TestWorkspace::settle();
        QVERIFY(!watched);
        QCOMPARE(p.workspace.platform.clipboard, restored);
        QVERIFY(p.workspace.platform.hasMessage(u"还原后的回答已复制到剪贴板"_qs));
    }
};

QTEST_MAIN(TestAnswerDialogs)
#include "test_answer_dialogs.moc"
