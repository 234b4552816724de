// A file left out of a prompt is listed with the reason the prompt gives under its path, named
// as the prompt names it, and its size tooltip in the selection gives the same reason. One table
// of real files on this machine's file system, each made the way a user's project has it.

#include "common/debug_console.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "prompt/budget_texts.h"
#include "prompt/document_writer.h"
#include "prompt/file_budget.h"
#include "prompt/file_source.h"
#include "prompt/inclusion_report_text.h"
#include "prompt/prompt_document.h"
#include "prompt/skipped_files_dialog.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrin;

namespace {

// Each value tells make() what to leave at the path. Two of them also steer the test: deniedByMode
// is skipped for root, and readRefused makes the file source itself refuse the read.
enum class Fixture { linkLoop, danglingLink, vanished, deniedByMode, readRefused, fifo, folder, file };

// The expected words are taken from the C library when the test runs, so the rows hold whatever
// wording or language strerror() gives on the machine.
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The machine's files, except that reading one path is refused as the system refuses a file
// its user may not read: the tests may run as root, who reads every file whatever its mode.
class RefusingFileSource final : public FileSource
{
public:
    // An empty string refuses nothing here, since the one path the test reads is never empty.
    explicit RefusingFileSource(QString refused)
        : m_refused(std::move(refused))
    {
    }

    // The status is passed through even for the refused path: the file can still be seen and
    // sized, and only reading it fails.
    FileStatus status(const QString& path) const override { return localFileSource().status(path); }
    void read(const QString& path, qint64 expectedSize, qint64 limit, QByteArray& into) const override
    {
        // The spelling is compared exactly, so the refused path must be the same string that goes
        // into the request and into the measuring.
        if (path == m_refused)
            throw Failure(systemText(EACCES));
        localFileSource().read(path, expectedSize, limit, into);
    }
    QList<RawEntry> entries(const QString& folder) const override { return localFileSource().entries(folder); }

private:
    QString m_refused;
};

// Creates the fixture at path. Only regular files use content and size. The function has to return
// void, because the checks in it leave by a plain return when they fail.
void make(Fixture fixture, const QByteArray& path, const QByteArray& content, qint64 size)
{
    switch (fixture) {
    case Fixture::linkLoop:
        // The link points at itself, so following it never ends and the system gives up with
        // ELOOP.
        QCOMPARE(::symlink(path.constData(), path.constData()), 0);
        break;
    case Fixture::danglingLink:
        // A relative target is looked up in the link's own folder, the fresh temporary one, where
        // there is no nowhere.c.
        QCOMPARE(::symlink("nowhere.c", path.constData()), 0);
        break;
    case Fixture::vanished:
        break; // ticked, then deleted
    case Fixture::fifo:
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        break;
    case Fixture::folder:
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
        break;
    case Fixture::deniedByMode:
    case Fixture::readRefused:
    case Fixture::file: {
        // By its bytes: Qt would spell a name that is not UTF-8 otherwise.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        // A size above the content's length extends the file with zero bytes: big.txt gets one
        // byte written and then grows to 6,291,456 without the rest being written. In the other
        // file rows the size equals the content's length and ftruncate is not called.
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size()
            && (size <= content.size() || ::ftruncate(fd, size) == 0);
        ::close(fd);
        // Checked only after the close, so that a failed write does not leave the descriptor open.
        QVERIFY(written);
        // Mode 0 does not stop the temporary folder from being cleared afterwards: deleting a file
        // needs rights on its folder, not on the file.
        if (fixture == Fixture::deniedByMode)
            QCOMPARE(::chmod(path.constData(), 0), 0);
        break;
    }
    }
}

} // namespace

// Lets the test table carry a Fixture in a column. It specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fixture)

class TestSkippedFileReasons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { console::setEchoToStandardError(false); }

    void theListAndTheToolTipGiveThePromptsReason_data()
    {
        QTest::addColumn<QByteArray>("name"); // as the file system has it
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size"); // on disk; -1: none to show
        QTest::addColumn<QString>("shownName"); // in the prompt and in the list
        QTest::addColumn<QString>("promptLine"); // under the name in the prompt
        QTest::addColumn<QString>("listReason"); // in the list and in the tooltip

        // Ends in an open parenthesis, which each row closes after its own reason.
        const QString unreadable = u"  错误：无法读取此文件内容 ("_qs;
        const QString loop = systemText(ELOOP);
        const QString absent = systemText(ENOENT);
        const QString denied = systemText(EACCES);
        QTest::newRow("link loop") << QByteArray("loop.c") << Fixture::linkLoop << QByteArray() << qint64(-1)
                                   << u"loop.c"_qs << unreadable + loop + u')' << u"无法读取 ("_qs + loop + u')';
        // The link exists but its target does not, so the system answers ENOENT and the row
        // expects the same words as for a deleted file. The list calls that a missing file, while
        // the prompt keeps its general wording with the system's text.
        QTest::newRow("dangling link") << QByteArray("dangling.c") << Fixture::danglingLink << QByteArray()
                                       << qint64(-1) << u"dangling.c"_qs << unreadable + absent + u')'
                                       << u"文件不存在 ("_qs + absent + u')';
        QTest::newRow("vanished") << QByteArray("gone.c") << Fixture::vanished << QByteArray() << qint64(-1)
                                  << u"gone.c"_qs << unreadable + absent + u')' << u"文件不存在 ("_qs + absent + u')';
        QTest::newRow("no read permission")
            << QByteArray("locked.c") << Fixture::deniedByMode << QByteArray("int x;\n") << qint64(7) << u"locked.c"_qs
            << unreadable + denied + u')' << u"无法读取 ("_qs + denied + u')';
        // Expects the same as the row above but does not depend on the user: the file has mode
        // 0600, and RefusingFileSource turns the read down.
        QTest::newRow("read refused") << QByteArray("refused.c") << Fixture::readRefused << QByteArray("int x;\n")
                                      << qint64(7) << u"refused.c"_qs << unreadable + denied + u')'
                                      << u"无法读取 ("_qs + denied + u')';
        // A plain blocking open of a pipe for reading waits for a writer, and none comes here, so
        // code that tried to read it that way would hang in this row.
        QTest::newRow("fifo") << QByteArray("pipe.c") << Fixture::fifo << QByteArray() << qint64(-1) << u"pipe.c"_qs
                              << unreadable + u"不是普通文件)" << u"不是普通文件"_qs;
        QTest::newRow("folder") << QByteArray("folder.c") << Fixture::folder << QByteArray() << qint64(-1)
                                << u"folder.c"_qs << unreadable + u"不是普通文件)" << u"不是普通文件"_qs;
        // 6,291,456 bytes divided by 1,048,576 give the 6.00 shown, which is above the limit of 5
        // MiB.
        QTest::newRow("too large") << QByteArray("big.txt") << Fixture::file << QByteArray("x")
                                   << qint64(6 * 1024 * 1024) << u"big.txt"_qs
                                   << u"  注意：文件过大 (6.00 MB)，已跳过内容读取。"_qs << u"超过 5 MiB (6.00 MB)"_qs;
        // The length is given because the content holds zero bytes; without it the array would end
        // at the first one.
        QTest::newRow("binary by extension")
            << QByteArray("logo.png") << Fixture::file << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << qint64(16)
            << u"logo.png"_qs << u"  (非文本文件或无法识别，已跳过内容)"_qs << u"非文本 (按扩展名)"_qs;
        // The name passes as text here, so the reason has to come from the bytes, unlike for
        // logo.png.
        QTest::newRow("binary with a text extension")
            << QByteArray("blob.c") << Fixture::file << QByteArray("\0\xFF\xFE\x01", 4) << qint64(4) << u"blob.c"_qs
            << unreadable + u"文件不是有效的 UTF-8 编码)" << u"不是有效的 UTF-8"_qs;
        // In UTF-8 the byte E9 must be followed by two continuation bytes; a line break follows it
        // instead, so the text is invalid.
        QTest::newRow("legacy encoding") << QByteArray("latin1.txt") << Fixture::file << QByteArray("caf\xE9\n")
                                         << qint64(5) << u"latin1.txt"_qs << unreadable + u"文件不是有效的 UTF-8 编码)"
                                         << u"不是有效的 UTF-8"_qs;
        // Each of the two stray bytes in the name is shown as one question mark.
        QTest::newRow("name not UTF-8") << QByteArray("name_\xE9t\xE9.txt") << Fixture::file << QByteArray("caf\xE9\n")
                                        << qint64(5) << u"name_?t?.txt"_qs << unreadable + u"文件不是有效的 UTF-8 编码)"
                                        << u"不是有效的 UTF-8"_qs;
    }

    void theListAndTheToolTipGiveThePromptsReason()
    {
        QFETCH(QByteArray, name);
        QFETCH(Fixture, fixture);
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, shownName);
        QFETCH(QString, promptLine);
        QFETCH(QString, listReason);
        if (fixture == Fixture::deniedByMode && ::geteuid() == 0)
            QSKIP("root may read a file whatever its mode; the refused read stands in for it");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Joined as bytes, so that a name that is not UTF-8 reaches the disk unchanged.
        const QByteArray pathBytes = QFile::encodeName(dir.path()) + '/' + name;
        make(fixture, pathBytes, content, size);
        const QString path = fileNameText(pathBytes);
        const RefusingFileSource files(fixture == Fixture::readRefused ? path : QString());

        PromptRequest request;
        request.promptText = u"q"_qs;
        request.initialDirectoryPath = dir.path();
        request.selectedFiles = {path};
        InclusionReport report;
        DocumentWriter out;
        writePromptDocument(request, out, PathRules::host(), files, &report);
        const QString document = QString::fromUtf8(out.takeBytes());
        // The match runs from the heading of the file section to the separator after the reason,
        // so nothing else may stand before, between or after the name and its reason.
        QVERIFY2(document.contains(u"个文件如下：\n---\n"_qs + shownName + u'\n' + promptLine + u"\n---\n"),
                 qPrintable(document));
        QCOMPARE(report.includedFiles, 0);
        QCOMPARE(report.skippedFiles.size(), 1);

        QWidget window;
        window.resize(900, 600);
        // The window is the parent and deletes the dialog at the end of the test.
        auto* dialog = new SkippedFilesDialog(report, request.initialDirectoryPath, &window);
        const QAbstractItemModel* rows = dialog->list()->model();
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->index(0, 0).data().toString(), shownName);
        QCOMPARE(rows->index(0, 0).data(Qt::ToolTipRole).toString(), documentSpelling(dir.path()) + u'/' + shownName);
        QCOMPARE(rows->index(0, 1).data().toString(), listReason);

        // The reason must be the same whether the files are sent as they are or compressed.
        for (const bool compressed : {false, true}) {
            const MeasuredFile measured{fileStamp(path), measureFileBudget(path, files, compressed)};
            QVERIFY(!measured.budget.textGoesIn);
            const QString tip = fileBudgetToolTip(measured, compressed);
            // The first line of the tooltip is the size and the last is the reason. A row with
            // size -1 expects the words for an unknown size instead.
            QCOMPARE(tip.section(u'\n', 0, 0),
                     size < 0 ? u"无法读取此文件的大小"_qs : u"大小: "_qs + countText(size) + u" 字节");
            QCOMPARE(tip.section(u'\n', -1), u"原因: "_qs + listReason);
        }
    }

    // A budget made without measuring a file, such as the one of a folder in the selection,
    // knows no reason and keeps the general words.
    void aToolTipWithoutAKnownReasonKeepsTheGeneralWords()
    {
        MeasuredFile measured;
        measured.budget.bytes = 2048;
        QCOMPARE(fileBudgetToolTip(measured, false),
                 u"大小: 2,048 字节\n内容不会放入提示词 (非文本、过大、不是 UTF-8 或无法读取)，不计 tokens"_qs);
        // Without a size the tooltip is this single line, and the general words are left out as
        // well.
        measured.budget.bytes = -1;
        QCOMPARE(fileBudgetToolTip(measured, false), u"无法读取此文件的大小"_qs);
    }
};

// Widgets need a QApplication, which this macro creates. The moc output is included below because
// the test class is declared in this source file.
QTEST_MAIN(TestSkippedFileReasons)
#include "test_skipped_file_reasons.moc"
