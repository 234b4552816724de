/*
 * Checks how the settings and the login survive starts, saves, logouts and closes. A typical case
 * puts a preferences file and credential entries in place, calls start() so that the restore reads
 * them, changes the returned state, and then compares the file, the credential entries, the
 * console lines and the messages shown. The order matters: what the restore should see must be
 * there before start(), and a save is run to its end with finish() before its result is read. The
 * token belongs in the credential store and the other settings in the JSON file, so login cases
 * look at both.
 */
#include "common/debug_console.h"
#include "common/failure.h"
#include "settings/keychain_secret_store.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <sys/stat.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {
// QJsonObject keeps its keys sorted, so the order in which a case lists its settings does not
// reach the file.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// Whether a Secret Service answers here; the test command starts one and requires it.
bool systemStoreAnswers(SecretStore& store)
{
    // Being set is enough, even to an empty value. With it, a service that does not answer ends
    // the whole run through qFatal instead of giving a quiet skip.
    const bool required = qEnvironmentVariableIsSet("TAVRIN_REQUIRE_KEYRING");
    // Without a session bus the store's first call waits for one to appear.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !required)
        return false;
    try {
        // The probe only deletes, so it leaves no secret behind in a real keyring. waitFor() runs
        // the event loop until the task ends and rethrows its exception here, which is what the
        // catch below relies on.
        QCoro::waitFor(store.remove(u"probe"_qs));
        return true;
    } catch (const Failure& failure) {
        if (required)
            qFatal("no Secret Service: %s", qPrintable(failure.description()));
        return false;
    }
}
} // namespace

// A slot with a _data partner runs once for each row added there. The class has no fields, so
// nothing is carried from one case to the next through it, and a case can be run alone.
class TestSettingsOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Cases that check console
    // lines collect them with a console::Capture instead.
    void init() { console::setEchoToStandardError(false); }

    // Nothing is written before start() and no save is called here, so the file read below comes
    // from the start-up itself and shows the defaults.
    void firstRunStoresTheEmptyWorkspace()
    {
        // Made before start(), because the first lines compared below are printed during it.
        console::Capture console;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();

        // Only the first four lines are compared, in their order; what is printed after them is
        // left open.
        QCOMPARE(console.lines().mid(0, 4),
                 QStringList(
                     {u"Attempting to load state..."_qs, u"User is not logged in."_qs,
                      u"State loaded: initialDir=null, currentDir=null, selections=0, dirMode=DirectoryMode.manual"_qs,
                      u"Both initial and current directory paths are invalid or missing."_qs}));
        QVERIFY(!state.isLoading);
        QVERIFY(!state.initialDirectoryPath);

        const QJsonObject stored = workspace.storedPreferences();
        const QStringList expectedKeys{u"initialDirectoryPath"_qs, u"currentDirectoryPath"_qs,
                                       u"selectedPaths"_qs,        u"projectIntro"_qs,
                                       u"promptText"_qs,           u"codeGenerationMode"_qs,
                                       u"directoryMode"_qs,        u"sendMode"_qs,
                                       u"anonymizationRules"_qs,   u"isLoggedIn"_qs};
        // Sorting both lists makes this a check of the exact set of keys: one key more or less
        // fails, their order does not. The phone number and the token therefore have no key at all
        // while nobody is logged in.
        QStringList keys = stored.keys();
        keys.sort();
        QStringList expectedSorted = expectedKeys;
        expectedSorted.sort();
        QCOMPARE(keys, expectedSorted);
        // A path the state does not have is stored as an empty text, not as null and not by
        // leaving the key out. Comparing QJsonValue keeps that difference; toString() would give
        // an empty text in all three cases.
        QCOMPARE(stored[u"initialDirectoryPath"_qs], QJsonValue(u""_qs));
        QCOMPARE(stored[u"currentDirectoryPath"_qs], QJsonValue(u""_qs));
        QCOMPARE(stored[u"isLoggedIn"_qs], QJsonValue(false));
        // The rules are JSON inside a JSON text, so having none is stored as the two-character
        // text [] and not as an empty array.
        QCOMPARE(stored[u"anonymizationRules"_qs], QJsonValue(u"[]"_qs));
        QCOMPARE(stored[u"codeGenerationMode"_qs], QJsonValue(u"completeCode"_qs));
        // With no root the history reload says so.
        QVERIFY(workspace.platform.hasMessage(u"请先选择工作目录以保存提示词"_qs));
    }

    // The three modes stored here differ from the defaults completeCode, manual and original, so a
    // mode that was not read back would fail its comparison.
    void everySettingIsRestored()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString current = makeFolder(root + u"/src"_qs);
        makeFile(current + u"/main.c"_qs);
        TestWorkspace workspace;
        workspace.writePreferences(json({
            {u"initialDirectoryPath"_qs, root},
            {u"currentDirectoryPath"_qs, current},
            {u"selectedPaths"_qs, QJsonArray{u"/x/a"_qs, u"/x/b"_qs, u"/x/a"_qs}},
            {u"projectIntro"_qs, u"介绍"_qs},
            {u"promptText"_qs, u"Why?\nBecause."_qs},
            {u"codeGenerationMode"_qs, u"directFileModification"_qs},
            {u"directoryMode"_qs, u"automatic"_qs},
            {u"sendMode"_qs, u"compressedAndAnonymized"_qs},
            {u"anonymizationRules"_qs,
             QString::fromUtf8(R"([{"id":"1","originalString":"Acme","placeholder":"占位符1"}])")},
            {u"isLoggedIn"_qs, false},
        }));
        console::Capture console;
        MyHomePageState& state = workspace.start();

        QCOMPARE(state.initialDirectoryPath, root);
        QCOMPARE(state.currentDirectoryPath, current);
        // The stored list a, b, a becomes a, b: a repeated path is taken once, at its first place.
        // The paths lie outside the root, and the restore keeps them all the same.
        QCOMPARE(state.selectedFilePaths.toList(), QStringList({u"/x/a"_qs, u"/x/b"_qs}));
        QCOMPARE(state.projectIntroController->toPlainText(), u"介绍"_qs);
        QCOMPARE(state.promptTextController->toPlainText(), u"Why?\nBecause."_qs);
        QCOMPARE(state.codeGenerationMode, CodeGenerationMode::directFileModification);
        QCOMPARE(state.directoryMode, DirectoryMode::automatic);
        QCOMPARE(state.sendMode, SendMode::compressedAndAnonymized);
        QCOMPARE(state.anonymizationRules.size(), 1);
        QCOMPARE(state.anonymizationRules[0].placeholder, u"占位符1"_qs);
        // This path has no key in the file; it follows from the restored root.
        QCOMPARE(state.promptsSaveDirectoryPath, root + u"/.qzr_prompts"_qs);
        QVERIFY(!state.isLoading);
        // The count alone does not tell which folder was listed, since the root has an entry too
        // (src). The console line checked below names the folder.
        QCOMPARE(state.directoryEntries.size(), 1);
        QVERIFY(console.contains(u"Loaded 1 anonymization rules."_qs));
        // The number printed is that of the selection after the repeated path is dropped: 2 for
        // the three stored.
        QVERIFY(console.contains(u"State loaded: initialDir="_qs + root + u", currentDir=" + current
                                 + u", selections=2, dirMode=DirectoryMode.automatic"));
        QVERIFY(console.contains(u"Loading directory contents for: "_qs + current));
        // A start-up listing that succeeds stores nothing: the file keeps the repeated path.
        QCOMPARE(workspace.storedPreferences()[u"selectedPaths"_qs].toArray().size(), 3);
    }

    // A stored name must match exactly, case included and without the type in front. Anything else
    // gives completeCode and not a failed restore. The dotted form is how the console prints a
    // mode, as in DirectoryMode.manual, and is not accepted from the file.
    void enumerationNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("keyChanges") << "keyChanges" << int(CodeGenerationMode::keyChanges);
        QTest::newRow("askForMoreFiles") << "askForMoreFiles" << int(CodeGenerationMode::askForMoreFiles);
        QTest::newRow("other case") << "KeyChanges" << int(CodeGenerationMode::completeCode);
        QTest::newRow("unknown") << "fastest" << int(CodeGenerationMode::completeCode);
        QTest::newRow("dotted form") << "CodeGenerationMode.keyChanges" << int(CodeGenerationMode::completeCode);
    }
    void enumerationNames()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        TestWorkspace workspace;
        workspace.writePreferences(json({{u"codeGenerationMode"_qs, stored}}));
        QCOMPARE(int(workspace.start().codeGenerationMode), expected);
    }

    // Only the current folder is gone (it is never created here). The restore then lists the root,
    // makes it the current folder and keeps the selection, unlike the next case, where no folder
    // is left.
    void missingCurrentFolderFallsBackToTheRoot()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/a.txt"_qs);
        TestWorkspace workspace;
        workspace.writePreferences(json({{u"initialDirectoryPath"_qs, root},
                                         {u"currentDirectoryPath"_qs, QString(root + u"/deleted"_qs)},
                                         {u"selectedPaths"_qs, QJsonArray{QString(root + u"/a.txt"_qs)}}}));
        console::Capture console;
        MyHomePageState& state = workspace.start();
        QVERIFY(console.contains(u"Current directory invalid or missing, loading initial directory: "_qs + root));
        QCOMPARE(state.currentDirectoryPath, root);
        QCOMPARE(state.selectedFilePaths.toList(), QStringList{root + u"/a.txt"_qs});
    }

    // With neither folder usable, the root and the selection are cleared both in the state and in
    // the file, while the prompt text, which belongs to no folder, stays. No save is called here:
    // the start-up stores the reset.
    void bothFoldersGoneResetsToNoProject()
    {
        TestWorkspace workspace;
        workspace.writePreferences(json({{u"initialDirectoryPath"_qs, u"/nonexistent/root"_qs},
                                         {u"selectedPaths"_qs, QJsonArray{u"/nonexistent/root/a"_qs}},
                                         {u"promptText"_qs, u"kept"_qs}}));
        MyHomePageState& state = workspace.start();
        QVERIFY(!state.initialDirectoryPath);
        QVERIFY(state.selectedFilePaths.isEmpty());
        QVERIFY(!state.promptsSaveDirectoryPath);
        const QJsonObject stored = workspace.storedPreferences();
        QCOMPARE(stored[u"initialDirectoryPath"_qs].toString(), QString());
        QCOMPARE(stored[u"selectedPaths"_qs].toArray().size(), 0);
        QCOMPARE(stored[u"promptText"_qs].toString(), u"kept"_qs);
    }

    // The first row is not JSON at all. The others parse but hold a value of the wrong type: a
    // number as a path, a list with one member that is not a text, an array where the rules must
    // be a text. One such value is enough to stop the whole restore.
    void aDamagedStoreStopsTheRestoreAndTheNextSaveRepairsIt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("failureStart");
        QTest::newRow("not json") << QByteArray("{oops") << "Failed to load state: ";
        QTest::newRow("number as path") << QByteArray(R"({"initialDirectoryPath": 7})") << "Failed to load state: ";
        QTest::newRow("list with a number")
            << QByteArray(R"({"selectedPaths": ["/a", 2]})") << "Failed to load state: ";
        QTest::newRow("rules not a text") << QByteArray(R"({"anonymizationRules": []})") << "Failed to load state: ";
    }
    void aDamagedStoreStopsTheRestoreAndTheNextSaveRepairsIt()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, failureStart);
        TestWorkspace workspace;
        workspace.writePreferences(content);
        console::Capture console;
        MyHomePageState& state = workspace.start();
        QVERIFY(console.anyStartsWith(failureStart));
        QVERIFY(!state.isLoading);
        QVERIFY(!state.initialDirectoryPath);
        QVERIFY(state.directoryEntries.isEmpty());
        // The user hears of it at the start, before changing anything.
        QCOMPARE(workspace.platform.messages.size(), 1);

        // This first save replaces the damaged file with a complete set of settings. The second
        // one, further down, finds a good file and must neither keep another copy nor tell the
        // user again.
        finish(state._saveState());
        const QJsonObject stored = workspace.storedPreferences();
        QCOMPARE(stored[u"sendMode"_qs].toString(), u"original"_qs);
        QVERIFY(stored[u"selectedPaths"_qs].isArray());

        // What the user had is kept beside, byte for byte, and the user is told once.
        const QString kept = workspace.preferencesPath() + u".damaged-20240315_142507"_qs;
        // The suffix is a constant, so the name of the copy must not depend on when the test runs.
        // The comparison is on raw bytes, because the content need not be JSON.
        QCOMPARE(readAll(kept), content);
        QCOMPARE(workspace.platform.messages.size(), 1);
        // The message was already shown at the start, so the path of the copy has to be settled by
        // then and not first at the save.
        QVERIFY(workspace.platform.messages[0].text.endsWith(kept));
        QCOMPARE(workspace.platform.messages[0].tone, MessageTone::warning);
        finish(state._saveState());
        QCOMPARE(workspace.platform.messages.size(), 1);
        // Two files are the preferences and the one kept copy. A second copy, or a temporary file
        // left by a save, would make three.
        QCOMPARE(QDir(workspace.configDir.path()).entryList(QDir::Files).size(), 2);
    }

    // The login of a damaged file is not lost: the token stays in the credential store until the
    // user logs out, and the user stays logged in across the saves and the next start.
    void aDamagedFileKeepsTheLogin_data()
    {
        // The first text lacks its closing brace, so it does not parse and the phone number in it
        // is lost. The second parses, and its damage is in selectedPaths, so the phone number can
        // still be taken from it.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("phone");
        QTest::newRow("not json") << QByteArray("{\"isLoggedIn\": true, \"userPhoneNumber\": \"13800000000\"")
                                  << QString();
        QTest::newRow("damage before the login keys")
            << QByteArray(R"({"selectedPaths": 3, "isLoggedIn": true, "userPhoneNumber": "13800000000"})")
            << u"13800000000"_qs;
    }
    void aDamagedFileKeepsTheLogin()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, phone);
        TestWorkspace workspace;
        workspace.writePreferences(content);
        workspace.secrets.entries.insert(u"userApiToken"_qs, u"kept-token"_qs);
        console::Capture console;
        MyHomePageState& state = workspace.start();
        QVERIFY(console.anyStartsWith(u"Failed to load state: "_qs));
        // This holds for the row that does not parse as well: the phone number comes out empty
        // there, but the token is not in the file and so is untouched by its damage.
        QVERIFY(state.isLoggedIn);
        QCOMPARE(state.userApiToken, u"kept-token"_qs);
        QCOMPARE(state.userPhoneNumber.value_or(QString()), phone);

        // The user's first change stores the settings: the token is not touched.
        state.setState([&] { state.sendMode = SendMode::compressedAndAnonymized; });
        // A save made with the user taken for logged out would delete the token, as a logout does.
        // That is why the credential entry and the stored isLoggedIn are both checked after it.
        finish(state._saveState());
        QCOMPARE(workspace.secrets.entries.value(u"userApiToken"_qs), u"kept-token"_qs);
        QCOMPARE(workspace.storedPreferences()[u"isLoggedIn"_qs], QJsonValue(true));

        // A second start on the same workspace, which still has the repaired file and the
        // credential entries. The login now has to come back by an ordinary restore, and the
        // reference from the first start is not used any more.
        MyHomePageState& restarted = workspace.start();
        QVERIFY(restarted.isLoggedIn);
        QCOMPARE(restarted.userApiToken, u"kept-token"_qs);
        finish(restarted._saveState());
        QCOMPARE(workspace.secrets.entries.value(u"userApiToken"_qs), u"kept-token"_qs);

        // A logout still forgets it.
        finish(restarted._performLogout());
        QVERIFY(workspace.secrets.entries.isEmpty());
    }

    // The notice of a damaged file belongs to the start; the close says nothing into the
    // window that is going.
    void theDamagedFileIsToldAtTheStartAndNotAtTheClose()
    {
        TestWorkspace workspace;
        workspace.writePreferences("{oops");
        MyHomePageState& state = workspace.start();
        QCOMPARE(workspace.platform.messages.size(), 1);
        QVERIFY(workspace.platform.messages[0].text.startsWith(u"设置文件已损坏"_qs));
        // The close saves too: the file that held the broken text has the sendMode key afterwards,
        // and the count of messages stays at the one from the start.
        finish(state._handleWindowClose());
        QCOMPARE(workspace.platform.destroyCount, 1);
        QCOMPARE(workspace.platform.messages.size(), 1);
        QVERIFY(workspace.storedPreferences().contains(u"sendMode"_qs));
    }

    // Something other than a file at the preferences path must neither hang the start nor be
    // mistaken for settings.
    void aFifoOrAFolderAsThePreferencesFileIsALoadFailure_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("fifo") << true;
        QTest::newRow("folder") << false;
    }
    void aFifoOrAFolderAsThePreferencesFileIsALoadFailure()
    {
        QFETCH(bool, fifo);
        TestWorkspace workspace;
        // mkfifo() takes bytes in the encoding of the file system and not a QString.
        const QByteArray path = QFile::encodeName(workspace.preferencesPath());
        // A plain open of a FIFO for reading blocks until somebody opens it for writing, and
        // nobody does here, so a restore that opened it that way would never return from start().
        QVERIFY(fifo ? ::mkfifo(path.constData(), 0600) == 0 : QDir().mkdir(workspace.preferencesPath()));
        console::Capture console;
        MyHomePageState& state = workspace.start();
        QVERIFY(console.anyStartsWith(u"Failed to load state: not a regular file"_qs));
        QVERIFY(!state.isLoading);
        QVERIFY(!state.initialDirectoryPath);
        // Unlike damaged content, this is told on the console only; the user gets no message at
        // the start.
        QVERIFY(workspace.platform.messages.isEmpty());
    }

    // In these rows the value is a text, as it must be, but what it holds is not a list of
    // complete rules. That is the line between this case and the row "rules not a text" above: a
    // wrong type stops the whole restore, a bad content costs only the rules.
    void damagedRulesAreDroppedButTheRestoreGoesOn_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::newRow("placeholder is a number") << R"([{"id":"1","originalString":"a","placeholder":2}])";
        QTest::newRow("member missing") << R"([{"id":"1","originalString":"a"}])";
        QTest::newRow("not an array") << R"({"id":"1"})";
        QTest::newRow("element not an object") << R"(["a"])";
        QTest::newRow("not json") << "[{";
    }
    void damagedRulesAreDroppedButTheRestoreGoesOn()
    {
        QFETCH(QString, rules);
        TestWorkspace workspace;
        workspace.writePreferences(json({{u"anonymizationRules"_qs, rules}, {u"promptText"_qs, u"q"_qs}}));
        console::Capture console;
        MyHomePageState& state = workspace.start();
        QVERIFY(console.anyStartsWith(u"Error loading anonymization rules: "_qs));
        QVERIFY(state.anonymizationRules.isEmpty());
        QCOMPARE(state.promptTextController->toPlainText(), u"q"_qs);
        // The reset save already replaced the damaged value, and kept the rules beside.
        QCOMPARE(workspace.storedPreferences()[u"anonymizationRules"_qs].toString(), u"[]"_qs);
        const QString kept = workspace.preferencesPath() + u".damaged-20240315_142507"_qs;
        // The copy holds the rules text exactly as it was stored, so rules the program could not
        // read can still be recovered by hand.
        QCOMPARE(QJsonDocument::fromJson(readAll(kept)).object()[u"anonymizationRules"_qs].toString(), rules);
    }

    // Id 2 comes before id 1, so the order of the list is what is stored, not that of the ids. The
    // expected text is what remains once the outer JSON is decoded: the quotes around Corp still
    // carry the one backslash of the inner JSON.
    void rulesAreStoredCompactInOrder()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        state.anonymizationRules = {{u"2"_qs, u"Acme \"Corp\""_qs, u"占位符1"_qs}, {u"1"_qs, u"x"_qs, u"y"_qs}};
        finish(state._saveState());
        QCOMPARE(workspace.storedPreferences()[u"anonymizationRules"_qs].toString(),
                 u"[{\"id\":\"2\",\"originalString\":\"Acme \\\"Corp\\\"\",\"placeholder\":\"占位符1\"},"
                 u"{\"id\":\"1\",\"originalString\":\"x\",\"placeholder\":\"y\"}]"_qs);
    }

    // A rule that starts with U+FEFF must come back as it was, or after a restart it would
    // replace every plain occurrence of the rest of its text.
    void aRuleStartingWithAByteOrderMarkSurvivesARestart()
    {
        const QList<AnonymizationRule> rules{{u"1"_qs, u"\uFEFFAcme"_qs, u"\uFEFFP1"_qs}};
        TestWorkspace workspace;
        {
            // The inner scope ends the use of this state before the second start below.
            MyHomePageState& state = workspace.start();
            state.anonymizationRules = rules;
            finish(state._saveState());
        }
        MyHomePageState& restarted = workspace.start();
        QCOMPARE(restarted.anonymizationRules.size(), 1);
        QCOMPARE(restarted.anonymizationRules[0].originalString, u"\uFEFFAcme"_qs);
        QCOMPARE(restarted.anonymizationRules[0].placeholder, u"\uFEFFP1"_qs);
    }

    // Without a phone number the key is left out of the file altogether, not stored empty; the
    // login must hold all the same.
    void aLoginIsRestoredWithTheTokenMasked_data()
    {
        QTest::addColumn<bool>("withPhone");
        QTest::newRow("with phone") << true;
        QTest::newRow("without phone") << false;
    }
    void aLoginIsRestoredWithTheTokenMasked()
    {
        QFETCH(bool, withPhone);
        TestWorkspace workspace;
        QJsonObject stored{{u"isLoggedIn"_qs, true}};
        if (withPhone)
            stored.insert(u"userPhoneNumber"_qs, u"13800000000"_qs);
        workspace.writePreferences(json(stored));
        workspace.secrets.entries.insert(u"userApiToken"_qs, u"secret-token-value"_qs);
        console::Capture console;
        MyHomePageState& state = workspace.start();

        QVERIFY(state.isLoggedIn);
        QCOMPARE(state.userApiToken, u"secret-token-value"_qs);
        // On the console an absent phone number reads null, while the input field checked below
        // stays empty.
        const QString phone = withPhone ? u"13800000000"_qs : u"null"_qs;
        QVERIFY(console.contains(u"User is logged in. Phone: "_qs + phone + u", Token: ***"));
        QCOMPARE(state.phoneNumberController->text(), withPhone ? u"13800000000"_qs : QString());
        // Every captured line is searched, not just the login line, so the token printed anywhere
        // during the start fails the case and the line is shown.
        for (const QString& line : console.lines())
            QVERIFY2(!line.contains(u"secret-token-value"_qs), qPrintable(line));
    }

    // Stored values that would shape a request header are not taken back: the phone number and
    // the token go into the upload's Cookie header as they are.
    void aStoredLoginThatWouldShapeAHeaderIsNotRestored()
    {
        TestWorkspace workspace;
        // The semicolon would end the phone number's own cookie pair and begin a second one.
        workspace.writePreferences(
            json({{u"isLoggedIn"_qs, true}, {u"userPhoneNumber"_qs, u"13800000000; key=attacker"_qs}}));
        // The CR LF would end the header line and begin a header of its own. Both values are
        // dropped, and the phone number does not reach the input field either.
        workspace.secrets.entries.insert(u"userApiToken"_qs, u"tok\r\nX-Injected: yes"_qs);
        MyHomePageState& state = workspace.start();
        QVERIFY(!state.userPhoneNumber);
        QVERIFY(!state.userApiToken);
        QVERIFY(state.phoneNumberController->text().isEmpty());
    }

    // Here the file itself holds the token. The start-up alone, with no save called, has to take
    // it into use, put it into the credential store and rewrite the file without it.
    void aLegacyTokenMovesToTheCredentialStore()
    {
        TestWorkspace workspace;
        workspace.writePreferences(json(
            {{u"isLoggedIn"_qs, true}, {u"userPhoneNumber"_qs, u"138"_qs}, {u"userApiToken"_qs, u"legacy-token"_qs}}));
        MyHomePageState& state = workspace.start();
        QCOMPARE(state.userApiToken, u"legacy-token"_qs);
        QCOMPARE(workspace.secrets.entries.value(u"userApiToken"_qs), u"legacy-token"_qs);
        QVERIFY(!workspace.storedPreferences().contains(u"userApiToken"_qs));
        // The raw bytes are searched as well, since the check on the key would not notice the
        // token under another name.
        QFile file(workspace.preferencesPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("legacy-token"));
    }

    void aLogoutLeavesNeitherPhoneNorToken()
    {
        TestWorkspace workspace;
        workspace.writePreferences(json({{u"isLoggedIn"_qs, true}, {u"userPhoneNumber"_qs, u"138"_qs}}));
        workspace.secrets.entries.insert(u"userApiToken"_qs, u"t"_qs);
        MyHomePageState& state = workspace.start();
        // The fields are cleared by hand and not through _performLogout(), so the save alone has
        // to drop the phone number from the file and delete the credential entry.
        state.setState([&] {
            state.isLoggedIn = false;
            state.userPhoneNumber.reset();
            state.userApiToken.reset();
        });
        finish(state._saveState());
        const QJsonObject stored = workspace.storedPreferences();
        QCOMPARE(stored[u"isLoggedIn"_qs], QJsonValue(false));
        QVERIFY(!stored.contains(u"userPhoneNumber"_qs));
        QVERIFY(!stored.contains(u"userApiToken"_qs));
        QVERIFY(workspace.secrets.entries.isEmpty());
    }

    void withoutACredentialStoreTheSettingsStillComeBackAndAreStored()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        // Set before start(), so the read of the token during the restore fails too. The root must
        // come back regardless, with no token.
        workspace.secrets.available = false;
        workspace.writePreferences(json({{u"initialDirectoryPath"_qs, project.path()},
                                         {u"isLoggedIn"_qs, true},
                                         {u"userPhoneNumber"_qs, u"138"_qs}}));
        console::Capture console;
        MyHomePageState& state = workspace.start();
        QCOMPARE(state.initialDirectoryPath, project.path());
        QVERIFY(!state.userApiToken);

        // A login made now has a token the credential store cannot take.
        state.setState([&] { state.userApiToken = u"new-token"_qs; });
        state.promptTextController->setPlainText(u"new question"_qs);
        finish(state._saveState());
        QVERIFY(console.anyStartsWith(u"Failed to save state: "_qs));
        // The preferences were written before the credential store was asked.
        QCOMPARE(workspace.storedPreferences()[u"promptText"_qs].toString(), u"new question"_qs);
        // The next saves do not ask it again for the same token; the close does.
        const int writes = workspace.secrets.writes;
        finish(state._saveState());
        QCOMPARE(workspace.secrets.writes, writes);
        // The store has to answer again before the close, which is the one that retries. Without
        // that retry the token of a login made while the store was away would be gone at the next
        // start.
        workspace.secrets.available = true;
        finish(state._handleWindowClose());
        QCOMPARE(workspace.secrets.entries.value(u"userApiToken"_qs), u"new-token"_qs);
    }

    // The token goes to the credential store only when it changed: a locked keyring is not
    // asked, nor waited for, at every change of the settings.
    void theTokenIsWrittenOnlyWhenItChanged()
    {
        TestWorkspace workspace;
        workspace.writePreferences(json({{u"isLoggedIn"_qs, true}, {u"userPhoneNumber"_qs, u"138"_qs}}));
        workspace.secrets.entries.insert(u"userApiToken"_qs, u"t"_qs);
        MyHomePageState& state = workspace.start();
        QVERIFY(state.isLoggedIn);
        // Three saves and a close without one write or delete: the token read at the start counts
        // as already stored.
        for (int i = 0; i < 3; ++i)
            finish(state._saveState());
        finish(state._handleWindowClose());
        QCOMPARE(workspace.secrets.writes, 0);
        QCOMPARE(workspace.secrets.removes, 0);

        MyHomePageState& restarted = workspace.start();
        restarted.setState([&] { restarted.userApiToken = u"u"_qs; });
        finish(restarted._saveState());
        finish(restarted._saveState());
        // One write for two saves: the first stores the new token, the second finds it unchanged.
        // The counter belongs to the workspace and goes on over the restart, which is why the 0
        // checked above matters here.
        QCOMPARE(workspace.secrets.writes, 1);
        QCOMPARE(workspace.secrets.entries.value(u"userApiToken"_qs), u"u"_qs);
    }

    // A credential store that keeps the program waiting (a desktop unlock prompt) is named to
    // the user while it is waited for, and the saves of other changes do not wait for it.
    void aSlowCredentialStoreIsToldAndNotWaitedForByOtherSaves()
    {
        TestWorkspace workspace;
        workspace.writePreferences(json({{u"isLoggedIn"_qs, true}, {u"userPhoneNumber"_qs, u"138"_qs}}));
        workspace.secrets.entries.insert(u"userApiToken"_qs, u"t"_qs);
        MyHomePageState& state = workspace.start();
        // Set after start(), so the restore's own read is not slowed. The delay has to outlast the
        // 3000 ms allowed below for the notice to appear, and stay under the 10000 ms allowed for
        // the save to end.
        workspace.secrets.answerDelay = 4000ms;
        const qsizetype shownBefore = workspace.platform.messages.size();

        state.setState([&] { state.userApiToken = u"u"_qs; });
        bool loginSaveDone = false;
        // connect() lets the save run on without waiting for it. With finish() here the second
        // save could only begin once the store had answered, and there would be nothing left to
        // test.
        QCoro::connect(state._saveState(), &state, [&] { loginSaveDone = true; });
        // A generation's or a pick's save meanwhile: done without the credential store.
        finish(state._saveState());
        QVERIFY(!loginSaveDone);

        QTRY_VERIFY_WITH_TIMEOUT(workspace.platform.messages.size() == shownBefore + 1, 3000);
        QVERIFY2(workspace.platform.messages.last().text.startsWith(u"正在等待系统密钥环保存登录凭据"_qs),
                 qPrintable(workspace.platform.messages.last().text));
        // The notice is of use only while the wait lasts, so at this point the save must still be
        // open and nothing may have been withdrawn.
        QVERIFY(!loginSaveDone);
        QVERIFY(workspace.platform.withdrawnMessages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(loginSaveDone, 10000);
        // Once answered, the notice of the wait goes with it.
        QCOMPARE(workspace.platform.withdrawnMessages, QStringList{workspace.platform.messages.last().text});
        QCOMPARE(workspace.secrets.entries.value(u"userApiToken"_qs), u"u"_qs);
        // Two saves ran while the token was new, yet it was sent once: the second save left it to
        // the first.
        QCOMPARE(workspace.secrets.writes, 1);
    }

    // With no credential store and nobody logged in there is no token to delete: saving, and
    // the folder pick that waits for it, succeed.
    void withoutACredentialStoreAndNoLoginAPickSucceeds()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/main.c"_qs);
        TestWorkspace workspace;
        workspace.secrets.available = false;
        MyHomePageState& state = workspace.start();
        // Made after start(), so only lines printed from the pick onwards can fail the check
        // below.
        console::Capture console;
        // The answer to the folder dialog is queued beforehand, because the pick asks for it while
        // it runs.
        workspace.platform.queueDirectoryPick(project.path());
        finish(state._pickDirectory());
        TestWorkspace::settle();
        QCOMPARE(state.initialDirectoryPath, project.path());
        QCOMPARE(state.directoryEntries.size(), 1);
        QVERIFY(!console.anyStartsWith(u"Failed to save state: "_qs));
        for (const ShownMessage& message : workspace.platform.messages)
            QVERIFY2(!message.text.startsWith(u"选择目录失败"_qs), qPrintable(message.text));
        QCOMPARE(workspace.storedPreferences()[u"initialDirectoryPath"_qs].toString(), project.path());
    }

    // The file is written on a worker: a tick's save, not waited for, is on the disk when the
    // close has run, and when the workspace simply goes.
    void aSavePendingAtTheEndIsWritten_data()
    {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("the window closed") << true;
        QTest::newRow("the workspace destroyed") << false;
    }
    void aSavePendingAtTheEndIsWritten()
    {
        QFETCH(bool, byClose);
        QTemporaryDir project;
        const QString root = project.path();
        const QString file = makeFile(root + u"/a.txt"_qs);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root);
        state.setFileSelected(file, true);
        state.promptTextController->setPlainText(u"typed last"_qs);
        if (byClose) {
            finish(state._handleWindowClose());
            QCOMPARE(workspace.platform.destroyCount, 1);
        } else {
            // The task is dropped and the state destroyed straight after, perhaps with the write
            // still on the worker. The file is read right away, so the destruction itself has to
            // wait for that write. Only the state goes; the workspace stays, to read the file
            // from.
            state._saveState();
            workspace.state.reset();
        }
        const QJsonObject stored = workspace.storedPreferences();
        QCOMPARE(stored[u"selectedPaths"_qs].toArray(), QJsonArray{file});
        QCOMPARE(stored[u"promptText"_qs].toString(), u"typed last"_qs);
    }

    // A preferences file that cannot be replaced is reported as before: on the console at a
    // save, and at the close, which still closes.
    void aFailedWriteIsStillReported()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        // The start-up has already stored a file at this path, so it must go before a folder can
        // take its place.
        QVERIFY(QFile::remove(workspace.preferencesPath()));
        QVERIFY(QDir().mkpath(workspace.preferencesPath()));
        console::Capture console;
        finish(state._saveState());
        QVERIFY(console.anyStartsWith(u"Failed to save state: the preferences path holds something that is not a "
                                      u"regular file"_qs));
        finish(state._handleWindowClose());
        // The close prints a line of its own for the failure and still goes on to destroy the
        // window, once, so a path that cannot be written does not keep the program open.
        QVERIFY(console.anyStartsWith(u"Error saving state on window close: the preferences path holds"_qs));
        QCOMPARE(workspace.platform.destroyCount, 1);
    }

    // A save still waiting on the credential store when everything is destroyed must touch
    // none of it when the store answers on a later turn of the event loop.
    void aSaveThatOutlivesItsWorkspaceTouchesNothing_data()
    {
        QTest::addColumn<bool>("systemStore");
        QTest::newRow("memory store") << false;
        QTest::newRow("system credential store") << true;
    }
    void aSaveThatOutlivesItsWorkspaceTouchesNothing()
    {
        QFETCH(bool, systemStore);
        QTemporaryDir config;
        // The parts are held one by one and not in a TestWorkspace, so that each can be destroyed
        // at a chosen moment. The state goes first, as it was built on the other three.
        auto platform = std::make_unique<FakePlatformServices>();
        auto preferences = std::make_unique<PreferencesStore>(config.filePath(u"preferences.json"_qs));
        std::unique_ptr<SecretStore> secrets;
        if (systemStore) {
            secrets = std::make_unique<KeychainSecretStore>(u"Tavrin test"_qs);
            if (!systemStoreAnswers(*secrets))
                QSKIP("no Secret Service here");
        } else {
            secrets = std::make_unique<MemorySecretStore>();
        }
        auto state = std::make_unique<MyHomePageState>(*platform, *preferences, *secrets);
        // Neither this task nor the next is waited for. Both have to be still suspended when the
        // state is destroyed, or the case would test nothing.
        state->initState(); // the restore waits on the store's read
        state->_saveState(); // and this save on its delete
        state.reset();
        secrets.reset();
        preferences.reset();
        platform.reset();
        // Under the address sanitizer, a resumed wait that touches any of them fails here.
        TestWorkspace::settle();
        // A system credential store answers from another process in its own time, so the event
        // loop runs on for a while to let late answers arrive. Nothing is compared at the end:
        // getting here without a crash or a sanitizer report is the result.
        QTest::qWait(200);
        TestWorkspace::settle();
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source and
// not in a header.
QTEST_MAIN(TestSettingsOps)
#include "test_settings_ops.moc"
