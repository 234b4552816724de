#include "prompt/token_estimate.h"

#include <QTest>

using namespace tavrin;

using Counts = QList<qint64>; // words, digits, digit runs, punctuation, newlines, space runs, ideographs, others

Q_DECLARE_METATYPE(Counts)

namespace {

Counts countsOf(const TokenFeatures& f)
{
    return {f.words, f.digits, f.digitRuns, f.punctuation, f.newlines, f.spaceRuns, f.ideographs, f.otherCharacters};
}

// Every class of the rule, with runs that cross the eight-byte blocks the estimator reads,
// and enough of it that the per-byte counters are summed more than once.
QByteArray mixedText()
{
    QByteArray text;
    for (int i = 0; i < 300; ++i) {
        text += "    int value" + QByteArray::number(i * 7919) + " = compute(a, b);\r\n\n";
        text += "中文说明：这是第" + QByteArray::number(i) + "行。Привет\t\t";
        text += QByteArray(i % 17, ' ') + "verylongidentifierthatgoesonandon\n";
    }
    return text;
}

} // namespace

class TestTokenEstimate : public QObject
{
    Q_OBJECT

private slots:
    void estimatesByCharacterClass_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<qint64>("tokens");

        QTest::newRow("empty") << QByteArray() << Counts{0, 0, 0, 0, 0, 0, 0, 0} << qint64(0);
        QTest::newRow("two words") << QByteArray("hello world") << Counts{2, 0, 0, 0, 0, 0, 0, 0} << qint64(2);
        QTest::newRow("an English sentence") << QByteArray("The quick brown fox jumps over the lazy dog.\n")
                                             << Counts{9, 0, 0, 1, 1, 0, 0, 0} << qint64(10);
        QTest::newRow("indented code and a blank line")
            << QByteArray("    int x = 42;\n\n\treturn x;\n") << Counts{4, 2, 1, 3, 3, 2, 0, 0} << qint64(10);
        QTest::newRow("digits go in groups") << QByteArray("1234567") << Counts{0, 7, 1, 0, 0, 0, 0, 0} << qint64(3);
        QTest::newRow("ideographs and CJK punctuation")
            << QByteArray("中文测试。") << Counts{0, 0, 0, 0, 0, 0, 5, 0} << qint64(3);
        QTest::newRow("another script") << QByteArray("Привет мир") << Counts{0, 0, 0, 0, 0, 0, 0, 9} << qint64(9);
        QTest::newRow("bytes that are not UTF-8") << QByteArray("a\xff\xfe"
                                                                "b")
                                                  << Counts{2, 0, 0, 0, 0, 0, 0, 2} << qint64(4);
        QTest::newRow("JSON") << QByteArray(R"({"sendMode": "original", "count": 12})")
                              << Counts{3, 2, 1, 11, 0, 0, 0, 0} << qint64(13);
        QTest::newRow("operators") << QByteArray("if (a && b) { c->d(); }") << Counts{5, 0, 0, 11, 0, 0, 0, 0}
                                   << qint64(13);
    }

    void estimatesByCharacterClass()
    {
        QFETCH(QByteArray, text);
        QFETCH(Counts, counts);
        QFETCH(qint64, tokens);
        TokenEstimator estimator;
        estimator.add(text);
        QCOMPARE(countsOf(estimator.features()), counts);
        QCOMPARE(estimator.features().bytes, text.size());
        QCOMPARE(estimator.tokens(), tokens);
        QCOMPARE(estimateTokens(text), tokens);
    }

    // A document is estimated as it is written, in pieces cut anywhere: inside a word, a run of
    // white space or a character. The pieces must add up to the whole.
    void piecesAddUpToTheWhole_data()
    {
        QTest::addColumn<int>("pieceSize");
        for (int size : {1, 3, 7, 8, 9, 4093})
            QTest::addRow("pieces of %d bytes", size) << size;
    }

    void piecesAddUpToTheWhole()
    {
        QFETCH(int, pieceSize);
        const QByteArray text = mixedText();
        TokenEstimator whole;
        whole.add(text);
        TokenEstimator pieces;
        for (qsizetype at = 0; at < text.size(); at += pieceSize) {
            pieces.add(QByteArrayView(text).sliced(at, std::min<qsizetype>(pieceSize, text.size() - at)));
            // Asking on the way changes nothing.
            if (at % 1000 == 0)
                pieces.features();
        }
        QCOMPARE(countsOf(pieces.features()), countsOf(whole.features()));
        QCOMPARE(pieces.features().letters, whole.features().letters);
        QCOMPARE(pieces.features().bytes, text.size());
        QCOMPARE(pieces.tokens(), whole.tokens());
    }

    // The counts of the block-wise reading, against a plain reading byte by byte.
    void matchesAPlainCount()
    {
        const QByteArray text = mixedText();
        TokenFeatures plain;
        bool inWord = false, inDigits = false;
        qsizetype spaceRun = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            const bool letter = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
            const bool digit = byte >= '0' && byte <= '9';
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            plain.letters += letter;
            plain.words += letter && !inWord;
            plain.digits += digit;
            plain.digitRuns += digit && !inDigits;
            plain.punctuation += byte < 0x80 && !letter && !digit && !space;
            plain.newlines += c == '\n';
            spaceRun = space ? spaceRun + 1 : 0;
            plain.spaceRuns += spaceRun == 2;
            plain.ideographs += byte >= 0xE3 && byte <= 0xE9;
            plain.otherCharacters += byte >= 0xC0 && !(byte >= 0xE3 && byte <= 0xE9);
            inWord = letter;
            inDigits = digit;
        }
        TokenEstimator estimator;
        estimator.add(text);
        QCOMPARE(countsOf(estimator.features()), countsOf(plain));
        QCOMPARE(estimator.features().letters, plain.letters);
    }
};

QTEST_GUILESS_MAIN(TestTokenEstimate)
#include "test_token_estimate.moc"
