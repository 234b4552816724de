/*
 * Checks that code is compressed alike by compressCode, which takes a QString, and by
 * compressCodeUtf8, which works on UTF-8 bytes. White space goes from line ends and from both ends
 * of the text, runs of blank lines shrink to one, and the indentation of later lines stays. Fixed
 * rows pin down single rules and very long runs test the limits. Thousands of generated texts are
 * then compared with what a JavaScript reference prints under Node.js.
 */
#include "prompt/compress_code.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

namespace {

// The UTF-8 way, which works on the bytes.
QString compressedAsUtf8(const QString& input)
{
    // The result is a view that owns no bytes, so buffer has to stay alive until fromUtf8 has
    // copied them into a QString.
    QByteArray buffer;
    const QByteArrayView kept = compressCodeUtf8(input.toUtf8(), buffer);
    return QString::fromUtf8(kept);
}

} // namespace

class TestCompressCode : public QObject
{
    Q_OBJECT

private slots:
    void compresses_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << QString() << QString();
        // Covers several rules at once: CRLF becomes LF, two blank lines become one, a single
        // blank line stays, and the final line break goes. The first line loses its indentation
        // because the text as a whole is trimmed; the second keeps its four spaces.
        QTest::newRow("CRLF lines with trailing blanks and blank runs")
            << u"  int x;  \r\n\r\n\r\n    return x;\t\r\n\r\n}\r\n"_qs << u"int x;\n\n    return x;\n\n}"_qs;
        QTest::newRow("three empty lines become one") << u"a  \n\n\n\n  b"_qs << u"a\n\n  b"_qs;
        QTest::newRow("indentation of later lines stays") << u"\n\n  a\n\tb\n   c  "_qs << u"a\n\tb\n   c"_qs;
        QTest::newRow("only white space") << u" \t\r\n\u00a0\u3000\ufeff\u0085\u2028 "_qs << QString();
        // JavaScript's \s does not match U+0085, yet it is trimmed here. This row and the next two
        // fix the border: it goes at the end of a line and stays in front of text.
        QTest::newRow("U+0085 is trimmed from line ends") << u"a\u0085\nb\u0085"_qs << u"a\nb"_qs;
        QTest::newRow("U+0085 alone on a line") << u"x\n\u0085\n\ny"_qs << u"x\n\ny"_qs;
        QTest::newRow("U+0085 is not \\s inside a line") << u"x\n\u0085a\n\n\ny"_qs << u"x\n\u0085a\n\ny"_qs;
        // The space between the two CRs goes, but the CRs themselves stay and are not turned into
        // line feeds.
        QTest::newRow("lone CR ends a line for the anchors") << u"a\r \rb"_qs << u"a\r\rb"_qs;
        QTest::newRow("line separators end lines for the anchors") << u"a\u2028  \u2028b"_qs << u"a\u2028\u2028b"_qs;
        QTest::newRow("CRs before a line feed go with the line end") << u"a\r\r\n\n\nb"_qs << u"a\n\nb"_qs;
        QTest::newRow("byte-order mark and ideographic space trimmed") << u"\ufeff\u3000a\u3000\ufeff"_qs << u"a"_qs;
        QTest::newRow("no-break space at line end") << u"a\u00a0\nb"_qs << u"a\nb"_qs;
        // The emoji is two code units in UTF-16 and four bytes in UTF-8, so the two ways step over
        // it differently.
        QTest::newRow("non-ASCII text and a pair") << u"中文  \n\n\n😀 x"_qs << u"中文\n\n😀 x"_qs;
        QTest::newRow("comments stay") << u"// note  \nint a; /* b */"_qs << u"// note\nint a; /* b */"_qs;
    }

    void compresses()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(compressCode(input), expected);
        QCOMPARE(compressedAsUtf8(input), expected);
    }

    // Regex engines fail here: std::regex overflows its stack, QRegularExpression stops matching.
    void longRunsOfBlankLines_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF") << u"a"_qs + QString(200000, u'\n') + u"b"_qs << u"a\n\nb"_qs;
        QTest::newRow("CRLF") << u"a"_qs + u"\r\n"_qs.repeated(200000) + u"b"_qs << u"a\n\nb"_qs;
        QTest::newRow("blank lines of spaces")
            << u"a\n"_qs + u"   \t\r\n"_qs.repeated(100000) + u"  b"_qs << u"a\n\n  b"_qs;
        // A run of lone CRs shrinks to two CRs, not to line feeds.
        QTest::newRow("lone CRs") << u"a"_qs + QString(200000, u'\r') + u"b"_qs << u"a\r\rb"_qs;
    }

    void longRunsOfBlankLines()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(compressCode(input), expected);
        QCOMPARE(compressedAsUtf8(input), expected);
    }

    // The same steps written with JavaScript's regular expressions decide every case.
    void matchesTheReference()
    {
        // Without Node.js the test fails instead of being skipped, so a pass means that the
        // comparison took place.
        const QString node = QStandardPaths::findExecutable(u"node"_qs);
        if (node.isEmpty())
            QFAIL("Node.js (node) is needed for the comparison with the reference");

        // Mixes characters that JavaScript's \s matches with near misses such as U+0085 and
        // U+180E. Whole blank runs are single pieces, so they turn up often.
        static const QStringList pieces{
            u"\n"_qs,     u"\r\n"_qs,   u"\r"_qs,     u"\t"_qs,       u" "_qs,      u"  "_qs,       u"\u00a0"_qs,
            u"\u2028"_qs, u"\u2029"_qs, u"\u3000"_qs, u"\ufeff"_qs,   u"\u0085"_qs, u"\u000b"_qs,   u"\u000c"_qs,
            u"\u1680"_qs, u"\u200a"_qs, u"\u180e"_qs, u"\u202f"_qs,   u"a"_qs,      u"int x;"_qs,   u"中文"_qs,
            u"😀"_qs,      u"}"_qs,      u"\n\n\n"_qs, u"\r\n\r\n"_qs, u" \n \n"_qs, u"\n\r\n\r"_qs,
        };
        // Half the cases have no lone CR, U+2028 or U+2029, which takes the other way through.
        const auto otherTerminator
            = [](const QString& piece) { return piece.contains(u'\r') && piece != u"\r\n" && piece != u"\r\n\r\n"; };
        // This drops the lone \r and also \n\r\n\r, which ends in one. No piece that is left ends
        // in a CR, so joining them cannot create a lone CR either.
        QStringList lineFeedPieces;
        for (const QString& piece : pieces) {
            if (!otherTerminator(piece) && piece != u"\u2028" && piece != u"\u2029")
                lineFeedPieces.append(piece);
        }
        // Texts dense with lone CRs and separators, where blank runs and the anchors meet.
        static const QStringList terminatorPieces{
            u"\r"_qs, u"\u2028"_qs, u"\u2029"_qs, u"\n"_qs,     u"\r\n"_qs, u" "_qs,
            u"\t"_qs, u"\u3000"_qs, u"\u00a0"_qs, u"\u0085"_qs, u"x"_qs,    u"中"_qs,
        };
        // Lone CRs and separators between long stretches of text, blank or not, in which other
        // characters beginning with the separators' first byte (U+2026, U+200A, U+202F) occur.
        static const QStringList sparsePieces{
            u"\r"_qs,
            u"\u2028"_qs,
            u"\u2029"_qs,
            u"\n"_qs,
            u"\r\n"_qs,
            u"                    "_qs,
            u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"_qs,
            u"int value = compute(first, second);"_qs,
            u"abcdefghijklmnopqrstuvwxyz0123456789"_qs,
            u"中文中文中文中文中文中文"_qs,
            u"\u2026\u2026\u2026 wait"_qs,
            u"a\u200ab\u202fc\u2026d"_qs,
            u"\u3000\u3000\u3000\u3000\u3000\u3000"_qs,
        };
        // The fixed seed gives the same texts on every run, so a failure can be repeated.
        QRandomGenerator random(20240315);
        QJsonArray cases;
        QStringList inputs;
        for (int i = 0; i < 7000; ++i) {
            QString input;
            // The upper bound is exclusive, so a text has 0 to 39 pieces and may be empty. Only
            // cases 3500 to 3999 can have up to 399; case 4100 gives 100 after the modulo and is
            // short again.
            const int length = static_cast<int>(random.bounded(i % 4000 < 3500 ? 40 : 400));
            // The first 4000 cases alternate between all pieces (even) and those without other
            // terminators (odd). Cases 4000 to 5999 are dense with terminators, and the last 1000
            // have them far apart.
            const QStringList& palette = i >= 6000 ? sparsePieces
                : i >= 4000                        ? terminatorPieces
                : i % 2                            ? lineFeedPieces
                                                   : pieces;
            for (int k = 0; k < length; ++k)
                input += palette.at(random.bounded(palette.size()));
            inputs.append(input);
            // The emoji is one piece, so no text holds half a surrogate pair, which would not
            // survive the trip through UTF-8 JSON.
            cases.append(input);
        }

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(u"cases.json"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
        // Closing writes out what is still buffered before the other process reads the file.
        file.close();

        QProcess process;
        // The script gets the file's path as its argument and must print a JSON array with one
        // result per input, in the same order.
        process.start(node, {QStringLiteral(TAVRIN_COMPRESS_REFERENCE_JS), file.fileName()});
        // Waits at most two minutes; a process that could not be started fails here too.
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        const QJsonArray expected = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
        // Output that is no JSON array parses as an empty one and is caught here, before the loop
        // reads expected[i].
        QCOMPARE(expected.size(), inputs.size());
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            for (const QString& actual : {compressCode(inputs[i]), compressedAsUtf8(inputs[i])}) {
                if (actual != expected[i].toString()) {
                    // QCOMPARE would show only the two results. The input is printed first, as
                    // JSON, so that its line breaks appear as escapes.
                    qWarning().noquote() << "input:"
                                         << QJsonDocument(QJsonArray{inputs[i]}).toJson(QJsonDocument::Compact);
                    // Reached only on a difference, so it fails and ends the test at the first bad
                    // case.
                    QCOMPARE(actual, expected[i].toString());
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCompressCode)
#include "test_compress_code.moc"
