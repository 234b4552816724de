/*
 * Checks strict UTF-8 decoding, file names that keep their exact bytes, JSON strings that keep
 * U+FEFF, and durable file writing. The first tests work on byte strings in memory, mostly from
 * tables; the later ones use a temporary folder of their own, so none sees another's files. The
 * switch that refuses unnamed temporary files and the file size limit reach beyond one object, so
 * each use is kept to a scope or a child process. The code calls fork, flock and stat and so needs
 * a POSIX system.
 */
#include "common/durable_file.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "common/json_text.h"
#include "common/utf8_text.h"
#include "common/utf8_validation.h"
#include "history/prompt_files.h"
#include "support/file_size_limit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestTextFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows marked invalid carry a placeholder text that the test does not compare; for them only
    // the refusal counts.
    void strictDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("int main() {}\n") << true << QString(u"int main() {}\n"_qs);
        QTest::newRow("bom dropped") << QByteArray("\xEF\xBB\xBFx") << true << QString(u"x"_qs);
        // Only the first mark is dropped. The second is kept as the character U+FEFF, so the
        // result has length one.
        QTest::newRow("only one bom dropped")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") << true << QString(QChar(0xFEFF));
        QTest::newRow("chinese") << QByteArray("\xE4\xB8\xAD\xE6\x96\x87") << true << QString(u"中文"_qs);
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true << QString(u"😀"_qs);
        // E9 announces a sequence of three bytes, but the string ends there.
        QTest::newRow("latin-1 byte") << QByteArray("caf\xE9") << false << QString();
        // These two bytes would decode to U+002F, the slash, which UTF-8 allows only as the single
        // byte 2F. Accepting the long form would yield a slash that a search of the bytes does not
        // find.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false << QString();
        QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false << QString();
        // The bytes would give U+D800, half of a UTF-16 pair, which is no character and has no
        // valid UTF-8 form.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << QString();
        // This would be U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << QString();
        // The final character lacks its third byte, and the whole text is refused: the good "ok"
        // before it is not returned on its own.
        QTest::newRow("truncated at end") << QByteArray("ok\xE4\xB8") << false << QString();
        // The literal is in two pieces because a hex escape takes every hex digit that follows:
        // "\x80b" would be read as one escape.
        QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                         "b")
                                           << false << QString();
        QTest::newRow("gbk text") << QByteArray("\xD6\xD0\xCE\xC4") << false << QString();
        // The length is given because a constructor without it would stop at the NUL and leave
        // just "a".
        QTest::newRow("nul is valid") << QByteArray("a\0b", 3) << true << QStringView(u"a\0b", 3).toString();
    }
    void strictDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const std::optional<QString> decoded = tavrin::decodeUtf8Strict(bytes);
        QCOMPARE(decoded.has_value(), valid);
        if (valid)
            QCOMPARE(*decoded, text);
    }

    // The check sixteen bytes at a time agrees with the one a sequence at a time, at every
    // place a sequence can sit in a block and across block ends, valid or not, and with Qt's.
    void vectorCheckAgreesWithTheSequenceCheck()
    {
        // Order matters: the draw below favours the first seven, which are all valid. The eighth
        // is U+10FFFF, the last code point, and the rest are invalid alone. Neighbours can still
        // complete each other, as C2 followed by 80 does, so the expected answer has to be
        // computed for the joined string.
        const QList<QByteArray> pieces{"a",
                                       "\n",
                                       "\xC3\xA9",
                                       "\xE4\xB8\xAD",
                                       "\xF0\x9F\x98\x80",
                                       "\xED\x9F\xBF",
                                       "\xEF\xBF\xBF",
                                       "\xF4\x8F\xBF\xBF",
                                       "\x80",
                                       "\xC2",
                                       "\xE4\xB8",
                                       "\xF0\x9F\x98",
                                       "\xED\xA0\x80",
                                       "\xC0\x80",
                                       "\xE0\x80\x80",
                                       "\xF0\x80\x80\x80",
                                       "\xF4\x90\x80\x80",
                                       "\xF8",
                                       "\xFF",
                                       "\xC1\xBF",
                                       "\xE0\x9F\xBF"};
        // The fixed seed gives the same strings on every run, so a disagreement can be reproduced.
        QRandomGenerator random(1605);
        int valid = 0;
        for (int round = 0; round < 200000; ++round) {
            QByteArray bytes;
            // Between 0 and 39 pieces of at most four bytes make strings of up to 156 bytes, which
            // covers the empty input, less than one block and several blocks.
            const int count = static_cast<int>(random.bounded(0, 40));
            // Three draws in four take one of the first seven pieces and the fourth takes any of
            // the 21. With an even choice, nearly all the longer strings would be invalid.
            for (int k = 0; k < count; ++k)
                bytes += pieces.at(random.bounded(random.bounded(4) ? 7 : pieces.size()));
            // One round in three tries to overwrite a byte with a random value, for damage that
            // the pieces do not contain. An empty string is left alone, as it has no position to
            // choose.
            if (random.bounded(3) == 0 && !bytes.isEmpty())
                bytes[random.bounded(bytes.size())] = static_cast<char>(random.bounded(256));
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
            const bool expected = tavrin::isValidUtf8BytesOneByOne(data, bytes.size());
            valid += expected;
            if (tavrin::isValidUtf8Bytes(data, bytes.size()) != expected
                || QByteArrayView(bytes).isValidUtf8() != expected)
                QFAIL(qPrintable(u"disagree on "_qs + QString::fromLatin1(bytes.toHex())));
        }
        // Agreement would prove little if nearly all strings were valid or nearly all invalid. Of
        // the 200000 rounds, more than a tenth and less than nine tenths must be valid, so a
        // change to the mix above can fail here.
        QVERIFY(valid > 20000 && valid < 180000);
    }

    // Every byte string a file system may hold comes back as the same bytes; valid UTF-8
    // names read as their plain text, and a stray byte never turns into U+FFFD.
    void fileNamesSurviveTheRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // A stray byte is represented by U+DC00 plus its value, so E9 becomes U+DCE9. Such a lone
        // low surrogate cannot come from valid UTF-8, which lets the way back tell it from real
        // text.
        const auto escaped = [](char16_t byte) { return QString(QChar(char16_t(0xDC00 + byte))); };

        QTest::newRow("ascii") << QByteArray("main.cpp") << u"main.cpp"_qs;
        QTest::newRow("chinese") << QByteArray("\xE4\xB8\xAD.txt") << u"中.txt"_qs;
        // U+10080 is written in UTF-16 with the low surrogate U+DC80, which is also the
        // stand-in for the byte 0x80: a pair must not be taken for a stray byte.
        QTest::newRow("past U+FFFF, low half like a stray byte") << QByteArray("\xF0\x90\x82\x80") << u"\U00010080"_qs;
        QTest::newRow("latin-1") << QByteArray("caf\xE9.c") << u"caf"_qs + escaped(0xE9) + u".c"_qs;
        QTest::newRow("two stray bytes") << QByteArray("bad\xFF\xFE.txt")
                                         << u"bad"_qs + escaped(0xFF) + escaped(0xFE) + u".txt"_qs;
        // Each byte of a broken sequence is escaped separately, so none is lost: E4 B8 becomes
        // U+DCE4 U+DCB8.
        QTest::newRow("truncated") << QByteArray("a\xE4\xB8") << u"a"_qs + escaped(0xE4) + escaped(0xB8);
        // Decoding this to U+D800 would put half a pair in the text, so the three bytes are
        // treated as stray ones.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << escaped(0xED) + escaped(0xA0) + escaped(0x80);
        // In UTF-16 the text is D83D DE00 DC80. The way back must take the first two as a pair and
        // only then read DC80 as the byte 80.
        QTest::newRow("stray byte after a character past U+FFFF")
            << QByteArray("\xF0\x9F\x98\x80\x80") << u"😀"_qs + escaped(0x80);
        // U+FEFF is a character of a name, wherever it stands.
        QTest::newRow("leading U+FEFF") << QByteArray("\xEF\xBB\xBFsrc") << u"\uFEFFsrc"_qs;
        QTest::newRow("U+FEFF after a stray byte") << QByteArray("\xFF\xEF\xBB\xBFx") << escaped(0xFF) + u"\uFEFFx"_qs;
        QTest::newRow("gbk") << QByteArray("\xD6\xD0\xCE\xC4")
                             << escaped(0xD6) + escaped(0xD0) + escaped(0xCE) + escaped(0xC4);
    }

    // Both directions are compared with fixed values, so two conversions that are wrong in
    // matching ways do not pass.
    void fileNamesSurviveTheRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(tavrin::fileNameText(bytes), text);
        QCOMPARE(tavrin::fileNameBytes(text), bytes);
    }

    // Qt's parser drops U+FEFF written as its bytes at the start of a string, and Qt's own
    // writer puts it there as bytes.
    void jsonKeepsByteOrderMarksInStrings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("value");
        // The input comes from Qt's writer at run time, so this row follows the Qt library in use.
        QTest::newRow("as Qt writes it") << QJsonDocument(QJsonArray{u"\uFEFFAcme"_qs}).toJson() << u"\uFEFFAcme"_qs;
        // In the raw string the escape is six plain characters, left for the JSON parser to
        // decode.
        QTest::newRow("escaped") << QByteArray(R"(["\uFEFFAcme"])") << u"\uFEFFAcme"_qs;
        QTest::newRow("in the middle") << QByteArray("[\"a\xEF\xBB\xBF\"]") << u"a\uFEFF"_qs;
        // The mark follows a quote that is escaped and so does not open a string. Looking just for
        // a quote before the mark would mistake this place for the start of one.
        QTest::newRow("after an escaped quote") << QByteArray("[\"\\\"\xEF\xBB\xBFq\"]") << u"\"\uFEFFq"_qs;
        // The value column holds the first string alone; the test checks the second by the name of
        // this row.
        QTest::newRow("two strings") << QByteArray("[\"\xEF\xBB\xBF\",\"\xEF\xBB\xBF\xEF\xBB\xBF\"]") << u"\uFEFF"_qs;
        // A mark in front of the whole document is no part of a value: it is passed over without a
        // parse error.
        QTest::newRow("document mark before the value") << QByteArray("\xEF\xBB\xBF[\"x\"]") << u"x"_qs;
    }
    void jsonKeepsByteOrderMarksInStrings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, value);
        QJsonParseError error;
        const QJsonDocument document = tavrin::parseJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.array().at(0).toString(), value);
        // This goes by the row's name, so renaming the row without changing this line would
        // silently drop the check of the second string.
        if (QTest::currentDataTag() == QByteArrayView("two strings"))
            QCOMPARE(document.array().at(1).toString(), u"\uFEFF\uFEFF"_qs);
    }

    void readingAFileThatIsNotUtf8FailsWithItsPath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gbk.txt"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xD6\xD0\xCE\xC4");
        file.close();
        // The exception is caught by hand because its description must name the file; the macro
        // used for the missing file checks the type alone.
        try {
            tavrin::readUtf8File(path);
            QFAIL("decoding should fail");
        } catch (const tavrin::Failure& failure) {
            QVERIFY(failure.description().contains(path));
        }
        QVERIFY_THROWS_EXCEPTION(tavrin::Failure, tavrin::readUtf8File(dir.filePath(u"missing.txt"_qs)));
    }

    void durableWriteReplacesWholeFileAndLeavesNoTemporary_data()
    {
        QTest::addColumn<bool>("unnamedRefused");
        QTest::newRow("unnamed temporary file") << false;
        QTest::newRow("named temporary file, as on FAT or a network share") << true;
    }

    void durableWriteReplacesWholeFileAndLeavesNoTemporary()
    {
        QFETCH(bool, unnamedRefused);
        // The setting outlives this function. The guard after it restores the default even when a
        // failed comparison returns early, so later tests do not inherit the refusal.
        tavrin::testing::refuseUnnamedTemporaryFiles(unnamedRefused);
        const auto restore = qScopeGuard([] { tavrin::testing::refuseUnnamedTemporaryFiles(false); });
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prompt.txt"_qs);
        // The longer text goes first, so that a write over the old content in place would leave
        // its tail behind the shorter one.
        tavrin::writeTextFileDurably(path, u"first version, rather long\n"_qs);
        tavrin::writeTextFileDurably(path, u"二\n"_qs);
        QCOMPARE(tavrin::readUtf8File(path), u"二\n"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\xE4\xBA\x8C\n")); // no byte-order mark
        // Hidden files are listed too, so a temporary file whose name begins with a dot would also
        // be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"prompt.txt"_qs});
        // A file that was there keeps its permissions.
        QCOMPARE(::chmod(path.toLocal8Bit().constData(), 0640), 0);
        tavrin::writeTextFileDurably(path, u"三\n"_qs);
        struct stat info;
        QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
        // The mask removes the file type from st_mode and keeps the permission bits along with
        // setuid, setgid and sticky.
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"prompt.txt"_qs});
    }

    // A link at the path is replaced by the file; what it pointed at stays as it was.
    void durableWriteNeverWritesThroughALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"secret.txt"_qs);
        QFile secret(target);
        QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("secret") == 6);
        secret.close();
        const QString path = dir.filePath(u"prompt.txt"_qs);
        QVERIFY(QFile::link(target, path));
        tavrin::writeTextFileDurably(path, u"edit"_qs);
        // Reading through the path alone could not tell the cases apart: a write through the link
        // would show "edit" there as well. The target's content and the missing link settle it.
        QCOMPARE(tavrin::readUtf8File(target), u"secret"_qs);
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(tavrin::readUtf8File(path), u"edit"_qs);
    }

    // A write that runs out of room says why, in words.
    void aWriteThatRunsOutOfRoomSaysWhy()
    {
        QVERIFY(tavrin::systemErrorDescription(ENOSPC).startsWith(u"磁盘已满"_qs));
        // The program's own words come first, but the system's text must still be in the
        // description.
        QVERIFY(tavrin::systemErrorDescription(ENOSPC).contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prompt.txt"_qs);
        // Declared outside the block so that the message outlives the limit and the comparisons
        // run once the block is left.
        QString failure;
        {
            // The write fails part way, as it does on a full disk.
            const tavrin::test::FileSizeLimit limit(4096);
            // If the limit could not be set, the write below might succeed, and the later checks
            // would fail without showing the cause.
            QVERIFY(limit.isSet());
            try {
                // 64 KiB is sixteen times the limit, so the write cannot fit.
                tavrin::writeFileDurably(path, QByteArray(64 * 1024, 'x'));
            } catch (const tavrin::Failure& error) {
                failure = error.description();
            }
        }
        // Passing a file size limit gives EFBIG and not ENOSPC, so the description is expected to
        // begin with the system's text.
        QVERIFY2(failure.startsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(failure));
        // Neither a partial target nor a temporary file may remain after the failure.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A write killed part way, on a file system without unnamed temporary files, leaves a named
    // one; the next use of the prompt folder removes it once no write holds it.
    void aKilledWritesLeftoverIsRemovedLater()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"prompt_20240101_090000.txt"_qs);
        // A separate process can end without running destructors, which is how a killed write
        // leaves its file behind.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Set after the fork, this changes the child's copy of the setting alone, so the
            // parent needs no guard to restore it.
            tavrin::testing::refuseUnnamedTemporaryFiles(true);
            auto* file = new tavrin::DurableFile(target); // never committed nor destroyed: killed
            file->open();
            file->device().write("half a prompt");
            ::_exit(0);
        }
        int status = 0;
        // Once the child has ended, the system has closed its files and released its locks, so the
        // leftover counts as held by nobody.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 1);
        // The temporary name is the target's name, a dot and a suffix; the cleaning depends on
        // that form.
        QVERIFY(left.first().startsWith(u"prompt_20240101_090000.txt."_qs));
        const QString leftover = dir.filePath(left.first());

        // Others that stay: a young one (a write may have just made it), one a live write holds,
        // and names that are no temporary file of a prompt or a screenshot.
        const QString young = dir.filePath(u"prompt_20240102_090000.txt.Ab12Cd"_qs);
        const QString held = dir.filePath(u"screenshot_1712345678901.png.Zz99zZ"_qs);
        const QString notOurs = dir.filePath(u"notes.txt.Ab12Cd"_qs);
        // The suffix here has five characters instead of six, which is enough for the file not to
        // count as a leftover.
        const QString shortSuffix = dir.filePath(u"prompt_20240101_090000.txt.Ab12C"_qs);
        for (const QString& path : {young, held, notOurs, shortSuffix}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The four files below are set two minutes back, so age cannot be what spares the last
        // three: the lock, the base name and the suffix length each have to do it. The young file
        // keeps its fresh time and is spared by that alone.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
        for (const QString& path : {leftover, held, notOurs, shortSuffix}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // An flock lock belongs to this opening of the file, so it also stands against another
        // opening in the same process. That lets the test play the live write itself.
        const int holder = ::open(held.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);

        // The one removal is the child's leftover. The lock must still be held during this call,
        // or the file meant to be in use would be old, well named and free, and would go too.
        QCOMPARE(tavrin::removeStaleWriteLeftovers(dir.path()), 1);
        ::close(holder);
        QVERIFY(!QFileInfo::exists(leftover));
        for (const QString& path : {young, held, notOurs, shortSuffix})
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }

    // Missing folders are not created on the way: the write throws.
    void durableWriteIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(tavrin::Failure,
                                 tavrin::writeTextFileDurably(dir.filePath(u"no/such/file.txt"_qs), u"x"_qs));
    }
};

// As no widget is used, a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestTextFiles)
#include "test_text_files.moc"
