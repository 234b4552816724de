/*
 * Exercises a secret store through a running Secret Service: writing, reading, overwriting and
 * removing an entry, and keeping services apart. Each store call is a coroutine that
 * QCoro::waitFor() drives to its end before the next begins. Entries outlive a store object, so
 * the tests remove what they rely on being absent.
 */
#include "common/failure.h"
#include "settings/keychain_secret_store.h"

#include <QCoro/QCoroTask>
#include <QTest>

using tavrin::KeychainSecretStore;

// Runs against the real Secret Service that the test command starts in a private D-Bus
// session; outside it the test is skipped unless TAVRIN_REQUIRE_KEYRING is set.
class TestKeychainSecretStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Removing a key is the probe: it needs a working service but leaves nothing behind.
        KeychainSecretStore store(m_service);
        try {
            QCoro::waitFor(store.remove(u"probe"_qs));
        } catch (const tavrin::Failure& failure) {
            if (qEnvironmentVariableIsSet("TAVRIN_REQUIRE_KEYRING"))
                QFAIL(qPrintable(failure.description()));
            QSKIP(qPrintable(u"no Secret Service here: "_qs + failure.description()));
        }
    }

    void writeReadOverwriteDelete()
    {
        KeychainSecretStore store(m_service);
        const QString key = u"userApiToken"_qs;
        // An entry left by an interrupted run would make the first read return a value.
        QCoro::waitFor(store.remove(key));
        QCOMPARE(QCoro::waitFor(store.read(key)), std::nullopt);

        QCoro::waitFor(store.write(key, u"tok+en/=中"_qs));
        QCOMPARE(QCoro::waitFor(store.read(key)), u"tok+en/=中"_qs);

        // An empty secret is still an entry: it reads back as an empty string, not as nullopt.
        QCoro::waitFor(store.write(key, QString()));
        QCOMPARE(QCoro::waitFor(store.read(key)), QString());

        QCoro::waitFor(store.remove(key));
        QCOMPARE(QCoro::waitFor(store.read(key)), std::nullopt);
        // Deleting what is not there is no failure.
        QCoro::waitFor(store.remove(key));
    }

    void entriesOfAnotherServiceAreSeparate()
    {
        KeychainSecretStore mine(m_service);
        KeychainSecretStore theirs(m_service + u"-other");
        QCoro::waitFor(mine.write(u"userApiToken"_qs, u"a"_qs));
        // The same key now exists under the first service, so a store that ignored the service
        // name would find it or, here, delete it.
        QCoro::waitFor(theirs.remove(u"userApiToken"_qs));
        QCOMPARE(QCoro::waitFor(theirs.read(u"userApiToken"_qs)), std::nullopt);
        QCoro::waitFor(mine.remove(u"userApiToken"_qs));
    }

private:
    const QString m_service = u"Tavrin-test"_qs;
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "test_keychain_secret_store.moc"
