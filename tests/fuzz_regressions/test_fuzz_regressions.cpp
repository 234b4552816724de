#include "fuzz_input.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <iterator>

namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target
{
    const char* name;
    Entry entry;
};

const Target targets[] = {
    {"fuzz_compress_code", tavrin::fuzz::compressCode},
    {"fuzz_login_reply", tavrin::fuzz::loginReply},
    {"fuzz_upload_reply", tavrin::fuzz::uploadReply},
    {"fuzz_anonymization_rules", tavrin::fuzz::anonymizationRules},
    {"fuzz_apply_rules", tavrin::fuzz::applyRules},
    {"fuzz_preferences", tavrin::fuzz::preferences},
    {"fuzz_paths", tavrin::fuzz::paths},
};

} // namespace

// Every file under fuzz/corpus/<target> and fuzz/regressions/<target> goes through the
// target's entry; a broken invariant aborts, a sanitizer report fails the sanitized build.
class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // fuzz/targets.txt decides what is fuzzed and compiled in here; a target missing from the
    // table above would have its kept findings never replayed.
    void everyTargetIsReplayed()
    {
        QStringList replayed;
        for (const Target& target : targets)
            replayed << QString::fromLatin1(target.name);
        QStringList listed = QString::fromLatin1(TAVRIN_FUZZ_TARGETS).split(u',');
        replayed.sort();
        listed.sort();
        QCOMPARE(replayed, listed);
    }

    void replay_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        for (int i = 0; i < int(std::size(targets)); ++i) {
            for (const char* kind : {"corpus", "regressions"}) {
                const QDir folder(QStringLiteral(TAVRIN_FUZZ_DIR) + u'/' + QLatin1StringView(kind) + u'/'
                                  + QLatin1StringView(targets[i].name));
                for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
                    QTest::addRow("%s/%s/%s", targets[i].name, kind, qPrintable(name)) << i << folder.filePath(name);
            }
        }
    }

    void replay()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray input = file.readAll();
        QCOMPARE(targets[target].entry(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                       static_cast<std::size_t>(input.size())),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "test_fuzz_regressions.moc"
