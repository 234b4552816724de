/*
 * Checks that restorePlaceholders() puts the original strings back into an answer and reports what
 * it cannot decide. The table gives fixed answers with the expected text, the restored strings
 * that are marked, and three kinds of warning: shared placeholders, digit ambiguities and unknown
 * placeholders. Two random tests anonymise a text with _applyAnonymizationRules() and restore it
 * with the same rules in the same order. The first must get the text back each time; the second,
 * with chained rules and digits in the text, accepts a different text only along with a warning.
 */
#include "anonymize/apply_rules.h"
#include "anonymize/restore_placeholders.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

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
    // Start and length count in the restored text, not in the answer that went in.
    for (const RestoredAnswer::Span& span : restored.spans)
        texts.append(restored.text.mid(span.start, span.length));
    return texts;
}

// Each reading as "text=shorter+digits".
QStringList readingsOf(const QList<RestoredAnswer::DigitReading>& readings)
{
    QStringList written;
    // "占位符12=占位符1+2" says that "占位符12" could also be "占位符1" with a 2 from the text behind it.
    for (const RestoredAnswer::DigitReading& reading : readings)
        written.append(reading.text + u'=' + reading.shorterPlaceholder + u'+' + reading.digits);
    return written;
}

// Both limits are included, hence the + 1 below. Characters are drawn as single UTF-16 units, so
// the alphabet must hold no surrogate pairs.
QString randomText(QRandomGenerator& random, const QString& alphabet, int shortest, int longest)
{
    QString text;
    const int length = random.bounded(shortest, longest + 1);
    for (int i = 0; i < length; ++i)
        text.append(alphabet[random.bounded(int(alphabet.size()))]);
    return text;
}

} // namespace

// Stands outside the unnamed namespace because it specialises a template of Qt's in the global
// one.
Q_DECLARE_METATYPE(Rules)

class TestRestorePlaceholders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The marked strings are listed in the order of the text. The last three columns are the
    // warnings, and a row with all three empty expects none.
    void restoresTheOriginalStrings_data()
    {
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("restored");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("shared");
        QTest::addColumn<QStringList>("ambiguous");
        QTest::addColumn<QStringList>("unknown");

        // "占位符12" begins with rule 1's placeholder. Restoring the shorter one first would give
        // "Acme2" in place of "AcmeBilling".
        const Rules editorRules{rule(u"1"_qs, u"Acme"_qs, u"占位符1"_qs), rule(u"2"_qs, u"acme.com"_qs, u"占位符2"_qs),
                                rule(u"12"_qs, u"AcmeBilling"_qs, u"占位符12"_qs)};
        QTest::newRow("no rules") << Rules() << u"class 占位符1 {}"_qs << u"class 占位符1 {}"_qs << QStringList()
                                  << QStringList() << QStringList() << QStringList();
        QTest::newRow("chinese around placeholders")
            << editorRules << u"把占位符1的域名占位符2改成新的，并在占位符12中调用。"_qs
            << u"把Acme的域名acme.com改成新的，并在AcmeBilling中调用。"_qs
            << QStringList{u"Acme"_qs, u"acme.com"_qs, u"AcmeBilling"_qs} << QStringList()
            << QStringList{u"占位符12=占位符1+2"_qs} << QStringList();
        // "占位符12" may be "占位符1" and a 2, and "占位符123" is no rule's: named, the latter
        // left as it is.
        QTest::newRow("the longer placeholder whole")
            << editorRules << u"占位符12占位符1占位符123"_qs << u"AcmeBillingAcme占位符123"_qs
            << QStringList{u"AcmeBilling"_qs, u"Acme"_qs} << QStringList() << QStringList{u"占位符12=占位符1+2"_qs}
            << QStringList{u"占位符123=占位符12+3"_qs};
        // "占位符10" must not turn into "AcmeCorp0". It stays in the answer and is reported with the
        // one shorter placeholder it begins with.
        QTest::newRow("a placeholder no rule has")
            << Rules{rule(u"1"_qs, u"AcmeCorp"_qs, u"占位符1"_qs), rule(u"2"_qs, u"Beta"_qs, u"占位符2"_qs),
                     rule(u"3"_qs, u"Gamma"_qs, u"占位符3"_qs)}
            << u"占位符10 与 占位符1、占位符3。"_qs << u"占位符10 与 AcmeCorp、Gamma。"_qs
            << QStringList{u"AcmeCorp"_qs, u"Gamma"_qs} << QStringList() << QStringList()
            << QStringList{u"占位符10=占位符1+0"_qs};
        // "Acme2" and "Globex" both anonymise to "占位符12". The whole placeholder is preferred, and
        // the other reading is named in a warning.
        QTest::newRow("a placeholder and a digit make another")
            << Rules{rule(u"1"_qs, u"Acme"_qs, u"占位符1"_qs), rule(u"12"_qs, u"Globex"_qs, u"占位符12"_qs)}
            << u"占位符12"_qs << u"Globex"_qs << QStringList{u"Globex"_qs} << QStringList()
            << QStringList{u"占位符12=占位符1+2"_qs} << QStringList();
        // Rules are undone in the reverse of the order they were applied in.
        const Rules chain{rule(u"1"_qs, u"SecretCorp"_qs, u"占位符1"_qs), rule(u"2"_qs, u"占位符1"_qs, u"占位符2"_qs)};
        // Undoing rule 2 gives "占位符1", which undoing rule 1 turns into "SecretCorp". One mark
        // covers the final string; the step between leaves none.
        QTest::newRow("a chain") << chain << u"class 占位符2Client {}"_qs << u"class SecretCorpClient {}"_qs
                                 << QStringList{u"SecretCorp"_qs} << QStringList() << QStringList() << QStringList();
        QTest::newRow("a chain's first placeholder alone")
            << chain << u"占位符1 占位符2"_qs << u"SecretCorp SecretCorp"_qs
            << QStringList{u"SecretCorp"_qs, u"SecretCorp"_qs} << QStringList() << QStringList() << QStringList();
        // Undoing rule 2 gives "(占位符1x)", where the "占位符" of the answer and the restored "1" form
        // rule 1's placeholder. The mark then covers "Acmex", because the "x" was restored as
        // well.
        QTest::newRow("a chain that meets the text around it")
            << Rules{rule(u"1"_qs, u"Acme"_qs, u"占位符1"_qs), rule(u"2"_qs, u"1x"_qs, u"占位符2"_qs)}
            << u"(占位符占位符2)"_qs << u"(Acmex)"_qs << QStringList{u"Acmex"_qs} << QStringList() << QStringList()
            << QStringList();
        QTest::newRow("code block kept as it is")
            << editorRules << u"```cpp\nnamespace 占位符1 {\n\tauto url = \"https://占位符2\";\r\n}\n```\n"_qs
            << u"```cpp\nnamespace Acme {\n\tauto url = \"https://acme.com\";\r\n}\n```\n"_qs
            << QStringList{u"Acme"_qs, u"acme.com"_qs} << QStringList() << QStringList() << QStringList();
        // The editor's counter can hand one placeholder to two rules: neither is the answer.
        const Rules sharing{rule(u"1"_qs, u"Acme"_qs, u"占位符2"_qs), rule(u"2"_qs, u"Beta"_qs, u"占位符2"_qs),
                            rule(u"3"_qs, u"Gamma"_qs, u"占位符"_qs), rule(u"4"_qs, u"Delta"_qs, u"P"_qs)};
        // Rule 3's "占位符" also sits inside the shared "占位符2" and must not be restored there, or
        // "Gamma2" would come out. The shared one occurs twice but is reported once.
        QTest::newRow("a shared placeholder")
            << sharing << u"占位符2 调用 占位符 和 P，再调用 占位符2。"_qs
            << u"占位符2 调用 Gamma 和 Delta，再调用 占位符2。"_qs << QStringList{u"Gamma"_qs, u"Delta"_qs}
            << QStringList{u"占位符2"_qs} << QStringList() << QStringList();
        // Leaving "X_Y" alone means leaving its "Y" alone too; otherwise it would become "X_Zed".
        QTest::newRow("a shared placeholder holds a shorter one")
            << Rules{rule(u"1"_qs, u"Acme"_qs, u"X_Y"_qs), rule(u"2"_qs, u"Beta"_qs, u"X_Y"_qs),
                     rule(u"3"_qs, u"Zed"_qs, u"Y"_qs)}
            << u"X_Y Y"_qs << u"X_Y Zed"_qs << QStringList{u"Zed"_qs} << QStringList{u"X_Y"_qs} << QStringList()
            << QStringList();
        // Two rules with the same placeholder are no conflict as long as their original strings
        // agree.
        QTest::newRow("one placeholder, one string, twice")
            << Rules{rule(u"1"_qs, u"Acme"_qs, u"占位符1"_qs), rule(u"9"_qs, u"Acme"_qs, u"占位符1"_qs)}
            << u"占位符1"_qs << u"Acme"_qs << QStringList{u"Acme"_qs} << QStringList() << QStringList()
            << QStringList();
        // An empty placeholder cannot be found in an answer. A blank original is not replaced when
        // anonymising, so its placeholder in an answer does not stand for it.
        QTest::newRow("rules that never apply")
            << Rules{rule(u"1"_qs, u"Acme"_qs, QString()), rule(u"2"_qs, u"  "_qs, u"占位符2"_qs),
                     rule(u"3"_qs, QString(), u"占位符3"_qs)}
            << u"Acme 占位符2 占位符3"_qs << u"Acme 占位符2 占位符3"_qs << QStringList() << QStringList()
            << QStringList() << QStringList();
        // The mark includes the spaces, being part of the original string.
        QTest::newRow("original strings keep their spaces")
            << Rules{rule(u"1"_qs, u" Acme "_qs, u"P1"_qs)} << u"(P1)"_qs << u"( Acme )"_qs << QStringList{u" Acme "_qs}
            << QStringList() << QStringList() << QStringList();
    }

    void restoresTheOriginalStrings()
    {
        QFETCH(Rules, rules);
        QFETCH(QString, answer);
        QFETCH(QString, restored);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, shared);
        QFETCH(QStringList, ambiguous);
        QFETCH(QStringList, unknown);
        const RestoredAnswer result = restorePlaceholders(answer, rules);
        QCOMPARE(result.text, restored);
        QCOMPARE(markedTexts(result), marked);
        QCOMPARE(result.sharedPlaceholders, shared);
        QCOMPARE(readingsOf(result.digitAmbiguities), ambiguous);
        QCOMPARE(readingsOf(result.unknownPlaceholders), unknown);
        // Marks alone are no warning; one entry in one of the three lists is enough.
        QCOMPARE(result.hasWarnings(), !shared.isEmpty() || !ambiguous.isEmpty() || !unknown.isEmpty());
    }

    // Anonymising and then restoring gives the text back, for any rules whose placeholders
    // are all different and cannot be made from the text around them. Original strings may
    // overlap, repeat or be blank; placeholders may contain one another.
    void restoringUndoesAnonymising()
    {
        QRandomGenerator random(20240315);
        // Without digits or any character of "占位符", the text can neither lengthen a placeholder's
        // number nor contain a placeholder itself.
        const QString alphabet = u"ab c中文\n\t"_qs;
        for (int round = 0; round < 2000; ++round) {
            Rules rules;
            // Many of these begin with another one, such as 1, 10 and 100. takeAt() removes the
            // number it returns, so no two rules share one, and nine numbers are enough for at
            // most six rules.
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
            // Digit ambiguities are not ruled out here: with both 1 and 12 in use, "占位符12" has two
            // readings although the text comes back right.
            QVERIFY(restored.sharedPlaceholders.isEmpty());
            // Each replacement brings in a "占", which the text cannot have, so an unchanged text
            // means that no rule applied and nothing may be marked.
            QCOMPARE(restored.spans.isEmpty(), anonymised == text);
        }
    }

    // Rules applied one after another, some of them on an earlier rule's placeholder, over text
    // with digits: whatever the restoring cannot give back exactly, a warning names. Where a
    // placeholder and a digit make another placeholder, the answer reads two ways. (An original
    // string that begins with a digit could cut an earlier placeholder's number apart, which no
    // reading of the answer can tell: the originals here begin otherwise.)
    void restoringUndoesChainsOrWarns()
    {
        QRandomGenerator random(20261217);
        // The digits 1 and 2 can follow a placeholder and make another: "占位符1" and "2" read as
        // "占位符12".
        const QString alphabet = u"ab 1 2中\n"_qs;
        int exact = 0, warned = 0, chains = 0;
        const int rounds = 1000;
        for (int round = 0; round < rounds; ++round) {
            Rules rules;
            QList<int> numbers{1, 2, 3, 10, 11, 12, 21, 100, 123};
            const int count = random.bounded(1, 7);
            for (int i = 0; i < count; ++i) {
                const QString placeholder
                    = u"占位符"_qs + QString::number(numbers.takeAt(random.bounded(int(numbers.size()))));
                QString original = randomText(random, alphabet, 1, 4);
                // With "2a" as a later original, "占位符12a" would become "占位符1占位符3", splitting the
                // 12. front() needs a non-empty string, which the shortest length of 1 ensures.
                while (original.front().isDigit())
                    original = randomText(random, alphabet, 1, 4);
                // Of ten kinds, 0 and 1 take an earlier placeholder alone, 2 and 3 add the random
                // text behind it, and the rest keep the plain original. The first rule has no
                // earlier one to build on.
                const int kind = random.bounded(10);
                if (i > 0 && kind < 4) { // a chain: an earlier placeholder, maybe with text after it
                    original = rules[random.bounded(i)].placeholder + (kind < 2 ? QString() : original);
                    ++chains;
                }
                rules.append(rule(QString::number(i), original, placeholder));
            }
            QString text;
            for (int piece = random.bounded(1, 8); piece > 0; --piece) {
                const QString& original = rules[random.bounded(int(rules.size()))].originalString;
                // A chain's original begins with "占" and is swapped for random text: written in
                // directly, it would look like a placeholder that a rule had put there.
                text += random.bounded(3) == 0 || original.startsWith(u"占"_qs) ? randomText(random, alphabet, 1, 3)
                                                                                : original;
            }

            QList<AnonymizationRule> applied;
            const QString anonymised = _applyAnonymizationRules(text, rules, applied);
            const RestoredAnswer restored = restorePlaceholders(anonymised, rules);
            QString context = u"round "_qs + QString::number(round) + u": "_qs + text + u" -> "_qs + anonymised
                + u" -> "_qs + restored.text + u" with"_qs;
            for (const AnonymizationRule& r : std::as_const(rules))
                context += u" ["_qs + r.originalString + u"=>"_qs + r.placeholder + u']';
            QVERIFY2(restored.sharedPlaceholders.isEmpty(), qPrintable(context));
            // Both kinds of reading must be built alike: a placeholder that some rule has, then at
            // least one digit, together making the reported text.
            for (const auto& readings : {restored.digitAmbiguities, restored.unknownPlaceholders}) {
                for (const RestoredAnswer::DigitReading& reading : readings) {
                    QVERIFY2(std::any_of(rules.cbegin(), rules.cend(),
                                         [&](const AnonymizationRule& r) {
                                             return r.placeholder == reading.shorterPlaceholder;
                                         }),
                             qPrintable(context));
                    QVERIFY(!reading.digits.isEmpty());
                    QCOMPARE(reading.text, reading.shorterPlaceholder + reading.digits);
                }
            }
            // Works in one direction only: a warning may come with a text that was restored
            // exactly, but a wrong text may not come without a warning.
            if (!restored.hasWarnings())
                QVERIFY2(restored.text == text, qPrintable(context));
            // A round counts as exact or as warned, not both, so the two add up to the number of
            // rounds.
            exact += restored.text == text && !restored.hasWarnings();
            warned += restored.hasWarnings();
        }
        // The rounds are mostly plain, and the two-way readings do come up.
        QVERIFY2(exact > rounds / 2, qPrintable(QString::number(exact)));
        // More than 20 of the 1000 rounds must warn, so that the check above does not pass merely
        // for want of ambiguous answers.
        QVERIFY2(warned > rounds / 50, qPrintable(QString::number(warned)));
        // Counts rules, not rounds: one round can add up to five.
        QVERIFY(chains > rounds / 2);
    }
};

QTEST_GUILESS_MAIN(TestRestorePlaceholders)
#include "test_restore_placeholders.moc"
