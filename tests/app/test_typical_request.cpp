/*
 * Drives three panels that share one MyHomePageState through a complete request, then compares the
 * written prompt file with a full expected text. Each step clicks or types into a widget found by
 * its object name and then waits for, or checks, the shared state that the next step relies on.
 * The order matters: the root must be picked before there are rows to tick, and the files, the
 * texts and the replacement rule must be in place before the generate button is clicked.
 */
#include "browser/file_list_panel.h"
#include "common/debug_console.h"
#include "panels/prompt_viewer_panel.h"
#include "panels/request_panel.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace tavrin;
using namespace tavrin::test;

// The whole request a user makes, from picking the project to the written prompt, driven
// through the three panels as a user would.
class TestTypicalRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function.
    void init() { console::setEchoToStandardError(false); }

    void fromPickingTheProjectToThePromptFile()
    {
        QTemporaryDir project;
        const QString root = project.path() + u"/tool"_qs;
        // The sources hold what the compressed mode changes: in main.c the two blank lines become
        // one and the three spaces after the semicolon go, while the indent stays; the CRLF of
        // acme.h becomes LF.
        makeFile(root + u"/src/main.c"_qs, "int main(void) {\n\n\n    return acme_start();   \n}\n");
        makeFile(root + u"/src/acme.h"_qs, "int acme_start(void);\r\n");
        makeFile(root + u"/src/notes.txt"_qs, "not ticked\n");
        // The folder tree in the prompt must show include although it is empty, and must leave out
        // the hidden .git.
        makeFolder(root + u"/include"_qs);
        makeFolder(root + u"/.git/objects"_qs);

        // Locals are destroyed in reverse order, so the window and its panels go before the
        // workspace that handed out the state, and the temporary folder goes last.
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* fileList = new FileListPanel(state, &window);
        auto* request = new RequestPanel(state, &window);
        auto* viewer = new PromptViewerPanel(state, &window);
        row->addWidget(fileList, 3);
        row->addWidget(request, 4);
        row->addWidget(viewer, 3);
        window.resize(1200, 650);
        window.show();
        // The clicks below are aimed at widget coordinates, so the window must be shown and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Pick the root.
        workspace.platform.queueDirectoryPick(root);
        // The folder is queued before the click, so the answer is already there when the button
        // asks for one.
        QTest::mouseClick(window.findChild<QPushButton*>(u"chooseDirectoryButton"_qs), Qt::LeftButton);
        QTRY_COMPARE(state.currentDirectoryPath, root);
        TestWorkspace::settle();

        // Open src and tick two files.
        auto* entries = window.findChild<QListView*>(u"entryListView"_qs);
        // Finds a row by its displayed text and clicks its centre. The click goes to the viewport
        // because visualRect is in viewport coordinates. An unknown name gives false, which the
        // QVERIFY at the call turns into a failure of the test itself; a QVERIFY in here would
        // leave just the lambda.
        const auto clickRow = [&](const QString& name) {
            for (int i = 0; i < entries->model()->rowCount(); ++i) {
                const QModelIndex index = entries->model()->index(i, 0);
                if (index.data().toString() == name) {
                    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(index).center());
                    return true;
                }
            }
            return false;
        };
        QVERIFY(clickRow(u"src"_qs));
        // The same list view shows src next, so looking for main.c before the folder has changed
        // could still search the rows of the root.
        QTRY_COMPARE(state.currentDirectoryPath, root + u"/src");
        TestWorkspace::settle();
        QVERIFY(clickRow(u"main.c"_qs));
        QVERIFY(clickRow(u"acme.h"_qs));
        // The selection keeps the order of the clicks, main.c first, while the expected prompt
        // lists src/acme.h first.
        QCOMPARE(state.selectedFilePaths.toList(), QStringList({root + u"/src/main.c", root + u"/src/acme.h"}));

        // Write the introduction and the question.
        auto* intro = window.findChild<QTextEdit*>(u"projectIntroTextEdit"_qs);
        auto* question = window.findChild<QTextEdit*>(u"promptTextEdit"_qs);
        intro->setFocus();
        QTest::keyClicks(intro, u"Acme tool."_qs);
        question->setFocus();
        // The question contains acme_start, and the prompt must keep it as typed: the rule made
        // below shows its effect in the file contents.
        QTest::keyClicks(question, u"Why does acme_start fail?"_qs);

        // The compressed and anonymised send mode, with one rule made in the rules editor.
        QTest::mouseClick(window.findChild<QWidget*>(u"sendCompressedOption"_qs)->findChild<QRadioButton*>(),
                          Qt::LeftButton);
        QCOMPARE(state.sendMode, SendMode::compressedAndAnonymized);
        QTest::mouseClick(window.findChild<QAbstractButton*>(u"rulesButton"_qs), Qt::LeftButton);
        QWidget* rules = nullptr;
        // The lookup is repeated at each poll, as the dialog need not exist right after the click;
        // isVisible is asked once the pointer is set.
        QTRY_VERIFY((rules = window.findChild<QWidget*>(u"rulesEditorDialog"_qs)) && rules->isVisible());
        QTest::mouseClick(rules->findChild<QAbstractButton*>(u"addRuleButton"_qs), Qt::LeftButton);
        auto* original = rules->findChild<QLineEdit*>(u"originalStringLineEdit"_qs);
        QVERIFY(original);
        QTest::keyClicks(original, u"acme"_qs);
        QTest::mouseClick(rules->findChild<QAbstractButton*>(u"saveRulesButton"_qs), Qt::LeftButton);
        QTRY_COMPARE(state.anonymizationRules.size(), 1);
        // The test types the original string but no placeholder, so the text is read back from the
        // saved rule and spliced into the expected prompt. The size check above must pass before
        // first() may be called.
        const QString placeholder = state.anonymizationRules.first().placeholder;

        // Generate.
        QTest::mouseClick(window.findChild<QPushButton*>(u"generateButton"_qs), Qt::LeftButton);
        // Both conditions are needed, since isGenerating alone could read false before the work
        // has begun.
        QTRY_VERIFY(state.selectedPromptFile.has_value() && !state.isGenerating);
        TestWorkspace::settle();

        // The rule also matches inside a longer word, so acme_start becomes the placeholder
        // followed by _start, but the path src/acme.h keeps its name. The closing section lists
        // the placeholder without its original.
        const QString expected = u"Acme tool.\n"
                                 u"\n"
                                 u"项目根目录结构 (仅显示目录, 最多3级, 排除隐藏项):\n"
                                 u"---\n"
                                 u"tool\n"
                                 u"├─ include\n"
                                 u"└─ src\n"
                                 u"---\n"
                                 u"\n"
                                 u"这个项目中可能与问题相关的2个文件如下：\n"
                                 u"---\n"
                                 u"src/acme.h\n"
                                 u"  --- File Content Start ---\n"
                                 u"int "_qs
            + placeholder
            + u"_start(void);\n"
              u"  --- File Content End ---\n"
              u"---\n"
              u"src/main.c\n"
              u"  --- File Content Start ---\n"
              u"int main(void) {\n"
              u"\n"
              u"    return "
            + placeholder
            + u"_start();\n"
              u"}\n"
              u"  --- File Content End ---\n"
              u"---\n"
              u"\n"
              u"  --- 用户的提问 Start ---\n"
              u"Why does acme_start fail?\n"
              u"\n"
              u"  --- 用户的提问 End ---\n"
              u"给出修改后的完整代码\n"
              u"\n"
              u"中文回答我\n"
              u"\n"
              u"--- 脱敏说明 ---\n"
              u"请注意：以下占位符在大模型生成的代码中需要被还原：\n"
              u"\""
            + placeholder
            + u"\"\n"
              u"--- 脱敏说明结束 ---\n";
        const QString written = QString::fromUtf8(readAll(*state.selectedPromptFile));
        QCOMPARE(written, expected);
        // One click on the generate button must leave exactly one prompt file in the hidden folder
        // under the picked root.
        QCOMPARE(QDir(root + u"/.qzr_prompts"_qs).entryList({u"prompt_*"_qs}).size(), 1);
        QCOMPARE(state.promptDisplayController->toPlainText(), written);
        QVERIFY(workspace.platform.hasMessage(u"提示词已生成并保存: "_qs
                                              + QFileInfo(*state.selectedPromptFile).fileName()));
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTypicalRequest)
#include "test_typical_request.moc"
