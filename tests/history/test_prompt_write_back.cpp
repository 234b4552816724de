#include "common/debug_console.h"
#include "history/prompt_history_operations.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString newerName = u"prompt_20240315_142507.txt"_qs;
const QString olderName = u"prompt_20240101_090000.txt"_qs;

// A text large enough that writing it takes the disk a while.
QByteArray largeText(char mark)
{
    return QByteArray(3 * 1024 * 1024, mark) + "\n";
}

// Two saved prompts; the newer one is shown when the workspace starts.
struct TwoPrompts
{
    explicit TwoPrompts(const QByteArray& newerText = "newer")
    {
        newer = makeFile(project.path() + u"/.qzr_prompts/"_qs + newerName, newerText);
        older = makeFile(project.path() + u"/.qzr_prompts/"_qs + olderName, "older");
        workspace.startOn(project.path());
        if (state().promptDisplayController->file() != newer)
            qFatal("the newer prompt is not shown");
    }

    MyHomePageState& state() { return *workspace.state; }
    PromptDisplayDocument& document() { return *state().promptDisplayController; }

    // One step of what a user does, without giving the event loop a turn: the writes, the
    // reads and the close they start all overlap.
    void run(const QString& step)
    {
        FocusHandle* focus = state().promptDisplayFocusNode;
        const QString argument = step.section(u':', 1);
        if (step == u"focus")
            focus->setHasFocus(true);
        else if (step == u"leave")
            focus->setHasFocus(false);
        else if (step.startsWith(u"edit:"))
            document().setPlainText(argument == u"large" ? QString::fromUtf8(largeText('x')) : argument);
        else if (step.startsWith(u"choose:")) {
            // As the history list does: the focus goes before the selection changes.
            if (focus->hasFocus())
                focus->unfocus();
            state().choosePromptFile(argument == u"older" ? older : newer);
        } else if (step == u"reload")
            state()._loadSavedPrompts();
        else if (step == u"settle")
            TestWorkspace::settle();
        else if (step == u"close")
            workspace.platform.closeListener();
        else if (step == u"navigate") // the up arrow beside the folder path: the folder loads again
            state()._loadDirectoryContents(project.path());
        else if (step.startsWith(u"pick:")) {
            workspace.platform.queueDirectoryPick(argument == u"same" ? std::optional(project.path()) : std::nullopt);
            state()._pickDirectory();
        } else if (step == u"screenshot") {
            state().setState([&] { state().isLoggedIn = true; });
            workspace.platform.queueImagePick(std::nullopt);
            state()._addScreenshot();
        } else if (step == u"generate") {
            state().promptTextController->setPlainText(u"a question"_qs);
            state()._generateAndSavePrompt();
        } else if (step == u"pause") // typing stopped a while ago
            QTest::qWait(int(PromptHistoryOperations::editPause.count()) + 300);
        else if (step.startsWith(u"outside:")) { // another program rewrites the shown file
            QFile file(newer);
            if (!file.open(QIODevice::WriteOnly) || file.write(argument.toUtf8()) != argument.size())
                qFatal("cannot rewrite the prompt");
        } else if (step == u"unwritable") // the prompt folder goes: no write can land
            QDir(project.path() + u"/.qzr_prompts"_qs).removeRecursively();
        else
            qFatal("unknown step %s", qPrintable(step));
    }

    QTemporaryDir project;
    TestWorkspace workspace;
    QString newer;
    QString older;
};

} // namespace

class TestPromptWriteBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void everyEditLandsInItsOwnFile_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("newerFile");
        QTest::addColumn<QByteArray>("olderFile");
        QTest::addColumn<QString>("shown"); // the viewer's text at the end
        QTest::addColumn<int>("writes");

        const QString large = QString::fromUtf8(largeText('x'));
        QTest::newRow("edit, switch, close") << QStringList{u"focus"_qs, u"edit:a1"_qs, u"choose:older"_qs, u"close"_qs}
                                             << QByteArray("a1") << QByteArray("older") << u"older"_qs << 1;
        QTest::newRow("edit, switch, close at once, a large text")
            << QStringList{u"focus"_qs, u"edit:large"_qs, u"choose:older"_qs, u"close"_qs} << largeText('x')
            << QByteArray("older") << u"older"_qs << 1;
        QTest::newRow("edit, leave, edit again, close in the text")
            << QStringList{u"focus"_qs, u"edit:large"_qs, u"leave"_qs, u"focus"_qs, u"edit:a2"_qs, u"close"_qs}
            << QByteArray("a2") << QByteArray("older") << u"a2"_qs << 2;
        QTest::newRow("edit, leave, close: written once")
            << QStringList{u"focus"_qs, u"edit:a1"_qs, u"leave"_qs, u"close"_qs} << QByteArray("a1")
            << QByteArray("older") << u"a1"_qs << 1;
        QTest::newRow("edit, switch, switch back")
            << QStringList{u"focus"_qs, u"edit:large"_qs, u"choose:older"_qs, u"choose:newer"_qs, u"settle"_qs}
            << largeText('x') << QByteArray("older") << large << 1;
        QTest::newRow("edit, switch, edit the other, close in the text")
            << QStringList{u"focus"_qs, u"edit:a1"_qs, u"choose:older"_qs, u"settle"_qs,
                           u"focus"_qs, u"edit:b1"_qs, u"close"_qs}
            << QByteArray("a1") << QByteArray("b1") << u"b1"_qs << 2;
        QTest::newRow("edit, leave, a listing reloads the history")
            << QStringList{u"focus"_qs, u"edit:large"_qs, u"leave"_qs, u"reload"_qs, u"settle"_qs} << largeText('x')
            << QByteArray("older") << large << 1;
    }

    // However the steps overlap, each edit ends in the file it was made in, the latest text of
    // a file is the one left in it, and the window goes only after every write is done.
    void everyEditLandsInItsOwnFile()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, newerFile);
        QFETCH(QByteArray, olderFile);
        QFETCH(QString, shown);
        QFETCH(int, writes);
        TwoPrompts prompts;
        console::Capture console;
        for (const QString& step : steps)
            prompts.run(step);
        TestWorkspace::settle();

        QVERIFY(readAll(prompts.newer) == newerFile);
        QVERIFY(readAll(prompts.older) == olderFile);
        QVERIFY(prompts.document().toPlainText() == shown);
        QVERIFY(!prompts.document().isEdited());
        const QStringList lines = console.lines();
        QCOMPARE(lines.filter(u"保存编辑后的提示词到: "_qs).size(), writes);
        QCOMPARE(lines.count(u"提示文件保存成功。"_qs), writes);
        if (steps.contains(u"close"_qs)) {
            QCOMPARE(prompts.workspace.platform.destroyCount, 1);
            // The settings are stored, and the window destroyed, after the last write.
            const qsizetype closed = lines.indexOf(u"State saved successfully on close."_qs);
            QVERIFY(closed > lines.lastIndexOf(u"提示文件保存成功。"_qs));
        }
    }

    void anEditOutlivesWhatComesAfterIt_data()
    {
        QTest::addColumn<QByteArray>("newerText"); // the shown file at the start
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("newerFile");
        QTest::addColumn<bool>("editShown"); // the viewer still shows the edit, as its file's text

        const QByteArray small = "newer";
        QTest::newRow("the up arrow while typing")
            << small << QStringList{u"focus"_qs, u"edit:a1"_qs, u"navigate"_qs} << QByteArray("a1") << true;
        QTest::newRow("a reload while typing")
            << small << QStringList{u"focus"_qs, u"edit:a1"_qs, u"reload"_qs} << QByteArray("a1") << true;
        QTest::newRow("a reload under way when the edit is written")
            << largeText('n') << QStringList{u"reload"_qs, u"focus"_qs, u"edit:a1"_qs, u"leave"_qs} << QByteArray("a1")
            << true;
        QTest::newRow("a reload under way, two edits")
            << largeText('n') << QStringList{u"reload"_qs, u"focus"_qs, u"edit:a1"_qs, u"leave"_qs,
                                             u"reload"_qs, u"focus"_qs, u"edit:a2"_qs, u"leave"_qs}
            << QByteArray("a2") << true;
        // After a native dialog the window may hear of no focus change at all.
        QTest::newRow("no focus events, a pause")
            << small << QStringList{u"edit:a1"_qs, u"pause"_qs} << QByteArray("a1") << true;
        QTest::newRow("no focus events, the folder picker cancelled")
            << small << QStringList{u"edit:a1"_qs, u"pick:cancel"_qs} << QByteArray("a1") << true;
        QTest::newRow("no focus events, the same folder picked")
            << small << QStringList{u"edit:a1"_qs, u"pick:same"_qs} << QByteArray("a1") << true;
        QTest::newRow("no focus events, the image picker")
            << small << QStringList{u"edit:a1"_qs, u"screenshot"_qs} << QByteArray("a1") << true;
        QTest::newRow("no focus events, a generation")
            << small << QStringList{u"edit:a1"_qs, u"generate"_qs} << QByteArray("a1") << false;
    }

    // Whatever comes after an edit (a reload, a picker, a generation, or nothing but time), the
    // edit is in its file, and the text on show never goes back to an older one.
    void anEditOutlivesWhatComesAfterIt()
    {
        QFETCH(QByteArray, newerText);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, newerFile);
        QFETCH(bool, editShown);
        TwoPrompts prompts(newerText);
        for (const QString& step : steps)
            prompts.run(step);
        TestWorkspace::settle();
        QVERIFY(readAll(prompts.newer) == newerFile);
        QVERIFY(readAll(prompts.older) == "older");
        if (editShown) {
            QCOMPARE(prompts.state().selectedPromptFile, prompts.newer);
            QVERIFY(prompts.document().bytes() == newerFile);
            QVERIFY(!prompts.document().isEdited());
        }
    }

    // Another program rewrote the file after it was shown: its text stays, and the edit goes
    // into a new prompt file beside it, which is then shown, and the user is told.
    void anEditOfAFileChangedElsewhereIsKeptBesideIt()
    {
        TwoPrompts prompts;
        console::Capture console;
        for (const QString& step : {u"outside:theirs"_qs, u"focus"_qs, u"edit:mine"_qs, u"leave"_qs, u"settle"_qs})
            prompts.run(step);
        QVERIFY(readAll(prompts.newer) == "theirs");
        const QStringList listed = prompts.state().savedPromptFiles;
        QCOMPARE(listed.size(), 3);
        const QString beside = listed.first(); // named for now, so the newest
        QCOMPARE(beside, prompts.project.path() + u"/.qzr_prompts/prompt_20240315_142507_2.txt"_qs);
        QVERIFY(readAll(beside) == "mine");
        QCOMPARE(prompts.state().selectedPromptFile, beside);
        QCOMPARE(prompts.document().file(), beside);
        QVERIFY(!prompts.document().isEdited());
        const ShownMessage& told = prompts.workspace.platform.messages.last();
        QCOMPARE(told.text, u"提示词文件已被其他程序修改，改动已另存为: prompt_20240315_142507_2.txt"_qs);
        QCOMPARE(told.tone, MessageTone::warning);

        // The next edit goes on into the new file, which no one else changed.
        for (const QString& step : {u"focus"_qs, u"edit:mine again"_qs, u"leave"_qs, u"settle"_qs})
            prompts.run(step);
        QVERIFY(readAll(beside) == "mine again");
        QCOMPARE(prompts.state().savedPromptFiles.size(), 3);
    }

    // A write that cannot land keeps the edit on show through reloads and switches, and the
    // first close leaves the window open with the reason; a second close goes.
    void anEditThatCannotBeWrittenStaysOnShowAndHoldsTheWindow()
    {
        TwoPrompts prompts;
        for (const QString& step : {u"focus"_qs, u"edit:a1"_qs, u"unwritable"_qs, u"leave"_qs, u"settle"_qs})
            prompts.run(step);
        QVERIFY(prompts.workspace.platform.messages.last().text.startsWith(u"保存改动失败: "_qs));
        for (const QString& step : {u"reload"_qs, u"settle"_qs, u"choose:older"_qs, u"settle"_qs}) {
            prompts.run(step);
            QVERIFY2(prompts.document().bytes() == "a1", qPrintable(step));
            QVERIFY(prompts.document().isEdited());
        }

        prompts.run(u"close"_qs);
        TestWorkspace::settle();
        QCOMPARE(prompts.workspace.platform.destroyCount, 0);
        const ShownMessage& told = prompts.workspace.platform.messages.last();
        QVERIFY2(told.text.startsWith(u"保存改动失败: "_qs)
                     && told.text.endsWith(u"。窗口没有关闭，再次关闭将放弃这些改动。"_qs),
                 qPrintable(told.text));
        QCOMPARE(told.tone, MessageTone::error);
        prompts.run(u"close"_qs);
        TestWorkspace::settle();
        QCOMPARE(prompts.workspace.platform.destroyCount, 1);
    }

    void aReloadReadsThePromptOnlyWhenItsFileChanged_data()
    {
        QTest::addColumn<QByteArray>("rewrite"); // empty: the file is left alone
        QTest::addColumn<int>("secondsLater"); // the new modification time, after the old one
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("unchanged") << QByteArray() << 0 << QByteArray("newer");
        QTest::newRow("the same size, later") << QByteArray("NEWER") << 1 << QByteArray("NEWER");
        QTest::newRow("the same size, earlier") << QByteArray("NEWER") << -60 << QByteArray("NEWER");
        QTest::newRow("another size") << QByteArray("the newest") << 0 << QByteArray("the newest");
    }

    void aReloadReadsThePromptOnlyWhenItsFileChanged()
    {
        QFETCH(QByteArray, rewrite);
        QFETCH(int, secondsLater);
        QFETCH(QByteArray, shown);
        TwoPrompts prompts;
        QFile file(prompts.newer);
        if (!rewrite.isEmpty()) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
            QVERIFY(file.resize(0));
            QCOMPARE(file.write(rewrite), rewrite.size());
            QVERIFY(file.flush());
            // An editor's save in the same millisecond as the read would go unseen; one that
            // sets a time of its own must not.
            if (secondsLater != 0)
                QVERIFY(file.setFileTime(modified.addSecs(secondsLater), QFileDevice::FileModificationTime));
            file.close();
        }
        QSignalSpy replaced(&prompts.document(), &PromptDisplayDocument::replaced);
        finish(prompts.state()._loadSavedPrompts());
        TestWorkspace::settle();
        QVERIFY(prompts.document().bytes() == shown);
        QCOMPARE(replaced.size(), rewrite.isEmpty() ? 0 : 1);
        QVERIFY(!prompts.document().isEdited());

        // What was read now is what the next reload compares with.
        finish(prompts.state()._loadSavedPrompts());
        TestWorkspace::settle();
        QCOMPARE(replaced.size(), rewrite.isEmpty() ? 0 : 1);
    }
};

QTEST_MAIN(TestPromptWriteBack)
#include "test_prompt_write_back.moc"
