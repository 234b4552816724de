/*
 * Tests the panel that shows a prompt file from a project's .qzr_prompts folder, lets the user
 * edit it and copies it to the clipboard. ViewerFixture starts a workspace and builds the panel on
 * its state, beside a line edit that can take the focus. Starting on a project shows its newest
 * prompt; long prompts are read on a worker, so those tests wait with QTRY for the bytes. An edit
 * goes from the editor into the workspace's document and reaches the file after a pause, when the
 * focus leaves the text, or when another prompt is chosen. The test platform records the
 * clipboard, messages and opened files for the checks.
 */
#include "app/theme.h"
#include "common/debug_console.h"
#include "history/prompt_text.h"
#include "panels/prompt_editor.h"
#include "panels/prompt_viewer_panel.h"
#include "prompt/file_budget.h"
#include "prompt/selection_budget.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

// Types any text, Chinese included, one key event per character.
void typeText(QWidget* widget, const QString& text)
{
    // QTest::keyClicks() narrows each character to Latin-1 to find its key, which loses Chinese.
    // Here the character travels as the event's text, with an unknown key code.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A prompt of some 2.4 MB: wide characters, a pair of surrogates, no-break spaces, tabs and
// empty lines.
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
    // The five lines come to some 270 bytes, so the loop runs about 44,000 times before it passes
    // 2.4 million. The middle part goes in after a complete line, a little over 1 MB into the
    // text, and therefore begins a line of its own; its size counts towards the total.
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
    // With a project folder the workspace starts on it and the newest prompt there is selected;
    // without one no folder is chosen. Either way the start comes before the panel, which takes a
    // reference to the workspace's state.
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
        // Ends the whole test program: in a window that isn't active no widget gets the keyboard
        // focus, and the tests on focus and saving would fail for a reason of their own.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the viewer's window never became active");
    }

    MyHomePageState& state() { return *workspace.state; }
    PromptEditor* editor() const { return panel->findChild<PromptEditor*>(u"promptDisplayEditor"_qs); }
    QToolButton* copyButton() const { return panel->findChild<QToolButton*>(u"copyPromptButton"_qs); }
    QComboBox* history() const { return panel->findChild<QComboBox*>(u"historyComboBox"_qs); }
    QLabel* label(const QString& name) const { return panel->findChild<QLabel*>(name); }
    // What the editor holds, byte for byte.
    QByteArray shownBytes() const { return editor()->textBytes(0, editor()->length()); }
    QString shownText() const { return QString::fromUtf8(shownBytes()); }
    void setText(const QString& text)
    {
        state().setState([&] { state().promptDisplayController->setPlainText(text); });
    }
    // Picks a history entry the way a user does: opens the list and clicks the file name.
    void choose(const QString& fileName)
    {
        // The name has to be in the list, as findText() gives -1 for another, which is no row to
        // click. settle() runs before the return, so a short prompt is already shown by then.
        QComboBox* combo = history();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        const QModelIndex entry = list->model()->index(combo->findText(fileName), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        TestWorkspace::settle();
    }
    // Mouse events go to the viewport, the inner widget the text is drawn on, while the tests send
    // keys to the editor itself. The click lands in the middle, so a test that cares where it
    // types moves the cursor with Home or End first.
    void clickIntoTheText() { QTest::mouseClick(editor()->viewport(), Qt::LeftButton); }
    void leaveTheText()
    {
        elsewhere->setFocus();
        TestWorkspace::settle();
    }

    // Declared before the window and so destroyed after it, as the panel uses the workspace's
    // state for as long as it lives.
    TestWorkspace workspace;
    QWidget window;
    PromptViewerPanel* panel;
    QLineEdit* elsewhere;
};

QString promptPath(const QTemporaryDir& project, const QString& name = u"prompt_20240101_090000.txt"_qs)
{
    return project.path() + u"/.qzr_prompts/"_qs + name;
}

} // namespace

class TestPromptViewerPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Several of them compare the editor's colours with those of the
    // theme.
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
        // The hint and the editability are decided apart. Without a root the hint asks for a
        // working folder, yet the text can be edited, because a file is selected and nothing is
        // being generated.
        QTest::newRow("no root") << none << path << false << path << u"请先选择工作目录"_qs << true;
        QTest::newRow("no prompt folder") << path << none << false << none << u"无法确定提示词保存目录"_qs << false;
        QTest::newRow("empty root counts as set")
            << empty << empty << false << none << u"点击“生成提示词”按钮生成内容，或从下方选择历史版本。"_qs << false;
        // Differs from the "selected" row only in the flag: generating wins over a selected file,
        // for the hint and for the editability.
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
        // The four values change in one setState() call, so the panel is judged on the whole
        // combination and not on the steps towards it.
        fixture.state().setState([&] {
            fixture.state().initialDirectoryPath = optional(root);
            fixture.state().promptsSaveDirectoryPath = optional(promptFolder);
            fixture.state().isGenerating = generating;
            fixture.state().selectedPromptFile = optional(selected);
        });
        QCOMPARE(fixture.editor()->hint(), hint);
        QCOMPARE(fixture.editor()->isReadOnly(), !editable);
        QCOMPARE(fixture.editor()->paper() == theme::surface, editable); // dimmed otherwise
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
        // Only a text that begins with the error marker counts as a status; the same words further
        // on are part of a prompt, which can be copied and keeps its normal colour.
        QTest::newRow("marker later") << u"说明 [错误：读取文件失败]"_qs << true << false;
    }

    void copying()
    {
        QFETCH(QString, text);
        QFETCH(bool, copyable);
        QFETCH(bool, errorColour);
        ViewerFixture fixture;
        fixture.setText(text);
        // Messages from starting the workspace must not be counted as the copy button's.
        fixture.workspace.platform.messages.clear();
        QToolButton* copy = fixture.copyButton();
        QCOMPARE(copy->isEnabled(), copyable);
        QCOMPARE(copy->toolTip(), copyable ? u"复制提示词内容"_qs : u"无内容可复制"_qs);
        QCOMPARE(fixture.editor()->color() == theme::error, errorColour);

        QTest::mouseClick(copy, Qt::LeftButton);
        const auto& platform = fixture.workspace.platform;
        if (copyable) {
            // The text of the copyable "prompt" row ends in a space, so this also shows that
            // nothing is trimmed.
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

    // Whether the text is a prompt is judged anew after each edit, from the text alone. Deleting
    // the only character turns the button off; "[错误" typed in keeps it off and turns the text to
    // the error colour, even without the closing bracket; an "a" put before it makes it a prompt
    // again.
    void theCopyButtonFollowsTyping()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "x");
        ViewerFixture fixture(project.path());
        QVERIFY(fixture.copyButton()->isEnabled());
        PromptEditor* editor = fixture.editor();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(fixture.state().promptDisplayController->toPlainText(), u""_qs);
        QVERIFY(!fixture.copyButton()->isEnabled());
        typeText(editor, u"[错误"_qs);
        QCOMPARE(fixture.state().promptDisplayController->toPlainText(), u"[错误"_qs);
        QVERIFY(!fixture.copyButton()->isEnabled());
        QCOMPARE(editor->color(), theme::error);
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClicks(editor, u"a"_qs);
        QCOMPARE(fixture.state().promptDisplayController->toPlainText(), u"a[错误"_qs);
        QVERIFY(fixture.copyButton()->isEnabled());
        QVERIFY(editor->color() != theme::error);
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
            // The days run from 10 to 21, so they have two digits and the names sort by date.
            // Prepending puts the newest, prompt_20240121_090000.txt, first, the order in which
            // the list must show them.
            names.prepend(u"prompt_202401%1_090000.txt"_qs.arg(i + 10));
            makeFile(project.path() + u"/.qzr_prompts/"_qs + names.first(), "p");
        }
        ViewerFixture fixture(withRoot ? project.path() : QString());
        QLabel* empty = fixture.label(u"emptyHistoryLabel"_qs);
        // The label stands in for the list, so just one of the two is visible.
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

    // The choice comes while the text still holds an unsaved edit and the focus. The edit has to
    // go to the file it was made in before the selection moves on; saved afterwards, it would
    // overwrite "older" with the text of the other prompt.
    void anEditStaysInItsFileWhenAnotherIsChosen()
    {
        QTemporaryDir project;
        const QString older = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "older");
        const QString newer = makeFile(project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "newer");
        ViewerFixture fixture(project.path());
        QCOMPARE(fixture.shownText(), u"newer"_qs);

        fixture.clickIntoTheText();
        QVERIFY(fixture.state().promptDisplayFocusNode->hasFocus());
        QTest::keyClick(fixture.editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(fixture.editor(), u" edited"_qs);
        // The list is worked from the keyboard while the text area keeps the focus.
        QTest::keyClick(fixture.history(), Qt::Key_Down);
        TestWorkspace::settle();

        QCOMPARE(readAll(newer), QByteArray("newer edited"));
        QCOMPARE(readAll(older), QByteArray("older"));
        QCOMPARE(fixture.state().selectedPromptFile, older);
        QCOMPARE(fixture.shownText(), u"older"_qs);
        QVERIFY(!fixture.editor()->hasFocus());
        QVERIFY(!fixture.state().promptDisplayFocusNode->hasFocus());

        // The way back reads the file again, so the edit shown now is the one that was written.
        fixture.choose(u"prompt_20240315_142507.txt"_qs);
        QCOMPARE(fixture.state().selectedPromptFile, newer);
        QCOMPARE(fixture.shownText(), u"newer edited"_qs);
    }

    // Keys typed at the end of a long prompt: its figure follows once typing pauses, for the
    // text as it is then, and the edit reaches the file after a pause and when the text
    // loses the focus.
    void typingIntoALongPromptIsMeasuredAndWrittenBack()
    {
        QTemporaryDir project;
        QByteArray text = longPrompt();
        const QString prompt = makeFile(promptPath(project), text);
        ViewerFixture fixture(project.path());
        // A reference to the workspace's own value, so each later look at it sees the latest
        // figure, or none.
        const std::optional<PromptBudget>& budget = fixture.state().promptBudget;
        QTRY_VERIFY(budget && budget->bytes == text.size());
        QCOMPARE(*budget, measurePromptText(text));

        fixture.clickIntoTheText();
        QTest::keyClick(fixture.editor(), Qt::Key_End, Qt::ControlModifier);
        typeText(fixture.editor(), u"改动 one"_qs);
        text += "改动 one";
        // The document has the typed bytes at once; only the figure and the file wait for a pause.
        QCOMPARE(fixture.state().promptDisplayController->bytes(), text);
        // Not measured at every key: the figure waits for the pause.
        QCOMPARE(budget->bytes, text.size() - qsizetype(qstrlen("改动 one")));
        QTRY_COMPARE(*budget, measurePromptText(text));
        // Written back once typing has paused, with the focus still in the text.
        QVERIFY(fixture.editor()->hasFocus());
        // The size is polled because it is cheap to compare and to print; the bytes are compared
        // in full once it fits.
        QTRY_COMPARE(readAll(prompt).size(), text.size());
        QVERIFY(readAll(prompt) == text);

        // Typed on, and the text left at once: written then, and measured as it ends.
        typeText(fixture.editor(), u" two"_qs);
        QTest::keyClick(fixture.editor(), Qt::Key_Backspace);
        text += " tw";
        fixture.leaveTheText();
        // Checked without waiting: when leaveTheText() returns, the file has been written. The
        // Backspace has taken the "o" away, so " tw" is what remains of the second edit.
        QVERIFY(readAll(prompt) == text);
        QVERIFY(!fixture.state().promptDisplayController->isEdited());
        QTRY_COMPARE(*budget, measurePromptText(text));

        // A status text has no figure, at once.
        fixture.state().setState(
            [&] { fixture.state().promptDisplayController->showStatus(u"[错误：读取文件失败]"_qs); });
        // No waiting here either: a figure left standing beside an error text would belong to a
        // prompt no longer shown.
        QVERIFY(!budget);
    }

    // In a narrow panel the prompt's figure goes onto a second line rather than losing its end.
    void theFigureIsShownWholeInANarrowPanel()
    {
        ViewerFixture fixture;
        // The values are characters, bytes and tokens. 510,600 bytes divided by 1024 give 498.6 KB
        // in the text below.
        fixture.state().setState([&] { fixture.state().promptBudget = PromptBudget{510'024, 510'600, 128'259}; });
        QLabel* figure = fixture.label(u"promptBudgetLabel"_qs);
        QCOMPARE(figure->text(), u"510,024 字符 · 498.6 KB · 约 128,259 tokens"_qs);
        fixture.window.resize(260, 600);
        QTRY_COMPARE(fixture.window.width(), 260);
        // Waits until the text no longer fits on one line of the label. Before that the height
        // check would pass without any wrapping.
        QTRY_VERIFY(figure->width() < figure->fontMetrics().horizontalAdvance(figure->text()));
        const QRect needed = figure->fontMetrics().boundingRect(QRect(0, 0, figure->width(), 10'000), Qt::TextWordWrap,
                                                                figure->text());
        QTRY_VERIFY(figure->contentsRect().height() >= needed.height());
    }

    // While no assistive technology listens, the editor's accessible interface is a plain one
    // that costs nothing per key; once one listens, it is served QScintilla's, which reads the
    // text out.
    void anAssistiveTechnologyReadsTheText()
    {
        QTemporaryDir project;
        makeFile(promptPath(project), "第一行\nsecond line\n");
        ViewerFixture fixture(project.path());
        QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(fixture.editor());
        QVERIFY(plain);
        QCOMPARE(plain->role(), QAccessible::EditableText);
        QVERIFY(!plain->textInterface());

        QAccessible::setActive(true);
        // A failed check returns from the function early, so the switch is set back by the guard;
        // the tests after this one would otherwise run with assistive technology active.
        const auto quiet = qScopeGuard([] { QAccessible::setActive(false); });
        QAccessibleInterface* served = QAccessible::queryAccessibleInterface(fixture.editor());
        QVERIFY(served && served->textInterface());
        QCOMPARE(served->textInterface()->text(0, 3), u"第一行"_qs);
        // Counts characters, not the bytes of the editor's UTF-8: 3 + 1 + 11 + 1 with the two line
        // feeds, where the file has 22 bytes.
        QCOMPARE(served->textInterface()->characterCount(), 16);
    }

    // Neither Up on the first entry nor a click on the entry already shown changes the selection,
    // so the panel must not bring back the text from before the edit.
    void choosingTheShownPromptKeepsUnsavedEdits()
    {
        QTemporaryDir project;
        const QString only = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "saved");
        ViewerFixture fixture(project.path());
        fixture.editor()->setFocus();
        QTest::keyClick(fixture.editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(fixture.editor(), u"!"_qs);
        QTest::keyClick(fixture.history(), Qt::Key_Up); // already the first entry
        fixture.choose(u"prompt_20240101_090000.txt"_qs);
        QCOMPARE(fixture.shownText(), u"saved!"_qs);
        QCOMPARE(fixture.state().selectedPromptFile, only);
    }

    // The workspace's focus handle and the editor mirror each other: a click or setFocus() on the
    // editor shows in the handle, and unfocus() on the handle takes the focus from the editor.
    void focusIsSharedWithTheWorkspace()
    {
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "a");
        ViewerFixture fixture(project.path());
        FocusHandle* focus = fixture.state().promptDisplayFocusNode;
        fixture.clickIntoTheText();
        QVERIFY(focus->hasFocus());
        QTest::keyClicks(fixture.editor(), u"b"_qs);
        // Leaving the viewer writes the edit back.
        fixture.elsewhere->setFocus();
        TestWorkspace::settle();
        QVERIFY(!focus->hasFocus());
        // The size alone is compared, because the click may have put the cursor on either side of
        // the "a": the file holds "ab" or "ba".
        QCOMPARE(readAll(prompt).size(), 2);

        fixture.editor()->setFocus();
        QVERIFY(focus->hasFocus());
        focus->unfocus();
        QVERIFY(!fixture.editor()->hasFocus());
    }

    void aPromptIsShownWholeWithItsOwnLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lines of every kind") << longPrompt();
        // The limit itself is still allowed: a line of exactly longLineLimit bytes before its line
        // end is shown whole, without the note about a cut.
        QTest::newRow("a line just short of the cut") << longPrompt(QByteArray(longLineLimit, 'x') + "\n");
        QTest::newRow("CR LF line ends") << longPrompt().replace("\n", "\r\n");
        QTest::newRow("no line end at the end") << longPrompt({}, false);
        // The length is passed because QByteArray would otherwise take the first NUL for the end
        // of the text.
        QTest::newRow("a NUL character") << QByteArray("before\0after\r\n", 15);
    }

    void aPromptIsShownWholeWithItsOwnLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir project;
        const QString prompt = makeFile(promptPath(project), bytes);
        ViewerFixture fixture(project.path());
        QTRY_VERIFY(fixture.shownBytes() == bytes); // read on a worker
        QVERIFY(!fixture.editor()->isReadOnly());
        QVERIFY(fixture.copyButton()->isEnabled());
        QVERIFY(!fixture.panel->findChild<QWidget*>(u"cutNote"_qs)->isVisible());
        QVERIFY(!fixture.editor()->isUndoAvailable()); // loading is not an edit

        // Left without an edit, the file is not touched; edited, it is written with every
        // other byte as it was, copied, it goes out whole.
        console::Capture console;
        fixture.clickIntoTheText();
        fixture.leaveTheText();
        // Comparing the file isn't enough, since writing the same bytes again would leave it
        // looking untouched. The message of a save gives such a write away.
        QVERIFY(!console.anyStartsWith(u"保存编辑后的提示词到"_qs));
        QVERIFY(readAll(prompt) == bytes);
        fixture.editor()->setFocus();
        QTest::keyClick(fixture.editor(), Qt::Key_Home, Qt::ControlModifier);
        typeText(fixture.editor(), u"编"_qs);
        fixture.leaveTheText();
        QVERIFY(readAll(prompt) == "\xE7\xBC\x96" + bytes);
        QTest::mouseClick(fixture.copyButton(), Qt::LeftButton);
        QVERIFY(fixture.workspace.platform.clipboard.toUtf8() == "\xE7\xBC\x96" + bytes);
    }

    void aPromptWithAnOverlongLineIsShownCutAndNeverWritten()
    {
        QTemporaryDir project;
        const QByteArray bytes = "first line\r\n" + QByteArray(5 * 1024 * 1024, 'a') + "\r\nlast line\r\n";
        const QString prompt = makeFile(promptPath(project), bytes);
        ViewerFixture fixture(project.path());
        PromptEditor* editor = fixture.editor();
        QTRY_VERIFY(fixture.state().promptDisplayController->isCut()); // read on a worker
        // The cut line, its note and the lines around it, nothing more.
        QVERIFY(fixture.shownBytes().size() < longLineLimit + 1024);
        // The cut line keeps its first longLineLimit bytes, and the note follows within that line:
        // the next check finds the line end and the last line behind it.
        QVERIFY(fixture.shownBytes().startsWith(QByteArray("first line\r\n").append(QByteArray(longLineLimit, 'a'))));
        QVERIFY(fixture.shownBytes().endsWith("\r\nlast line\r\n"));
        QVERIFY(editor->isReadOnly());
        QVERIFY(editor->paper() != theme::surface);
        // Dimmed behind the text too, not only below it: a point in the room above the first line.
        QCOMPARE(editor->viewport()->grab().toImage().pixelColor(5, 1), editor->paper());
        QVERIFY(fixture.panel->findChild<QWidget*>(u"cutNote"_qs)->isVisible());

        console::Capture console;
        fixture.clickIntoTheText();
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        // The editor is read-only here, so this key must change nothing. If it did, the shortened
        // view could be saved over the 5 MB file when the focus leaves.
        typeText(editor, u"x"_qs);
        fixture.leaveTheText();
        QVERIFY(!console.anyStartsWith(u"保存编辑后的提示词到"_qs));
        QVERIFY(readAll(prompt) == bytes);
        // The window's close handler saves too.
        finish(fixture.state()._saveEditedPrompt());
        QVERIFY(readAll(prompt) == bytes);

        QTest::mouseClick(fixture.copyButton(), Qt::LeftButton);
        // The clipboard gets the file's full content, though the editor holds only a part of it.
        QVERIFY(fixture.workspace.platform.clipboard.toUtf8() == bytes);
        // Selecting all and copying gives the same: the whole file, not the cut view.
        fixture.workspace.platform.clipboard.clear();
        fixture.clickIntoTheText();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(fixture.workspace.platform.clipboard.toUtf8() == bytes);
        QTest::mouseClick(fixture.panel->findChild<QPushButton*>(u"openInSystemEditorButton"_qs), Qt::LeftButton);
        QCOMPARE(fixture.workspace.platform.openedUrls, QList<QUrl>{QUrl::fromLocalFile(prompt)});
        QVERIFY(!fixture.workspace.platform.hasMessage(u"无法打开文件: 没有程序可以打开 "_qs + prompt));

        // No program takes the file: the user is told, as for the web site.
        fixture.workspace.platform.openUrlAnswer = false;
        QTest::mouseClick(fixture.panel->findChild<QPushButton*>(u"openInSystemEditorButton"_qs), Qt::LeftButton);
        QCOMPARE(fixture.workspace.platform.messages.last().text, u"无法打开文件: 没有程序可以打开 "_qs + prompt);
        QCOMPARE(fixture.workspace.platform.messages.last().tone, MessageTone::warning);
    }

    void enterInsertsTheLineEndTheFileUses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("line feeds") << QByteArray("one\ntwo\n") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QByteArray("\r\n");
        QTest::newRow("CR alone") << QByteArray("one\rtwo\r") << QByteArray("\r");
        // With no line end to go by, a line feed is used.
        QTest::newRow("no line end yet") << QByteArray("one") << QByteArray("\n");
    }

    // The cursor goes to the very end before Return, so the file must be its old bytes, one line
    // end of its own kind and the "x". For "one\r\ntwo\r\n" that gives "one\r\ntwo\r\n\r\nx", with
    // an empty line between.
    void enterInsertsTheLineEndTheFileUses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, lineEnd);
        QTemporaryDir project;
        const QString prompt = makeFile(promptPath(project), bytes);
        ViewerFixture fixture(project.path());
        QTRY_VERIFY(fixture.shownBytes() == bytes);
        fixture.clickIntoTheText();
        QTest::keyClick(fixture.editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(fixture.editor(), Qt::Key_Return);
        typeText(fixture.editor(), u"x"_qs);
        fixture.leaveTheText();
        QVERIFY(readAll(prompt) == bytes + lineEnd + "x");
    }

    void theLastChoiceWins_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString longer = u"prompt_20240102_090000.txt"_qs;
        const QString shorter = u"prompt_20240101_090000.txt"_qs;
        // The risky order: the long file is still being read when the short one is ready, so its
        // content arrives last and must be dropped.
        QTest::newRow("a short one over a long one") << longer << shorter;
        QTest::newRow("a long one over a short one") << shorter << longer;
    }

    void theLastChoiceWins()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir project;
        makeFile(promptPath(project, u"prompt_20240102_090000.txt"_qs), "the long one\n" + longPrompt());
        makeFile(promptPath(project, u"prompt_20240101_090000.txt"_qs), "the short one");
        makeFile(promptPath(project, u"prompt_20240315_142507.txt"_qs), "the newest");
        ViewerFixture fixture(project.path());
        QCOMPARE(fixture.shownText(), u"the newest"_qs);

        // The second choice comes while the first is still being read.
        MyHomePageState& state = fixture.state();
        // The first choice is set by hand because choose() ends in settle(), which would give the
        // read time to finish. _loadSelectedPromptContent() only starts it, and the second choice
        // follows at once.
        state.setState([&] { state.selectedPromptFile = promptPath(project, first); });
        state._loadSelectedPromptContent();
        fixture.choose(second);
        QCOMPARE(state.selectedPromptFile, promptPath(project, second));
        const QByteArray secondBytes = readAll(promptPath(project, second));
        QTRY_VERIFY(fixture.shownBytes() == secondBytes);
        // The first read, done later, does not come after it.
        QTest::qWait(500);
        QVERIFY(fixture.shownBytes() == secondBytes);
        QVERIFY(!fixture.editor()->isReadOnly());
    }

    void aCancelledFolderPickPutsThePromptBack()
    {
        QTemporaryDir project;
        const QByteArray bytes = longPrompt().replace("\n", "\r\n");
        const QString prompt = makeFile(promptPath(project), bytes);
        ViewerFixture fixture(project.path());
        MyHomePageState& state = fixture.state();
        QTRY_VERIFY(fixture.shownBytes() == bytes);
        // An empty answer stands for a folder dialog that was cancelled. The same prompt must then
        // be selected and shown with its CR LF line ends and editable, and leaving the text must
        // not rewrite the file with others.
        fixture.workspace.platform.queueDirectoryPick(std::nullopt);
        state._pickDirectory();
        TestWorkspace::settle();
        QCOMPARE(state.selectedPromptFile, prompt);
        QVERIFY(fixture.shownBytes() == bytes);
        QVERIFY(!fixture.editor()->isReadOnly());
        fixture.clickIntoTheText();
        fixture.leaveTheText();
        QVERIFY(readAll(prompt) == bytes);
    }

    void theHintFollowsTheStateOnScreen()
    {
        ViewerFixture fixture;
        MyHomePageState& state = fixture.state();
        state.setState([&] { state.initialDirectoryPath = u"/p"_qs; });
        // Lets the first hint reach the screen. Without that step there would be no old picture
        // that a missing repaint could leave behind.
        QTest::qWait(20);
        QCOMPARE(fixture.editor()->hint(), u"无法确定提示词保存目录"_qs);
        // What the screen shows of the text area after the change must be what the text area
        // paints for the new state, without anything else asking for a repaint.
        state.setState([&] { state.promptsSaveDirectoryPath = u"/p/.qzr_prompts"_qs; });
        QTest::qWait(20);
        QWidget* viewport = fixture.editor()->viewport();
        const QRect onScreen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        // Takes the pixels from the screen itself, where an outdated hint would still be seen. The
        // viewport's grab() below paints the text area afresh, so it shows how the new state ought
        // to look; the two differ if no repaint was asked for.
        const QImage screen = fixture.window.screen()
                                  ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                                  .toImage();
        const QImage painted = viewport->grab().toImage();
        // Both pictures are brought to one format, so that only the colours count and not how they
        // are stored.
        QCOMPARE(screen.convertToFormat(QImage::Format_RGB32), painted.convertToFormat(QImage::Format_RGB32));
    }

    void theTextIsMonospacedWithRoomyLines()
    {
        ViewerFixture fixture;
        PromptEditor* editor = fixture.editor();
        // What the user sees: every character as wide as every other, as Scintilla draws them.
        // Fontconfig does not call every monospaced font fixed-pitch (Noto Sans Mono), so the
        // flag alone proves nothing either way.
        const auto drawnWidth = [editor](const char* text) {
            return editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, text);
        };
        const long width = drawnWidth("iiiiiiiiii");
        QVERIFY(width > 0);
        // Ten characters each, like the "i" string, from wide letters to a space, so equal widths
        // mean equal characters.
        for (const char* text : {"WWWWWWWWWW", "mmmmmmmmmm", "..........", "          ", "||||||||||", "__________"})
            QVERIFY2(drawnWidth(text) == width,
                     qPrintable(u"%1 drawn %2 px wide, iiiiiiiiii %3 px"_qs.arg(QString::fromLatin1(text))
                                    .arg(drawnWidth(text))
                                    .arg(width)));
        const int size = QFontInfo(editor->font()).pixelSize();
        const long height = editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L);
        // Lines are 1.4 times the font's pixel size, rounded: a 14 px font gives 19.6 and so 20
        // px.
        QCOMPARE(height, qRound(1.4 * size));
        // The text is drawn in that font: the room above and below is the only extra.
        const long extra = editor->SendScintilla(QsciScintillaBase::SCI_GETEXTRAASCENT)
            + editor->SendScintilla(QsciScintillaBase::SCI_GETEXTRADESCENT);
        // Without the extra room a line must be as high as the editor's font, give or take 2 px
        // for rounding. A larger gap would mean that Scintilla draws in another font than the
        // editor reports.
        QVERIFY2(qAbs(height - extra - QFontMetrics(editor->font()).height()) <= 2,
                 qPrintable(u"%1 px lines, %2 px extra"_qs.arg(height).arg(extra)));
    }

    void theHighlightedHistoryEntryIsReadable()
    {
        QTemporaryDir project;
        makeFile(promptPath(project, u"prompt_20240101_090000.txt"_qs), "a");
        makeFile(promptPath(project, u"prompt_20240315_142507.txt"_qs), "b");
        ViewerFixture fixture(project.path());
        QComboBox* combo = fixture.history();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex entry = list->model()->index(1, 0);
        QTest::mouseMove(list->viewport(), list->visualRect(entry).center()); // the pointer highlights it
        // Set in code as well, so the highlight doesn't depend on the simulated pointer move
        // alone.
        list->setCurrentIndex(entry);
        QVERIFY(list->selectionModel()->isSelected(entry));
        const QImage row = list->viewport()->grab(list->visualRect(entry)).toImage();
        // The background is the colour at the row's right end; the name must stand out from it.
        const QColor background = row.pixelColor(row.width() - 3, row.height() / 2);
        // The largest difference in grey between a pixel of the row and the background, on a scale
        // of 0 to 255. The letters are the pixels that differ, so a name drawn in nearly the
        // background's colour stays below the 150 asked for.
        int contrast = 0;
        for (int y = 0; y < row.height(); ++y) {
            for (int x = 0; x < row.width(); ++x)
                contrast = qMax(contrast, qAbs(qGray(row.pixel(x, y)) - qGray(background.rgb())));
        }
        QVERIFY2(contrast > 150, qPrintable(u"contrast %1 on %2"_qs.arg(contrast).arg(background.name())));
        combo->hidePopup();
    }

    // Generation locks the editor and the history list, so the key sent to the list must not move
    // the selection. Copying needs only the text on show and stays possible.
    void whileGeneratingTheHistoryIsOffButCopyingWorks()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "older");
        const QString newer = makeFile(project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "newer");
        ViewerFixture fixture(project.path());
        fixture.state().setState([&] { fixture.state().isGenerating = true; });
        QVERIFY(fixture.editor()->isReadOnly());
        QVERIFY(!fixture.history()->isEnabled());
        QTest::keyClick(fixture.history(), Qt::Key_Down);
        TestWorkspace::settle();
        QCOMPARE(fixture.state().selectedPromptFile, newer);
        QCOMPARE(fixture.shownText(), u"newer"_qs); // the text stays while generating

        QTest::mouseClick(fixture.copyButton(), Qt::LeftButton);
        QCOMPARE(fixture.workspace.platform.clipboard, u"newer"_qs);
    }
};

// The moc file is included after the class, because a class with Q_OBJECT that is defined in a
// .cpp needs its meta-object code in the same place.
QTEST_MAIN(TestPromptViewerPanel)
#include "test_prompt_viewer_panel.moc"
