#include "anonymize/apply_rules.h"
#include "anonymize/restore_placeholders.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tavrin;

namespace {

using Rules = QList<AnonymizationRule>;

AnonymizationRule rule(const QString& id, const QString& original, const QString& placeholder)
{
    return {id, original, placeholder};
}

// The restored strings, read back at the places the marks name.
QStringList markedTexts(const RestoredAnswer& restored)
{
    QStringList texts;
    for (const RestoredAnswer::Span& span : restored.spans)
        texts.append(restored.text.mid(span.start, span.length));
    return texts;
}

QString randomText(QRandomGenerator& random, const QString& alphabet, int shortest, int longest)
{
    QString text;
    const int length = random.bounded(shortest, longest + 1);
    for (int i = 0; i < length; ++i)
        text.append(alphabet[random.bounded(int(alphabet.size()))]);
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Rules)

class TestRestorePlaceholders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restoresTheOriginalStrings_data()
    {
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("restored");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("shared");

        const Rules editorRules{rule(u"1"_qs, u"Acme"_qs, u"占位符1"_qs), rule(u"2"_qs, u"acme.com"_qs, u"占位符2"_qs),
                                rule(u"12"_qs, u"AcmeBilling"_qs, u"占位符12"_qs)};
        QTest::newRow("no rules") << Rules() << u"class 占位符1 {}"_qs << u"class 占位符1 {}"_qs << QStringList()
                                  << QStringList();
        QTest::newRow("chinese around placeholders")
            << editorRules << u"把占位符1的域名占位符2改成新的，并在占位符12中调用。"_qs
            << u"把Acme的域名acme.com改成新的，并在AcmeBilling中调用。"_qs
            << QStringList{u"Acme"_qs, u"acme.com"_qs, u"AcmeBilling"_qs} << QStringList();
        QTest::newRow("the longer placeholder whole")
            << editorRules << u"占位符12占位符1占位符123"_qs << u"AcmeBillingAcmeAcmeBilling3"_qs
            << QStringList{u"AcmeBilling"_qs, u"Acme"_qs, u"AcmeBilling"_qs} << QStringList();
        QTest::newRow("code block kept as it is")
            << editorRules << u"```cpp\nnamespace 占位符1 {\n\tauto url = \"https://占位符2\";\r\n}\n```\n"_qs
            << u"```cpp\nnamespace Acme {\n\tauto url = \"https://acme.com\";\r\n}\n```\n"_qs
            << QStringList{u"Acme"_qs, u"acme.com"_qs} << QStringList();
        // The editor's counter can hand one placeholder to two rules: neither is the answer.
        const Rules sharing{rule(u"1"_qs, u"Acme"_qs, u"占位符2"_qs), rule(u"2"_qs, u"Beta"_qs, u"占位符2"_qs),
                            rule(u"3"_qs, u"Gamma"_qs, u"占位符"_qs), rule(u"4"_qs, u"Delta"_qs, u"P"_qs)};
        QTest::newRow("a shared placeholder") << sharing << u"占位符2 调用 占位符 和 P，再调用 占位符2。"_qs
                                              << u"占位符2 调用 Gamma 和 Delta，再调用 占位符2。"_qs
                                              << QStringList{u"Gamma"_qs, u"Delta"_qs} << QStringList{u"占位符2"_qs};
        QTest::newRow("a shared placeholder holds a shorter one")
            << Rules{rule(u"1"_qs, u"Acme"_qs, u"X_Y"_qs), rule(u"2"_qs, u"Beta"_qs, u"X_Y"_qs),
                     rule(u"3"_qs, u"Zed"_qs, u"Y"_qs)}
            << u"X_Y Y"_qs << u"X_Y Zed"_qs << QStringList{u"Zed"_qs} << QStringList{u"X_Y"_qs};
        QTest::newRow("one placeholder, one string, twice")
            << Rules{rule(u"1"_qs, u"Acme"_qs, u"占位符1"_qs), rule(u"9"_qs, u"Acme"_qs, u"占位符1"_qs)}
            << u"占位符1"_qs << u"Acme"_qs << QStringList{u"Acme"_qs} << QStringList();
        QTest::newRow("rules that never apply")
            << Rules{rule(u"1"_qs, u"Acme"_qs, QString()), rule(u"2"_qs, u"  "_qs, u"占位符2"_qs),
                     rule(u"3"_qs, QString(), u"占位符3"_qs)}
            << u"Acme 占位符2 占位符3"_qs << u"Acme 占位符2 占位符3"_qs << QStringList() << QStringList();
        QTest::newRow("original strings keep their spaces")
            << Rules{rule(u"1"_qs, u" Acme "_qs, u"P1"_qs)} << u"(P1)"_qs << u"( Acme )"_qs << QStringList{u" Acme "_qs}
            << QStringList();
    }

    void restoresTheOriginalStrings()
    {
        QFETCH(Rules, rules);
        QFETCH(QString, answer);
        QFETCH(QString, restored);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, shared);
        const RestoredAnswer result = restorePlaceholders(answer, rules);
        QCOMPARE(result.text, restored);
        QCOMPARE(markedTexts(result), marked);
        QCOMPARE(result.sharedPlaceholders, shared);
    }

    // Anonymising and then restoring gives the text back, for any rules whose placeholders
    // are all different and cannot be made from the text around them. Original strings may
    // overlap, repeat or be blank; placeholders may contain one another.
    void restoringUndoesAnonymising()
    {
        QRandomGenerator random(20240315);
        const QString alphabet = u"ab c中文\n\t"_qs;
        for (int round = 0; round < 2000; ++round) {
            Rules rules;
            QList<int> numbers{1, 2, 3, 10, 11, 12, 21, 100, 123};
            const int count = random.bounded(0, 7);
            for (int i = 0; i < count; ++i) {
                const int number = numbers.takeAt(random.bounded(int(numbers.size())));
                rules.append(rule(QString::number(i), randomText(random, alphabet, 1, 4),
                                  u"占位符"_qs + QString::number(number)));
            }
            const QString text = randomText(random, alphabet, 0, 60);

            QList<AnonymizationRule> applied;
            const QString anonymised = _applyAnonymizationRules(text, rules, applied);
            const RestoredAnswer restored = restorePlaceholders(anonymised, rules);
            QVERIFY2(restored.text == text, qPrintable(u"round "_qs + QString::number(round)));
            QVERIFY(restored.sharedPlaceholders.isEmpty());
            QCOMPARE(restored.spans.isEmpty(), anonymised == text);
        }
    }
};

QTEST_GUILESS_MAIN(TestRestorePlaceholders)
#include "test_restore_placeholders.moc"
