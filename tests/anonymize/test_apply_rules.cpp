/*
 * Checks that anonymizing a text gives the same result, and records the same rules, as replacing
 * one rule after another. Table cases are written as "id|original|placeholder" rows, turned into
 * rules by rulesFrom() and back into rows by rowsOf(). Fixed cases go through
 * _applyAnonymizationRules() and AnonymizationPass::applyUtf8(); random ones compare apply() and
 * applyUtf8() with the plain reference loop in applyOneAfterAnother(). The list of applied rules
 * is changed in place, so each way under test gets a list of its own with the same starting
 * content.
 */
#include "anonymize/apply_rules.h"
#include "common/white_space.h"
#include "support/rule_rows.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tavrin;
using tavrin::test::rulesFrom;

namespace {
// Writes rules back in the form of the tables, so that a failed QCOMPARE prints the row that
// differs.
QStringList rowsOf(const QList<AnonymizationRule>& rules)
{
    QStringList rows;
    for (const AnonymizationRule& rule : rules)
        rows.append(rule.id + u'|' + rule.originalString + u'|' + rule.placeholder);
    return rows;
}
// The rules exactly as they are defined: one after another, each on the result of the last.
QString applyOneAfterAnother(QString text, const QList<AnonymizationRule>& rules, QList<AnonymizationRule>& applied)
{
    for (const AnonymizationRule& rule : rules) {
        // An empty original has to be skipped here: contains() finds it in any text, and replace()
        // would put the placeholder between all characters. A rule without a match is left out of
        // the record too.
        if (isBlankText(rule.originalString) || !text.contains(rule.originalString))
            continue;
        // replace() goes from left to right and does not search what it has put in, so "a" to "aa"
        // ends after one round.
        text.replace(rule.originalString, rule.placeholder);
        // Only the id decides. A second rule with a recorded id still changes the text, but the
        // list keeps the first.
        if (std::none_of(applied.cbegin(), applied.cend(), [&](const auto& a) { return a.id == rule.id; }))
            applied.append(rule);
    }
    return text;
}

// Pieces go in whole, so an emoji's surrogate pair is not split and the text survives toUtf8(). A
// count of 0 gives an empty text.
QString randomText(QRandomGenerator& random, const QStringList& pieces, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += pieces.at(random.bounded(pieces.size()));
    return text;
}
} // namespace

// QtTest runs the private slots in order; a slot whose name ends in _data fills the table for the
// slot named before that ending.
class TestApplyRules : public QObject
{
    Q_OBJECT

private slots:
    // appliedBefore is the record as earlier texts left it, appliedAfter the same list once this
    // text is done, in order.
    void replacesAndRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QStringList>("appliedBefore");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("appliedAfter");

        QTest::newRow("no rules leave text and list alone")
            << u"Acme"_qs << QStringList() << QStringList{u"7|x|y"_qs} << u"Acme"_qs << QStringList{u"7|x|y"_qs};
        // The text holds the first five originals, so a rule taken by mistake would show. U+FEFF
        // is no space to QString::trimmed(), so trimming alone would not find rules 5 and 6 blank.
        QTest::newRow("blank originals never apply")
            << u"a  b\tc\u3000d\uFEFFe"_qs << QStringList{u"1||P1"_qs,       u"2|  |P2"_qs,     u"3|\t|P3"_qs,
                                                          u"4|\u3000|P4"_qs, u"5|\uFEFF|P5"_qs, u"6| \uFEFF\t|P6"_qs}
            << QStringList() << u"a  b\tc\u3000d\uFEFFe"_qs << QStringList();
        // "x foo y" loses both spaces to the match; ",foo z" has no space in front and stays.
        QTest::newRow("spaces at the ends are part of the match")
            << u"x foo y,foo z"_qs << QStringList{u"1| foo |P1"_qs} << QStringList() << u"xP1y,foo z"_qs
            << QStringList{u"1| foo |P1"_qs};
        QTest::newRow("case must match") << u"acme Acme ACME"_qs << QStringList{u"1|Acme|P1"_qs} << QStringList()
                                         << u"acme P1 ACME"_qs << QStringList{u"1|Acme|P1"_qs};
        QTest::newRow("a later rule sees earlier placeholders")
            << u"Alpha beta"_qs << QStringList{u"1|Alpha|Beta2"_qs, u"2|Beta2|P2"_qs} << QStringList() << u"P2 beta"_qs
            << QStringList{u"1|Alpha|Beta2"_qs, u"2|Beta2|P2"_qs};
        // Matches start at 0 and 2, and the fifth "a" is left over.
        QTest::newRow("occurrences do not overlap")
            << u"aaaaa"_qs << QStringList{u"1|aa|b"_qs} << QStringList() << u"bba"_qs << QStringList{u"1|aa|b"_qs};
        QTest::newRow("a replacement is not searched again")
            << u"a-a"_qs << QStringList{u"1|a|aa"_qs} << QStringList() << u"aa-aa"_qs << QStringList{u"1|a|aa"_qs};
        QTest::newRow("one id is recorded once, as the first that matched")
            << u"x y"_qs << QStringList{u"1|x|P"_qs, u"1|y|Q"_qs} << QStringList() << u"P Q"_qs
            << QStringList{u"1|x|P"_qs};
        QTest::newRow("already recorded by an earlier file")
            << u"secret"_qs << QStringList{u"1|secret|P1"_qs} << QStringList{u"1|secret|P1"_qs} << u"P1"_qs
            << QStringList{u"1|secret|P1"_qs};
        // Rule 3 keeps the place it had, rule 1 finds nothing, and rule 2 is added behind.
        QTest::newRow("listed in the order of their first change")
            << u"b a"_qs << QStringList{u"1|zzz|P1"_qs, u"2|a|P2"_qs, u"3|b|P3"_qs} << QStringList{u"3|b|P3"_qs}
            << u"P3 P2"_qs << QStringList{u"3|b|P3"_qs, u"2|a|P2"_qs};
        QTest::newRow("an empty placeholder joins its neighbours for later rules")
            << u"abc"_qs << QStringList{u"1|b|"_qs, u"2|ac|P"_qs} << QStringList() << u"P"_qs
            << QStringList{u"1|b|"_qs, u"2|ac|P"_qs};
        // Step by step: "xabP1 abc P1", then "xabP1 P2 P1", then "P3P1 P2 P1". Rule 2 gets no
        // match in the first word because rule 1 took its "c".
        QTest::newRow("an earlier rule wins where matches overlap")
            << u"xabcde abc cde"_qs << QStringList{u"1|cde|P1"_qs, u"2|abc|P2"_qs, u"3|xab|P3"_qs} << QStringList()
            << u"P3P1 P2 P1"_qs << QStringList{u"1|cde|P1"_qs, u"2|abc|P2"_qs, u"3|xab|P3"_qs};
        // After rule 1 no "AcmeCorp" is left, so rule 2 is not recorded.
        QTest::newRow("a longer original after a shorter one")
            << u"AcmeCorp Acme"_qs << QStringList{u"1|Acme|P1"_qs, u"2|AcmeCorp|P2"_qs} << QStringList()
            << u"P1Corp P1"_qs << QStringList{u"1|Acme|P1"_qs};
        // Rule 1 gives "P1 y"; the "1" it brought and the " y" of the text make rule 2's original.
        QTest::newRow("a placeholder that went in joins a later match")
            << u"x y"_qs << QStringList{u"1|x|P1"_qs, u"2|1 y|Q"_qs} << QStringList() << u"PQ"_qs
            << QStringList{u"1|x|P1"_qs, u"2|1 y|Q"_qs};
        QTest::newRow("a placeholder that never went in joins nothing")
            << u"1 y z"_qs << QStringList{u"1|x|P1"_qs, u"2|1 y|Q"_qs, u"3|z|R"_qs} << QStringList() << u"Q R"_qs
            << QStringList{u"2|1 y|Q"_qs, u"3|z|R"_qs};
        // The text has 53 characters, 3 * 16 + 5, so it does not divide into whole groups. The
        // last "thread" starts at index 47, and "threa" is a near miss.
        QTest::newRow("places of a long text checked sixteen at a time and the last one by one")
            << u"checksum thread buffer checksumthread xx threa thread"_qs
            << QStringList{u"1|checksum|A"_qs, u"2|thread|B"_qs, u"3|buffer|C"_qs} << QStringList()
            << u"A B C AB xx threa B"_qs << QStringList{u"1|checksum|A"_qs, u"2|thread|B"_qs, u"3|buffer|C"_qs};
        QTest::newRow("non-ASCII and line breaks")
            << u"名字\r\n名字"_qs << QStringList{u"1|名字|占位符1"_qs} << QStringList() << u"占位符1\r\n占位符1"_qs
            << QStringList{u"1|名字|占位符1"_qs};
    }

    void replacesAndRecords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rules);
        QFETCH(QStringList, appliedBefore);
        QFETCH(QString, expected);
        QFETCH(QStringList, appliedAfter);

        // applied goes in as a reference, so the call must come before its rows are compared.
        QList<AnonymizationRule> applied = rulesFrom(appliedBefore);
        QCOMPARE(_applyAnonymizationRules(text, rulesFrom(rules), applied), expected);
        QCOMPARE(rowsOf(applied), appliedAfter);

        // The same on the bytes.
        const AnonymizationPass pass(rulesFrom(rules));
        QVERIFY(pass.worksOnUtf8());
        QList<AnonymizationRule> appliedToBytes = rulesFrom(appliedBefore);
        QByteArray written;
        // The output comes in pieces. They are joined before decoding, so it does not matter where
        // one ends.
        pass.applyUtf8(text.toUtf8(), appliedToBytes, [&written](QByteArrayView piece) { written += piece; });
        QCOMPARE(QString::fromUtf8(written), expected);
        QCOMPARE(rowsOf(appliedToBytes), appliedAfter);
    }

    // One pass over the original text is enough only if no placeholder can help to make a later
    // rule's original.
    void independenceDecidesTheWay_data()
    {
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<bool>("onePass");
        QTest::newRow("names and numbered placeholders")
            << QStringList{u"1|AcmeCorp|占位符1"_qs, u"2|Widget2|占位符2"_qs, u"3|x|占位符3"_qs} << true;
        QTest::newRow("a placeholder holds a later original")
            << QStringList{u"1|Alpha|Beta2"_qs, u"2|Beta2|P2"_qs} << false;
        // By the time rule 2 puts "Beta2" in, rule 1 has had its turn, so that "Beta2" stays in
        // either way.
        QTest::newRow("a later placeholder may hold an earlier original")
            << QStringList{u"1|Beta2|P2"_qs, u"2|Alpha|Beta2"_qs} << true;
        QTest::newRow("one original inside another") << QStringList{u"1|Acme|P1"_qs, u"2|AcmeCorp|P2"_qs} << true;
        QTest::newRow("the end of one starts another") << QStringList{u"1|abc|P1"_qs, u"2|cde|P2"_qs} << true;
        // "xy" becomes "P1y" and then "PP2", but a search of "xy" itself finds no "1y".
        QTest::newRow("a placeholder ends where a later original starts")
            << QStringList{u"1|x|P1"_qs, u"2|1y|P2"_qs} << false;
        // With "a" gone, "bac" becomes "bc", a match that the original text does not have.
        QTest::newRow("an earlier empty placeholder") << QStringList{u"1|a|"_qs, u"2|bc|P"_qs} << false;
        QTest::newRow("the last placeholder empty") << QStringList{u"1|a|P"_qs, u"2|bc|"_qs} << true;
        // The blank rule does not run, so its placeholder "a" cannot feed rule 2.
        QTest::newRow("blank rules do not count") << QStringList{u"1| |a"_qs, u"2|a|P"_qs} << true;
    }

    void independenceDecidesTheWay()
    {
        QFETCH(QStringList, rules);
        QFETCH(bool, onePass);
        QCOMPARE(AnonymizationPass(rulesFrom(rules)).isSinglePass(), onePass);
    }

    // Both ways give what applying the rules one after another gives, on texts and rule sets
    // made to collide often. Originals of two characters or more are searched a window at a
    // time; shorter ones character by character.
    void agreesWithOneAfterAnother_data()
    {
        QTest::addColumn<int>("fewestPieces");
        QTest::addColumn<int>("mostPieces");
        QTest::addColumn<QStringList>("pieces");
        // The pieces share letters so that originals overlap. The character of three bytes and the
        // emoji of two UTF-16 units make positions in characters and in bytes differ.
        const QStringList pieces{u"a"_qs, u"b"_qs, u"c"_qs, u"ab"_qs, u"占"_qs, u" "_qs, u"\n"_qs, u"😀"_qs};
        // Lone CRs and line and paragraph separators, which compression keeps, in rules and texts.
        const QStringList terminators{u"a"_qs, u"b"_qs, u"\r"_qs, u"\u2028"_qs, u"\u2029"_qs, u"\r\n"_qs, u" "_qs};
        QTest::newRow("originals of one to six characters") << 1 << 3 << pieces;
        // Seven pieces of at most two UTF-16 units give the fourteen.
        QTest::newRow("originals of two to fourteen characters") << 2 << 7 << pieces;
        QTest::newRow("texts dense with line terminators") << 1 << 4 << terminators;
    }

    void agreesWithOneAfterAnother()
    {
        QFETCH(int, fewestPieces);
        QFETCH(int, mostPieces);
        QFETCH(QStringList, pieces);
        // A fixed seed repeats the same rounds on each run, so a failure can be reproduced.
        QRandomGenerator random(6101);
        int onePass = 0;
        for (int round = 0; round < 3000; ++round) {
            QList<AnonymizationRule> rules;
            // The upper bound is excluded: one to four rules.
            const int count = static_cast<int>(random.bounded(1, 5));
            for (int i = 0; i < count; ++i) {
                const QString original
                    = randomText(random, pieces, static_cast<int>(random.bounded(fewestPieces, mostPieces + 1)));
                // One placeholder in three is random, perhaps empty, and may feed a later rule.
                // The others, "P0" to "P3", share no character with the pieces and cannot.
                const QString placeholder = random.bounded(3) == 0
                    ? randomText(random, pieces, static_cast<int>(random.bounded(0, 3)))
                    : u"P"_qs + QString::number(i);
                // Three ids for up to four rules make repeats likely, and "2" is on the record
                // from the start.
                rules.append(AnonymizationRule{QString::number(random.bounded(3)), original, placeholder});
            }
            const QString text = randomText(random, pieces, static_cast<int>(random.bounded(0, 40)));
            QList<AnonymizationRule> expectedApplied{AnonymizationRule{u"2"_qs, u"before"_qs, u"B"_qs}};
            // Copied before the reference run adds to expectedApplied.
            QList<AnonymizationRule> applied = expectedApplied;
            const QString expected = applyOneAfterAnother(text, rules, expectedApplied);
            const AnonymizationPass pass(rules);
            onePass += pass.isSinglePass();
            QCOMPARE(pass.apply(text, applied), expected);
            QCOMPARE(rowsOf(applied), rowsOf(expectedApplied));

            // The same on the bytes, with the pieces written out as they come.
            QVERIFY(pass.worksOnUtf8());
            QList<AnonymizationRule> appliedToBytes{AnonymizationRule{u"2"_qs, u"before"_qs, u"B"_qs}};
            QByteArray written;
            pass.applyUtf8(text.toUtf8(), appliedToBytes, [&written](QByteArrayView piece) { written += piece; });
            // Compared as bytes, since decoding would turn a broken sequence into a replacement
            // character.
            QCOMPARE(written, expected.toUtf8());
            QCOMPARE(rowsOf(appliedToBytes), rowsOf(expectedApplied));
        }
        // More than a tenth of the 3000 rounds must go each way, or one of the two would hardly be
        // tested.
        QVERIFY2(onePass > 300 && onePass < 2700, qPrintable(QString::number(onePass)));
    }

    // Long texts are searched in lanes that meet at arbitrary places: matches across every
    // meeting point, and at the very ends, are found once and in order.
    void longTextsGiveWhatOneAfterAnotherGives()
    {
        const QStringList pieces{u"ab"_qs, u"abc"_qs, u"名字"_qs, u" "_qs, u"\n"_qs, u"x"_qs, u"😀"_qs, u"cab"_qs};
        QRandomGenerator random(7219);
        for (int round = 0; round < 40; ++round) {
            QList<AnonymizationRule> rules;
            for (int i = 0; i < 4; ++i) {
                const QString original = randomText(random, pieces, static_cast<int>(random.bounded(2, 5)));
                // No piece holds "<", ">" or a digit, so a placeholder cannot become part of a
                // later original.
                rules.append(AnonymizationRule{QString::number(i), original, u"<"_qs + QString::number(i) + u">"_qs});
            }
            // At least 2000 pieces, so at least as many characters.
            const QString text = randomText(random, pieces, static_cast<int>(random.bounded(2000, 20000)));
            QList<AnonymizationRule> expectedApplied;
            const QString expected = applyOneAfterAnother(text, rules, expectedApplied);
            const AnonymizationPass pass(rules);
            QList<AnonymizationRule> applied;
            QCOMPARE(pass.apply(text, applied), expected);
            QByteArray written;
            QList<AnonymizationRule> appliedToBytes;
            pass.applyUtf8(text.toUtf8(), appliedToBytes, [&written](QByteArrayView piece) { written += piece; });
            QCOMPARE(written, expected.toUtf8());
            QCOMPARE(rowsOf(appliedToBytes), rowsOf(expectedApplied));
        }
    }
};

QTEST_GUILESS_MAIN(TestApplyRules)
#include "test_apply_rules.moc"
