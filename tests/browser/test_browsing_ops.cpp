/*
 * Checks folder listing and the moves between folders: picking a project root, opening a folder,
 * going up, and what happens when these fail. The listing tests call listFolderForBrowsing()
 * directly on a temporary folder. The others start a workspace, run one of the state's methods,
 * and compare the state, the messages shown and the stored preferences. The picker's answer has to
 * be queued before _pickDirectory() is called, and where work goes on after a call returns,
 * finish() or settle() comes before the checks.
 */
#include "browser/directory_listing.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/prompt_display_document.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {
// Adds a slash to folders, so that one list comparison covers both order and kind: a folder at
// /r/beta reads "beta/", a file there "beta".
QStringList names(const QList<DirectoryEntry>& entries)
{
    QStringList result;
    for (const DirectoryEntry& entry : entries)
        result.append(QFileInfo(entry.path).fileName() + (entry.isFolder ? u"/" : u""));
    return result;
}

} // namespace

class TestBrowsingOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function, so a test does not depend on the echo setting
    // left by the one before it.
    void init() { console::setEchoToStandardError(false); }

    // Folders come before files, and names starting with a dot are left out. Within a group case
    // does not count: by plain code order Zeta would come before beta and Beta.txt before
    // alpha.txt. Ärger.txt comes last, so the order is not a dictionary's, which would put Ä next
    // to A.
    void listingFiltersAndOrders()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        makeFolder(root + u"/Zeta"_qs);
        makeFolder(root + u"/beta"_qs);
        makeFile(root + u"/alpha.txt"_qs);
        makeFile(root + u"/Beta.txt"_qs);
        makeFolder(root + u"/.git"_qs);
        makeFile(root + u"/.editorconfig"_qs);
        makeFolder(root + u"/.qzr_prompts"_qs);
        makeFile(root + u"/Ärger.txt"_qs);
        // The first argument is the target, the second the link. A link to a folder is listed
        // among the folders; one whose target does not exist is still listed, as a file.
        QVERIFY(QFile::link(root + u"/beta"_qs, root + u"/link-to-folder"_qs));
        QVERIFY(QFile::link(root + u"/nowhere"_qs, root + u"/broken-link"_qs));

        const QList<DirectoryEntry> entries = listFolderForBrowsing(root);
        QCOMPARE(names(entries),
                 QStringList({u"beta/"_qs, u"link-to-folder/"_qs, u"Zeta/"_qs, u"alpha.txt"_qs, u"Beta.txt"_qs,
                              u"broken-link"_qs, u"Ärger.txt"_qs}));
        QCOMPARE(entries.first().path, root + u"/beta"_qs);
    }

    void listingFailures()
    {
        QTemporaryDir dir;
        const QString missing = dir.path() + u"/gone"_qs;
        // Caught by hand so that the text can be compared too: a fixed prefix followed by the path
        // asked for.
        try {
            listFolderForBrowsing(missing);
            QFAIL("a missing folder must fail");
        } catch (const Failure& failure) {
            QCOMPARE(failure.description(), u"目录不存在或无法访问: "_qs + missing);
        }
        const QString file = makeFile(dir.path() + u"/plain.txt"_qs);
        // A path that exists but is a plain file fails with the same exception type as a missing
        // folder.
        QVERIFY_THROWS_EXCEPTION(Failure, listFolderForBrowsing(file));
    }

    void pickingARootListsItAndLoadsItsHistory()
    {
        QTemporaryDir old;
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/main.c"_qs);
        const QString prompt = makeFile(root + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "hello");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(old.path(), old.path());
        // A leftover selection from the old root; the file is not created, since the set holds
        // just its path.
        state.setState([&] { state.selectedFilePaths.insert(old.path() + u"/x"_qs); });
        QSignalSpy scrolled(state.fileListScrollController, &ScrollHandle::jumpToTopRequested);

        workspace.platform.queueDirectoryPick(root);
        finish(state._pickDirectory());
        TestWorkspace::settle();

        QCOMPARE(workspace.platform.directoryPickRequests.last().first, u"请选择工作目录"_qs);
        QCOMPARE(workspace.platform.directoryPickRequests.last().second, old.path());
        QCOMPARE(state.initialDirectoryPath, root);
        QCOMPARE(state.currentDirectoryPath, root);
        QVERIFY(state.selectedFilePaths.isEmpty());
        // The prompt folder starts with a dot, so main.c is the one row, although the prompt lies
        // under the same root.
        QCOMPARE(names(state.directoryEntries), QStringList{u"main.c"_qs});
        QCOMPARE(state.promptsSaveDirectoryPath, root + u"/.qzr_prompts"_qs);
        QCOMPARE(state.savedPromptFiles, QStringList{prompt});
        QCOMPARE(state.selectedPromptFile, prompt);
        QCOMPARE(state.promptDisplayController->toPlainText(), u"hello"_qs);
        QVERIFY(!state.isLoading);
        QVERIFY(scrolled.count() >= 1);
        QCOMPARE(workspace.storedPreferences()[u"initialDirectoryPath"_qs].toString(), root);
        QCOMPARE(workspace.storedPreferences()[u"selectedPaths"_qs].toArray().size(), 0);
    }

    // The root does not change here, so emptying the selection must not hang on a difference
    // between the old and the new path.
    void pickingTheSameRootAgainEmptiesTheSelection()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path(), project.path());
        state.setState([&] { state.selectedFilePaths.insert(project.path() + u"/a"_qs); });
        workspace.platform.queueDirectoryPick(project.path());
        finish(state._pickDirectory());
        TestWorkspace::settle();
        QVERIFY(state.selectedFilePaths.isEmpty());
    }

    void cancellingThePickerKeepsWhatWasShown()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/main.c"_qs);
        const QString prompt = makeFile(root + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "shown");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root, root);
        const QList<DirectoryEntry> entriesBefore = state.directoryEntries;

        workspace.platform.queueDirectoryPick(std::nullopt);
        finish(state._pickDirectory());

        QCOMPARE(state.directoryEntries, entriesBefore);
        QCOMPARE(state.savedPromptFiles, QStringList{prompt});
        QCOMPARE(state.selectedPromptFile, prompt);
        QCOMPARE(state.promptDisplayController->toPlainText(), u"shown"_qs);
        QCOMPARE(state.promptsSaveDirectoryPath, root + u"/.qzr_prompts"_qs);
        QCOMPARE(state.initialDirectoryPath, root);
        QVERIFY(!state.isLoading);
        const ShownMessage& message = workspace.platform.messages.last();
        QCOMPARE(message.text, u"您取消了目录选择"_qs);
        QCOMPARE(message.duration, 2000ms);
    }

    // A generation that ends while the picker is open selects its new prompt; cancelling the
    // picker afterwards must not put the older history back over it.
    void cancellingThePickerKeepsWhatFinishedMeanwhile()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/main.c"_qs);
        const QString older = makeFile(root + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "older");
        const QString newer = makeFile(root + u"/.qzr_prompts/prompt_20240315_142600.txt"_qs, "newer");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root, root);

        workspace.platform.queueDirectoryPick(std::nullopt);
        // A QCoro task starts running when it is called, so the pick is already under way, waiting
        // for its answer, when the state is changed below.
        QCoro::Task<> picking = state._pickDirectory();
        // What the generation's reload of the history leaves, before the picker answers.
        state.setState([&] {
            state.savedPromptFiles = {newer, older};
            state.selectedPromptFile = newer;
            state.promptDisplayController->showPrompt(newer, promptTextFromBytes("newer"));
        });
        // Tasks can be moved but not copied. finish() now lets the picker answer, and the
        // cancelled pick runs on to its end.
        finish(std::move(picking));

        QCOMPARE(state.savedPromptFiles, QStringList({newer, older}));
        QCOMPARE(state.selectedPromptFile, newer);
        QCOMPARE(state.promptDisplayController->toPlainText(), u"newer"_qs);
        QCOMPARE(state.promptsSaveDirectoryPath, root + u"/.qzr_prompts"_qs);
        QVERIFY(!state.directoryEntries.isEmpty());
    }

    void aFailingPickerIsReported()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        // Made before the pick, so that it catches the line written on failure. The console and
        // the user get the same reason behind different prefixes.
        console::Capture console;
        workspace.platform.queueDirectoryPickFailure(u"no such folder"_qs);
        finish(state._pickDirectory());
        QVERIFY(console.contains(u"选择目录时出错: no such folder"_qs));
        QVERIFY(!state.isLoading);
        QCOMPARE(workspace.platform.messages.last().text, u"选择目录失败: no such folder"_qs);
        QCOMPARE(workspace.platform.messages.last().duration, 3000ms);
    }

    void openingAFolderThatVanishedKeepsThePath()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString sub = makeFolder(root + u"/sub"_qs);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root, root);
        // Removed after the workspace has started, so that the load below is the one that meets
        // the missing folder.
        QDir(sub).removeRecursively();

        state._loadDirectoryContents(sub);
        TestWorkspace::settle();
        QCOMPARE(state.currentDirectoryPath, root);
        QVERIFY(state.directoryEntries.isEmpty());
        QVERIFY(!state.isLoading);
        QCOMPARE(workspace.platform.messages.last().text, u"加载目录内容失败: 目录不存在或无法访问: "_qs + sub);
        QCOMPARE(workspace.platform.messages.last().duration, 3000ms);
    }

    void aFailedStartUpListingResetsTheProject()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path(), project.path());
        const qsizetype messagesBefore = workspace.platform.messages.size();
        console::Capture console;
        const QString gone = project.path() + u"/gone"_qs;
        // The second argument marks the load as the one at start-up. A failure then goes to the
        // console and unsets both paths, where an ordinary load keeps the path and shows a
        // message.
        state._loadDirectoryContents(gone, true);
        TestWorkspace::settle();
        QVERIFY(console.contains(u"Initial directory load failed for '"_qs + gone + u"', resetting paths."));
        QVERIFY(!state.initialDirectoryPath && !state.currentDirectoryPath);
        // toString() gives an empty string for a missing key as well, so either way of clearing
        // the setting passes.
        QCOMPARE(workspace.storedPreferences()[u"initialDirectoryPath"_qs].toString(), QString());
        // No listing message; only the history reload's note that there is no root.
        for (qsizetype i = messagesBefore; i < workspace.platform.messages.size(); ++i)
            QVERIFY(!workspace.platform.messages[i].text.startsWith(u"加载目录内容失败"_qs));
    }

    // Starts two levels down, in a/b. Two steps lead through a to the root; the third, made at the
    // root, is answered with a message.
    void goingUp()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString sub = makeFolder(root + u"/a"_qs);
        const QString deeper = makeFolder(sub + u"/b"_qs);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root, deeper);

        state._navigateBack();
        TestWorkspace::settle();
        QCOMPARE(state.currentDirectoryPath, sub);
        state._navigateBack();
        TestWorkspace::settle();
        QCOMPARE(state.currentDirectoryPath, root);

        state._navigateBack();
        QCOMPARE(workspace.platform.messages.last().text, u"已在顶层目录"_qs);
        QCOMPARE(workspace.platform.messages.last().duration, 1000ms);
    }

    // The folder on show lies in another temporary folder, so its parent is outside the root too.
    // The warning names that parent, elsewhere.path(), not the folder being left.
    void goingUpFromOutsideTheRootReturnsToTheRoot()
    {
        QTemporaryDir project;
        QTemporaryDir elsewhere;
        const QString root = makeFolder(project.path() + u"/root"_qs);
        const QString outside = makeFolder(elsewhere.path() + u"/x"_qs);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root, outside);
        console::Capture console;
        state._navigateBack();
        TestWorkspace::settle();
        QVERIFY(console.contains(u"警告: 尝试返回的路径 '"_qs + elsewhere.path() + u"' 超出初始目录 '" + root
                                 + u"' 范围，将导航回初始目录"));
        QCOMPARE(state.currentDirectoryPath, root);
    }
};

// QTEST_MAIN supplies main(). The .moc include after it is needed because a Q_OBJECT class is
// declared in a .cpp; without it the program does not link.
QTEST_MAIN(TestBrowsingOps)
#include "test_browsing_ops.moc"
