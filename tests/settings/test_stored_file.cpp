/*
 * Fills a started workspace with fixed values, saves it through _saveState and compares the
 * preferences file with an exact byte string. The _data slot supplies a logged-out and a logged-in
 * row, and QTest runs the function of the same name once for each. The expected text is indented
 * JSON with its keys in alphabetical order and a closing newline, so a change of order,
 * indentation or escaping fails the test even where the parsed values stay equal.
 */
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QTest>
#include <QTextDocument>

using namespace tavrin;
using namespace tavrin::test;

// The preferences file is the user's: for the same workspace a save writes the same bytes,
// whatever way the program comes to write them.
class TestStoredFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void aWorkspaceIsStoredByteForByte_data()
    {
        // QFETCH looks these columns up by name and type, so renaming or retyping one means
        // changing the test body too.
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray common
            = "    \"anonymizationRules\": \"[{\\\"id\\\":\\\"1\\\",\\\"originalString\\\":\\\"Acme\\\","
              "\\\"placeholder\\\":\\\"COMPANY_1\\\"}]\",\n"
              "    \"codeGenerationMode\": \"keyChanges\",\n"
              "    \"currentDirectoryPath\": \"/projects/demo/src\",\n"
              "    \"directoryMode\": \"automatic\",\n"
              "    \"initialDirectoryPath\": \"/projects/demo\",\n";
        // The paths stand in the order the test inserts them, b.txt before a.txt, so a save that
        // sorted the selection would fail. There is no comma at the end because sendMode is the
        // last key when logged out; the logged-in row adds the comma before userPhoneNumber.
        const QByteArray tail = "    \"projectIntro\": \"A demo\\nwith two lines\",\n"
                                "    \"promptText\": \"Why? 为什么\",\n"
                                "    \"selectedPaths\": [\n"
                                "        \"/projects/demo/src/b.txt\",\n"
                                "        \"/projects/demo/a.txt\"\n"
                                "    ],\n"
                                "    \"sendMode\": \"compressedAndAnonymized\"";
        QTest::newRow("logged out") << false
                                    << QByteArray("{\n" + common + "    \"isLoggedIn\": false,\n" + tail + "\n}\n");
        QTest::newRow("logged in") << true
                                   << QByteArray("{\n" + common + "    \"isLoggedIn\": true,\n" + tail
                                                 + ",\n    \"userPhoneNumber\": \"13800000000\"\n}\n");
    }

    void aWorkspaceIsStoredByteForByte()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QByteArray, expected);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        // Set after start() has let the restore settle, so the restore cannot overwrite these
        // values.
        state.setState([&] {
            state.initialDirectoryPath = u"/projects/demo"_qs;
            state.currentDirectoryPath = u"/projects/demo/src"_qs;
            state.selectedFilePaths.insert(u"/projects/demo/src/b.txt"_qs);
            state.selectedFilePaths.insert(u"/projects/demo/a.txt"_qs);
            state.projectIntroController->setPlainText(u"A demo\nwith two lines"_qs);
            state.promptTextController->setPlainText(u"Why? 为什么"_qs);
            state.codeGenerationMode = CodeGenerationMode::keyChanges;
            state.directoryMode = DirectoryMode::automatic;
            state.sendMode = SendMode::compressedAndAnonymized;
            state.anonymizationRules = {{u"1"_qs, u"Acme"_qs, u"COMPANY_1"_qs}};
            state.isLoggedIn = loggedIn;
            if (loggedIn) {
                state.userPhoneNumber = u"13800000000"_qs;
                // Gives the last check of this test something to look for: the expected bytes hold
                // the phone number but no token.
                state.userApiToken = u"secret-token"_qs;
            }
        });
        finish(state._saveState());
        QCOMPARE(readAll(workspace.preferencesPath()), expected);
        // The token never reaches the preferences file.
        QVERIFY(!readAll(workspace.preferencesPath()).contains("secret-token"));
    }
};

QTEST_MAIN(TestStoredFile)
#include "test_stored_file.moc"
