/*
 * Works the rules editor by mouse and keyboard and checks what reaches the application state, the
 * stored preferences and the shown messages. Editor sets up a workspace, puts the saved rules into
 * its state and opens the dialog over a plain window, holding the task that waits for it to close.
 * The tests look widgets up by object name, add rules at a chosen clock time, and then save or
 * cancel. Closing and storing need the event loop, so results are read after
 * TestWorkspace::settle().
 */
#include "anonymize/rules_editor_dialog.h"
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

// The main window stand-in and the rules editor opened over it.
struct Editor
{
    // The saved rules have to be in the state before the dialog opens on it. The window is shown
    // first because a child widget does not count as visible until its parents are.
    explicit Editor(const QList<AnonymizationRule>& saved = {})
    {
        MyHomePageState& state = workspace.start();
        state.setState([&] { state.anonymizationRules = saved; });
        window.resize(1000, 600);
        window.show();
        reopen();
    }

    // Called again after a save, it opens a new dialog on the rules that the state holds by then.
    void reopen()
    {
        // A QCoro task runs at once up to its first wait, so the dialog can be looked up on the
        // next line without running the event loop.
        task.emplace(_showAnonymizationRulesDialog(*workspace.state, &window));
        dialog = window.findChild<RulesEditorDialog*>();
        if (!dialog || !dialog->isVisible())
            qFatal("the rules editor did not open");
    }

    MyHomePageState& state() { return *workspace.state; }

    // Fails with qFatal() because QVERIFY would merely return from this helper, and it cannot be
    // used in a function that returns a value.
    template <typename T>
    T* find(const QString& name) const
    {
        T* child = dialog->findChild<T*>(name);
        if (!child)
            qFatal("no child %s", qPrintable(name));
        return child;
    }
    void click(const QString& button) const { QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton); }
    // Adds a rule whose id is the clock at `millis`.
    void addAt(qint64 millis)
    {
        // The clock must be set before the click, as the new rule takes its id from it. Two calls
        // with the same time give two rules with one id.
        workspace.platform.now = QDateTime::fromMSecsSinceEpoch(millis);
        click(u"addRuleButton"_qs);
    }

    // Looked up afresh on each call, since rows come and go. Do not keep the list across adding,
    // removing or clearing.
    QList<QLineEdit*> fields() const { return dialog->findChildren<QLineEdit*>(u"originalStringLineEdit"_qs); }
    QStringList placeholders() const
    {
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>(u"placeholderLabel"_qs))
            texts.append(label->text());
        return texts;
    }
    QList<QToolButton*> removeButtons() const { return dialog->findChildren<QToolButton*>(u"removeRuleButton"_qs); }

    // Saves, and lets the dialog close and the settings be stored.
    void save()
    {
        click(u"saveRulesButton"_qs);
        TestWorkspace::settle();
    }
    bool closed()
    {
        // The dialog must be destroyed, not just hidden, for the pointer to be null, and the
        // waiting task must have finished too.
        TestWorkspace::settle();
        return dialog.isNull() && task->isReady();
    }

    // Members are destroyed in reverse order. The workspace stays first so that its state outlives
    // the task, the window and the dialog that were given it.
    TestWorkspace workspace;
    QWidget window;
    std::optional<QCoro::Task<>> task;
    // Becomes null by itself when the dialog is deleted, which closed() relies on.
    QPointer<RulesEditorDialog> dialog;
};

// Types as a keyboard with an input method would: any character, one key press each.
void type(QWidget* field, const QString& text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

QStringList originals(const QList<AnonymizationRule>& rules)
{
    QStringList texts;
    for (const AnonymizationRule& rule : rules)
        texts.append(rule.originalString);
    return texts;
}

QStringList placeholdersOf(const QList<AnonymizationRule>& rules)
{
    QStringList texts;
    for (const AnonymizationRule& rule : rules)
        texts.append(rule.placeholder);
    return texts;
}

// The placeholders are those the editor's own counter would give to two rules. The ids are smaller
// than the clock times used below, so added rules do not repeat them.
const QList<AnonymizationRule> twoSaved{{u"11"_qs, u"Acme"_qs, u"占位符1"_qs},
                                        {u"12"_qs, u"acme.com"_qs, u"占位符2"_qs}};

} // namespace

class TestRulesEditorDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each row of its data.
    void init() { console::setEchoToStandardError(false); }

    // Follows one rule the whole way: from the empty editor, through adding and typing, to the
    // state and the stored preferences.
    void opensEmpty()
    {
        Editor e;
        QCOMPARE(e.find<QLabel>(u"dialogTitleLabel"_qs)->text(), u"配置脱敏规则"_qs);
        // Drawn inside its window, over the layer that keeps the window from the user.
        QCOMPARE(e.dialog->window(), &e.window);
        QVERIFY(e.window.findChild<QWidget*>(u"dialogLayer"_qs)->isVisible());
        QCOMPARE(e.find<QWidget>(u"rulesContent"_qs)->size(), QSize(500, 360));
        QCOMPARE(e.find<QPushButton>(u"addRuleButton"_qs)->text(), u"新增规则"_qs);
        QCOMPARE(e.find<QPushButton>(u"clearRulesButton"_qs)->text(), u"清空所有"_qs);
        QCOMPARE(e.find<QPushButton>(u"cancelRulesButton"_qs)->text(), u"取消"_qs);
        QCOMPARE(e.find<QPushButton>(u"saveRulesButton"_qs)->text(), u"保存规则"_qs);
        QStringList labels;
        for (const QLabel* label : e.dialog->findChildren<QLabel*>())
            labels.append(label->text());
        QVERIFY(labels.contains(u"原始字符串 (区分大小写)"_qs));
        QVERIFY(labels.contains(u"替换为占位符"_qs));

        // The notice and the clear button go by whether there are rules: without any, the notice
        // shows and the button is disabled, and the first rule turns both round.
        auto* notice = e.find<QLabel>(u"noRulesLabel"_qs);
        QCOMPARE(notice->text(), u"暂无规则，请点击“新增规则”添加。"_qs);
        QVERIFY(notice->isVisible());
        QVERIFY(!e.find<QPushButton>(u"clearRulesButton"_qs)->isEnabled());

        e.addAt(1710000000123);
        QVERIFY(!notice->isVisible());
        QVERIFY(e.find<QPushButton>(u"clearRulesButton"_qs)->isEnabled());
        QCOMPARE(e.placeholders(), QStringList{u"占位符1"_qs});
        QCOMPARE(e.fields().first()->text(), QString());
        QCOMPARE(e.fields().first()->placeholderText(), u"输入要替换的文本"_qs);
        QCOMPARE(e.removeButtons().first()->toolTip(), u"删除此规则"_qs);

        e.fields().first()->setFocus();
        QTest::keyClicks(e.fields().first(), u"Secret"_qs);
        e.save();
        QVERIFY(e.closed());
        QCOMPARE(e.state().anonymizationRules.size(), 1);
        const AnonymizationRule& rule = e.state().anonymizationRules.first();
        // The id is the clock time in milliseconds, written as text.
        QCOMPARE(rule.id, u"1710000000123"_qs);
        QCOMPARE(rule.originalString, u"Secret"_qs);
        QCOMPARE(rule.placeholder, u"占位符1"_qs);
        // The list is stored as JSON text inside a string value, so it is read as a string and
        // then parsed.
        const QJsonArray stored
            = QJsonDocument::fromJson(
                  e.workspace.storedPreferences().value(u"anonymizationRules"_qs).toString().toUtf8())
                  .array();
        QCOMPARE(stored, QJsonArray{rule.toJson()});
    }

    // One rule is added for each entry in typed; an empty entry leaves its field untouched.
    void savingKeepsOnlyRulesWithText_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("nothing typed") << QStringList{QString(), QString(), QString()} << QStringList{};
        QTest::newRow("a single space") << QStringList{u" "_qs} << QStringList{};
        // Ordinary and U+3000 spaces mixed still count as blank, and dropping the first rule does
        // not hold back the second.
        QTest::newRow("wide spaces") << QStringList{u" \u3000 "_qs, u"x"_qs} << QStringList{u"x"_qs};
        QTest::newRow("spaces around text stay")
            << QStringList{u"  name  "_qs, QString()} << QStringList{u"  name  "_qs};
        QTest::newRow("case and order kept")
            << QStringList{u"Beta"_qs, u"alpha"_qs, u"beta"_qs} << QStringList{u"Beta"_qs, u"alpha"_qs, u"beta"_qs};
    }

    void savingKeepsOnlyRulesWithText()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, kept);
        Editor e;
        for (int i = 0; i < typed.size(); ++i)
            e.addAt(1000 + i);
        QCOMPARE(e.placeholders().size(), typed.size());
        // The rows are there before the typing starts, so each text has to reach the rule of its
        // own row.
        for (int i = 0; i < typed.size(); ++i)
            type(e.fields()[i], typed[i]);
        e.save();
        QVERIFY(e.closed());
        QCOMPARE(originals(e.state().anonymizationRules), kept);
        // The message gives the number of rules kept, not of rows: two rows with one blank say 1.
        // With nothing kept, saving still closes the dialog and reports 0.
        const ShownMessage& message = e.workspace.platform.messages.last();
        QCOMPARE(message.text, u"脱敏规则已保存 ("_qs + QString::number(kept.size()) + u"条)"_qs);
        QCOMPARE(message.tone, MessageTone::standard);
        QCOMPARE(message.duration, 2000ms);
    }

    // Keys typed after "新增规则" go into the new rule, the last of the list.
    void aNewRuleTakesTheKeys()
    {
        Editor e(twoSaved);
        e.addAt(5000);
        QCOMPARE(e.fields().size(), 3);
        // The test has set no focus itself; adding the rule must have done it.
        QCOMPARE(e.window.focusWidget(), e.fields().last());
        // Also below the rows the list has room for: it scrolls to the new one.
        for (int i = 1; i <= 15; ++i) {
            e.addAt(5000 + i);
            QTest::qWait(20); // as between a user's clicks
        }
        QLineEdit* last = e.fields().last();
        QCOMPARE(e.window.focusWidget(), last);
        // The visible part equals the whole field only when scrolling has brought it fully into
        // view. That may take some turns of the event loop, hence the repeated check.
        QTRY_COMPARE(last->visibleRegion().boundingRect(), last->rect());
        QTest::keyClicks(e.window.focusWidget(), u"Gamma"_qs);
        e.save();
        // Of the 18 rows, two were saved before and one was typed into; the other 15 are blank and
        // dropped.
        QCOMPARE(originals(e.state().anonymizationRules), (QStringList{u"Acme"_qs, u"acme.com"_qs, u"Gamma"_qs}));
    }

    void placeholdersCount()
    {
        Editor e;
        for (int i = 0; i < 3; ++i)
            e.addAt(2000 + i);
        QCOMPARE(e.placeholders(), QStringList({u"占位符1"_qs, u"占位符2"_qs, u"占位符3"_qs}));
        // Removing does not step the counter back.
        QTest::mouseClick(e.removeButtons().last(), Qt::LeftButton);
        // Two rows are left, so numbering by row count would give 占位符3 again. The counter stands
        // at 3 and gives 4.
        e.addAt(2010);
        QCOMPARE(e.placeholders(), QStringList({u"占位符1"_qs, u"占位符2"_qs, u"占位符4"_qs}));
    }

    // The two saved rules put the counter at 2. Clearing sets it back, so the next rule gets 1 and
    // not 3, and saving then replaces both old rules.
    void clearingRestartsTheCount()
    {
        Editor e(twoSaved);
        QCOMPARE(e.placeholders(), QStringList({u"占位符1"_qs, u"占位符2"_qs}));
        QCOMPARE(e.fields()[0]->text(), u"Acme"_qs);
        e.click(u"clearRulesButton"_qs);
        QVERIFY(e.fields().isEmpty());
        QVERIFY(e.find<QLabel>(u"noRulesLabel"_qs)->isVisible());
        QVERIFY(!e.find<QPushButton>(u"clearRulesButton"_qs)->isEnabled());
        e.addAt(3000);
        QCOMPARE(e.placeholders(), QStringList{u"占位符1"_qs});
        QTest::keyClicks(e.fields()[0], u"New"_qs);
        e.save();
        QCOMPARE(originals(e.state().anonymizationRules), QStringList{u"New"_qs});
        QCOMPARE(placeholdersOf(e.state().anonymizationRules), QStringList{u"占位符1"_qs});
    }

    void counterStartsFromTheNumberOfSavedRules()
    {
        // Two saved rules, the first removed and saved: the next rule repeats the second's number.
        Editor e(twoSaved);
        QTest::mouseClick(e.removeButtons().first(), Qt::LeftButton);
        e.save();
        QCOMPARE(placeholdersOf(e.state().anonymizationRules), QStringList{u"占位符2"_qs});
        // One rule is saved now, so the counter starts at 1 and the next number is 2, whatever
        // number the saved rule carries.
        e.reopen();
        e.addAt(4000);
        QCOMPARE(e.placeholders(), QStringList({u"占位符2"_qs, u"占位符2"_qs}));
    }

    // After the middle row goes, the rows close up but the placeholders are not renumbered, and a
    // field must go on writing to its own rule rather than to the one at its old position.
    void removingAMiddleRowKeepsTheOthersWithTheirRules()
    {
        Editor e;
        for (int i = 0; i < 3; ++i)
            e.addAt(5000 + i);
        QTest::keyClicks(e.fields()[0], u"first"_qs);
        QTest::keyClicks(e.fields()[1], u"middle"_qs);
        QTest::keyClicks(e.fields()[2], u"last"_qs);
        QTest::mouseClick(e.removeButtons()[1], Qt::LeftButton);
        TestWorkspace::settle();
        QCOMPARE(e.fields().size(), 2);
        QCOMPARE(e.fields()[0]->text(), u"first"_qs);
        QCOMPARE(e.fields()[1]->text(), u"last"_qs);
        QCOMPARE(e.placeholders(), QStringList({u"占位符1"_qs, u"占位符3"_qs}));
        // Typing after the removal still reaches the rule of that row.
        QTest::keyClicks(e.fields()[1], u"!"_qs);
        e.save();
        QCOMPARE(originals(e.state().anonymizationRules), QStringList({u"first"_qs, u"last!"_qs}));
        QCOMPARE(placeholdersOf(e.state().anonymizationRules), QStringList({u"占位符1"_qs, u"占位符3"_qs}));
    }

    // Removal goes by id. The first two rules were added at the same millisecond, so one click
    // takes both, and the third keeps its 占位符3.
    void rulesSharingAnIdGoTogether()
    {
        Editor e;
        e.addAt(6000);
        e.addAt(6000);
        e.addAt(6001);
        QTest::mouseClick(e.removeButtons()[0], Qt::LeftButton);
        QCOMPARE(e.placeholders(), QStringList{u"占位符3"_qs});
    }

    // Edits stay inside the dialog until they are saved: both the changed text and the added rule
    // are gone after cancelling.
    void cancelLeavesTheRules()
    {
        Editor e(twoSaved);
        QTest::keyClicks(e.fields()[0], u" Corp"_qs);
        e.addAt(7000);
        QTest::keyClicks(e.fields()[2], u"extra"_qs);
        e.click(u"cancelRulesButton"_qs);
        QVERIFY(e.closed());
        QCOMPARE(originals(e.state().anonymizationRules), QStringList({u"Acme"_qs, u"acme.com"_qs}));
        // Looks through all messages, since one about saving need not be the last.
        for (const ShownMessage& message : std::as_const(e.workspace.platform.messages))
            QVERIFY(!message.text.startsWith(u"脱敏规则已保存"_qs));
    }

    void onlyTheActionButtonsClose()
    {
        Editor e;
        // The editor opens without rules here, so there is no field and Escape goes to the dialog
        // itself. The cast gives both branches one type.
        QTest::keyClick(e.fields().isEmpty() ? static_cast<QWidget*>(e.dialog) : e.fields().first(), Qt::Key_Escape);
        // Sent to the window handle, the click reaches whatever widget lies at that point, as a
        // user's click would.
        QTest::mouseClick(e.window.windowHandle(), Qt::LeftButton, {}, QPoint(2, 2));
        TestWorkspace::settle();
        QVERIFY(e.dialog);
        QVERIFY(e.dialog->isVisible());
        QVERIFY(!e.task->isReady());
    }

    void closingWithItsWindowEndsTheWait()
    {
        auto e = std::make_unique<Editor>();
        // The task is moved out so that it can be watched apart from the fixture, whose emptied
        // one is then dropped.
        QCoro::Task<> task = std::move(*e->task);
        e->task.reset();
        // Deletes the dialog directly, as its parent window would, without a button being pressed.
        // The task must still finish, or its caller would wait for good.
        delete e->dialog.data();
        TestWorkspace::settle();
        QVERIFY(task.isReady());
    }
};

// Widgets need a full QApplication, which the guiless main of the other tests does not create.
QTEST_MAIN(TestRulesEditorDialog)
#include "test_rules_editor_dialog.moc"
