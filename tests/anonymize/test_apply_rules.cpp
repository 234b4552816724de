#include "anonymize/apply_rules.h"

#include <QTest>

using namespace tavrin;

namespace {
// Rules are written "id|originalString|placeholder" in the tables.
QList<AnonymizationRule> rulesFrom(const QStringList& specs)
{
    QList<AnonymizationRule> rules;
    for (const QString& spec : specs) {
        const QStringList parts = spec.split(u'|');
        rules.append(AnonymizationRule{parts.at(0), parts.at(1), parts.at(2)});
    }
    return rules;
}

QStringList specsOf(const QList<AnonymizationRule>& rules)
{
    QStringList specs;
    for (const AnonymizationRule& rule : rules)
        specs.append(rule.id + u'|' + rule.originalString + u'|' + rule.placeholder);
    return specs;
}
} // namespace

class TestApplyRules : public QObject
{
    Q_OBJECT

private slots:
    void replacesAndRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QStringList>("appliedBefore");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("appliedAfter");

        QTest::newRow("no rules leave text and list alone")
            << u"Acme"_qs << QStringList() << QStringList{u"7|x|y"_qs} << u"Acme"_qs << QStringList{u"7|x|y"_qs};
        QTest::newRow("blank originals never apply")
            << u"a  b\tc\u3000d"_qs << QStringList{u"1||P1"_qs, u"2|  |P2"_qs, u"3|\t|P3"_qs, u"4|\u3000|P4"_qs}
            << QStringList() << u"a  b\tc\u3000d"_qs << QStringList();
        QTest::newRow("spaces at the ends are part of the match")
            << u"x foo y,foo z"_qs << QStringList{u"1| foo |P1"_qs} << QStringList() << u"xP1y,foo z"_qs
            << QStringList{u"1| foo |P1"_qs};
        QTest::newRow("case must match") << u"acme Acme ACME"_qs << QStringList{u"1|Acme|P1"_qs} << QStringList()
                                         << u"acme P1 ACME"_qs << QStringList{u"1|Acme|P1"_qs};
        QTest::newRow("a later rule sees earlier placeholders")
            << u"Alpha beta"_qs << QStringList{u"1|Alpha|Beta2"_qs, u"2|Beta2|P2"_qs} << QStringList() << u"P2 beta"_qs
            << QStringList{u"1|Alpha|Beta2"_qs, u"2|Beta2|P2"_qs};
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
        QTest::newRow("listed in the order of their first change")
            << u"b a"_qs << QStringList{u"1|zzz|P1"_qs, u"2|a|P2"_qs, u"3|b|P3"_qs} << QStringList{u"3|b|P3"_qs}
            << u"P3 P2"_qs << QStringList{u"3|b|P3"_qs, u"2|a|P2"_qs};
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

        QList<AnonymizationRule> applied = rulesFrom(appliedBefore);
        QCOMPARE(_applyAnonymizationRules(text, rulesFrom(rules), applied), expected);
        QCOMPARE(specsOf(applied), appliedAfter);
    }
};

QTEST_GUILESS_MAIN(TestApplyRules)
#include "test_apply_rules.moc"
