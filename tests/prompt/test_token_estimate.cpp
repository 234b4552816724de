#include "prompt/token_estimate.h"

#include <QFile>
#include <QTest>
#include <cmath>

using namespace tavrin;

using F = TokenFeatures;
using Counts = QMap<QString, qint64>; // the features that are not zero, by name

Q_DECLARE_METATYPE(Counts)

namespace {

Counts countsOf(const TokenFeatures& features)
{
    Counts counts;
    for (int f = 0; f < F::count; ++f) {
        if (features.values[f] != 0)
            counts.insert(QString::fromLatin1(F::name(F::Feature(f))), features.values[f]);
    }
    return counts;
}

// Every kind of piece, with runs that go on from one piece of input into the next.
QByteArray mixedText()
{
    QByteArray text;
    for (int i = 0; i < 300; ++i) {
        text += "    int value" + QByteArray::number(i * 7919) + " = computeSum(a, b);\r\n\n";
        text += "中文说明：这是第" + QByteArray::number(i)
            + "行。Привет, мир! 안녕하세요 😀👍🏽\t\t";
        text += QByteArray(i % 17, ' ') + "verylongidentifierthatgoesonandon----------aaaaaaaa\n";
    }
    return text;
}

} // namespace

class TestTokenEstimate : public QObject
{
    Q_OBJECT

private slots:
    // The pieces a byte-pair tokenizer cuts a text into before it merges, as the rule counts them.
    void countsThePieces_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Counts>("counts");

        QTest::newRow("empty") << QByteArray() << Counts();
        // The first word has nothing before it: it counts as glued to what came before.
        QTest::newRow("words after blanks") << QByteArray("hello wonderful world")
                                            << Counts{{u"gluedWords"_qs, 1},
                                                      {u"joinedLettersPast3"_qs, 2},
                                                      {u"spacedWords"_qs, 2},
                                                      {u"spacedLettersPast7"_qs, 2}};
        QTest::newRow("a small letter before a capital cuts a word") << QByteArray("camelCaseName HTTPServer")
                                                                     << Counts{{u"spacedWords"_qs, 1},
                                                                               {u"gluedWords"_qs, 3},
                                                                               {u"joinedLettersPast3"_qs, 4},
                                                                               {u"spacedLettersPast7"_qs, 3},
                                                                               {u"capitalLetters"_qs, 7}};
        // "(" leads "x"; " =" and " ." take their blank and stand alone, so "get" is glued.
        QTest::newRow("a lone punctuation character leads the word; a blank joins punctuation")
            << QByteArray("f(x) = .get")
            << Counts{{u"gluedWords"_qs, 2}, {u"ledWords"_qs, 1}, {u"punctuation"_qs, 4}, {u"punctuationPieces"_qs, 3}};
        QTest::newRow("digits in groups of three, a blank before them a piece of its own")
            << QByteArray("1234567 12") << Counts{{u"digitGroups"_qs, 4}, {u"spacedDigits"_qs, 1}};
        QTest::newRow("line breaks and indentation")
            << QByteArray("a\n\n    b;\n  c")
            << Counts{{u"gluedWords"_qs, 1}, {u"spacedWords"_qs, 2}, {u"lineBreakRuns"_qs, 1},
                      {u"blankRuns"_qs, 2},  {u"punctuation"_qs, 1}, {u"punctuationPieces"_qs, 1}};
        QTest::newRow("words all in capitals")
            << QByteArray("THE END")
            << Counts{{u"gluedWords"_qs, 1}, {u"spacedWords"_qs, 1}, {u"allCapitalLetters"_qs, 6}};
        QTest::newRow("one letter repeated costs by that letter's longest token")
            << QByteArray(800, 'a') + ' ' + QByteArray(6, 'z') + ' ' + QByteArray(64, '-')
            << Counts{{u"repeatedLetterTokens"_qs, 100 + 3}, {u"repeatedPunctuationTokens"_qs, 1}};
        // Runs of control characters are costed by their repeats too: each is a token of its own,
        // NUL one for two.
        QTest::newRow("runs of control characters") << QByteArray("a\x01\x01\x01\x01\x01\x01"
                                                                  "b")
                + QByteArray(8, '\0') << Counts{{u"gluedWords"_qs, 2}, {u"repeatedPunctuationTokens"_qs, 6 + 4}};
        QTest::newRow("scripts") << QByteArray("Привет мир іде Γειά שלום 안녕 日本語とかな ภาษา")
                                 << Counts{{u"cyrillicLetters"_qs, 12},    {u"cyrillicWords"_qs, 3},
                                           {u"rareCyrillicLetters"_qs, 1}, {u"greekLetters"_qs, 4},
                                           {u"greekWords"_qs, 1},          {u"hebrewLetters"_qs, 4},
                                           {u"hebrewWords"_qs, 1},         {u"hangulLetters"_qs, 2},
                                           {u"hangulWords"_qs, 1},         {u"hanLetters"_qs, 3},
                                           {u"kanaLetters"_qs, 3},         {u"cjkWords"_qs, 1},
                                           {u"thaiLetters"_qs, 4},         {u"thaiWords"_qs, 1}};
        QTest::newRow("emoji and symbols")
            << QByteArray("ok 👍🏽❤️，好")
            << Counts{{u"gluedWords"_qs, 1}, {u"astralSymbols"_qs, 2},     {u"wideSymbols"_qs, 2},
                      {u"joiners"_qs, 1},    {u"punctuationPieces"_qs, 1}, {u"hanLetters"_qs, 1},
                      {u"cjkWords"_qs, 1}};
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("a\xff\xfe"
                          "b")
            << Counts{{u"gluedWords"_qs, 2}, {u"invalidBytes"_qs, 2}, {u"punctuationPieces"_qs, 1}};
    }

    void countsThePieces()
    {
        QFETCH(QByteArray, text);
        QFETCH(Counts, counts);
        TokenEstimator estimator;
        estimator.add(text);
        QCOMPARE(countsOf(estimator.features()), counts);
        QCOMPARE(estimator.features().bytes, text.size());
        QCOMPARE(estimateTokens(text), estimator.tokens());
    }

    // A document is estimated as it is written, in pieces cut anywhere: inside a word, a run of
    // white space or a character. The pieces must add up to the whole.
    void piecesAddUpToTheWhole_data()
    {
        QTest::addColumn<int>("pieceSize");
        for (int size : {1, 2, 3, 7, 8, 9, 4093})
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
        QCOMPARE(pieces.features().bytes, text.size());
        QCOMPARE(pieces.tokens(), whole.tokens());
    }

    // Texts of each kind that the weights were never fitted on (the held-out part of the
    // corpus of bench/tokens/), against the tokens o200k_base gives them, counted once with
    // js-tiktoken; cl100k_base beside for the record. Each within a tenth, all together within
    // a twentieth.
    void closeToTheTokenizerOnUnseenText_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<qint64>("o200k");
        QTest::addColumn<qint64>("cl100k");
        QTest::newRow("C headers") << u"c_header.h"_qs << qint64(1615) << qint64(1618);
        QTest::newRow("Chinese Markdown") << u"chinese.md"_qs << qint64(1816) << qint64(2189);
        QTest::newRow("CSV of numbers") << u"numbers.csv"_qs << qint64(3494) << qint64(3494);
        QTest::newRow("minified JavaScript") << u"minified.js"_qs << qint64(2183) << qint64(2113);
        QTest::newRow("English prose") << u"english.txt"_qs << qint64(1255) << qint64(1255);
        QTest::newRow("emoji-rich chat") << u"emoji_chat.txt"_qs << qint64(2354) << qint64(2795);
        QTest::newRow("Korean") << u"korean.txt"_qs << qint64(1584) << qint64(2122);
        QTest::newRow("Russian") << u"russian.txt"_qs << qint64(979) << qint64(1401);
        QTest::newRow("base64") << u"blob.b64"_qs << qint64(4113) << qint64(4347);
        // A run of one letter is one piece that the tokenizer merges in eights for "a": its
        // count grows by one for every eight letters (measured up to 4,000 letters, where the
        // reference's merging is still quick).
        QTest::newRow("one 5 MiB line of one letter") << QString() << qint64(5 * 1024 * 1024 / 8) << qint64(-1);
    }

    void closeToTheTokenizerOnUnseenText()
    {
        QFETCH(QString, sample);
        QFETCH(qint64, o200k);
        QByteArray text(5 * 1024 * 1024, 'a');
        if (!sample.isEmpty()) {
            QFile file(QFINDTESTDATA(u"token_samples/"_qs + sample));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(sample));
            text = file.readAll();
        }
        const qint64 estimate = estimateTokens(text);
        QVERIFY2(std::abs(estimate - o200k) * 10 <= o200k,
                 qPrintable(QString::number(estimate) + u" against "_qs + QString::number(o200k)));
        static qint64 estimates = 0, counted = 0;
        if (!sample.isEmpty()) {
            estimates += estimate;
            counted += o200k;
        } else {
            QVERIFY(counted > 0);
            QVERIFY2(std::abs(estimates - counted) * 20 <= counted,
                     qPrintable(QString::number(estimates) + u" against "_qs + QString::number(counted)));
        }
    }
};

QTEST_GUILESS_MAIN(TestTokenEstimate)
#include "test_token_estimate.moc"
