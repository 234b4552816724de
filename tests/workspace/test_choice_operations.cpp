/*
 * Checks that an operation on the workspace state is announced and ends up in the stored
 * preferences. The data rows pair a Choice with a preference key and the JSON value expected
 * there; the test body ticks a.txt and b.txt, performs the choice through the switch, and compares
 * that key after settling. A second test covers the reverse: choosing the current modes emits no
 * signal and writes no file.
 */
#include "anonymize/anonymization_rule.h"
#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

enum class Choice {
    tickFile,
    untickFile,
    clearSelection,
    automaticDirectoryMode,
    compressedSendMode,
    keyChangesMethod,
    newRules,
};

// Used both as the input of applyRules and, encoded, as the expected stored value, so the two
// cannot drift apart.
const QList<AnonymizationRule> someRules{{u"1"_qs, u"Acme"_qs, u"COMPANY_1"_qs}};

} // namespace

// The macro specializes a Qt template, so it stands at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Choice)

// The small operations the panels and the rules editor call: each changes its field, tells the
// views, and stores the settings.
class TestChoiceOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void aChoiceIsShownAndStored_data()
    {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("stored");
        // The test body has already ticked a.txt and b.txt, so ticking c.txt must give three. JSON
        // arrays compare in order, so the stored order counts too.
        QTest::newRow("tick a file") << Choice::tickFile << u"selectedPaths"_qs
                                     << QJsonValue(QJsonArray{u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs});
        QTest::newRow("untick a file") << Choice::untickFile << u"selectedPaths"_qs
                                       << QJsonValue(QJsonArray{u"b.txt"_qs});
        // The key must hold an empty array: a missing key would read as undefined and fail the
        // comparison.
        QTest::newRow("clear the selection")
            << Choice::clearSelection << u"selectedPaths"_qs << QJsonValue(QJsonArray{});
        QTest::newRow("automatic folder mode")
            << Choice::automaticDirectoryMode << u"directoryMode"_qs << QJsonValue(enumName(DirectoryMode::automatic));
        QTest::newRow("compressed send mode")
            << Choice::compressedSendMode << u"sendMode"_qs << QJsonValue(enumName(SendMode::compressedAndAnonymized));
        QTest::newRow("key changes method") << Choice::keyChangesMethod << u"codeGenerationMode"_qs
                                            << QJsonValue(enumName(CodeGenerationMode::keyChanges));
        QTest::newRow("new rules") << Choice::newRules << u"anonymizationRules"_qs
                                   << QJsonValue(encodeAnonymizationRules(someRules));
    }

    void aChoiceIsShownAndStored()
    {
        QFETCH(Choice, choice);
        QFETCH(QString, key);
        QFETCH(QJsonValue, stored);
        TestWorkspace workspace;
        QTemporaryDir project;
        MyHomePageState& state = workspace.startOn(project.path());
        state.setFileSelected(u"a.txt"_qs, true);
        state.setFileSelected(u"b.txt"_qs, true);
        TestWorkspace::settle();

        // Made after the two setup ticks have settled, so their signals are not counted.
        QSignalSpy changed(&state, &MyHomePageState::changed);
        // Without a default branch, a compiler that checks enum switches can point out a Choice
        // that has no case.
        switch (choice) {
        case Choice::tickFile:
            state.setFileSelected(u"c.txt"_qs, true);
            break;
        case Choice::untickFile:
            state.setFileSelected(u"a.txt"_qs, false);
            break;
        case Choice::clearSelection:
            state.clearSelection();
            break;
        case Choice::automaticDirectoryMode:
            state.chooseDirectoryMode(DirectoryMode::automatic);
            break;
        case Choice::compressedSendMode:
            state.chooseSendMode(SendMode::compressedAndAnonymized);
            break;
        case Choice::keyChangesMethod:
            state.chooseGenerationMode(CodeGenerationMode::keyChanges);
            break;
        case Choice::newRules:
            state.applyRules(someRules);
            break;
        }
        // Checked before settling, so the signal must come during the call itself. One operation
        // may emit it more than once.
        QVERIFY(changed.size() >= 1);
        TestWorkspace::settle();
        QCOMPARE(workspace.storedPreferences().value(key), stored);
    }

    // Choosing what is already chosen changes nothing, so nothing is written either.
    void choosingTheCurrentSendModeStoresNothing()
    {
        TestWorkspace workspace;
        QTemporaryDir project;
        MyHomePageState& state = workspace.startOn(project.path());
        // Clears whatever startOn may have written, so that the file can exist at the end only if
        // a choice stored it.
        QFile::remove(workspace.preferencesPath());
        QSignalSpy changed(&state, &MyHomePageState::changed);
        state.chooseSendMode(state.sendMode);
        state.chooseDirectoryMode(state.directoryMode);
        TestWorkspace::settle();
        QCOMPARE(changed.size(), 0);
        QVERIFY(!QFile::exists(workspace.preferencesPath()));
    }
};

QTEST_MAIN(TestChoiceOperations)
#include "test_choice_operations.moc"
