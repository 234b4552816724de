/*
 * Drives the request panel with simulated clicks, key presses and direct state changes, and checks
 * that its widgets and the workspace state stay in step. In one direction a test changes
 * MyHomePageState inside setState and reads the widgets back; in the other it clicks or types and
 * reads the state, the documents or the stored preferences. Stored preferences are read only after
 * TestWorkspace::settle(). Apart from the restored-option test, which must write preferences
 * before the workspace starts, each test builds its own Panel. Functions ending in _data supply
 * the rows for the test of the same name.
 */
#include "anonymize/rules_editor_dialog.h"
#include "build_settings.h"
#include "common/debug_console.h"
#include "panels/panel_widgets.h"
#include "panels/request_panel.h"
#include "request_panel_fixture.h"
#include "support/test_workspace.h"
#include "workspace/document_text.h"
#include "workspace/handles.h"
#include "workspace/mode_tables.h"
#include "workspace/my_home_page_state.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

// QTest columns hold their values as meta types, so the enums used with addColumn and QFETCH are
// declared here. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tavrin::SendMode)
Q_DECLARE_METATYPE(tavrin::CodeGenerationMode)

namespace {

// Object names, not visible texts: the tests find an option's radio button and label through them.
const QStringList sendOptions{u"sendOriginalOption"_qs, u"sendCompressedOption"_qs};
// The order matters: controlsFollowTheState takes the first three as the options that can be
// chosen, so the unavailable one has to stay last.
const QStringList methodOptionNames{u"completeCodeOption"_qs, u"keyChangesOption"_qs, u"askForMoreFilesOption"_qs,
                                    u"directFileModificationOption"_qs};

// Builds the whole expected placeholder with the number of selected entries in it, so
// questionHint(2) contains "当前 2 项". The wording is written out here independently of the panel,
// so a change of text has to be made in both places.
QString questionHint(int files)
{
    return u"在此输入您的问题或需求...\n结合左侧选中的文件（当前 "_qs + QString::number(files)
        + u" 项）和上方项目介绍，生成提示词。"_qs;
}

} // namespace

// Qt Test runs the private slots by name: a test with a _data partner runs once for each row, and
// a failed QCOMPARE or QVERIFY leaves only the current function.
class TestRequestPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before every test function and again before each data row, so the
    // setting holds for all of them.
    void init() { console::setEchoToStandardError(false); }

    void texts()
    {
        Panel p;
        QCOMPARE(p.generateButton()->text(), u"生成提示词"_qs);
        QCOMPARE(p.webSiteButton()->text(), u"打开网站"_qs);
        QCOMPARE(p.generateButton()->height(), 50);
        QCOMPARE(p.generateButton()->width(), p.webSiteButton()->width());
        QCOMPARE(p.label(u"sendOriginalOption"_qs)->text(), u"1. 原文发送"_qs);
        QCOMPARE(p.label(u"sendCompressedOption"_qs)->text(), u"2. 压缩并脱敏发送"_qs);
        QCOMPARE(p.option(u"sendOriginalOption"_qs)->width(), p.option(u"sendCompressedOption"_qs)->width());
        QCOMPARE(p.rulesButton()->toolTip(), u"配置脱敏规则"_qs);
        QCOMPARE(p.introField()->placeholderText(), u"输入项目介绍 (可选)..."_qs);
        QCOMPARE(p.questionField()->placeholderText(), questionHint(0));
        QCOMPARE(p.cornerButton()->toolTip(), u"放大编辑框"_qs);

        QStringList sectionLabels;
        // The section headings are found by their text among all labels below the panel, so this
        // check does not depend on their object names or order.
        for (const QLabel* label : p.panel->findChildren<QLabel*>())
            sectionLabels.append(label->text());
        QVERIFY(sectionLabels.contains(u"发送方式:"_qs));
        QVERIFY(sectionLabels.contains(u"生成结果的方法:"_qs));

        // The question field and the introduction share nothing with the panel but the
        // workspace's own documents.
        QCOMPARE(p.introField()->document(), p.state().projectIntroController);
        // This compares pointers, not texts: two separate empty documents would have equal texts,
        // but edits in one would not reach the other.
        QCOMPARE(p.questionField()->document(), p.state().promptTextController);
    }

    void methodOptions_data()
    {
        // Column and row are zero-based places in the two-by-two arrangement. An empty tooltip
        // also means that the info icon is expected to be hidden.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::newRow("1") << u"completeCodeOption"_qs << u"1. 完整代码"_qs << QString() << 0 << 0;
        QTest::newRow("2") << u"keyChangesOption"_qs << u"2. 关键代码修改"_qs
                           << u"给出修改后的关键代码自己修改 (不易产生Bug)"_qs << 1 << 0;
        QTest::newRow("3") << u"askForMoreFilesOption"_qs << u"3. 询问所需文件"_qs << u"询问大模型还需要勾选哪些文件"_qs
                           << 0 << 1;
        QTest::newRow("4") << u"directFileModificationOption"_qs << u"4. 直接修改文件 (即将推出)"_qs << QString() << 1
                           << 1;
    }

    void methodOptions()
    {
        QFETCH(QString, option);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(int, column);
        QFETCH(int, row);
        Panel p;
        QWidget* widget = p.option(option);
        QCOMPARE(p.label(option)->text(), text);
        QCOMPARE(widget->toolTip(), tooltip);
        // isVisible() is true only when the parents are shown too, so this check needs a panel
        // that is really on screen.
        QCOMPARE(widget->findChild<QLabel*>(u"infoIcon"_qs)->isVisible(), !tooltip.isEmpty());

        // Read by columns: 1 and 3 on the left, 2 and 4 on the right.
        const QWidget* first = p.option(u"completeCodeOption"_qs);
        // Positions are compared with option 1. Option 2 has column 1 and row 0, so it must lie
        // further right but not lower; option 1 is compared with itself, which gives false twice
        // and fits 0 and 0.
        QCOMPARE(widget->x() > first->x(), column == 1);
        QCOMPARE(widget->y() > first->y(), row == 1);
    }

    // Each option is made from its row: a value added to a table gets its option without
    // any change to the panel.
    void optionsFollowTheTables()
    {
        Panel p;
        // Found by type, so this takes whichever grid layout comes first below the panel. A second
        // grid in the panel would make the lookup ambiguous.
        const auto* grid = p.panel->findChild<QGridLayout*>();
        QVERIFY(grid);
        // The count catches an extra item in the grid; the loop below catches a missing or
        // misplaced one.
        QCOMPARE(std::size_t(grid->count()), codeGenerationModeTable.size());
        for (const CodeGenerationModeRow& row : codeGenerationModeTable) {
            const QString name = row.objectName.toString();
            QWidget* widget = p.option(name);
            QVERIFY2(widget, qPrintable(name));
            QCOMPARE(p.label(name)->text(), row.label.toString());
            QCOMPARE(widget->toolTip(), row.tooltip.toString());
            QCOMPARE(p.radio(name)->isEnabled(), row.selectable);
            // The impossible start values matter: for a widget outside the grid indexOf() gives
            // -1, getItemPosition() then leaves the variables alone, and -1 fails against any real
            // cell.
            int cellRow = -1, cellColumn = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(widget), &cellRow, &cellColumn, &rowSpan, &columnSpan);
            QCOMPARE(cellRow, row.cell.row);
            QCOMPARE(cellColumn, row.cell.column);
        }
        // Starts at -1 so that a first option at x = 0 still passes. Each later option must then
        // lie to the right of the one before it, which ties the order on screen to the order of
        // the table.
        int left = -1;
        for (const SendModeRow& row : sendModeTable) {
            const QString name = row.objectName.toString();
            QVERIFY2(p.option(name), qPrintable(name));
            QCOMPARE(p.label(name)->text(), row.label.toString());
            QVERIFY(p.option(name)->x() > left);
            left = p.option(name)->x();
        }
    }

    void tooltipStandsAboveItsControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("method option") << u"askForMoreFilesOption"_qs;
        QTest::newRow("enlarge button") << u"enlargeShrinkButton"_qs;
    }

    void tooltipStandsAboveItsControl()
    {
        QFETCH(QString, control);
        Panel p;
        QWidget* widget = p.find<QWidget>(control);
        const QPoint inside(widget->width() / 2, widget->height() / 2);
        // The help event is sent directly instead of hovering, so the test does not wait for the
        // tooltip delay. It needs the same point twice, in the widget's own coordinates and in
        // global ones.
        QHelpEvent event(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
        QApplication::sendEvent(widget, &event);
        QWidget* tip = nullptr;
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            // QTipLabel is private to Qt, so it can only be recognised by its class name. It
            // derives from QLabel, which is why the cast below can read its text.
            if (topLevel->inherits("QTipLabel") && topLevel->isVisible())
                tip = topLevel;
        }
        QVERIFY(tip);
        QCOMPARE(qobject_cast<QLabel*>(tip)->text(), widget->toolTip());
        // Both values are global and y grows downwards, so the tip's lower edge must have a
        // smaller y than the control's upper edge.
        QVERIFY(tip->geometry().bottom() < widget->mapToGlobal(QPoint(0, 0)).y());
    }

    void controlsFollowTheState_data()
    {
        QTest::addColumn<bool>("generating");
        QTest::addColumn<SendMode>("sendMode");
        QTest::addColumn<bool>("enlarged");
        QTest::addColumn<bool>("rulesShown");
        QTest::addColumn<bool>("questionEditable");
        QTest::addColumn<QString>("cornerTooltip");
        QTest::newRow("idle, original") << false << SendMode::original << false << false << true << u"放大编辑框"_qs;
        QTest::newRow("idle, compressed")
            << false << SendMode::compressedAndAnonymized << false << true << true << u"放大编辑框"_qs;
        // The corner tooltip stays empty in the generating rows because the button is hidden then
        // and the test skips that comparison.
        QTest::newRow("generating, compressed")
            << true << SendMode::compressedAndAnonymized << false << true << false << QString();
        QTest::newRow("generating, original") << true << SendMode::original << false << false << false << QString();
        QTest::newRow("editor open") << false << SendMode::original << true << false << false << u"缩小编辑框"_qs;
    }

    void controlsFollowTheState()
    {
        QFETCH(bool, generating);
        QFETCH(SendMode, sendMode);
        QFETCH(bool, enlarged);
        QFETCH(bool, rulesShown);
        QFETCH(bool, questionEditable);
        QFETCH(QString, cornerTooltip);
        Panel p;
        MyHomePageState& state = p.state();
        if (enlarged)
            state._showFullScreenPromptEditor();
        // Both fields change within one setState call, so the panel is checked against the
        // finished combination and not a half-made one.
        state.setState([&] {
            state.isGenerating = generating;
            state.sendMode = sendMode;
        });
        const bool idle = !generating;

        QCOMPARE(p.generateButton()->isEnabled(), idle);
        QCOMPARE(p.generateButton()->text(), idle ? u"生成提示词"_qs : u"正在生成..."_qs);
        // Opening the site does not depend on generation, so this button stays enabled in every
        // row.
        QVERIFY(p.webSiteButton()->isEnabled());
        for (const QString& option : sendOptions) {
            QCOMPARE(p.radio(option)->isEnabled(), idle);
            // The label is clickable on its own, so it has to be disabled along with its radio
            // button.
            QCOMPARE(p.label(option)->isEnabled(), idle);
        }
        QCOMPARE(p.radio(u"sendOriginalOption"_qs)->isChecked(), sendMode == SendMode::original);
        QCOMPARE(p.radio(u"sendCompressedOption"_qs)->isChecked(), sendMode == SendMode::compressedAndAnonymized);
        QCOMPARE(p.rulesButton()->isVisible(), rulesShown);
        // Checked in every row, even where the button is hidden: isEnabled() does not depend on
        // visibility, so in the idle, original row the hidden button still counts as enabled.
        QCOMPARE(p.rulesButton()->isEnabled(), idle);
        // first(3) leaves out option 4, which is disabled when idle as well and is checked
        // separately below.
        for (const QString& option : methodOptionNames.first(3))
            QCOMPARE(p.radio(option)->isEnabled(), idle);
        QVERIFY(!p.radio(u"directFileModificationOption"_qs)->isEnabled());

        QCOMPARE(p.introField()->isReadOnly(), generating);
        QCOMPARE(p.introField()->isDimmed(), generating);
        // The question is locked in two cases, while generating and while the large editor is
        // open. The introduction is locked only while generating, so the two fields differ in the
        // "editor open" row.
        QCOMPARE(p.questionField()->isReadOnly(), !questionEditable);
        QCOMPARE(p.questionField()->isDimmed(), !questionEditable);
        QCOMPARE(p.cornerButton()->isVisible(), idle);
        if (idle)
            QCOMPARE(p.cornerButton()->toolTip(), cornerTooltip);
    }

    void methodLabelShades()
    {
        Panel p;
        // Three shades are told apart: available, blocked while generating, and never available.
        // Only their relation is checked, so the exact colours may change.
        const QColor normal = p.label(u"completeCodeOption"_qs)->colour();
        const QColor never = p.label(u"directFileModificationOption"_qs)->colour();
        QVERIFY(normal != never);
        p.state().setState([&] { p.state().isGenerating = true; });
        const QColor busy = p.label(u"completeCodeOption"_qs)->colour();
        QVERIFY(busy != normal);
        QVERIFY(busy != never);
        // The lighter grey belongs to the option that is never available.
        QVERIFY(never.lightness() > busy.lightness());
        // Starting generation must not change the shade of option 4, because it was unavailable
        // before.
        QCOMPARE(p.label(u"directFileModificationOption"_qs)->colour(), never);
    }

    void questionHintCountsTheSelection()
    {
        Panel p;
        MyHomePageState& state = p.state();
        QCOMPARE(p.questionField()->placeholderText(), questionHint(0));
        // Ticked in the left panel, restored paths that may be gone: every entry counts.
        state.setState([&] {
            state.selectedFilePaths.insert(u"/p/a.txt"_qs);
            state.selectedFilePaths.insert(u"/p/gone/b.txt"_qs);
        });
        QCOMPARE(p.questionField()->placeholderText(), questionHint(2));
        // A further entry after the first change shows that the hint is rebuilt each time, here
        // from 2 to 3, and not just once.
        state.setState([&] { state.selectedFilePaths.insert(u"/p/c.txt"_qs); });
        QCOMPARE(p.questionField()->placeholderText(), questionHint(3));
    }

    void sendModeChoice_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("radio") << u"radio"_qs;
        QTest::newRow("label") << u"label"_qs;
    }

    void sendModeChoice()
    {
        QFETCH(QString, target);
        Panel p;
        // The same steps run for the radio button and for its label, so both ways of choosing must
        // have the same effect.
        auto click = [&](const QString& option) {
            if (target == u"radio"_qs)
                QTest::mouseClick(p.radio(option), Qt::LeftButton);
            else
                QTest::mouseClick(p.label(option), Qt::LeftButton);
        };

        // Stored settings are dropped before the click, so whatever is read back afterwards was
        // written because of it.
        p.forgetStoredSettings();
        click(u"sendCompressedOption"_qs);
        QCOMPARE(p.state().sendMode, SendMode::compressedAndAnonymized);
        QVERIFY(p.radio(u"sendCompressedOption"_qs)->isChecked());
        QVERIFY(!p.radio(u"sendOriginalOption"_qs)->isChecked());
        QVERIFY(p.rulesButton()->isVisible());
        TestWorkspace::settle();
        QCOMPARE(p.workspace.storedPreferences().value(u"sendMode"_qs).toString(), u"compressedAndAnonymized"_qs);

        // The mode already chosen: nothing changes and nothing is stored.
        p.forgetStoredSettings();
        // The spy is made after the first choice, so it counts only signals caused by the repeated
        // click.
        QSignalSpy changes(&p.state(), &MyHomePageState::changed);
        click(u"sendCompressedOption"_qs);
        TestWorkspace::settle();
        QCOMPARE(changes.count(), 0);
        QVERIFY(!p.settingsStored());
        // A second click on a checked radio button must not clear it, or no send mode would appear
        // selected.
        QVERIFY(p.radio(u"sendCompressedOption"_qs)->isChecked());

        click(u"sendOriginalOption"_qs);
        QCOMPARE(p.state().sendMode, SendMode::original);
        QVERIFY(!p.rulesButton()->isVisible());
        TestWorkspace::settle();
        QCOMPARE(p.workspace.storedPreferences().value(u"sendMode"_qs).toString(), u"original"_qs);
    }

    void sendModeIgnoredWhileGenerating()
    {
        Panel p;
        p.state().setState([&] { p.state().isGenerating = true; });
        QTest::mouseClick(p.radio(u"sendCompressedOption"_qs), Qt::LeftButton);
        // The label is tried as well as the radio button, since it takes clicks of its own and
        // could otherwise change the mode when the radio button refuses.
        QTest::mouseClick(p.label(u"sendCompressedOption"_qs), Qt::LeftButton);
        QCOMPARE(p.state().sendMode, SendMode::original);
    }

    void methodChoice_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("generating");
        QTest::addColumn<CodeGenerationMode>("expected");
        // Option 1 is left out because it is the mode at the start, so clicking it could not show
        // a change.
        const QList<std::pair<QString, CodeGenerationMode>> choosable{
            {u"keyChangesOption"_qs, CodeGenerationMode::keyChanges},
            {u"askForMoreFilesOption"_qs, CodeGenerationMode::askForMoreFiles}};
        for (const QString& target : {u"radio"_qs, u"label"_qs}) {
            for (const auto& [option, mode] : choosable) {
                // For each target, two choosable options with an idle and a generating row make
                // four rows, and option 4 adds two, so both targets give twelve. A name reads like
                // "keyChangesOption radio while generating".
                QTest::addRow("%s %s", qPrintable(option), qPrintable(target)) << option << target << false << mode;
                QTest::addRow("%s %s while generating", qPrintable(option), qPrintable(target))
                    << option << target << true << CodeGenerationMode::completeCode;
            }
            // Option 4 expects completeCode in both rows: its click is refused when idle too, so
            // the starting mode remains.
            for (bool generating : {false, true})
                QTest::addRow("option 4 %s%s", qPrintable(target), generating ? " while generating" : "")
                    << u"directFileModificationOption"_qs << target << generating << CodeGenerationMode::completeCode;
        }
    }

    void methodChoice()
    {
        QFETCH(QString, option);
        QFETCH(QString, target);
        QFETCH(bool, generating);
        QFETCH(CodeGenerationMode, expected);
        Panel p;
        p.state().setState([&] { p.state().isGenerating = generating; });
        // Dropped after the generating flag is set, so that settings found later can only come
        // from the click.
        p.forgetStoredSettings();
        if (target == u"radio"_qs)
            QTest::mouseClick(p.radio(option), Qt::LeftButton);
        else
            QTest::mouseClick(p.label(option), Qt::LeftButton);
        QCOMPARE(p.state().codeGenerationMode, expected);
        // An expected value of completeCode stands for a refused click, so the clicked option must
        // then stay unchecked and option 1 keep its mark.
        QCOMPARE(p.radio(option)->isChecked(), expected != CodeGenerationMode::completeCode);
        QVERIFY(p.radio(u"completeCodeOption"_qs)->isChecked() == (expected == CodeGenerationMode::completeCode));
        TestWorkspace::settle();
        // A refused click must leave nothing in the preferences; only a real change of mode is
        // stored.
        QCOMPARE(p.settingsStored(), expected != CodeGenerationMode::completeCode);
        if (p.settingsStored())
            QCOMPARE(p.workspace.storedPreferences().value(u"codeGenerationMode"_qs).toString(), enumName(expected));
    }

    void restoredOption4ShowsSelected()
    {
        TestWorkspace workspace;
        // Written before start(), so the mode comes from the stored preferences. A click could not
        // produce this state, because option 4 refuses it.
        workspace.writePreferences("{\"codeGenerationMode\": \"directFileModification\"}");
        workspace.start();
        // The panel refers to the workspace's state, so it is declared after the workspace and
        // destroyed before it. It is never shown, which does not matter here: isChecked() and
        // isEnabled() do not need a visible widget.
        RequestPanel panel(*workspace.state, nullptr);
        auto* option = panel.findChild<QWidget*>(u"directFileModificationOption"_qs);
        QVERIFY(option->findChild<QRadioButton*>()->isChecked());
        QVERIFY(!option->findChild<QRadioButton*>()->isEnabled());
        QVERIFY(!panel.findChild<QWidget*>(u"completeCodeOption"_qs)->findChild<QRadioButton*>()->isChecked());
    }

    void fieldsEditTheWorkspaceTexts()
    {
        Panel p;
        p.panel->activateWindow();
        // hasFocus() can be true only in the active window, so the focus checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(p.panel.get()));
        p.introField()->setFocus();
        QTest::keyClicks(p.introField(), u"intro"_qs);
        QTest::keyClick(p.introField(), Qt::Key_Return);
        QTest::keyClicks(p.introField(), u"more"_qs);
        QCOMPARE(documentText(p.state().projectIntroController), u"intro\nmore"_qs);
        QVERIFY(p.state().projectIntroFocusNode->hasFocus());

        p.questionField()->setFocus();
        // Moving the focus must update both nodes: the introduction's node loses it and the
        // question's gains it.
        QVERIFY(!p.state().projectIntroFocusNode->hasFocus());
        QVERIFY(p.state().promptTextFocusNode->hasFocus());
        QTest::keyClicks(p.questionField(), u"why?"_qs);
        QCOMPARE(documentText(p.state().promptTextController), u"why?"_qs);

        // Read-only while generating: typing changes nothing.
        p.state().setState([&] { p.state().isGenerating = true; });
        QTest::keyClicks(p.questionField(), u"!"_qs);
        QTest::keyClicks(p.introField(), u"!"_qs);
        QCOMPARE(documentText(p.state().promptTextController), u"why?"_qs);
        QCOMPARE(documentText(p.state().projectIntroController), u"intro\nmore"_qs);
    }

    // Tab moves the focus on, as in any field; Ctrl+Tab types a tab.
    void tabMovesTheFocusAndCtrlTabTypesATab_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("introduction") << u"projectIntroTextEdit"_qs;
        QTest::newRow("question") << u"promptTextEdit"_qs;
    }

    void tabMovesTheFocusAndCtrlTabTypesATab()
    {
        QFETCH(QString, field);
        Panel p;
        p.panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.panel.get()));
        auto* edit = p.find<BoundTextEdit>(field);
        edit->setFocus();
        QTest::keyClicks(edit, u"a"_qs);
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(edit, u"b"_qs);
        // Ctrl+Tab between "a" and "b" leaves exactly one tab character, and the focus stays in
        // the field.
        QCOMPARE(edit->toPlainText(), u"a\tb"_qs);
        QVERIFY(edit->hasFocus());

        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(edit->toPlainText(), u"a\tb"_qs);
        QVERIFY(!edit->hasFocus());
        // Guards the next line, which sends a key to the widget that now has the focus and needs
        // one to exist.
        QVERIFY(QApplication::focusWidget());
        // Qt reports Shift+Tab as Key_Backtab. Sent to the widget that Tab reached, it must lead
        // back to the field, so the two directions match.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(edit->hasFocus());
    }

    // When the focus leaves a field, the whole field is drawn again, so no text cursor stays
    // drawn in it.
    void aFieldLeftIsDrawnWhole_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("introduction") << u"projectIntroTextEdit"_qs;
        QTest::newRow("question") << u"promptTextEdit"_qs;
    }
    void aFieldLeftIsDrawnWhole()
    {
        QFETCH(QString, field);
        Panel p;
        p.panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.panel.get()));
        auto* edit = p.find<BoundTextEdit>(field);
        edit->setFocus();
        QTest::keyClicks(edit, u"intro abc"_qs);
        // Lets the repaints caused by typing happen before the watch is installed, as they would
        // otherwise be counted as repaints from the loss of focus.
        QCoreApplication::processEvents();

        // Collects the union of all painted regions. The filter returns false so that each event
        // still reaches the viewport and is drawn as usual.
        struct PaintWatch : QObject
        {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent*>(event)->region();
                return false;
            }
        } watch;
        // A text edit draws its contents on its viewport, so the filter has to sit there and not
        // on the edit itself.
        edit->viewport()->installEventFilter(&watch);
        p.webSiteButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(!edit->hasFocus());
        // Takes the painted area away from the full rectangle; nothing may be left. If only the
        // narrow strip of the text cursor were redrawn, the rest would remain and the check would
        // fail. Paint events arrive later through the event loop, hence the retrying form.
        QTRY_VERIFY((QRegion(edit->viewport()->rect()) - watch.painted).isEmpty());
        edit->viewport()->removeEventFilter(&watch);
    }

    // Controls that come and go keep their room, so nothing below them moves under the
    // pointer between two quick clicks.
    void appearingControlsMoveNothingBelowThem_data()
    {
        QTest::addColumn<int>("screenshots");
        QTest::addColumn<bool>("compressed");
        // Each row makes one kind of control appear, either the gear or thumbnails, so a shift can
        // be traced to its cause.
        QTest::newRow("the rules gear") << 0 << true;
        QTest::newRow("the first thumbnail") << 1 << false;
        QTest::newRow("all thumbnails") << 5 << false;
    }

    void appearingControlsMoveNothingBelowThem()
    {
        QFETCH(int, screenshots);
        QFETCH(bool, compressed);
        Panel p;
        QTemporaryDir pictures;
        const auto placeOf = [&](const QString& name) {
            QWidget* widget = p.find<QWidget>(name);
            // Mapped to the panel, because a widget's own position is relative to its parent and
            // would stay the same if the whole parent moved. The size is included, so a control
            // that shrinks to make room is noticed too.
            return QRect(widget->mapTo(p.panel.get(), QPoint(0, 0)), widget->size());
        };
        const QStringList below{u"completeCodeOption"_qs, u"projectIntroTextEdit"_qs, u"addScreenshotButton"_qs,
                                u"promptTextEdit"_qs};
        QList<QRect> before;
        for (const QString& name : below)
            before.append(placeOf(name));

        p.state().setState([&] {
            // The files hold no picture data, yet one thumbnail is expected for each path, so the
            // number shown does not depend on the image being readable.
            for (int i = 0; i < screenshots; ++i)
                p.state().screenshotPaths.append(makeFile(pictures.filePath(u"s%1.png"_qs.arg(i)), "not an image"));
        });
        if (compressed)
            QTest::mouseClick(p.radio(u"sendCompressedOption"_qs), Qt::LeftButton);
        // Layout changes are carried out through the event loop. Without this the old places would
        // still be in force and the comparison would prove nothing.
        QCoreApplication::processEvents();
        // Makes sure that the controls really appeared; otherwise unmoved neighbours would mean
        // nothing.
        QCOMPARE(p.rulesButton()->isVisible(), compressed);
        QCOMPARE(p.panel->findChildren<QWidget*>(u"screenshotThumbnail"_qs).size(), screenshots);
        for (qsizetype i = 0; i < below.size(); ++i)
            QCOMPARE(placeOf(below[i]), before[i]);
    }

    void introFieldIsThreeLinesHigh()
    {
        Panel p;
        const int line = p.introField()->fontMetrics().lineSpacing();
        QVERIFY(p.introField()->height() >= 3 * line);
        // Leaves room for frame and margins without admitting a clearly taller field. With a line
        // spacing of 20 and a frame of 1, the height must be at least 60 and below 98.
        QVERIFY(p.introField()->height() < 4 * line + 2 * p.introField()->frameWidth() + 16);
        // The question takes the height that is left.
        QVERIFY(p.questionField()->height() > p.introField()->height());
    }

    void generateButtonStartsGeneration()
    {
        Panel p;
        // An empty question: the command refuses with its own message, which shows that it ran.
        QTest::mouseClick(p.generateButton(), Qt::LeftButton);
        TestWorkspace::settle();
        QVERIFY(p.workspace.platform.hasMessage(u"请输入您的问题或需求"_qs));
        // A refused start must not leave the button in its busy state.
        QVERIFY(p.generateButton()->isEnabled());
    }

    void webSiteButtonOpensTheSite_data()
    {
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("refused");
        QTest::newRow("idle") << false << false;
        QTest::newRow("generating") << true << false;
        QTest::newRow("the system refuses") << false << true;
    }

    void webSiteButtonOpensTheSite()
    {
        QFETCH(bool, generating);
        QFETCH(bool, refused);
        Panel p;
        // Set before the click, because it decides how the test platform answers the request to
        // open an address.
        p.workspace.platform.openUrlAnswer = !refused;
        p.state().setState([&] { p.state().isGenerating = generating; });
        // Counted just before the click, so messages from earlier steps do not disturb the
        // comparison.
        const qsizetype messagesBefore = p.workspace.platform.messages.size();
        QTest::mouseClick(p.webSiteButton(), Qt::LeftButton);
        const QString address = QString::fromUtf8(build::webSite);
        // Comparing the whole list also catches an address opened twice. The attempt is recorded
        // even when the system refuses it.
        QCOMPARE(p.workspace.platform.openedUrls, QList<QUrl>{QUrl(address)});
        QVERIFY(p.webSiteButton()->isEnabled());
        // A successful opening stays silent; a refusal adds exactly one warning that names the
        // address.
        if (!refused) {
            QCOMPARE(p.workspace.platform.messages.size(), messagesBefore);
            return;
        }
        QCOMPARE(p.workspace.platform.messages.size(), messagesBefore + 1);
        QCOMPARE(p.workspace.platform.messages.last().text, u"无法打开链接: 无法启动 "_qs + address);
        QCOMPARE(p.workspace.platform.messages.last().tone, MessageTone::warning);
    }

    void rulesButtonOpensTheEditor()
    {
        Panel p;
        // The gear is hidden in original mode, so compressed mode has to be chosen before it can
        // be clicked.
        QTest::mouseClick(p.radio(u"sendCompressedOption"_qs), Qt::LeftButton);
        QTest::mouseClick(p.rulesButton(), Qt::LeftButton);
        // Searched from the top-level window, so the dialog must be a child of that window or of
        // something inside it. Getting here while it is visible also shows that the click does not
        // block until the dialog is closed.
        auto* dialog = p.panel->window()->findChild<RulesEditorDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->reject();
    }

    void cornerButtonAndTapOpenAndCloseTheEditor()
    {
        Panel p;
        MyHomePageState& state = p.state();
        QTest::mouseClick(p.cornerButton(), Qt::LeftButton);
        QVERIFY(state.isFullScreenEditorVisible);
        QVERIFY(state.fullScreenEditorOverlay);
        QCOMPARE(p.cornerButton()->toolTip(), u"缩小编辑框"_qs);
        // The same button closes the editor again, and flag, overlay and tooltip must all go back
        // together.
        QTest::mouseClick(p.cornerButton(), Qt::LeftButton);
        QVERIFY(!state.isFullScreenEditorVisible);
        QVERIFY(!state.fullScreenEditorOverlay);
        QCOMPARE(p.cornerButton()->toolTip(), u"放大编辑框"_qs);

        // A tap on the small field while the editor is open closes the editor.
        state._showFullScreenPromptEditor();
        // The click goes to the viewport, since that is the part of a text edit that receives
        // mouse events.
        QTest::mouseClick(p.questionField()->viewport(), Qt::LeftButton);
        QVERIFY(!state.isFullScreenEditorVisible);
        // Closing must also lift the read-only lock that the open editor puts on the small field.
        QVERIFY(!p.questionField()->isReadOnly());
    }

    void smallFieldWhileTheEditorIsOpen()
    {
        Panel p;
        MyHomePageState& state = p.state();
        state._showFullScreenPromptEditor();
        QCOMPARE(p.questionField()->placeholderText(), u"内容正在上方放大编辑框中编辑..."_qs);
        QVERIFY(p.questionField()->palette().color(QPalette::PlaceholderText)
                != QColor(0x9E, 0x9E, 0x9E)); // stands out from the ordinary hint
        // The notice is placeholder text only. If it were written into the document, it would
        // become part of the question.
        QVERIFY(p.questionField()->toPlainText().isEmpty());

        // Text typed elsewhere (the full-screen editor) shows in the small field at once.
        QTextCursor(state.promptTextController).insertText(u"typed above\nsecond line"_qs);
        // Only the text is compared while the editor is open; that the field holds the workspace's
        // own document is checked after closing.
        QCOMPARE(documentText(p.questionField()->document()), u"typed above\nsecond line"_qs);
        QVERIFY(p.questionField()->isReadOnly());

        state._hideFullScreenPromptEditor();
        QCOMPARE(p.questionField()->document(), state.promptTextController);
        // placeholderText() returns the hint that is set even when the document has text and the
        // hint is not drawn, so this works with the typed lines still there.
        QCOMPARE(p.questionField()->placeholderText(), questionHint(0));
        QCOMPARE(documentText(p.questionField()->document()), u"typed above\nsecond line"_qs);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestRequestPanel)
#include "test_request_panel.moc"
