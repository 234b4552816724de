/*
 * Exercises the life of the workspace state: its values right after construction, the storing of
 * the request fields when focus leaves them, its release, and the closing of the window. Most
 * tests start a state through TestWorkspace, whose platform records pauses and window destruction
 * and holds the close listener that the tests call by hand. The work behind a focus change or a
 * close request is given time by settle(), so the stored files and counters are read after it.
 */
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace tavrin;
using namespace tavrin::test;

class TestWorkspaceState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void constructionGivesTheInitialValues()
    {
        TestWorkspace workspace;
        // Constructed directly and not through start(), so the values below are those of the
        // constructor alone.
        MyHomePageState state(workspace.platform, *workspace.preferences, workspace.secrets);
        QVERIFY(!state.initialDirectoryPath);
        QVERIFY(!state.currentDirectoryPath);
        QVERIFY(state.directoryEntries.isEmpty());
        // Loading counts as under way from the outset, before any load has been started.
        QVERIFY(state.isLoading);
        QVERIFY(state.promptTextController->isEmpty());
        QVERIFY(state.projectIntroController->isEmpty());
        QCOMPARE(state.appTitle, u"Tavrin v0.1.317"_qs);
        QCOMPARE(state.codeGenerationMode, CodeGenerationMode::completeCode);
        QCOMPARE(state.directoryMode, DirectoryMode::manual);
        QCOMPARE(state.sendMode, SendMode::original);
        QVERIFY(!state.isGenerating);
        QVERIFY(!state.isLoggedIn);
        QVERIFY(!state.userPhoneNumber && !state.userApiToken);
        QVERIFY(!state.isLoggingIn);
        QVERIFY(!state.isFullScreenEditorVisible && !state.fullScreenEditorOverlay);
        QVERIFY(state.anonymizationRules.isEmpty());
        QVERIFY(state.savedPromptFiles.isEmpty() && !state.selectedPromptFile && !state.promptsSaveDirectoryPath);
        QVERIFY(state.screenshotPaths.isEmpty());
        QCOMPARE(state.maxScreenshots, 5);
        // Each handle is its own object.
        QVERIFY(state.projectIntroFocusNode != state.promptTextFocusNode);
        QVERIFY(state.promptTextController != state.projectIntroController);
        // Construction registers nothing and starts nothing.
        QVERIFY(!workspace.platform.closeListener);
        QVERIFY(!QFile::exists(workspace.preferencesPath()));
    }

    // Storing depends on focus having left both fields, not just the one that was edited.
    void leavingBothRequestFieldsStoresTheSettingsOnce()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();

        state.projectIntroFocusNode->setHasFocus(true);
        state.projectIntroController->setPlainText(u"intro"_qs);
        // Straight from one field into the other: nothing is stored.
        state.projectIntroFocusNode->setHasFocus(false);
        state.promptTextFocusNode->setHasFocus(true);
        TestWorkspace::settle();
        // A missing key also reads as an empty string, so this holds whether or not a preferences
        // file exists yet.
        QCOMPARE(workspace.storedPreferences()[u"projectIntro"_qs].toString(), QString());

        state.promptTextController->setPlainText(u"question"_qs);
        state.promptTextFocusNode->setHasFocus(false);
        TestWorkspace::settle();
        // The text of the first field is stored now, together with that of the second.
        QCOMPARE(workspace.storedPreferences()[u"projectIntro"_qs].toString(), u"intro"_qs);
        QCOMPARE(workspace.storedPreferences()[u"promptText"_qs].toString(), u"question"_qs);
    }

    void releaseClosesAnOpenFullScreenEditorFirst()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        // The state holds only a plain pointer to this local, and the overlay is destroyed before
        // the workspace at the end of the test. That is why the state is released explicitly
        // below, while the overlay still exists.
        OverlayHandle overlay;
        QSignalSpy removed(&overlay, &OverlayHandle::removeRequested);
        state.setState([&] {
            state.isFullScreenEditorVisible = true;
            state.fullScreenEditorOverlay = &overlay;
        });
        QVERIFY(workspace.platform.closeListener);
        // Destroys the state, so the reference above must not be used from here on.
        workspace.state.reset();
        QCOMPARE(removed.count(), 1);
        // The listener goes with the state, so a later close request cannot call into a destroyed
        // object.
        QVERIFY(!workspace.platform.closeListener);
    }

    void closingSavesThenDestroysTheWindow_data()
    {
        // The edited prompt must reach its file whether or not the viewer has focus when the
        // window closes.
        QTest::addColumn<bool>("viewerFocused");
        QTest::newRow("viewer focused") << true;
        QTest::newRow("viewer not focused") << false;
    }
    void closingSavesThenDestroysTheWindow()
    {
        QFETCH(bool, viewerFocused);
        QTemporaryDir project;
        // The file has to exist before start(), which is expected to select it.
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "old");
        TestWorkspace workspace;
        // Written before start(), which loads it. The raw string ends with the opening quote of
        // the path, giving for instance {"initialDirectoryPath": "/tmp/x"}.
        workspace.writePreferences(QByteArray(R"({"initialDirectoryPath": ")") + project.path().toUtf8() + "\"}");
        MyHomePageState& state = workspace.start();
        QCOMPARE(state.selectedPromptFile, prompt);

        if (viewerFocused)
            state.promptDisplayFocusNode->setHasFocus(true);
        state.promptDisplayController->setPlainText(u"edited"_qs);
        state.promptTextController->setPlainText(u"asked on close"_qs);
        console::Capture console;
        // Stands for the user's close request: the listener is called directly, and its work
        // finishes during settle().
        workspace.platform.closeListener();
        TestWorkspace::settle();

        QCOMPARE(workspace.platform.destroyCount, 1);
        // Comparing the whole list checks both that there was one pause and that it lasted 50 ms.
        QCOMPARE(workspace.platform.pauses, QList<std::chrono::milliseconds>{std::chrono::milliseconds(50)});
        // Prevention stays on after the close, which is how a later request can tell that one has
        // already been handled.
        QVERIFY(workspace.platform.closePrevention);
        QVERIFY(console.contains(u"State saved successfully on close."_qs));
        QVERIFY(!state.promptDisplayFocusNode->hasFocus());
        QFile file(prompt);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole content is compared, so the edit must replace "old" and not be added to it.
        QCOMPARE(file.readAll(), QByteArray("edited"));
        QCOMPARE(workspace.storedPreferences()[u"promptText"_qs].toString(), u"asked on close"_qs);
    }

    void aSecondCloseRequestWhileSavingStopsWithoutSaving()
    {
        TestWorkspace workspace;
        workspace.start();
        console::Capture console;
        workspace.platform.closeListener();
        // The first request is in its 50 ms wait; the second comes after it turned prevention on.
        TestWorkspace::settle();
        workspace.platform.closeListener();
        TestWorkspace::settle();
        // The second request prints this line and stops, so the window is not destroyed twice.
        QVERIFY(console.contains(u"Close event already prevented. Skipping save or force closing might be needed."_qs));
        QCOMPARE(workspace.platform.destroyCount, 1);
    }

    // Two requests made at once: the one that comes second to the prevention check stops
    // there, and the first saves and destroys the window once.
    void twoOverlappingCloseRequestsSaveOnce()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        state.promptTextController->setPlainText(u"asked on close"_qs);
        console::Capture console;
        workspace.platform.closeListener();
        workspace.platform.closeListener();
        TestWorkspace::settle();
        // Both requests went through the pause, so the prevention check comes after it. Only then
        // do they part: one saves, the other prints the skip message.
        QCOMPARE(workspace.platform.pauses.size(), 2);
        QCOMPARE(console.lines().count(u"State saved successfully on close."_qs), 1);
        QCOMPARE(
            console.lines().count(u"Close event already prevented. Skipping save or force closing might be needed."_qs),
            1);
        QCOMPARE(workspace.platform.destroyCount, 1);
        QCOMPARE(workspace.storedPreferences()[u"promptText"_qs].toString(), u"asked on close"_qs);
    }

    void aFailedSaveOnCloseStillDestroysTheWindow()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        // A new login whose token the credential store cannot take.
        state.setState([&] {
            state.isLoggedIn = true;
            state.userApiToken = u"t"_qs;
        });
        // Switched off only after start(), so the initial load is not affected and the failure
        // falls on the save made by the close.
        workspace.secrets.available = false;
        console::Capture console;
        workspace.platform.closeListener();
        TestWorkspace::settle();
        // Only the fixed beginning is compared; the rest is the text of the error.
        QVERIFY(console.anyStartsWith(u"Error saving state on window close: "_qs));
        // A failed save must not leave the user with a window that cannot be closed.
        QCOMPARE(workspace.platform.destroyCount, 1);
    }
};

QTEST_MAIN(TestWorkspaceState)
#include "test_workspace_state.moc"
