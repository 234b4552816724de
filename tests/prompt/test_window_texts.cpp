// How the window words counts and budgets: long counts are grouped by threes so that a
// seven-digit estimate reads at a glance; sizes keep their one decimal.

#include "prompt/budget_texts.h"
#include "prompt/inclusion_report_text.h"

#include <QTest>

using namespace tavrin;

class TestWindowTexts : public QObject
{
    Q_OBJECT

private slots:
    void countsAreGroupedByThrees_data()
    {
        // The rows step over the points where a separator appears: none at 999, one from 1,000 on,
        // and a ten-digit count that leaves a single digit in its first group.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << u"0"_qs;
        QTest::newRow("three digits") << qint64(999) << u"999"_qs;
        QTest::newRow("four digits") << qint64(1000) << u"1,000"_qs;
        QTest::newRow("seven digits") << qint64(3263495) << u"3,263,495"_qs;
        QTest::newRow("ten digits") << qint64(1234567890) << u"1,234,567,890"_qs;
    }
    void countsAreGroupedByThrees()
    {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(countText(count), expected);
    }

    void everyBudgetTextGroupsItsCounts()
    {
        SelectionBudget selection;
        selection.files = 1200;
        // 16,035,840 bytes in all, which divided by 1,048,576 gives 15.2929, so the tool tip must
        // say 15.29 MB.
        selection.bytes = 15 * 1024 * 1024 + 300 * 1024;
        selection.tokens = 3263495;
        QCOMPARE(selectionBudgetText(selection), u"约 3,263,495 tokens"_qs);
        // Only the start of the tool tip is fixed here; the whole of it is printed on a failure.
        QVERIFY2(selectionBudgetToolTip(selection, false)
                     .startsWith(u"已选 1,200 个文件，共 15.29 MB，文件内容估算约 3,263,495 tokens。"_qs),
                 qPrintable(selectionBudgetToolTip(selection, false)));

        MeasuredFile measured;
        // 1,536,000 / 1,048,576 is 1.4648: the short text rounds it to 1.46 MB, while the tool tip
        // gives the exact byte count.
        measured.budget.bytes = 1536000;
        measured.budget.lines = 48000;
        measured.budget.tokens = 412345;
        measured.budget.textGoesIn = true;
        QCOMPARE(fileBudgetText(measured, false), u"1.46 MB · 约 412,345"_qs);
        QCOMPARE(fileBudgetToolTip(measured, false), u"大小: 1,536,000 字节，48,000 行\n估算: 约 412,345 tokens"_qs);

        // The values go in by position: characters, bytes, tokens. 7,340,032 is exactly 7 times
        // 1,048,576, and the text still carries both decimals.
        const PromptBudget prompt{2500000, 7340032, 1900000};
        QCOMPARE(promptBudgetText(prompt), u"2,500,000 字符 · 7.00 MB · 约 1,900,000 tokens"_qs);
    }

    void theAccountOfAGenerationGroupsItsCounts()
    {
        InclusionReport report;
        report.includedFiles = 12500;
        // With 1,001 files under a single reason, both the total and the count beside the reason
        // need a separator.
        for (int i = 0; i < 1001; ++i)
            report.skippedFiles.append({u"/p/f"_qs + QString::number(i), SkipReason::notText, 10, {}});
        QCOMPARE(inclusionSummary(report),
                 u"已完整放入 12,500 个文件，跳过 1,001 个: 非文本 (按扩展名) 1,001 (点击查看)"_qs);
        // Sizes keep their one decimal, as before.
        QCOMPARE(fileSizeText(14540), u"14.2 KB"_qs);
    }
};

QTEST_GUILESS_MAIN(TestWindowTexts)
#include "test_window_texts.moc"
