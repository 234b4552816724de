#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    TwoPrompts()
    {
        newer = makeFile(project.path() + u"/.qzr_prompts/"_qs + newerName, "newer");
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
