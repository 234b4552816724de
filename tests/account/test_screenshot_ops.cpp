/*
 * Runs the adding and removing of screenshots on a MyHomePageState whose dialogs, file picker,
 * messages and clock come from the platform object of a TestWorkspace. A test prepares a
 * workspace, usually on a temporary project folder, fills in the login where needed, queues the
 * pictures the picker will hand out, and drives the coroutine to its end with finish. It then
 * compares screenshotPaths, the files on disk, the recorded messages and the captured console
 * lines. Picks and dialog handlers must be in place before the call that uses them.
 */
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {
// Fills in the login fields directly, so a test that is not about logging in gets past the check
// without opening the dialog. The three fields change inside one setState call, so listeners see
// them together.
void logIn(MyHomePageState& state)
{
    state.setState([&] {
        state.isLoggedIn = true;
        state.userPhoneNumber = u"138"_qs;
        state.userApiToken = u"t"_qs;
    });
}
} // namespace

class TestScreenshotOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    // The first call runs with no dialog handler installed and must end as a cancelled login. The
    // second runs on the same state after a handler is set, which shows that an aborted attempt
    // leaves nothing behind that blocks a later one.
    void withoutALoginTheDialogComesFirst()
    {
        // The folder is declared before the workspace and so outlives it: locals are destroyed in
        // reverse order, and QTemporaryDir deletes its folder when it goes.
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        console::Capture console;
        finish(state._addScreenshot());
        QCOMPARE(workspace.platform.loginDialogCount, 1);
        QVERIFY(workspace.platform.imagePickRequests.isEmpty());
        QVERIFY(console.contains(u"User not logged in. Showing login dialog."_qs));
        QVERIFY(console.contains(u"Login cancelled or failed. Aborting add screenshot."_qs));
        QVERIFY(state.screenshotPaths.isEmpty());

        // A login made in the dialog lets the adding go on.
        workspace.platform.loginDialog = [](MyHomePageState& s) -> QCoro::Task<bool> {
            // The handler both fills in the login fields and returns true, as a completed dialog
            // would.
            logIn(s);
            co_return true;
        };
        finish(state._addScreenshot());
        QVERIFY(console.contains(u"Login successful. Proceeding with add screenshot."_qs));
        // One request after two calls: the aborted call never reached the picker, so this one
        // belongs to the second.
        QCOMPARE(workspace.platform.imagePickRequests.size(), 1);
        QCOMPARE(workspace.platform.imagePickRequests.first().first, u"选择截图文件"_qs);
    }

    // The extension runs from the last dot, the dot included, with its case unchanged:
    // shot.final.png gives .png and photo.JPG gives .JPG. A name that is only .png counts as all
    // extension, and a name without a dot leaves the copy with none.
    void aChosenImageIsCopiedIntoThePromptFolder_data()
    {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("extension");
        QTest::newRow("case kept") << u"photo.JPG"_qs << u".JPG"_qs;
        QTest::newRow("last dot") << u"shot.final.png"_qs << u".png"_qs;
        QTest::newRow("only a dot at the start") << u".png"_qs << u".png"_qs;
        QTest::newRow("no dot") << u"screen"_qs << QString();
    }
    void aChosenImageIsCopiedIntoThePromptFolder()
    {
        QFETCH(QString, sourceName);
        QFETCH(QString, extension);
        QTemporaryDir project;
        QTemporaryDir pictures;
        // The first byte, 0x89, is not valid UTF-8 on its own, so a copy made by way of text would
        // change it and fail the byte comparison below.
        const QString source = makeFile(pictures.path() + u"/"_qs + sourceName, "\x89PNG bytes");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        logIn(state);
        workspace.platform.queueImagePick(source);
        finish(state._addScreenshot());

        // The name is built from the platform's clock in milliseconds since the epoch, which lets
        // the test predict it exactly.
        const QString name
            = u"screenshot_"_qs + QString::number(workspace.platform.now.toMSecsSinceEpoch()) + extension;
        const QString copy = project.path() + u"/.qzr_prompts/" + name;
        QCOMPARE(state.screenshotPaths, QStringList{copy});
        QCOMPARE(readAll(copy), QByteArray("\x89PNG bytes"));
        // The user's own picture must survive: it is copied, not moved.
        QCOMPARE(readAll(source), QByteArray("\x89PNG bytes"));
        QCOMPARE(workspace.platform.messages.last().text, u"截图 \""_qs + name + u"\" 已添加");
        QCOMPARE(workspace.platform.messages.last().duration, 2000ms);
        // Screenshot copies are not prompts.
        finish(state._loadSavedPrompts());
        // The copy lies in the same .qzr_prompts folder the prompts are loaded from, so loading
        // has to tell the two apart.
        QVERIFY(state.savedPromptFiles.isEmpty());
    }

    void theLimitStopsBeforeThePicker()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        logIn(state);
        // Five made-up paths are enough to reach the limit, because it counts the entries of the
        // list and not files on disk.
        state.setState([&] { state.screenshotPaths = {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}; });
        finish(state._addScreenshot());
        QVERIFY(workspace.platform.imagePickRequests.isEmpty());
        QCOMPARE(workspace.platform.messages.last().text, u"最多只能添加 5 张截图"_qs);
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::warning);
    }

    // Starts with four attachments, so there is room for one more. The limit has to be checked
    // again after the picker returns: the add that finishes first brings the list to five, and the
    // other must then give up with the warning.
    void theLimitHoldsWhenTwoAddsOverlap()
    {
        QTemporaryDir project;
        QTemporaryDir pictures;
        const QString one = makeFile(pictures.path() + u"/one.png"_qs, "1");
        const QString two = makeFile(pictures.path() + u"/two.gif"_qs, "2");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        logIn(state);
        state.setState([&] { state.screenshotPaths = {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}; });
        workspace.platform.queueImagePick(one);
        workspace.platform.queueImagePick(two);
        // Both pass the first check while their pickers are open.
        QCoro::Task<> first = state._addScreenshot();
        // Both coroutines have to be started before either is finished. Otherwise the second would
        // already see five entries and stop at the early check.
        QCoro::Task<> second = state._addScreenshot();
        finish(std::move(first));
        finish(std::move(second));
        QCOMPARE(state.screenshotPaths.size(), 5);
        QCOMPARE(workspace.platform.messages.last().text, u"最多只能添加 5 张截图"_qs);
        const QStringList copies = QDir(project.path() + u"/.qzr_prompts"_qs).entryList({u"screenshot_*"_qs});
        // The four placeholders have no files, so one file means the refused add left no stray
        // copy in the folder.
        QCOMPARE(copies.size(), 1);
    }

    void withoutARootThereIsNowhereToCopy()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        logIn(state);
        // Earlier messages are dropped so that the exact count of two below covers this call
        // alone.
        workspace.platform.messages.clear();
        console::Capture console;
        finish(state._addScreenshot());
        QCOMPARE(workspace.platform.messages.size(), 2);
        QCOMPARE(workspace.platform.messages[0].text, u"请先选择工作目录以保存提示词"_qs);
        QCOMPARE(workspace.platform.messages[1].text, u"无法获取提示词保存目录，请先选择工作目录"_qs);
        QCOMPARE(workspace.platform.messages[1].tone, MessageTone::error);
        QVERIFY(console.contains(u"无法添加截图，因为提示词保存目录无效。"_qs));
        QVERIFY(workspace.platform.imagePickRequests.isEmpty());
    }

    // With no pick queued the picker returns as cancelled. That leaves a console line but no
    // message for the user.
    void cancellingThePickerSaysNothing()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        logIn(state);
        workspace.platform.messages.clear();
        console::Capture console;
        finish(state._addScreenshot());
        QVERIFY(console.contains(u"用户取消了截图选择。"_qs));
        QVERIFY(workspace.platform.messages.isEmpty());
    }

    void aSourceThatCannotBeReadIsReported()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        logIn(state);
        // The path is queued but no such file is created, so the failure comes after the picker,
        // while copying. The list must stay empty.
        workspace.platform.queueImagePick(project.path() + u"/gone.png"_qs);
        finish(state._addScreenshot());
        QVERIFY(workspace.platform.messages.last().text.startsWith(u"添加截图失败: "_qs));
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::error);
        QVERIFY(state.screenshotPaths.isEmpty());
    }

    void removing_data()
    {
        QTest::addColumn<bool>("fileStillThere");
        QTest::newRow("copy on disk") << true;
        QTest::newRow("copy deleted outside") << false;
    }
    // Removing needs no login, so logIn is not called here. A copy that has already gone from the
    // disk is not an error: the entry still leaves the list and the user gets the same message,
    // and only the console line differs.
    void removing()
    {
        QFETCH(bool, fileStillThere);
        QTemporaryDir project;
        const QString copy = project.path() + u"/.qzr_prompts/screenshot_1712345678901.png"_qs;
        if (fileStillThere)
            makeFile(copy, "x");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        // The second entry shows that just the given path is taken out.
        state.setState([&] { state.screenshotPaths = {copy, u"other"_qs}; });
        console::Capture console;
        finish(state._removeScreenshot(copy));
        QCOMPARE(state.screenshotPaths, QStringList{u"other"_qs});
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(console.contains((fileStillThere ? u"已删除截图文件: "_qs : u"尝试删除的截图文件不存在: "_qs) + copy));
        QCOMPARE(workspace.platform.messages.last().text, u"截图 \"screenshot_1712345678901.png\" 已移除"_qs);
    }
};

// The class is declared in this source file, so the moc output has to be included after it for the
// Q_OBJECT code to link.
QTEST_MAIN(TestScreenshotOps)
#include "test_screenshot_ops.moc"
