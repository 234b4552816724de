/*
 * Checks how prompts are kept as files in a project's .qzr_prompts folder: how they are named,
 * listed, selected, shown and written back. A few tests call the file and text functions directly;
 * the others start a MyHomePageState on a temporary project, act on it, wait with finish or
 * settle, and compare the state, the shown text, the messages and the bytes on disk. The rules
 * they hold in place are that the newest prompt comes first, links are not followed, text that
 * cannot be decoded is not overwritten, and only a real edit is saved.
 */
#include "common/debug_console.h"
#include "history/prompt_files.h"
#include "history/prompt_text.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

// A test that uses a workspace declares it after the temporary folder, so the workspace is
// destroyed before the folder is removed from disk.
class TestPromptHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void onlyPromptFilesAreListedNewestFirst()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString older = makeFile(folder + u"/prompt_20240101_090000.txt"_qs);
        const QString newer = makeFile(folder + u"/prompt_20240315_142507.txt"_qs);
        // Near misses: the prefix and the suffix both match by exact case, another kind of file is
        // left out, and so is a folder whose name would fit.
        makeFile(folder + u"/Prompt_1.txt"_qs);
        makeFile(folder + u"/prompt_1.TXT"_qs);
        makeFile(folder + u"/screenshot_1712345678901.png"_qs);
        makeFolder(folder + u"/prompt_x.txt"_qs);
        QCOMPARE(listPromptFiles(folder), QStringList({newer, older}));
    }

    void newPromptNamesStayDistinctAndSortNewestFirst()
    {
        QTemporaryDir dir;
        const QDateTime moment(QDate(2024, 3, 15), QTime(14, 25, 7));
        QCOMPARE(promptFileName(moment), u"prompt_20240315_142507.txt"_qs);
        QStringList made;
        // Twelve names for one second take the numbering to two digits. In a plain text comparison
        // "_10" would sort below "_2", so the listing has to compare the numbers to match the
        // order in made.
        for (int i = 0; i < 12; ++i) {
            const QString path = newPromptFilePath(dir.path(), moment);
            QVERIFY2(!made.contains(path), qPrintable(path));
            // The file is created before the next name is asked for, so that the next call finds
            // this name taken.
            makeFile(path);
            made.prepend(path); // newest first
        }
        // made has the newest first, so of 12 entries index 10 is the second one created. The
        // first has no number and the numbering starts at 2.
        QCOMPARE(QFileInfo(made[10]).fileName(), u"prompt_20240315_142507_2.txt"_qs);
        QCOMPARE(listPromptFiles(dir.path()), made);
        // The next second still sorts above all of them.
        const QString later = newPromptFilePath(dir.path(), moment.addSecs(1));
        makeFile(later);
        QCOMPARE(listPromptFiles(dir.path()).first(), later);
    }

    // A prompt folder that came with a project can hold links that point anywhere: they are not
    // listed, not read, and an edit never goes through one, nor a screenshot copy.
    void linksInThePromptFolderAreNotFollowed()
    {
        QTemporaryDir project;
        const QString secret = makeFile(project.path() + u"/outside/secret.txt"_qs, "secret");
        const QString folder = project.path() + u"/.qzr_prompts"_qs;
        const QString prompt = makeFile(folder + u"/prompt_20240101_090000.txt"_qs, "mine");
        // The date in the year 2999 would put this link at the top of the list and make it the
        // default selection, so listing it by mistake could not go unnoticed. The relative target
        // counts from the link's own folder.
        QVERIFY(QFile::link(u"../outside/secret.txt"_qs, folder + u"/prompt_29991231_235959.txt"_qs));
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        QCOMPARE(state.savedPromptFiles, QStringList{prompt});
        QCOMPARE(state.selectedPromptFile, prompt);
        QTRY_COMPARE(state.promptDisplayController->toPlainText(), u"mine"_qs);

        // The shown file turns into a link: a reload does not show what it points at, and the
        // edit does not go into it.
        QVERIFY(QFile::remove(prompt));
        // The link takes the very path that is still selected, so the save below aims at a name
        // that was a plain file when it was loaded.
        QVERIFY(QFile::link(u"../outside/secret.txt"_qs, prompt));
        state.promptDisplayController->setPlainText(u"edit"_qs);
        finish(state._saveEditedPrompt());
        TestWorkspace::settle();
        QCOMPARE(readAll(secret), QByteArray("secret"));
        // The link is still a link: the edit neither went through it nor put a new file in its
        // place.
        QVERIFY(QFileInfo(prompt).isSymLink());
        QVERIFY(!state.promptDisplayController->toPlainText().contains(u"secret"_qs));
        // Selects the path again, in case the save dropped it, so that the load below is asked for
        // the link itself.
        state.setState([&] { state.selectedPromptFile = prompt; });
        finish(state._loadSelectedPromptContent());
        QVERIFY(!state.promptDisplayController->toPlainText().contains(u"secret"_qs));

        // A link where a screenshot copy goes is replaced, not written through.
        const QString image = makeFile(project.path() + u"/shot.png"_qs, "png bytes");
        // The copy's name is built from the platform's clock in milliseconds. The link lies in its
        // way only if the test clock gives the same value again inside _addScreenshot.
        const QString copy
            = folder + u"/screenshot_"_qs + QString::number(workspace.platform.currentMSecsSinceEpoch()) + u".png";
        QVERIFY(QFile::link(u"../outside/secret.txt"_qs, copy));
        state.setState([&] { state.isLoggedIn = true; });
        workspace.platform.queueImagePick(image);
        finish(state._addScreenshot());
        QCOMPARE(readAll(secret), QByteArray("secret"));
        // Reading the copy back proves that it was made under the expected name, so the unchanged
        // secret is not just the result of a copy that went elsewhere.
        QCOMPARE(readAll(copy), QByteArray("png bytes"));
    }

    // Goes through the order of choice: the path passed to the load wins, then the earlier
    // selection if its file is still there, then the newest file, and with no files at all no
    // selection and an empty display.
    void selectionRule()
    {
        QTemporaryDir project;
        const QString folder = project.path() + u"/.qzr_prompts"_qs;
        const QString a = makeFile(folder + u"/prompt_20240101_090000.txt"_qs, "a");
        const QString b = makeFile(folder + u"/prompt_20240315_142507.txt"_qs, "b");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        QCOMPARE(state.selectedPromptFile, b); // newest without a previous selection

        // Picks the older file on purpose; keeping the newest would look the same as choosing it
        // anew.
        state.setState([&] { state.selectedPromptFile = a; });
        finish(state._loadSavedPrompts());
        TestWorkspace::settle();
        QCOMPARE(state.selectedPromptFile, a); // still present: kept
        QCOMPARE(state.promptDisplayController->toPlainText(), u"a"_qs);

        const QString c = makeFile(folder + u"/prompt_20240316_000000.txt"_qs, "c");
        finish(state._loadSavedPrompts(c));
        TestWorkspace::settle();
        QCOMPARE(state.selectedPromptFile, c); // the new file wins

        // The selected file disappears behind the state's back. Loading its content has to notice
        // that, read the list again and move on to b, although a was selected before.
        QFile::remove(c);
        finish(state._loadSelectedPromptContent());
        TestWorkspace::settle();
        QCOMPARE(state.selectedPromptFile, b); // the newest remaining
        QCOMPARE(state.promptDisplayController->toPlainText(), u"b"_qs);

        QFile::remove(a);
        QFile::remove(b);
        finish(state._loadSelectedPromptContent());
        TestWorkspace::settle();
        QVERIFY(!state.selectedPromptFile);
        QVERIFY(state.savedPromptFiles.isEmpty());
        QCOMPARE(state.promptDisplayController->toPlainText(), QString());
    }

    void aPromptInAnotherEncodingIsNeverOverwritten()
    {
        QTemporaryDir project;
        // Byte 0xD6 opens a two-byte character in UTF-8, but 0xD0 cannot continue one, so the file
        // does not decode.
        const QString prompt
            = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "\xD6\xD0\xCE\xC4");
        TestWorkspace workspace;
        console::Capture console;
        MyHomePageState& state = workspace.startOn(project.path());
        QCOMPARE(state.selectedPromptFile, prompt);
        QCOMPARE(state.promptDisplayController->toPlainText(), QString::fromUtf16(statusReadFailed));
        QVERIFY(console.anyStartsWith(u"读取提示词文件失败: "_qs));

        // The display now holds the status text instead of the prompt. Saving it would replace the
        // user's file with that notice, so the save must leave the bytes and the selection alone.
        finish(state._saveEditedPrompt());
        QCOMPARE(readAll(prompt), QByteArray("\xD6\xD0\xCE\xC4"));
        QCOMPARE(state.selectedPromptFile, prompt);
    }

    void editsAreWrittenBackWhenTheViewerLosesTheFocus()
    {
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "old");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        state.promptDisplayFocusNode->setHasFocus(true);
        // QTextDocument::toPlainText turns a no-break space into an ordinary one, so U+00A0 shows
        // whether the text reaches the file unchanged.
        state.promptDisplayController->setPlainText(u"新的 text\u00A0with no-break space"_qs);
        QCOMPARE(readAll(prompt), QByteArray("old")); // gaining the focus writes nothing
        // Capturing starts after the load, so the exact list of lines below holds only what the
        // save prints.
        console::Capture console;
        // Losing the focus is the only trigger here; no save is called directly.
        state.promptDisplayFocusNode->setHasFocus(false);
        TestWorkspace::settle();
        QCOMPARE(readAll(prompt), u"新的 text\u00A0with no-break space"_qs.toUtf8());
        QCOMPARE(console.lines(), QStringList({u"保存编辑后的提示词到: "_qs + prompt, u"提示文件保存成功。"_qs}));
    }

    void onlyAnEditIsWrittenBackAndByteForByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("editAt"); // -1: no edit
        QTest::addColumn<QByteArray>("written"); // the file after leaving the viewer
        const QByteArray crlf = "line one\r\nline two\r\n\r\nline four";
        QTest::newRow("CR LF, not edited") << crlf << -1 << crlf;
        // "line one" is 8 bytes long, so the mark goes in just before the first CR. The line ends
        // around it, the empty line included, must stay CR LF.
        QTest::newRow("CR LF, edited") << crlf << 8 << QByteArray("line one!\r\nline two\r\n\r\nline four");
        // The mark is three bytes that a decoder may drop, so writing back decoded text could
        // shorten the file without any edit.
        QTest::newRow("byte-order mark, not edited")
            << QByteArray("\xEF\xBB\xBFtext") << -1 << QByteArray("\xEF\xBB\xBFtext");
        // Long lines can be cut for showing. Saving the shown text instead of the stored bytes
        // would lose part of such a line.
        const QByteArray overlong = "head\n" + QByteArray(5 * 1024 * 1024, 'a') + "\ntail";
        QTest::newRow("a 5 MiB line") << overlong << -1 << overlong;
    }

    void onlyAnEditIsWrittenBackAndByteForByte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, editAt);
        QFETCH(QByteArray, written);
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, bytes);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        PromptDisplayDocument& document = *state.promptDisplayController;
        QTRY_COMPARE(document.file(), prompt); // read on a worker
        // Loading a file must not count as an edit, or merely looking at a prompt would rewrite
        // it.
        QVERIFY(!document.isEdited());

        console::Capture console;
        state.promptDisplayFocusNode->setHasFocus(true);
        if (editAt >= 0)
            document.replaceBytes(editAt, 0, "!"); // as the editor reports a key press
        state.promptDisplayFocusNode->setHasFocus(false);
        TestWorkspace::settle();
        QVERIFY(readAll(prompt) == written);
        // Without an edit there must be no save at all, not just one that happens to write the
        // same bytes.
        QCOMPARE(console.anyStartsWith(u"保存编辑后的提示词到"_qs), editAt >= 0);
        QVERIFY(!document.isEdited());
        // Closing the window saves again: only a later edit is written.
        finish(state._saveEditedPrompt());
        QVERIFY(readAll(prompt) == written);
    }

    void longLinesAreCutForShowing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("shownStart"); // what the shown text begins with
        const QByteArray wide = QByteArray("\xE7\xBC\x96").repeated(10); // 30 bytes, 3 a character
        QTest::newRow("short lines") << QByteArray("ab\ncd\r\nef") << false << QByteArray("ab\ncd\r\nef");
        // The limit of 16 bytes does not count the line end: 16 bytes and a newline stay whole,
        // while the next row's 17 bytes are cut after 16.
        QTest::newRow("a line at the limit") << QByteArray(16, 'x') + "\n" << false << QByteArray(16, 'x') + "\n";
        QTest::newRow("a line past it") << "ab\n" + QByteArray(17, 'x') + "\r\ncd" << true
                                        << "ab\n" + QByteArray(16, 'x');
        // The text has 21 bytes in all, but the CR splits it into two lines of 10. If CR did not
        // end a line, this row would be cut.
        QTest::newRow("CR alone ends a line")
            << QByteArray(10, 'x') + "\r" + QByteArray(10, 'y') << false << QByteArray(10, 'x') + "\r";
        // 16 bytes would end one byte into the sixth character, so the cut moves back to 15 bytes,
        // which is five whole characters.
        QTest::newRow("never inside a character") << wide << true << wide.first(15);
    }

    void longLinesAreCutForShowing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        QFETCH(QByteArray, shownStart);
        const PromptText text = promptTextFromBytes(bytes, 16);
        // bytes keeps the input in full even when the shown form is cut; saving relies on that.
        QVERIFY(text.bytes == bytes);
        QCOMPARE(text.cut, cut);
        QVERIFY(text.shownBytes().startsWith(shownStart));
        // fromUtf8 puts a replacement character where a sequence is broken, so the round trip
        // gives the same bytes only if no character was split.
        QVERIFY(QString::fromUtf8(text.shownBytes()).toUtf8() == text.shownBytes()); // whole characters
        // Every line keeps its line end.
        QCOMPARE(text.shownBytes().count('\n'), bytes.count('\n'));
        QCOMPARE(text.shownBytes().count('\r'), bytes.count('\r'));
        if (!cut)
            QVERIFY(text.shownBytes() == bytes);
        else
            QVERIFY(text.shownBytes().contains(u"此行过长"_qs.toUtf8()));
    }

    // The flag alone stands in for a running generation. The edit is real, so it is the flag that
    // stops the write, and the user is told so on the console.
    void nothingIsWrittenWhileGenerating()
    {
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "old");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        state.setState([&] { state.isGenerating = true; });
        state.promptDisplayController->setPlainText(u"edit"_qs);
        console::Capture console;
        finish(state._saveEditedPrompt());
        QCOMPARE(console.lines(), QStringList{u"正在生成提示词，暂时无法保存手动编辑。"_qs});
        QCOMPARE(readAll(prompt), QByteArray("old"));
    }

    void aFailedWriteBackIsReported()
    {
        QTemporaryDir project;
        const QString folder = project.path() + u"/.qzr_prompts"_qs;
        makeFile(folder + u"/prompt_20240101_090000.txt"_qs, "old");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        // The prompt folder went: the file can no longer be written.
        QVERIFY(QDir(folder).removeRecursively());
        state.promptDisplayController->setPlainText(u"edit"_qs);
        finish(state._saveEditedPrompt());
        QVERIFY(workspace.platform.messages.last().text.startsWith(u"保存改动失败: "_qs));
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::error);
        // The edit stays in the display after the failure, so the user's text is not lost along
        // with the file.
        QCOMPARE(state.promptDisplayController->toPlainText(), u"edit"_qs);
    }

    void aRootWithoutPromptFolderShowsAnEmptyHistoryAndCreatesNothing()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        console::Capture console;
        MyHomePageState& state = workspace.startOn(project.path());
        QVERIFY(state.savedPromptFiles.isEmpty());
        // Opening a project only looks for the folder. It is created on the first call that needs
        // it, as the next test shows.
        QVERIFY(!QFileInfo::exists(project.path() + u"/.qzr_prompts"_qs));
        QVERIFY(console.contains(u"提示词目录不存在: "_qs + project.path() + u"/.qzr_prompts"));
    }

    void thePromptFolderIsCreatedOnDemand()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        console::Capture console;
        const std::optional<QString> folder = finish(state._getOrCreatePromptsSaveDirectory());
        QCOMPARE(folder, project.path() + u"/.qzr_prompts"_qs);
        QVERIFY(QFileInfo(*folder).isDir());
        QVERIFY(console.contains(u"已创建提示词保存目录: "_qs + *folder));

        // Without a root there is nowhere to put it.
        state.setState([&] { state.initialDirectoryPath.reset(); });
        QCOMPARE(finish(state._getOrCreatePromptsSaveDirectory()), std::nullopt);
        QCOMPARE(workspace.platform.messages.last().text, u"请先选择工作目录以保存提示词"_qs);
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::warning);
        QCOMPARE(workspace.platform.messages.last().duration, 4000ms);
    }

    // The folder exists but cannot be listed: here because no file descriptor is left, which
    // stops even root (the test may run as root, for whom permissions stop nothing).
    void aPromptFolderThatCannotBeListedIsReported()
    {
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "p");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        QCOMPARE(state.savedPromptFiles, QStringList{prompt});
        console::Capture console;

        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        // Descriptors are numbered lowest free first, and the limit bounds the number.
        const int lowestFree = ::dup(0);
        // dup gives the lowest free number. If that is 23, then 0 to 22 are all taken, and a limit
        // of 23 leaves no number for a new descriptor. Those already open keep working.
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        // Only the soft limit changes. The hard limit stays as it was, so the old value can be
        // restored without special rights.
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        // A QCoro task starts running at the call and goes on to its first suspension, so the
        // folder has to be opened in here, while the limit is tight. The limit is lifted before
        // finish because the event loop and the message may need descriptors of their own.
        QCoro::Task<> loading = state._loadSavedPrompts();
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        finish(std::move(loading));

        QVERIFY2(console.anyStartsWith(u"加载提示词文件列表失败: "_qs), qPrintable(console.lines().join(u'\n')));
        // The list from the first load is dropped too: after a failed listing no old entries stay
        // selectable.
        QVERIFY(state.savedPromptFiles.isEmpty());
        QVERIFY(!state.selectedPromptFile);
        QVERIFY(workspace.platform.messages.last().text.startsWith(u"加载历史提示词失败: "_qs));
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::warning);
    }

    // A prompt folder that is itself a link may lead anywhere outside the project: its prompts
    // are not listed, and a generation or a screenshot writes nothing where it leads.
    void aPromptFolderThatIsALinkIsNeitherReadNorWritten()
    {
        QTemporaryDir project;
        const QString elsewhere = project.path() + u"/elsewhere"_qs;
        const QString foreign = makeFile(elsewhere + u"/prompt_20240101_090000.txt"_qs, "not this project's");
        // What looks like a killed write's leftover there is not this program's to remove.
        QFile leftover(elsewhere + u"/prompt_20240101_090000.txt.Ab12Cd"_qs);
        // The flush comes before the time is set, since bytes still in the buffer would be written
        // on closing and make the file look new again.
        QVERIFY(leftover.open(QIODevice::WriteOnly) && leftover.write("x") == 1 && leftover.flush());
        // An age of one hour makes it look like something long abandoned, which a clean-up could
        // take for its own.
        QVERIFY(leftover.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        leftover.close();
        const QString folder = project.path() + u"/root/.qzr_prompts"_qs;
        QVERIFY(QDir().mkpath(project.path() + u"/root"_qs));
        QVERIFY(QFile::link(elsewhere, folder));
        TestWorkspace workspace;
        console::Capture console;
        MyHomePageState& state = workspace.startOn(project.path() + u"/root"_qs);
        QVERIFY(state.savedPromptFiles.isEmpty());
        QVERIFY(!state.promptDisplayController->toPlainText().contains(u"not this"_qs));
        QVERIFY(workspace.platform.hasMessage(u"加载历史提示词失败: 提示词目录是一个链接，不会读写它所指向的位置: "_qs
                                              + folder));

        // Clears the remembered folder, so that the call has to work out and check the path again.
        state.setState([&] { state.promptsSaveDirectoryPath.reset(); });
        QCOMPARE(finish(state._getOrCreatePromptsSaveDirectory()), std::nullopt);
        QCOMPARE(workspace.platform.messages.last().text,
                 u"无法创建或访问提示词保存目录: 提示词目录是一个链接，不会读写它所指向的位置: "_qs + folder);
        // An exact list covers both directions: the old leftover was not removed, and nothing was
        // added behind the link. entryList sorts by name, so the shorter name comes first.
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files),
                 QStringList({QFileInfo(foreign).fileName(), QFileInfo(leftover).fileName()}));
    }

    void aPromptFolderThatCannotBeCreatedIsReported()
    {
        QTemporaryDir project;
        // A plain file holds the folder's name, so creating the folder fails for any user, root
        // included.
        makeFile(project.path() + u"/.qzr_prompts"_qs, "a file in the way");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        QCOMPARE(finish(state._getOrCreatePromptsSaveDirectory()), std::nullopt);
        QVERIFY(workspace.platform.messages.last().text.startsWith(u"无法创建或访问提示词保存目录: "_qs));
        // This is an error, whereas a project without a chosen root gives only a warning.
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::error);
    }
};

QTEST_MAIN(TestPromptHistory)
#include "test_prompt_history.moc"
