/*
 * Holds the mode tables to what the rest of the program expects of them: a row for each value,
 * distinct stored names and grid cells, names that read back to the same value, and command-line
 * options and usage text that agree with the tables. The template helper does the structural check
 * for the three enumerations, while the data-driven tests pin the stored spellings and the
 * fallback for unknown names. The tests share no state and can run in any order.
 */
#include "prompt/cli/cli_options.h"
#include "workspace/mode_tables.h"

#include <QSet>
#include <QTest>

using namespace tavrin;

namespace {

// Walks the values by their index rather than by the table, so that a value without a row
// is caught here as well as by the table's own check.
template <typename Mode, typename Row, std::size_t N>
void checkEveryValueHasItsRow(const std::array<Row, N>& table, Mode (*fromName)(const std::optional<QString>&))
{
    // Mode is deduced from the parameter of the fromName function. A failing QCOMPARE returns from
    // this helper only, so the caller still goes on to the next table, though the test is marked
    // as failed.
    QCOMPARE(table.size(), modeCount<Mode>);
    QSet<QString> storedNames;
    QSet<QString> objectNames;
    for (std::size_t index = 0; index < modeCount<Mode>; ++index) {
        // The cast relies on the enumerators running from 0 to modeCount - 1 without gaps.
        const auto value = static_cast<Mode>(index);
        const auto& row = rowOf(value);
        QVERIFY(row.value == value);
        QVERIFY(!row.label.isEmpty());
        QVERIFY(!enumName(value).isEmpty());
        QVERIFY(fromName(enumName(value)) == value);
        storedNames.insert(row.storedName.toString());
        objectNames.insert(row.objectName.toString());
    }
    // A set keeps a repeated name once: four rows of which two share a stored name leave 3 entries
    // against a count of 4.
    QCOMPARE(std::size_t(storedNames.size()), modeCount<Mode>);
    QCOMPARE(std::size_t(objectNames.size()), modeCount<Mode>);
}

} // namespace

class TestModeTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyValueHasItsRow()
    {
        checkEveryValueHasItsRow(codeGenerationModeTable, &codeGenerationModeFromName);
        checkEveryValueHasItsRow(sendModeTable, &sendModeFromName);
        checkEveryValueHasItsRow(directoryModeTable, &directoryModeFromName);
    }

    // Stored settings written by every earlier version must still be read back.
    void storedNames_data()
    {
        QTest::addColumn<QString>("enumeration");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("storedName");
        // The value goes into the table as an int, so that three enumeration types can share one
        // column; the first column tells the test which type to cast it back to. A row is named
        // like "send original".
        const auto add = [](const char* enumeration, auto value, const char16_t* storedName) {
            QTest::addRow("%s %s", enumeration, qPrintable(QString::fromUtf16(storedName)))
                << QString::fromLatin1(enumeration) << int(value) << QString::fromUtf16(storedName);
        };
        // The names are spelled out here and not taken from the tables, so renaming one in a table
        // fails the test.
        add("method", CodeGenerationMode::completeCode, u"completeCode");
        add("method", CodeGenerationMode::keyChanges, u"keyChanges");
        add("method", CodeGenerationMode::askForMoreFiles, u"askForMoreFiles");
        add("method", CodeGenerationMode::directFileModification, u"directFileModification");
        add("send", SendMode::original, u"original");
        add("send", SendMode::compressedAndAnonymized, u"compressedAndAnonymized");
        add("directory", DirectoryMode::manual, u"manual");
        add("directory", DirectoryMode::automatic, u"automatic");
    }

    void storedNames()
    {
        QFETCH(QString, enumeration);
        QFETCH(int, value);
        QFETCH(QString, storedName);
        // Both directions are checked, value to name and name to value. Anything other than
        // "method" or "send" is taken as a directory mode.
        if (enumeration == u"method") {
            QCOMPARE(enumName(CodeGenerationMode(value)), storedName);
            QCOMPARE(int(codeGenerationModeFromName(storedName)), value);
        } else if (enumeration == u"send") {
            QCOMPARE(enumName(SendMode(value)), storedName);
            QCOMPARE(int(sendModeFromName(storedName)), value);
        } else {
            QCOMPARE(enumName(DirectoryMode(value)), storedName);
            QCOMPARE(int(directoryModeFromName(storedName)), value);
        }
    }

    void unknownNamesGiveTheDefault_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        // No value at all, as opposed to the next row, where the optional holds an empty string.
        QTest::newRow("missing") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        // Differs from keyChanges only in its first letter and must still give completeCode, so
        // the lookup is case-sensitive.
        QTest::newRow("other case") << std::optional<QString>(u"KeyChanges"_qs);
        QTest::newRow("unknown") << std::optional<QString>(u"count"_qs);
    }

    void unknownNamesGiveTheDefault()
    {
        QFETCH(std::optional<QString>, name);
        QVERIFY(codeGenerationModeFromName(name) == CodeGenerationMode::completeCode);
        QVERIFY(sendModeFromName(name) == SendMode::original);
        QVERIFY(directoryModeFromName(name) == DirectoryMode::manual);
    }

    void methodOptionsTakeDistinctCells()
    {
        // Two options given the same cell, say row 0 and column 1, would collapse into one entry
        // and leave the set smaller than the table.
        QSet<std::pair<int, int>> cells;
        for (const CodeGenerationModeRow& row : codeGenerationModeTable)
            cells.insert({row.cell.row, row.cell.column});
        QCOMPARE(std::size_t(cells.size()), codeGenerationModeTable.size());
    }

    void commandLineAcceptsEveryStoredName_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("storedName");
        // Rows come from the table itself, so a new mode is tried on the command line without a
        // change here.
        for (const CodeGenerationModeRow& row : codeGenerationModeTable)
            QTest::addRow("--mode %s", qPrintable(row.storedName.toString()))
                << u"--mode"_qs << row.storedName.toString();
        for (const SendModeRow& row : sendModeTable)
            QTest::addRow("--send %s", qPrintable(row.storedName.toString()))
                << u"--send"_qs << row.storedName.toString();
    }

    void commandLineAcceptsEveryStoredName()
    {
        QFETCH(QString, option);
        QFETCH(QString, storedName);
        const CliOptions options = parseCliArguments({option, storedName});
        QCOMPARE(option == u"--mode" ? enumName(options.mode) : enumName(options.send), storedName);
    }

    void usageNamesEveryValue()
    {
        const QString usage = cliUsage();
        // Matches the exact text, with its line breaks, indentation and order of names, so a new
        // mode or a different wrapping needs a change here as well.
        QVERIFY(usage.contains(
            u"\n                     [--mode completeCode|keyChanges|askForMoreFiles|directFileModification]\n"_qs));
        QVERIFY(usage.contains(
            u"\n                     [--send original|compressedAndAnonymized] [--rules FILE] [--save] [FILE ...]\n"_qs));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestModeTables)
#include "test_mode_tables.moc"
