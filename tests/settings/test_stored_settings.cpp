/*
 * Checks readStoredSettings and writeStoredSettings on a PreferencesStore over a real file in a
 * temporary folder. The tests look at absent keys, at a value of the wrong JSON kind for each
 * entry of settingKeys, and at a full set of values written, committed, reloaded and compared. The
 * wrong-kind rows are built from the table itself, so a key added there gets its row without a
 * change here.
 */
#include "common/failure.h"
#include "settings/preferences_store.h"
#include "settings/settings_keys.h"
#include "settings/stored_settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

namespace {
// Closes the file before the store loads it, so that the buffered bytes have been written by then.
// Empty `values` still give a file, one with an empty JSON object. The folder has to outlive the
// returned store, whose path lies inside it.
PreferencesStore storeHolding(const QTemporaryDir& folder, const QJsonObject& values)
{
    const QString path = folder.filePath(u"preferences.json"_qs);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the preferences file");
    file.write(QJsonDocument(values).toJson());
    file.close();
    PreferencesStore store(path);
    store.reload();
    return store;
}
} // namespace

// The table of stored keys read and written as a whole.
class TestStoredSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingKeysReadAsTheirDefaults()
    {
        QTemporaryDir folder;
        const StoredSettings settings = readStoredSettings(storeHolding(folder, {}));
        // No path and an empty text are told apart: the two paths read as unset optionals, the
        // intro and the prompt as empty strings.
        QVERIFY(!settings.initialDirectoryPath && !settings.currentDirectoryPath);
        QVERIFY(settings.selectedPaths.isEmpty());
        QVERIFY(settings.projectIntro.isEmpty() && settings.promptText.isEmpty());
        QVERIFY(!settings.codeGenerationMode && !settings.directoryMode && !settings.sendMode);
        QVERIFY(!settings.isLoggedIn);
        QVERIFY(!settings.userPhoneNumber);
    }

    void aValueOfAnotherKindFailsTheRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // `key.value` is a variant of pointers to StoredSettings members, and the alternative it
        // holds tells which kind the key expects.
        for (const SettingKey& key : settingKeys) {
            const QString name = QString::fromUtf16(key.name);
            // A yes/no where a text or a list belongs, a text where a yes/no belongs.
            const QJsonValue wrong
                = std::holds_alternative<bool StoredSettings::*>(key.value) ? QJsonValue(u"yes"_qs) : QJsonValue(true);
            QTest::newRow(qPrintable(name)) << name << wrong;
        }
    }

    void aValueOfAnotherKindFailsTheRead()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QTemporaryDir folder;
        // The file holds this one key, so the Failure cannot come from another value; absent keys
        // read as defaults.
        const PreferencesStore store = storeHolding(folder, {{key, value}});
        QVERIFY_THROWS_EXCEPTION(Failure, readStoredSettings(store));
    }

    void whatIsWrittenReadsBack()
    {
        StoredSettings written;
        written.initialDirectoryPath = u"/p"_qs;
        written.currentDirectoryPath = u"/p/q"_qs;
        // Listed b before a, so the comparison below also notices a change of order.
        written.selectedPaths = {u"/p/b"_qs, u"/p/a"_qs};
        written.projectIntro = u"intro"_qs;
        written.promptText = u"question"_qs;
        written.codeGenerationMode = u"keyChanges"_qs;
        written.directoryMode = u"automatic"_qs;
        written.sendMode = u"original"_qs;
        written.isLoggedIn = true;
        written.userPhoneNumber = u"138"_qs;
        QTemporaryDir folder;
        PreferencesStore store = storeHolding(folder, {});
        writeStoredSettings(written, store);
        // The commit and the reload send the values through the file, so the comparison covers
        // their JSON form and not just what the store held in memory.
        store.commit();
        store.reload();
        const StoredSettings read = readStoredSettings(store);
        QCOMPARE(read.initialDirectoryPath, written.initialDirectoryPath);
        QCOMPARE(read.currentDirectoryPath, written.currentDirectoryPath);
        QCOMPARE(read.selectedPaths, written.selectedPaths);
        QCOMPARE(read.projectIntro, written.projectIntro);
        QCOMPARE(read.promptText, written.promptText);
        QCOMPARE(read.codeGenerationMode, written.codeGenerationMode);
        QCOMPARE(read.directoryMode, written.directoryMode);
        QCOMPARE(read.sendMode, written.sendMode);
        QCOMPARE(read.isLoggedIn, written.isLoggedIn);
        QCOMPARE(read.userPhoneNumber, written.userPhoneNumber);

        // Logged out, the phone number goes from the file; a path of none is kept empty.
        written.userPhoneNumber.reset();
        written.initialDirectoryPath.reset();
        // Goes to the store that still holds "138" and "/p", so the checks show old values being
        // removed or replaced, not merely left unwritten.
        writeStoredSettings(written, store);
        QVERIFY(!store.contains(keys::userPhoneNumber));
        QCOMPARE(store.readText(keys::initialDirectoryPath), std::optional<QString>(QString()));
    }
};

QTEST_MAIN(TestStoredSettings)
#include "test_stored_settings.moc"
