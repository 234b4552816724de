#include "app/theme.h"
#include "common/debug_console.h"
#include "panels/prompt_viewer_panel.h"
#include "support/test_workspace.h"
#include "workspace/document_text.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

// Types any text, Chinese included, one key event per character.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Turns the event loop one pass at a time until `done`, so that the test sees each state a
// long prompt goes through on its way into the viewer. False if that never happens.
bool turnUntil(const std::function<bool()>& done)
{
    for (int pass = 0; pass < 200000; ++pass) {
        if (done())
            return true;
        QCoreApplication::processEvents();
        QThread::usleep(200); // the read runs on a worker thread
    }
    return done();
}

// A prompt of some 1.5 million characters, several times what goes into the viewer in one
// turn: wide characters, a pair of surrogates, no-break spaces, tabs and empty lines.
QByteArray longPrompt(const QByteArray& middle = {}, bool finalLineEnd = true)
{
    const QByteArray lines[] = {
        "    for (int index = 0; index < count; ++index) { total += values[index] * weight; }\n",
        "// 计算每个文件的校验和，并在结果中记录原始路径与大小。\n",
        "\tno-break\xC2\xA0space, an emoji \xF0\x9F\x98\x80 and a tab\n",
        "\n",
        "    return QStringLiteral(\"result\") + QString::number(total);\n",
    };
    QByteArray text;
    for (int i = 0; text.size() < 2'400'000; ++i) {
        text += lines[i % 5];
        if (i == 20000)
            text += middle;
    }
    if (!finalLineEnd)
        text += "the last line has no line end";
    return text;
}

// A workspace with the viewer in a window, next to a line edit that can take the focus.
struct ViewerFixture
{
    ViewerFixture(const QString& root = {})
    {
        if (root.isEmpty())
            workspace.start();
        else
            workspace.startOn(root);
        auto* layout = new QVBoxLayout(&window);
        panel = new PromptViewerPanel(*workspace.state, &window);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(panel);
        layout->addWidget(elsewhere);
        window.resize(400, 600);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the viewer's window never became active");
    }

    MyHomePageState& state() { return *workspace.state; }
    QPlainTextEdit* textEdit() const { return panel->findChild<QPlainTextEdit*>(u"promptDisplayTextEdit"_qs); }
    QToolButton* copyButton() const { return panel->findChild<QToolButton*>(u"copyPromptButton"_qs); }
    QComboBox* history() const { return panel->findChild<QComboBox*>(u"historyComboBox"_qs); }
    QLabel* label(const QString& name) const { return panel->findChild<QLabel*>(name); }
    QString shownText() const { return documentText(textEdit()->document()); }
    void setText(const QString& text)
    {
        state().setState([&] { state().promptDisplayController->setPlainText(text); });
    }
    // Picks a history entry the way a user does: opens the list and clicks the file name.
    void choose(const QString& fileName)
    {
        QComboBox* combo = history();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        const QModelIndex entry = list->model()->index(combo->findText(fileName), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        TestWorkspace::settle();
    }

    // The viewer has the whole of a loaded prompt: the load has put all of it in.
    bool isFilled() const
    {
        return !workspace.state->isPromptDisplayFilling() && !workspace.state->promptDisplayController->isEmpty();
    }

    TestWorkspace workspace;
    QWidget window;
    PromptViewerPanel* panel;
    QLineEdit* elsewhere;
};

} // namespace

class TestPromptViewerPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }
    void init() { console::setEchoToStandardError(false); }

    void hintAndEditability_data()
    {
        QTest::addColumn<QVariant>("root"); // null: none
        QTest::addColumn<QVariant>("promptFolder");
        QTest::addColumn<bool>("generating");
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("editable");

        const QVariant none;
        const QVariant path = u"/p/x"_qs;
        const QVariant empty = u""_qs;
        QTest::newRow("no root") << none << path << false << path << u"请先选择工作目录"_qs << true;
        QTest::newRow("no prompt folder") << path << none << false << none << u"无法确定提示词保存目录"_qs << false;
        QTest::newRow("empty root counts as set")
            << empty << empty << false << none << u"点击“生成提示词”按钮生成内容，或从下方选择历史版本。"_qs << false;
        QTest::newRow("generating") << path << path << true << path << u"正在生成提示词..."_qs << false;
        QTest::newRow("selected") << path << path << false << path << u"编辑提示词内容... (失去焦点时自动保存)"_qs
                                  << true;
        QTest::newRow("selected empty") << path << path << false << empty
                                        << u"点击“生成提示词”按钮生成内容，或从下方选择历史版本。"_qs << false;
    }

    void hintAndEditability()
    {
        QFETCH(QVariant, root);
        QFETCH(QVariant, promptFolder);
        QFETCH(bool, generating);
        QFETCH(QVariant, selected);
        QFETCH(QString, hint);
        QFETCH(bool, editable);
        const auto optional = [](const QVariant& value) {
            return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        };
        ViewerFixture fixture;
        QPalette::ColorRole background = fixture.textEdit()->viewport()->backgroundRole();
        const QColor editableBackground = theme::surface;
        fixture.state().setState([&] {
            fixture.state().initialDirectoryPath = optional(root);
            fixture.state().promptsSaveDirectoryPath = optional(promptFolder);
            fixture.state().isGenerating = generating;
            fixture.state().selectedPromptFile = optional(selected);
        });
        QCOMPARE(fixture.textEdit()->placeholderText(), hint);
        QCOMPARE(fixture.textEdit()->isReadOnly(), !editable);
        const QColor shown = fixture.textEdit()->viewport()->palette().color(background);
        QCOMPARE(shown == editableBackground, editable);
    }

    void copying_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("copyable");
        QTest::addColumn<bool>("errorColour");
        QTest::newRow("empty") << u""_qs << false << false;
        QTest::newRow("read failure") << u"[错误：读取文件失败]"_qs << false << true;
        QTest::newRow("missing file") << u"[错误：文件不存在或已被删除]"_qs << false << true;
        QTest::newRow("prompt") << u"第一行\n第二行 "_qs << true << false;
        QTest::newRow("marker later") << u"说明 [错误：读取文件失败]"_qs << true << false;
    }

    void copying()
    {
        QFETCH(QString, text);
        QFETCH(bool, copyable);
        QFETCH(bool, errorColour);
        ViewerFixture fixture;
        fixture.setText(text);
        fixture.workspace.platform.messages.clear();
        QToolButton* copy = fixture.copyButton();
        QCOMPARE(copy->isEnabled(), copyable);
        QCOMPARE(copy->toolTip(), copyable ? u"复制提示词内容"_qs : u"无内容可复制"_qs);
        QCOMPARE(fixture.textEdit()->palette().color(QPalette::Text) == theme::error, errorColour);

        QTest::mouseClick(copy, Qt::LeftButton);
        const auto& platform = fixture.workspace.platform;
        if (copyable) {
            QCOMPARE(platform.clipboard, text);
            QCOMPARE(platform.messages.size(), 1);
            QCOMPARE(platform.messages.first().text, u"提示词内容已复制到剪贴板"_qs);
            QCOMPARE(platform.messages.first().tone, MessageTone::standard);
            QCOMPARE(platform.messages.first().duration, 2000ms);
        } else {
            QVERIFY(platform.clipboard.isEmpty());
            QVERIFY(platform.messages.isEmpty());
        }
    }

    void theCopyButtonFollowsTyping()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "x");
        ViewerFixture fixture(project.path());
        QVERIFY(fixture.copyButton()->isEnabled());
        fixture.textEdit()->setFocus();
        QTest::keyClick(fixture.textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(fixture.textEdit(), Qt::Key_Backspace);
        QCOMPARE(fixture.shownText(), u""_qs);
        QVERIFY(!fixture.copyButton()->isEnabled());
        typeText(fixture.textEdit(), u"[错误"_qs);
        QVERIFY(!fixture.copyButton()->isEnabled());
        QCOMPARE(fixture.textEdit()->palette().color(QPalette::Text), theme::error);
        QTest::keyClick(fixture.textEdit(), Qt::Key_Home);
        QTest::keyClicks(fixture.textEdit(), u"a"_qs);
        QVERIFY(fixture.copyButton()->isEnabled());
        QVERIFY(fixture.textEdit()->palette().color(QPalette::Text) != theme::error);
    }

    void historyLine_data()
    {
        QTest::addColumn<bool>("withRoot");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QString>("emptyText"); // the text shown instead of the list
        QTest::newRow("no root") << false << 0 << u""_qs;
        QTest::newRow("no prompts") << true << 0 << u"（暂无历史提示词记录）"_qs;
        QTest::newRow("twelve prompts") << true << 12 << u""_qs;
    }

    void historyLine()
    {
        QFETCH(bool, withRoot);
        QFETCH(int, prompts);
        QFETCH(QString, emptyText);
        QTemporaryDir project;
        QStringList names;
        for (int i = 0; i < prompts; ++i) {
            names.prepend(u"prompt_202401%1_090000.txt"_qs.arg(i + 10));
            makeFile(project.path() + u"/.qzr_prompts/"_qs + names.first(), "p");
        }
        ViewerFixture fixture(withRoot ? project.path() : QString());
        QLabel* empty = fixture.label(u"emptyHistoryLabel"_qs);
        QCOMPARE(empty->isVisible(), prompts == 0);
        QCOMPARE(fixture.history()->isVisible(), prompts > 0);
        if (prompts == 0) {
            QCOMPARE(empty->text(), emptyText);
            return;
        }
        QCOMPARE(fixture.label(u"historyLabel"_qs)->text(), u"选择历史版本 (12)"_qs);
        QStringList shown;
        for (int i = 0; i < fixture.history()->count(); ++i)
            shown.append(fixture.history()->itemText(i));
        QCOMPARE(shown, names);
        QCOMPARE(fixture.history()->currentText(), names.first());
        QCOMPARE(fixture.label(u"promptViewerTitleLabel"_qs)->text(), u"生成的提示词:"_qs);
    }

    void anEditStaysInItsFileWhenAnotherIsChosen()
    {
        QTemporaryDir project;
        const QString older = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "older");
        const QString newer = makeFile(project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "newer");
        ViewerFixture fixture(project.path());
        QCOMPARE(fixture.shownText(), u"newer"_qs);

        QTest::mouseClick(fixture.textEdit()->viewport(), Qt::LeftButton);
        QVERIFY(fixture.state().promptDisplayFocusNode->hasFocus());
        QTest::keyClick(fixture.textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(fixture.textEdit(), u" edited"_qs);
        // The list is worked from the keyboard while the text area keeps the focus.
        QTest::keyClick(fixture.history(), Qt::Key_Down);
        TestWorkspace::settle();

        QCOMPARE(readAll(newer), QByteArray("newer edited"));
        QCOMPARE(readAll(older), QByteArray("older"));
        QCOMPARE(fixture.state().selectedPromptFile, older);
        QCOMPARE(fixture.shownText(), u"older"_qs);
        QVERIFY(!fixture.textEdit()->hasFocus());
        QVERIFY(!fixture.state().promptDisplayFocusNode->hasFocus());

        fixture.choose(u"prompt_20240315_142507.txt"_qs);
        QCOMPARE(fixture.state().selectedPromptFile, newer);
        QCOMPARE(fixture.shownText(), u"newer edited"_qs);
    }

    void choosingTheShownPromptKeepsUnsavedEdits()
    {
        QTemporaryDir project;
        const QString only = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "saved");
        ViewerFixture fixture(project.path());
        fixture.textEdit()->setFocus();
        QTest::keyClick(fixture.textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(fixture.textEdit(), u"!"_qs);
        QTest::keyClick(fixture.history(), Qt::Key_Up); // already the first entry
        fixture.choose(u"prompt_20240101_090000.txt"_qs);
        QCOMPARE(fixture.shownText(), u"saved!"_qs);
        QCOMPARE(fixture.state().selectedPromptFile, only);
    }

    void focusIsSharedWithTheWorkspace()
    {
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "a");
        ViewerFixture fixture(project.path());
        FocusHandle* focus = fixture.state().promptDisplayFocusNode;
        QTest::mouseClick(fixture.textEdit()->viewport(), Qt::LeftButton);
        QVERIFY(focus->hasFocus());
        QTest::keyClicks(fixture.textEdit(), u"b"_qs);
        // Leaving the viewer writes the edit back.
        fixture.elsewhere->setFocus();
        TestWorkspace::settle();
        QVERIFY(!focus->hasFocus());
        QCOMPARE(readAll(prompt).size(), 2);

        fixture.textEdit()->setFocus();
        QVERIFY(focus->hasFocus());
        focus->unfocus();
        QVERIFY(!fixture.textEdit()->hasFocus());
    }

    void slicesEndAfterALineEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("end");
        QTest::newRow("the rest fits") << u"ab\ncd"_qs << 0 << 10 << 5;
        QTest::newRow("after the last line end") << u"ab\ncd\nef"_qs << 0 << 7 << 6;
        QTest::newRow("a line end at the size") << u"ab\ncd\nef"_qs << 0 << 6 << 6;
        QTest::newRow("CR LF kept together") << u"ab\r\ncd\r\nef"_qs << 0 << 7 << 4;
        QTest::newRow("from a later line") << u"ab\ncd\nef\ngh"_qs << 3 << 4 << 6;
        QTest::newRow("a longer line goes whole") << u"ab\ncdefgh\nij"_qs << 3 << 2 << 10;
        QTest::newRow("no line end left") << u"abcdefgh"_qs << 0 << 3 << 8;
    }

    void slicesEndAfterALineEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, size);
        QFETCH(int, end);
        QCOMPARE(documentSliceEnd(text, from, size), end);
    }

    void aLongPromptEndsWholeAndEditable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lines of every kind") << longPrompt();
        QTest::newRow("a line longer than a slice") << longPrompt(QByteArray(300'000, 'x') + "\n");
        QTest::newRow("CR LF line ends") << longPrompt().replace("\n", "\r\n");
        QTest::newRow("no line end at the end") << longPrompt({}, false);
    }

    void aLongPromptEndsWholeAndEditable()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, bytes);
        ViewerFixture fixture(project.path());
        QVERIFY(turnUntil([&] { return fixture.isFilled(); }));
        QTextDocument* document = fixture.state().promptDisplayController;
        // What setPlainText() gives: a CR LF is one line end in a document.
        QTextDocument whole;
        whole.setPlainText(QString::fromUtf8(bytes));
        QCOMPARE(fixture.shownText(), documentText(&whole));
        QCOMPARE(document->blockCount(), whole.blockCount());
        if (!bytes.contains('\r'))
            QVERIFY(fixture.shownText().toUtf8() == bytes);
        QVERIFY(!fixture.textEdit()->isReadOnly());
        QVERIFY(fixture.copyButton()->isEnabled());
        QVERIFY(document->isUndoRedoEnabled());
        QVERIFY(!document->isUndoAvailable());

        // Edited and left, it is written back as before.
        fixture.textEdit()->setFocus();
        QTest::keyClick(fixture.textEdit(), Qt::Key_Home, Qt::ControlModifier);
        typeText(fixture.textEdit(), u"编"_qs);
        QVERIFY(document->isUndoAvailable());
        fixture.elsewhere->setFocus();
        TestWorkspace::settle();
        QVERIFY(readAll(prompt) == "\xE7\xBC\x96" + (bytes.contains('\r') ? documentText(&whole).toUtf8() : bytes));
    }

    void whileALongPromptGoesInTheViewerIsLockedAndWritesNothing()
    {
        QTemporaryDir project;
        const QString folder = project.path() + u"/.qzr_prompts/"_qs;
        const QByteArray bytes = longPrompt();
        const QString prompt = makeFile(folder + u"prompt_20240101_090000.txt"_qs, bytes);
        makeFile(folder + u"prompt_20240315_142507.txt"_qs, "short");
        ViewerFixture fixture(project.path());
        QCOMPARE(fixture.shownText(), u"short"_qs);
        QVERIFY(!fixture.textEdit()->isReadOnly());

        QTest::keyClick(fixture.history(), Qt::Key_Down);
        QVERIFY(turnUntil([&] { return fixture.state().isPromptDisplayFilling(); }));
        QVERIFY(turnUntil([&] { return fixture.state().promptDisplayController->characterCount() > 200'000; }));
        QVERIFY(fixture.state().isPromptDisplayFilling());
        const QString part = fixture.shownText();
        QVERIFY(part.size() < bytes.size() / 2);
        QVERIFY(fixture.textEdit()->isReadOnly());
        QVERIFY(!fixture.copyButton()->isEnabled());

        console::Capture console;
        QTest::mouseClick(fixture.textEdit()->viewport(), Qt::LeftButton);
        QVERIFY(fixture.state().promptDisplayFocusNode->hasFocus());
        QTest::keyClicks(fixture.textEdit(), u"x"_qs);
        QVERIFY(bytes.startsWith(fixture.shownText().toUtf8()));
        fixture.elsewhere->setFocus(); // leaving the viewer writes nothing
        QVERIFY(!fixture.state().promptDisplayFocusNode->hasFocus());
        QVERIFY(fixture.state().isPromptDisplayFilling());
        QVERIFY(console.contains(u"提示词尚未载入完毕，暂不保存。"_qs));
        QVERIFY(!console.anyStartsWith(u"保存编辑后的提示词到"_qs));
        QVERIFY(readAll(prompt) == bytes);

        QVERIFY(turnUntil([&] { return fixture.isFilled(); }));
        QVERIFY(fixture.shownText().toUtf8() == bytes);
        QVERIFY(!fixture.textEdit()->isReadOnly());
        QVERIFY(fixture.copyButton()->isEnabled());
        QVERIFY(readAll(prompt) == bytes);
    }

    void theLastChoiceWinsOverARunningFill_data()
    {
        // How much of the first prompt is in when the second is chosen: its first lines, a
        // slice or two, or all but the last slice.
        QTest::addColumn<QString>("firstIn");
        QTest::addColumn<QString>("second");
        const QString longer = u"prompt_20240101_090000.txt"_qs;
        const QString shorter = u"prompt_20240315_142507.txt"_qs;
        for (const QString& firstIn : {u"first lines"_qs, u"slices"_qs, u"all but one slice"_qs}) {
            QTest::addRow("a long one over %s", qPrintable(firstIn)) << firstIn << longer;
            QTest::addRow("a short one over %s", qPrintable(firstIn)) << firstIn << shorter;
        }
    }

    void theLastChoiceWinsOverARunningFill()
    {
        QFETCH(QString, firstIn);
        QFETCH(QString, second);
        QTemporaryDir project;
        const QString folder = project.path() + u"/.qzr_prompts/"_qs;
        const QByteArray first = "the first\n" + longPrompt();
        makeFile(folder + u"prompt_20240102_090000.txt"_qs, first);
        makeFile(folder + u"prompt_20240101_090000.txt"_qs, "the second\n" + longPrompt());
        makeFile(folder + u"prompt_20240315_142507.txt"_qs, "short");
        ViewerFixture fixture(project.path());
        MyHomePageState& state = fixture.state();
        QCOMPARE(fixture.shownText(), u"short"_qs);

        QTest::keyClick(fixture.history(), Qt::Key_Down);
        QCOMPARE(state.selectedPromptFile, folder + u"prompt_20240102_090000.txt"_qs);
        QVERIFY(turnUntil([&] { return state.isPromptDisplayFilling(); }));
        // More than the first lines means the rest has been read and the slices go in.
        qsizetype wanted = 0;
        if (firstIn == u"slices")
            wanted = 200'000;
        else if (firstIn == u"all but one slice")
            wanted = QString::fromUtf8(first).size() - MyHomePageState::promptDisplaySlice;
        QVERIFY(turnUntil([&] { return state.promptDisplayController->characterCount() > wanted; }));
        QVERIFY(state.isPromptDisplayFilling());

        const int index = fixture.history()->findText(second);
        QTest::keyClick(fixture.history(), index == 0 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(state.selectedPromptFile, folder + second);
        // The viewer is editable again only with all of the second prompt in it, and nothing
        // of the first comes after.
        const QByteArray secondBytes = readAll(folder + second);
        QVERIFY(turnUntil([&] { return fixture.isFilled(); }));
        QVERIFY(fixture.shownText().toUtf8() == secondBytes);
        TestWorkspace::settle();
        QVERIFY(fixture.shownText().toUtf8() == secondBytes);
        QVERIFY(!fixture.textEdit()->isReadOnly());
    }

    void aCancelledFolderPickPutsTheWholePromptBack_data()
    {
        QTest::addColumn<bool>("duringTheFill"); // the pick finds only part of the prompt in the viewer
        QTest::newRow("during the fill") << true;
        QTest::newRow("after the fill") << false;
    }

    void aCancelledFolderPickPutsTheWholePromptBack()
    {
        QFETCH(bool, duringTheFill);
        QTemporaryDir project;
        const QByteArray bytes = longPrompt();
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, bytes);
        ViewerFixture fixture(project.path());
        MyHomePageState& state = fixture.state();
        QVERIFY(turnUntil([&] { return fixture.isFilled(); }));
        if (duringTheFill) {
            state.setState([&] { state.selectedPromptFile.reset(); });
            finish(state._loadSelectedPromptContent());
            QVERIFY(fixture.shownText().isEmpty());
            state.setState([&] { state.selectedPromptFile = prompt; });
            state._loadSelectedPromptContent();
            QVERIFY(turnUntil([&] { return state.promptDisplayController->characterCount() > 200'000; }));
            QVERIFY(state.isPromptDisplayFilling());
        }

        // The pick puts back the text it found in the viewer.
        fixture.workspace.platform.queueDirectoryPick(std::nullopt);
        state._pickDirectory();
        QVERIFY(turnUntil([&] { return state.selectedPromptFile == prompt; }));
        QVERIFY(state.isPromptDisplayFilling());
        QVERIFY(fixture.textEdit()->isReadOnly());
        QVERIFY(turnUntil([&] { return fixture.isFilled(); }));
        QVERIFY(fixture.shownText().toUtf8() == bytes);
        fixture.textEdit()->setFocus();
        fixture.elsewhere->setFocus();
        TestWorkspace::settle();
        QVERIFY(readAll(prompt) == bytes);
    }

    void whileGeneratingTheHistoryIsOffButCopyingWorks()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "older");
        const QString newer = makeFile(project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "newer");
        ViewerFixture fixture(project.path());
        fixture.state().setState([&] { fixture.state().isGenerating = true; });
        QVERIFY(fixture.textEdit()->isReadOnly());
        QVERIFY(!fixture.history()->isEnabled());
        QTest::keyClick(fixture.history(), Qt::Key_Down);
        TestWorkspace::settle();
        QCOMPARE(fixture.state().selectedPromptFile, newer);
        QCOMPARE(fixture.shownText(), u"newer"_qs); // the text stays while generating

        QTest::mouseClick(fixture.copyButton(), Qt::LeftButton);
        QCOMPARE(fixture.workspace.platform.clipboard, u"newer"_qs);
    }
};

QTEST_MAIN(TestPromptViewerPanel)
#include "test_prompt_viewer_panel.moc"
