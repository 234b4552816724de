/*
 * Checks what _appendFileContent adds to a document for one file: its content between two marker
 * lines, or a single line that says why the content is left out. The tests settle which names
 * count as text, then cover real files, folders and broken encodings, then the size limit on a
 * fake source and on disk. In the compressed mode the output must equal that of a plain reference,
 * which decodes, compresses and applies the rules one by one. The rules reported as applied and
 * the console lines are compared as well.
 */
#include "anonymize/apply_rules.h"
#include "common/debug_console.h"
#include "common/white_space.h"
#include "prompt/compress_code.h"
#include "prompt/document_writer.h"
#include "prompt/fake_file_source.h"
#include "prompt/file_intake.h"
#include "prompt/text_file_kinds.h"
#include "support/rule_rows.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tavrin;
using tavrin::test::rulesFrom;

// Makes the enum known to Qt's meta-type system, through which test columns are stored and
// fetched. The macro specialises a Qt template, so it stands outside any other namespace.
Q_DECLARE_METATYPE(tavrin::SendMode)

namespace {

// How the tested path is made in the temporary folder.
enum class Make { File, Nothing, Folder, Fifo };

// Keeps order and repeats, so comparing two of these lists also checks in which order rules were
// recorded.
QStringList idsOf(const QList<AnonymizationRule>& rules)
{
    QStringList ids;
    for (const AnonymizationRule& rule : rules)
        ids.append(rule.id);
    return ids;
}

// The line break before the end marker is added in any case. Content that ends in one is therefore
// followed by an empty line, and an empty file still gives an empty line between the markers.
QByteArray block(const QByteArray& content)
{
    return "  --- File Content Start ---\n" + content + "\n  --- File Content End ---\n";
}

// What the compressed send mode is defined to give: the text decoded, compressed, and the
// rules applied one after another, each on the result of the last.
QByteArray compressedReference(const QByteArray& bytes, const QList<AnonymizationRule>& rules,
                               QList<AnonymizationRule>& applied)
{
    // The byte-order mark is three bytes and goes before decoding. Compression comes before the
    // rules, so they see text whose trailing blanks and extra blank lines are already gone.
    QString text = compressCode(QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes));
    for (const AnonymizationRule& rule : rules) {
        // Every text contains the empty string, so without the blank check an empty original would
        // count as a match.
        if (isBlankText(rule.originalString) || !text.contains(rule.originalString))
            continue;
        // Each rule works on the text the last one left, so it may match inside an earlier
        // placeholder: with a to b and then b to P, an a ends up as P.
        text.replace(rule.originalString, rule.placeholder);
        // Reached only after a match, so rules that found nothing are not recorded. How repeated
        // ids are treated is left to recordApplied.
        recordApplied(rule, applied);
    }
    // If a rule has taken half of a surrogate pair, the other half has no UTF-8 form and Qt writes
    // a substitute for it; the tested code has to give the same bytes.
    return block(text.toUtf8());
}

// Draws with repetition; a count of 0 gives an empty text.
QString randomText(QRandomGenerator& random, const QStringList& pieces, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += pieces.at(random.bounded(pieces.size()));
    return text;
}

const QByteArray notText = QStringLiteral("  (非文本文件或无法识别，已跳过内容)\n").toUtf8();

QByteArray readError(const QString& reason)
{
    return (u"  错误：无法读取此文件内容 (" + reason + u")\n").toUtf8();
}

} // namespace

Q_DECLARE_METATYPE(Make)

class TestFileIntake : public QObject
{
    Q_OBJECT

private slots:
    // The tests read console lines through console::Capture and do not need them on standard
    // error.
    void initTestCase() { console::setEchoToStandardError(false); }

    void textFileKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("text");
        // Only the last extension counts, in any letter case, so archive.tar.gz is no text file.
        // Some names count without an extension, such as Makefile. A dot in a folder's name, as in
        // /p.d/Dockerfile, must not be taken for the start of an extension, and both kinds of
        // slash end a folder.
        const std::pair<const char16_t*, bool> rows[] = {
            {u"/p/Readme.TXT", true},     {u"/p/photo.png", false},     {u"/p/app.exe", false},
            {u"/p/Makefile", true},       {u"/p/.gitignore", true},     {u"/p/.env", true},
            {u"/p/LICENSE", true},        {u"/p/x.gitignore", true},    {u"/p/archive.tar.gz", false},
            {u"/p/.hidden.png", false},   {u"/p/trailing.", false},     {u"/p.d/Dockerfile", true},
            {u"C:\\p.d\\Makefile", true}, {u"C:\\p\\photo.PNG", false}, {u"C:/p\\notes.Rmd", true},
            {u"/p/x.hpp", true},          {u"/p/x.c++", false},         {u"relative.SVG", true},
        };
        for (const auto& [path, text] : rows)
            QTest::newRow(QString::fromUtf16(path).toUtf8().constData()) << QString::fromUtf16(path) << text;
    }

    void textFileKinds()
    {
        QFETCH(QString, path);
        QFETCH(bool, text);
        QCOMPARE(_isLikelyTextFile(path), text);
    }

    void everyListedExtensionIsText()
    {
        const QString listed = u".txt .md .log .csv .tsv .json .xml .yaml .yml .ini .cfg .conf .properties .env .toml "
                               u".html .htm .css .scss .less .js .jsx .ts .tsx .vue .svelte .dart .java .kt .swift .m "
                               u".h .c .cpp .hpp .cs .py .rb .php .go .rs .pl .pm .sql .sh .bat .ps1 .gradle .pro "
                               u".plist .strings .storyboard .xib .xcscheme .xcconfig .podspec .gemspec .dockerignore "
                               u".gitignore .gitattributes .editorconfig .lock .gradlew .command .diff .patch .svg "
                               u".rmd"_qs;
        const QStringList extensions = listed.split(u' ');
        // Catches a space lost where two string pieces meet. A joined .toml.html would still pass
        // as text through its last extension, so the loop would not notice.
        QCOMPARE(extensions.size(), 68);
        for (const QString& extension : extensions) {
            QVERIFY2(_isLikelyTextFile(u"/p/name" + extension), qPrintable(extension));
            QVERIFY2(_isLikelyTextFile(u"/p/NAME" + extension.toUpper()), qPrintable(extension));
            // An extension must match as a whole: name.txt~ is no text file although it begins
            // like one.
            QVERIFY2(!_isLikelyTextFile(u"/p/name" + extension + u"~"), qPrintable(extension));
        }
    }

    // make says what is put at the path before the call, and name decides whether the path passes
    // the check for text files. The expected bytes are the complete output, markers included.
    void appendsContent_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SendMode>("mode");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QStringList>("console"); // %1 is the path
        QTest::addColumn<QStringList>("applied");

        const SendMode original = SendMode::original;
        const SendMode compressed = SendMode::compressedAndAnonymized;
        // One empty list serves three columns: the rules, the console lines and the applied ids.
        const QStringList none;

        QTest::newRow("original keeps CRLF and the last line break")
            << Make::File << u"a.txt"_qs << QByteArray("a\r\nb\r\n") << original << none << block("a\r\nb\r\n") << none
            << none;
        QTest::newRow("empty file") << Make::File << u"empty.md"_qs << QByteArray() << original << none << block("")
                                    << none << none;
        QTest::newRow("byte-order mark dropped") << Make::File << u"bom.c"_qs << QByteArray("\xEF\xBB\xBFint a;")
                                                 << original << none << block("int a;") << none << none;
        QTest::newRow("non-ASCII text") << Make::File << u"Makefile"_qs << QStringLiteral("名字 = 值\n").toUtf8()
                                        << original << none << block(QStringLiteral("名字 = 值\n").toUtf8()) << none
                                        << none;
        // E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence and a line feed cannot
        // continue it. The file is refused as a whole, not shown with substitutes.
        QTest::newRow("legacy encoding") << Make::File << u"latin1.txt"_qs << QByteArray("caf\xE9\n") << original
                                         << none << readError(u"文件不是有效的 UTF-8 编码"_qs) << none << none;
        // ED A0 80 works out to U+D800, half of a surrogate pair, which UTF-8 does not allow. No
        // "Compressing" line is expected, so the encoding is checked before that message.
        QTest::newRow("encoded surrogate")
            << Make::File << u"surrogate.txt"_qs << QByteArray("a\xED\xA0\x80") << compressed << none
            << readError(u"文件不是有效的 UTF-8 编码"_qs) << none << none;
        // The same for the other half: ED B0 80 works out to U+DC00.
        QTest::newRow("encoded surrogate, original")
            << Make::File << u"surrogate2.txt"_qs << QByteArray("a\xED\xB0\x80") << original << none
            << readError(u"文件不是有效的 UTF-8 编码"_qs) << none << none;
        // F4 90 80 80 works out to 0x110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << Make::File << u"big.txt"_qs << QByteArray("\xF4\x90\x80\x80") << original
                                       << none << readError(u"文件不是有效的 UTF-8 编码"_qs) << none << none;
        // E4 announces three bytes, but the file ends after two of them.
        QTest::newRow("truncated sequence") << Make::File << u"cut.txt"_qs << QByteArray("ab\xE4\xB8") << original
                                            << none << readError(u"文件不是有效的 UTF-8 编码"_qs) << none << none;
        // C0 AF spells the slash, 0x2F, in two bytes where one is enough, which UTF-8 forbids.
        QTest::newRow("overlong form") << Make::File << u"overlong.txt"_qs << QByteArray("\xC0\xAF") << original << none
                                       << readError(u"文件不是有效的 UTF-8 编码"_qs) << none << none;
        // The bytes are plain text, so this shows that the name alone decides.
        QTest::newRow("not a text file") << Make::File << u"photo.png"_qs << QByteArray("text anyway") << original
                                         << none << notText << none << none;
        QTest::newRow("missing text file") << Make::Nothing << u"gone.txt"_qs << QByteArray() << original << none
                                           << readError(u"No such file or directory"_qs) << none << none;
        // Unlike the missing text file above, this one gives no read error: the name is judged
        // before the file is looked for.
        QTest::newRow("missing other file")
            << Make::Nothing << u"gone.bin"_qs << QByteArray() << compressed << none << notText << none << none;
        // The folder gets past the check of its name and is then refused because it is no regular
        // file.
        QTest::newRow("folder with a text name") << Make::Folder << u"src"_qs << QByteArray() << original << none
                                                 << readError(u"不是普通文件"_qs) << none << none;
#ifdef Q_OS_UNIX
        // Opening a FIFO to read normally blocks until something opens it to write, so the kind of
        // file has to be checked first or this row would hang.
        QTest::newRow("FIFO is never opened") << Make::Fifo << u"pipe.txt"_qs << QByteArray() << original << none
                                              << readError(u"不是普通文件"_qs) << none << none;
#endif
        QTest::newRow("compressed CRLF file")
            << Make::File << u"x.c"_qs << QByteArray("  int x;  \r\n\r\n\r\n    return x;\t\r\n\r\n}\r\n") << compressed
            << none << block("int x;\n\n    return x;\n\n}") << QStringList{u"Compressing file: %1"_qs} << none;
        // The literal is split after the byte-order mark because a hex escape takes in all hex
        // digits that follow, and the A and c of Acme are such digits. Matching is case-sensitive,
        // so acme stays. Acme.Widget becomes P1.P3, and rule 2, which matches nothing, is not
        // reported.
        QTest::newRow("compressed with rules")
            << Make::File << u"y.js"_qs
            << QByteArray("\xEF\xBB\xBF"
                          "Acme acme  \n\n\nAcme.Widget\n")
            << compressed << QStringList{u"1|Acme|P1"_qs, u"2|Nothing|P2"_qs, u"3|Widget|P3"_qs}
            << block("P1 acme\n\nP1.P3")
            << QStringList{u"Compressing file: %1"_qs, u"Anonymizing file content for: %1"_qs}
            << QStringList{u"1"_qs, u"3"_qs};
        // Neither the trailing blanks nor Acme change in this mode, and no rule is reported as
        // applied.
        QTest::newRow("rules are not applied to the original")
            << Make::File << u"z.txt"_qs << QByteArray("Acme  \n") << original << QStringList{u"1|Acme|P1"_qs}
            << block("Acme  \n") << none << none;
    }

    void appendsContent()
    {
        QFETCH(Make, make);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(SendMode, mode);
        QFETCH(QStringList, rules);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, console);
        QFETCH(QStringList, applied);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        switch (make) {
        // The braces end the life of file before the next case label, which may not be jumped to
        // past its construction. Leaving them also closes the file, so the bytes are on disk
        // before the call below reads them.
        case Make::File: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            break;
        }
        case Make::Folder:
            QVERIFY(QDir(dir.path()).mkdir(name));
            break;
        case Make::Fifo:
#ifdef Q_OS_UNIX
            // Mode 0600 lets only the owner read and write.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
            break;
        case Make::Nothing:
            break;
        }

        // Has to exist before the call, since it collects the lines written from here on.
        console::Capture capture;
        QList<AnonymizationRule> appliedRules;
        DocumentWriter out;
        _appendFileContent(out, path, mode, rulesFrom(rules), appliedRules, localFileSource());
        QCOMPARE(out.takeBytes(), expected);
        QStringList expectedConsole;
        // Puts the path, which differs on every run, in place of %1.
        for (const QString& line : console)
            expectedConsole.append(line.arg(path));
        QCOMPARE(capture.lines(), expectedConsole);
        QCOMPARE(idsOf(appliedRules), applied);
    }

    // The compressed send mode works on the bytes; it gives what decoding, compressing and
    // applying the rules one after another gives: for overlapping and chained rules,
    // placeholders that hold other rules' originals, non-ASCII originals, and line separators,
    // U+0085 and lone CRs around the matches.
    void compressedIntakeAgreesWithTheReference_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("loneSurrogates");
        QTest::newRow("rules of whole characters") << 4001 << false;
        QTest::newRow("another draw") << 4002 << false;
        QTest::newRow("a rule with half a surrogate pair") << 4003 << true;
    }

    void compressedIntakeAgreesWithTheReference()
    {
        QFETCH(int, seed);
        QFETCH(bool, loneSurrogates);
        // White space of many kinds stands between a few short words, so that trimming and
        // matching meet often.
        const QStringList pieces{u"a"_qs,      u"b"_qs,      u"ab"_qs,     u"名字"_qs,   u"😀"_qs,
                                 u" "_qs,      u"\t"_qs,     u"\n"_qs,     u"\r\n"_qs,   u"\r"_qs,
                                 u"\n\n\n"_qs, u"  \n"_qs,   u"\u2028"_qs, u"\u0085"_qs, u"\u00a0"_qs,
                                 u"\u3000"_qs, u"\ufeff"_qs, u"x"_qs,      u"é"_qs};
        // The few pieces are shared by originals and text, so matches are frequent and rules
        // overlap. The space among them means that an original can be wholly blank, which has to
        // be skipped.
        const QStringList originalPieces{u"a"_qs, u"b"_qs, u"名"_qs, u"字"_qs, u"😀"_qs, u" "_qs, u"é"_qs, u"x"_qs};
        QRandomGenerator random(static_cast<quint32>(seed));
        const PathRules& pathRules = PathRules::host();
        for (int round = 0; round < 1500; ++round) {
            QList<AnonymizationRule> rules;
            // The upper bounds are exclusive: one to four rules here, and originals of one to
            // three pieces below.
            const int count = static_cast<int>(random.bounded(1, 5));
            for (int i = 0; i < count; ++i) {
                QString original = randomText(random, originalPieces, static_cast<int>(random.bounded(1, 4)));
                // The first half of the emoji's surrogate pair. It matches inside 😀 in UTF-16 but
                // has no UTF-8 form of its own, so a plain search through the bytes could not find
                // it.
                if (loneSurrogates && i == 0)
                    original = QString(QChar(0xD83D));
                // Kinds 2 and 3, half of the draws, give a marker such as [P0]. None of its
                // characters occurs in an original, so later rules leave it alone.
                const int kind = static_cast<int>(random.bounded(4));
                const QString placeholder = kind == 0 ? QString() // joins its neighbours
                    : kind == 1 ? randomText(random, originalPieces, 2) // may hold later originals
                                : u"[P"_qs + QString::number(i) + u"]"_qs;
                // There are only three ids, so four rules always include a repeat, and the
                // recording of repeated ids is compared too.
                rules.append(AnonymizationRule{QString::number(random.bounded(3)), original, placeholder});
            }
            QByteArray bytes = randomText(random, pieces, static_cast<int>(random.bounded(0, 60))).toUtf8();
            // About one file in eight starts with a byte-order mark. The text may begin with
            // U+FEFF as well, so two can stand in a row.
            if (random.bounded(8) == 0)
                bytes.prepend("\xEF\xBB\xBF");

            test::FakeFileSource files(pathRules);
            const QString path = pathRules.join(u"/p"_qs, u"f.c"_qs);
            files.addFile(path, bytes);
            QList<AnonymizationRule> expectedApplied;
            const QByteArray expected = compressedReference(bytes, rules, expectedApplied);
            QList<AnonymizationRule> applied;
            DocumentWriter out;
            _appendFileContent(out, path, SendMode::compressedAndAnonymized, rules, applied, files);
            const QByteArray actual = out.takeBytes();
            // Percent-encoding makes control characters and line separators visible, which the
            // plain text would hide.
            if (actual != expected)
                qWarning().noquote() << "text:" << bytes.toPercentEncoding() << "rules:" << idsOf(rules);
            QCOMPARE(actual, expected);
            // The output can be right while the wrong rules are reported, so the ids are compared
            // separately.
            QCOMPARE(idsOf(applied), idsOf(expectedApplied));
        }
    }

    // The limit is 5 × 1024 × 1024 = 5242880 bytes, and that size itself is still read. Sizes are
    // shown in units of 1048576 bytes with two decimals.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("shown"); // empty when the file is read
        QTest::newRow("exactly 5 MiB is read") << qint64(5242880) << QString();
        // The message shows 5.00 although the file is past the limit, because one byte vanishes in
        // the rounding.
        QTest::newRow("one byte more is not") << qint64(5242881) << u"5.00"_qs;
        // 5373952 / 1048576 is exactly 5.125, which must become 5.13; rounding halves to the even
        // digit would give 5.12.
        QTest::newRow("halfway rounds up") << qint64(5373952) << u"5.13"_qs;
        QTest::newRow("just below halfway") << qint64(5373951) << u"5.12"_qs;
        QTest::newRow("10 MiB") << qint64(10485760) << u"10.00"_qs;
        QTest::newRow("one byte") << qint64(1) << QString();
        // 2^40 bytes do not fit in 32 bits, and the number is shown without thousands separators.
        QTest::newRow("terabytes") << qint64(1099511627776) << u"1048576.00"_qs;
    }

    // The size is asked first; a file past the limit is never read.
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QString, shown);
        const QString path = u"C:\\p\\big.log"_qs;
        test::FakeFileSource files(PathRules::windows());
        // Only files that will be read get real bytes. For the others the fake source just reports
        // a size, so the terabyte row costs no memory.
        if (shown.isEmpty())
            files.addFile(path, QByteArray(static_cast<qsizetype>(size), 'x'));
        else
            files.addFileOfSize(path, size);
        QList<AnonymizationRule> applied;
        DocumentWriter out;
        _appendFileContent(out, path, SendMode::original, {}, applied, files);
        if (shown.isEmpty()) {
            QCOMPARE(out.takeBytes(), block(QByteArray(static_cast<qsizetype>(size), 'x')));
        } else {
            QCOMPARE(QString::fromUtf8(out.takeBytes()), u"  注意：文件过大 (" + shown + u" MB)，已跳过内容读取。\n");
            // The message alone would not show whether the content had been read before it was
            // refused; the source's record of reads does.
            QVERIFY(files.readPaths().isEmpty());
        }
    }

    // The real file system at the limit: no read past it, no refusal below it.
    void sizeLimitOnDisk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString atLimit = dir.filePath(u"at.txt"_qs);
        const QString pastLimit = dir.filePath(u"past.txt"_qs);
        // Each file is closed at the end of its pass, before either one is read.
        for (const auto& [path, size] : {std::pair{atLimit, 5242880}, std::pair{pastLimit, 5242881}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size)); // zero bytes are valid UTF-8
        }
        QList<AnonymizationRule> applied;
        DocumentWriter out;
        _appendFileContent(out, atLimit, SendMode::original, {}, applied, localFileSource());
        // Compares only the length: the content plus what the two marker lines add, which is the
        // size of a block around nothing.
        QCOMPARE(out.takeBytes().size(), 5242880 + block("").size());
        // Uses the same writer again. The comparison below holds only because takeBytes has left
        // it empty; otherwise the first file's block would come before the message.
        _appendFileContent(out, pastLimit, SendMode::original, {}, applied, localFileSource());
        QCOMPARE(QString::fromUtf8(out.takeBytes()), u"  注意：文件过大 (5.00 MB)，已跳过内容读取。\n"_qs);
    }
};

QTEST_GUILESS_MAIN(TestFileIntake)
#include "test_file_intake.moc"
