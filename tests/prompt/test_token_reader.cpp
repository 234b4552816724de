#include "prompt/token_estimate.h"
#include "prompt/token_estimate_reference.h"
#include "prompt/token_kinds.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tavrin;

namespace {

// The features that are not zero, by name, and the bytes: what a failure prints.
QString describe(const TokenFeatures& features)
{
    QString text = u"bytes=%1"_qs.arg(features.bytes);
    for (int f = 0; f < TokenFeatures::count; ++f) {
        if (features.values[f] != 0)
            text += u" %1=%2"_qs.arg(QString::fromLatin1(TokenFeatures::name(TokenFeatures::Feature(f))))
                        .arg(features.values[f]);
    }
    return text;
}

QString referenceOf(QByteArrayView text)
{
    ReferenceTokenEstimator reference;
    reference.add(text);
    return describe(reference.features());
}

QString readerOf(QByteArrayView text)
{
    TokenEstimator estimator;
    estimator.add(text);
    return describe(estimator.features());
}

// The text given in pieces cut at random places, inside characters and runs too.
QString readerInPiecesOf(QByteArrayView text, QRandomGenerator& random)
{
    TokenEstimator estimator;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype size = std::min<qsizetype>(text.size() - at, random.bounded(1, 150));
        estimator.add(text.sliced(at, size));
        at += size;
    }
    return describe(estimator.features());
}

// Bits of text that meet at piece boundaries in every way the cut tells apart: ASCII, and the
// rest.
// clang-format off
const QByteArray asciiAtoms[] = {
    "a", "z", "Q", "word", "Word", "WORD", "camelCase", "HTTPServer", "x1", "aaaaaaa", "ZZZZZZZZZ", "0", "123",
    "4567890", " ", "  ", "\t", "\v", "\f", "\n", "\r\n", "\r", " \n", "\n    ", ";\n", ".", "(", "=", "+/",
    "--------", "========", "//", "\x01\x01\x01\x01\x01\x01\x01", "\x7f\x7f\x7f\x7f\x7f\x7f", QByteArray(7, '\0'),
    " = ", "();\r\n", "\t\t", "  \n  \n", "->", "{}", "~~~~~~~~", "_name", " 42", ",\n", "  ;",
};
const QByteArray otherAtoms[] = {
    "é", "über", "données", "Ünïcödé", "Привет", "ЁЖЇ", "Γειά", "שלום", "مرحبا", "नमस्ते", "ภาษา", "안녕", "日本語",
    "かな", "中文", "，", "。", "\u00a0", "\u3000", "\u2028", "\u0301", "٣٤", "²", "😀", "👍🏽", "❤️",
    "👨\u200d👩\u200d👧", "🇨🇳", "\xff", "\xfe", "\x80", "\xc0\xaf", "\xe0\x80\x80", "\xed\xa0\x80",
    "\xf4\x90\x80\x80", "\xf5", "\xe4\xb8", "\xf0\x9f\x98", "\xc3",
};
// clang-format on

// `otherShare` in 100 of the atoms are not ASCII.
QByteArray randomText(QRandomGenerator& random, int atomsCount, int otherShare)
{
    QByteArray text;
    for (int i = 0; i < atomsCount; ++i) {
        if (random.bounded(12) == 0) {
            // A long run of one byte, often longer than a block of 64.
            const char bytes[] = "aZ-= \n9.\xe4";
            text += QByteArray(random.bounded(1, 200), bytes[random.bounded(int(sizeof bytes - 1))]);
        } else if (random.bounded(100) < otherShare) {
            text += otherAtoms[random.bounded(int(std::size(otherAtoms)))];
        } else {
            text += asciiAtoms[random.bounded(int(std::size(asciiAtoms)))];
        }
    }
    return text;
}

} // namespace

class TestTokenReader : public QObject
{
    Q_OBJECT

private slots:
    // The reader takes ASCII 64 bytes at a time and a run at a time: it must cut every text as
    // the plain step, one character at a time, does.
    void equalsThePlainStep_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one letter") << QByteArray("a");
        QTest::newRow("camel case and capitals") << QByteArray("camelCaseName HTTPServer getHTTPResponseCode ABCdef");
        QTest::newRow("punctuation that leads, and after a blank") << QByteArray("f(x) = .get(a).b->c ::d !e");
        QTest::newRow("digits after blanks and breaks") << QByteArray("1234567 12\n99 x1y2 3.14159 \t42");
        QTest::newRow("CRLF and blank lines") << QByteArray("a\r\n\r\n  b;\r\n\tc  \r\n \r\n;  \n{\n}\n");
        QTest::newRow("runs of one letter and of punctuation")
            << QByteArray(800, 'a') + ' ' + QByteArray(6, 'Z') + ' ' + QByteArray(64, '-') + QByteArray(5, '=');
        QTest::newRow("runs of control characters") << QByteArray("a\x01\x01\x01\x01\x01\x01"
                                                                  "b\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x1b\x1b")
                + QByteArray(9, '\0') + "\xff\xff";
        QTest::newRow("scripts") << QByteArray("Привет мир іде Γειά שלום 안녕 日本語とかな ภาษา über données naïve");
        QTest::newRow("marks") << QByteArray("नमस्ते \u0301a a\u0301b مَرْحَبًا");
        QTest::newRow("emoji") << QByteArray(
            "ok 👍🏽❤️，好 👨\u200d👩\u200d👧 🇨🇳🇺🇸 😀😀😀😀😀😀");
        QTest::newRow("white space outside ASCII") << QByteArray("a\u00a0b 1\u30002 x\u2028y \u2029\n");
        QTest::newRow("base64") << QByteArray(
            "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlE"
            "QVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==\n");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("a\xff\xfe"
                                                                "b\x80\x80 \xc0\xaf\xe0\x80\x80\xed\xa0\x80\xf5"
                                                                "c\xf4\x90\x80\x80");
        QTest::newRow("characters cut by the end") << QByteArray("abc\xe4\xb8");
        QTest::newRow("a character cut by another") << QByteArray("\xe4\xb8"
                                                                  "a\xf0\x9f\x98 \xc3");
        // Each kind of run ending on, and crossing, the border of a block of 64 bytes.
        for (const char* run : {"a", "A", "7", " ", "\n", "-", "é", "中"}) {
            for (int before : {62, 63, 64, 65, 127, 128}) {
                QByteArray text = QByteArray(before, 'x');
                text += QByteArray(run).repeated(3) + "Yz;";
                QTest::addRow("%s after %d bytes", run, before) << text;
            }
        }
    }

    void equalsThePlainStep()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(readerOf(text), referenceOf(text));
        QRandomGenerator random(7);
        QCOMPARE(readerInPiecesOf(text, random), referenceOf(text));
    }

    // Random texts of the atoms above, every length up to a few blocks, some nearly all ASCII
    // and some half of other characters: whole and in pieces.
    void equalsThePlainStepOnRandomTexts()
    {
        QRandomGenerator random(20261218);
        for (int round = 0; round < 4000; ++round) {
            const QByteArray text = randomText(random, random.bounded(0, 120), round % 2 ? 50 : 3);
            const QString expected = referenceOf(text);
            const QString whole = readerOf(text);
            const QString pieces = readerInPiecesOf(text, random);
            if (whole != expected || pieces != expected)
                QFAIL(qPrintable(u"text %1\n  reader    %2\n  in pieces %3\n  reference %4"_qs.arg(
                    QString::fromLatin1(text.toPercentEncoding()), whole, pieces, expected)));
        }
    }

    // The reader looks characters up in a table of shared pages; the reference asks the
    // properties each time.
    void planeTableHoldsEveryKind()
    {
        const token_cut::PlaneKinds& table = token_cut::basicPlaneKinds();
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (token_cut::kindOfCharacter(table, c) != token_cut::kindOf(c))
                QFAIL(qPrintable(u"U+%1"_qs.arg(quint32(c), 4, 16, QLatin1Char('0'))));
        }
    }

    // Every offset of a text into the first block, so that each of its runs meets each border.
    void equalsThePlainStepAtEveryOffset()
    {
        const QByteArray body = "int main() {\r\n    return computeSum(a, b); // 计算结果 über\n}\n"
                                "    HTTPServer server;  x = 0x1F; ------\n\t\t\"naïve\" 😀 ";
        for (const char* lead : {" ", "a", "\n", "-", "é"}) {
            for (int offset = 0; offset <= 130; ++offset) {
                const QByteArray text = QByteArray(lead).repeated(offset) + body;
                QCOMPARE(readerOf(text), referenceOf(text));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTokenReader)
#include "test_token_reader.moc"
