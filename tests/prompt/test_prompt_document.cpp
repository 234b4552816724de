/*
 * Checks the prompt document to the byte, along with the report of which files went into it.
 * `_composePromptDocument` returns the document in memory, while `writePromptDocument` sends it
 * through a `DocumentWriter` and can fill an `InclusionReport`. Layout cases use a fake file
 * source with Windows path rules, so they do not depend on the host's file system. The cases about
 * files taken in side by side use real temporary folders with `localFileSource`, and compare the
 * result with a wrapper that keeps the work to one file at a time.
 */
#include "common/debug_console.h"
#include "common/failure.h"
#include "prompt/document_writer.h"
#include "prompt/fake_file_source.h"
#include "prompt/prompt_document.h"
#include "support/rule_rows.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

// QtTest's `addColumn` and `QFETCH` carry values through the meta-type system, so both enums are
// declared to it. The macro has to stand outside any namespace, hence the qualified names.
Q_DECLARE_METATYPE(tavrin::CodeGenerationMode)
Q_DECLARE_METATYPE(tavrin::SendMode)

namespace {

// The project of the example: C:\work\tool with the folders include and src.
test::FakeFileSource exampleProject()
{
    // Each call builds a fresh source, so the list of paths read in one case holds nothing from
    // another.
    test::FakeFileSource files(PathRules::windows());
    files.addFolder(u"C:\\work\\tool"_qs);
    files.addFolder(u"C:\\work\\tool\\include"_qs);
    files.addFolder(u"C:\\work\\tool\\src"_qs);
    files.addFile(u"C:\\work\\tool\\src\\main.c"_qs, "int main(void) { return 0; }\n");
    // Shaped to show what compression does. With Acme replaced by P1, it comes out as
    // "P1\n\nP1();": the spaces at the line end go, CRLF becomes LF, two blank lines become one,
    // and the last line break is dropped.
    files.addFile(u"C:\\work\\tool\\src\\acme.c"_qs, "Acme  \r\n\r\n\r\nAcme();\r\n");
    files.addFile(u"C:\\work\\tool\\src\\widget.h"_qs, "struct AcmeWidget;\n");
    // Lies on another drive than the project, so it has no path relative to the root and is shown
    // in full.
    files.addFile(u"D:\\other\\notes.bin"_qs, "\x01\x02");
    return files;
}

// The real file system, asked by one thread at a time: files are then taken in one by one.
class OneThreadAtATime final : public FileSource
{
public:
    // The three file operations are passed on unchanged, but `allowsManyThreads` is not, so the
    // local source's permission to use many threads does not reach the writer.
    FileStatus status(const QString& path) const override { return localFileSource().status(path); }
    void read(const QString& path, qint64 expectedSize, qint64 limit, QByteArray& into) const override
    {
        localFileSource().read(path, expectedSize, limit, into);
    }
    QList<RawEntry> entries(const QString& folder) const override { return localFileSource().entries(folder); }
};

// Takes the first `limit` bytes written to it, then refuses every write.
class RefusingDevice final : public QIODevice
{
public:
    explicit RefusingDevice(qint64 limit)
        : m_limit(limit)
    {
        // Opened in the constructor because `QIODevice::write` turns down a device that is not
        // open before it ever calls `writeData`.
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        // A write that would cross the limit is refused whole, with no part of it taken. With a
        // limit of 1048576 and 1000000 bytes accepted, a block of 65536 fails although 48576 bytes
        // would still fit.
        if (m_accepted + size > m_limit) {
            setErrorString(u"full"_qs);
            return -1;
        }
        m_accepted += size;
        return size;
    }

private:
    qint64 m_limit;
    // Counts accepted bytes only; a refused write leaves it as it was.
    qint64 m_accepted = 0;
};

// The tree that `exampleProject` gives: folders only, so its source files do not appear, and the
// section ends with the blank line that separates it from the next.
const QString treeSection
    = u"项目根目录结构 (仅显示目录, 最多3级, 排除隐藏项):\n---\ntool\n├─ include\n└─ src\n---\n\n"_qs;
// Holds the question text itself, so a case that uses this block has to set `promptText` to
// exactly this question.
const QString question = u"  --- 用户的提问 Start ---\nWhy does it crash?\n\n  --- 用户的提问 End ---\n"_qs;
const QString completeCodeEnd = u"给出修改后的完整代码\n\n中文回答我\n"_qs;

} // namespace

class TestPromptDocument : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all the cases, which is enough because no case turns the echo back on.
    void initTestCase() { console::setEchoToStandardError(false); }

    // The example document, on Windows paths, to the byte.
    void windowsExample()
    {
        // The code generation mode and the send mode stay at the request's defaults. The expected
        // closing lines match the complete-code mode, and the blank line before the end mark is
        // that of original sending, where the file's own last line break is kept.
        const test::FakeFileSource files = exampleProject();
        PromptRequest request;
        request.projectIntro = u"A small tool."_qs;
        request.promptText = u"Why does it crash?"_qs;
        request.initialDirectoryPath = u"C:\\work\\tool"_qs;
        request.selectedFiles = {u"C:\\work\\tool\\src\\main.c"_qs, u"D:\\other\\notes.bin"_qs};
        const QByteArray expected = "A small tool.\n"
                                    "\n"
                                    "项目根目录结构 (仅显示目录, 最多3级, 排除隐藏项):\n"
                                    "---\n"
                                    "tool\n"
                                    "├─ include\n"
                                    "└─ src\n"
                                    "---\n"
                                    "\n"
                                    "这个项目中可能与问题相关的2个文件如下：\n"
                                    "---\n"
                                    "src\\main.c\n"
                                    "  --- File Content Start ---\n"
                                    "int main(void) { return 0; }\n"
                                    "\n"
                                    "  --- File Content End ---\n"
                                    "---\n"
                                    "D:\\other\\notes.bin\n"
                                    "  (非文本文件或无法识别，已跳过内容)\n"
                                    "---\n"
                                    "\n"
                                    "  --- 用户的提问 Start ---\n"
                                    "Why does it crash?\n"
                                    "\n"
                                    "  --- 用户的提问 End ---\n"
                                    "给出修改后的完整代码\n"
                                    "\n"
                                    "中文回答我\n";
        QCOMPARE(_composePromptDocument(request, PathRules::windows(), files), expected);
        // Only `main.c` was read: the `.bin` file is turned away by its name, before any of its
        // content is fetched.
        QCOMPARE(files.readPaths(), QStringList{u"C:\\work\\tool\\src\\main.c"_qs});
    }

    void sections_data()
    {
        QTest::addColumn<QString>("intro");
        QTest::addColumn<QString>("root"); // empty: no root
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<CodeGenerationMode>("mode");
        QTest::addColumn<SendMode>("send");
        QTest::addColumn<QStringList>("rules"); // "id|originalString|placeholder"
        QTest::addColumn<QStringList>("uploaded"); // "-" alone: none
        QTest::addColumn<QString>("expected");

        const QString tool = u"C:\\work\\tool"_qs;
        const QStringList noFiles;
        const QStringList noRules;
        // Stands for a request with no upload list at all, which has to be told apart from a list
        // that is set but empty. `sections` turns it into an unset field.
        const QStringList noUploads{u"-"_qs};
        const auto original = SendMode::original;
        const auto compressed = SendMode::compressedAndAnonymized;
        const auto complete = CodeGenerationMode::completeCode;

        // An empty introduction leaves no blank lines at the top, and an empty selection leaves
        // out the whole file section, heading included.
        QTest::newRow("no intro, no files") << QString() << tool << noFiles << complete << original << noRules
                                            << noUploads << treeSection + question + completeCodeEnd;
        // The CRLF inside the introduction is kept as typed; only the line breaks that the
        // document adds itself are plain LF.
        QTest::newRow("intro with line breaks")
            << u"Line one.\r\nLine two."_qs << tool << noFiles << complete << original << noRules << noUploads
            << u"Line one.\r\nLine two.\n\n"_qs + treeSection + question + completeCodeEnd;
        // Without a root there is nothing to be relative to, so the file is shown by its base
        // name, and a hint line takes the place of the tree with no rules around it.
        QTest::newRow("no root: hint line and base names")
            << QString() << QString() << QStringList{u"C:\\work\\tool\\src\\main.c"_qs} << complete << original
            << noRules << noUploads
            << u"[提示: 未设置项目根目录，无法生成目录结构树]\n\n这个项目中可能与问题相关的1个文件如下：\n---\nmain.c\n"
               u"  --- File Content Start ---\nint main(void) { return 0; }\n\n  --- File Content End ---\n---\n\n"_qs
                + question + completeCodeEnd;
        // A root that is set but missing is not the same as no root: the section keeps its heading
        // and rules around the error, and paths are still cut against it, so `C:\gone\a.txt` is
        // shown as `a.txt`.
        QTest::newRow("missing root: error between the rules, paths still relative")
            << QString() << u"C:\\gone"_qs << QStringList{u"C:\\gone\\a.txt"_qs} << complete << original << noRules
            << noUploads
            << u"项目根目录结构 (仅显示目录, 最多3级, 排除隐藏项):\n---\n[错误: 根目录不存在或无法访问 "
               u"'C:\\gone']\n---\n\n"
               u"这个项目中可能与问题相关的1个文件如下：\n---\na.txt\n  错误：无法读取此文件内容 (No such file or "
               u"directory)\n---\n\n"_qs
                + question + completeCodeEnd;
        // This row and the next two change only the mode, and only the text after the question may
        // differ.
        QTest::newRow("key changes") << QString() << tool << noFiles << CodeGenerationMode::keyChanges << original
                                     << noRules << noUploads
                                     << treeSection + question
                + u"给出修改后的关键代码：\n1. 每个关键代码片段你要告诉我从哪里修改到哪里结束\n2. "
                  u"考虑到我是一个懒人，你给出的每个关键代码片段都要是完整的，我直接复制到指定位置粘贴即可\n\n中文回答我\n"_qs;
        QTest::newRow("ask for more files")
            << QString() << tool << noFiles << CodeGenerationMode::askForMoreFiles << original << noRules << noUploads
            << treeSection + question
                + u"根据我给你的代码以及问题，你判断一下是否能解答我的问题，如果还不能，请告诉我还需要给你哪些代码\n\n"
                  u"中文回答我\n"_qs;
        // Here a single line break comes before the last sentence, where the other modes leave a
        // blank line.
        QTest::newRow("direct file modification")
            << QString() << tool << noFiles << CodeGenerationMode::directFileModification << original << noRules
            << noUploads << treeSection + question + u"请根据上述信息处理我的请求。\n中文回答我\n"_qs;
        // A rule that replaced nothing must not lead to a note. Compressed sending shows in the
        // end mark, which follows the code directly because the file's last line break is removed.
        QTest::newRow("rules that match nothing: no note")
            << QString() << tool << QStringList{u"C:\\work\\tool\\src\\main.c"_qs} << complete << compressed
            << QStringList{u"1|Nowhere|P1"_qs} << noUploads
            << treeSection
                + u"这个项目中可能与问题相关的1个文件如下：\n---\nsrc\\main.c\n  --- File Content Start ---\n"
                  u"int main(void) { return 0; }\n  --- File Content End ---\n---\n\n"_qs
                + question + completeCodeEnd;
        // The rule would match this file, yet original sending has to leave the name in the text
        // and write no note.
        QTest::newRow("original never anonymises")
            << QString() << tool << QStringList{u"C:\\work\\tool\\src\\widget.h"_qs} << complete << original
            << QStringList{u"1|Acme|P1"_qs} << noUploads
            << treeSection
                + u"这个项目中可能与问题相关的1个文件如下：\n---\nsrc\\widget.h\n  --- File Content Start ---\n"
                  u"struct AcmeWidget;\n\n  --- File Content End ---\n---\n\n"_qs
                + question + completeCodeEnd;
        // The note follows the order in which placeholders are first used, not the order of the
        // rules: P1 in `acme.c`, P3 in `main.c`, then P2 in `widget.h`, where P1 comes up again
        // and is not repeated. Displayed paths are left alone, so `src\main.c` keeps its name
        // although the rule for main matches it.
        QTest::newRow("one rule in two files is noted once, then the uploads")
            << QString() << tool
            << QStringList{u"C:\\work\\tool\\src\\acme.c"_qs, u"C:\\work\\tool\\src\\main.c"_qs,
                           u"C:\\work\\tool\\src\\widget.h"_qs}
            << complete << compressed << QStringList{u"1|Widget|P2"_qs, u"2|Acme|P1"_qs, u"3|main|P3"_qs}
            << QStringList{u"img_1.png"_qs, u"img_2.png"_qs}
            << treeSection
                + u"这个项目中可能与问题相关的3个文件如下：\n---\nsrc\\acme.c\n  --- File Content Start ---\n"
                  u"P1\n\nP1();\n  --- File Content End ---\n---\nsrc\\main.c\n  --- File Content Start ---\n"
                  u"int P3(void) { return 0; }\n  --- File Content End ---\n---\nsrc\\widget.h\n"
                  u"  --- File Content Start ---\nstruct P1P2;\n  --- File Content End ---\n---\n\n"_qs
                + question + completeCodeEnd
                + u"\n--- 脱敏说明 ---\n请注意：以下占位符在大模型生成的代码中需要被还原：\n\"P1\"\n\"P3\"\n\"P2\"\n"
                  u"--- 脱敏说明结束 ---\n\n\nimg_1.png\nimg_2.png\n\n"_qs;
        // The names are set off by the same two line breaks whether or not a note comes before
        // them.
        QTest::newRow("uploads without a note")
            << QString() << tool << noFiles << complete << original << noRules << QStringList{u"a.jpg"_qs}
            << treeSection + question + completeCodeEnd + u"\n\na.jpg\n\n"_qs;
        // Expects the same bytes as the row without uploads, so an empty list must not leave stray
        // blank lines at the end.
        QTest::newRow("empty upload list") << QString() << tool << noFiles << complete << original << noRules
                                           << QStringList() << treeSection + question + completeCodeEnd;
    }

    void sections()
    {
        QFETCH(QString, intro);
        QFETCH(QString, root);
        QFETCH(QStringList, selected);
        QFETCH(CodeGenerationMode, mode);
        QFETCH(SendMode, send);
        QFETCH(QStringList, rules);
        QFETCH(QStringList, uploaded);
        QFETCH(QString, expected);

        PromptRequest request;
        request.projectIntro = intro;
        request.promptText = u"Why does it crash?"_qs;
        request.codeGenerationMode = mode;
        request.sendMode = send;
        // An empty column leaves the root unset instead of setting it to an empty string, which is
        // what the no-root row needs.
        if (!root.isEmpty())
            request.initialDirectoryPath = root;
        request.selectedFiles = selected;
        request.anonymizationRules = tavrin::test::rulesFrom(rules);
        if (uploaded != QStringList{u"-"_qs})
            request.uploadedImageNames = uploaded;

        const QByteArray document = _composePromptDocument(request, PathRules::windows(), exampleProject());
        QCOMPARE(QString::fromUtf8(document), expected);
    }

    // The tree is trimmed as the other texts are: a byte-order mark at its end goes too.
    void treeTrimmedOfAByteOrderMark()
    {
        test::FakeFileSource files(PathRules::windows());
        files.addFolder(u"C:\\work\\tool"_qs);
        // This folder is the last line of the tree, so the mark at the end of its name is also the
        // end of the tree text, where trimming reaches it.
        files.addFolder(u"C:\\work\\tool\\src\uFEFF"_qs);
        PromptRequest request;
        request.promptText = u"Why does it crash?"_qs;
        request.initialDirectoryPath = u"C:\\work\\tool"_qs;
        const QByteArray document = _composePromptDocument(request, PathRules::windows(), files);
        // Compares the beginning only, since the question and the closing lines are covered by the
        // other cases.
        QVERIFY2(document.startsWith(
                     u"项目根目录结构 (仅显示目录, 最多3级, 排除隐藏项):\n---\ntool\n└─ src\n---\n\n"_qs.toUtf8()),
                 document.constData());
    }

    void displayPaths_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("root"); // "-": none
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("inside") << true << u"C:\\work\\tool"_qs << u"C:\\work\\tool\\src\\main.c"_qs
                                << u"src\\main.c"_qs;
        // The root is written with slashes, other case and a separator at its end. The result
        // still drops it, and shows the rest with backslashes only.
        QTest::newRow("either separator, any ASCII case")
            << true << u"c:/Work/TOOL/"_qs << u"C:\\work\\tool/src/deep\\x.c"_qs << u"src\\deep\\x.c"_qs;
        QTest::newRow("other drive") << true << u"C:\\work\\tool"_qs << u"D:\\other\\notes.bin"_qs
                                     << u"D:\\other\\notes.bin"_qs;
        // A plain prefix test would take `C:\work\tools` for a path inside `C:\work\tool`. The
        // match has to end at a separator.
        QTest::newRow("a sibling with the root's name as prefix")
            << true << u"C:\\work\\tool"_qs << u"C:\\work\\tools\\a.c"_qs << u"C:\\work\\tools\\a.c"_qs;
        // Gives the base name, as a missing root does, where a root that merely does not contain
        // the path gives the full path.
        QTest::newRow("empty root is no root") << true << QString() << u"C:\\a\\b.c"_qs << u"b.c"_qs;
        QTest::newRow("no root") << false << u"-"_qs << u"/home/u/p/a.txt"_qs << u"a.txt"_qs;
        QTest::newRow("POSIX inside") << false << u"/home/u/p"_qs << u"/home/u/p/lib/a.txt"_qs << u"lib/a.txt"_qs;
        // Under POSIX rules `P` and `p` are two folders, so the path counts as outside the root
        // and is shown whole.
        QTest::newRow("POSIX keeps case") << false << u"/home/u/p"_qs << u"/home/u/P/a.txt"_qs << u"/home/u/P/a.txt"_qs;
    }

    void displayPaths()
    {
        QFETCH(bool, windows);
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        // The dash means no root at all, while an empty column is passed on as a root that is set
        // but empty, so both forms reach `displayPath`.
        const std::optional<QString> rootPath = root == u"-" ? std::nullopt : std::optional<QString>(root);
        QCOMPARE(displayPath(path, rootPath, windows ? PathRules::windows() : PathRules::posix()), shown);
    }

    // Folders drop out, a vanished path stays, and the rest follow UTF-16 code units.
    void selectionAsAGenerationTakesIt()
    {
        test::FakeFileSource files(PathRules::windows());
        files.addFolder(u"C:\\p\\lib"_qs);
        files.addFile(u"C:\\p\\a.txt"_qs, "a");
        files.addFile(u"C:\\p\\B.txt"_qs, "b");
        files.addFile(u"C:\\p\\lib2\\b.txt"_qs, "b");
        files.addFile(u"C:\\p\\lib\\a.txt"_qs, "a");
        const QStringList selected{u"C:\\p\\lib\\a.txt"_qs, u"C:\\p\\a.txt"_qs,       u"C:\\p\\lib"_qs,
                                   u"C:\\p\\gone.txt"_qs,   u"C:\\p\\lib2\\b.txt"_qs, u"C:\\p\\B.txt"_qs};
        // 'B' (0x42) comes before 'a' (0x61). `lib2\b.txt` comes before `lib\a.txt` because '2'
        // (0x32) is lower than the backslash (0x5C), an order that sorting folder by folder would
        // not give.
        QCOMPARE(selectedFilesForPrompt(selected, files),
                 (QStringList{u"C:\\p\\B.txt"_qs, u"C:\\p\\a.txt"_qs, u"C:\\p\\gone.txt"_qs, u"C:\\p\\lib2\\b.txt"_qs,
                              u"C:\\p\\lib\\a.txt"_qs}));
    }

    void filesTakenInSideBySideGiveTheSameDocument_data()
    {
        QTest::addColumn<SendMode>("mode");
        QTest::addColumn<int>("fileCount");
        // Both modes run with both counts: 60 files, and 1500, enough for the reading ahead to
        // reach its bound and have to wait for the writer.
        for (const SendMode mode : {SendMode::original, SendMode::compressedAndAnonymized}) {
            const char* name = mode == SendMode::original ? "original" : "compressed";
            QTest::addRow("%s, fewer than are read ahead", name) << mode << 60;
            QTest::addRow("%s, far more than are read ahead", name) << mode << 1500;
        }
    }

    // Files taken in side by side give the very document, debug lines and note that taking
    // them in one by one gives: rules first met in a later file come later in the note, and
    // files that fail or are skipped keep their places.
    void filesTakenInSideBySideGiveTheSameDocument()
    {
        QFETCH(SendMode, mode);
        QFETCH(int, fileCount);
        // If the local source stopped allowing many threads, the case would compare one-by-one
        // work with itself and prove nothing, so this is checked first.
        QVERIFY(localFileSource().allowsManyThreads());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto make = [&dir](const QString& name, const QByteArray& content) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        };
        PromptRequest request;
        request.promptText = u"q"_qs;
        request.initialDirectoryPath = dir.path();
        request.sendMode = mode;
        // The third text contains the other two, so files with AcmeWidget put overlapping rules to
        // work under both ways of reading.
        request.anonymizationRules = test::rulesFrom({u"1|Acme|[A]"_qs, u"2|Widget|[W]"_qs, u"3|AcmeWidget|[AW]"_qs});
        for (int i = 0; i < fileCount; ++i) {
            // Padded to four digits, so that the names sort in the order of their numbers: file 3
            // is `f0003`.
            const QString name = u"f"_qs + QString::number(i).rightJustified(4, u'0');
            // Six kinds in turn: cases 0, 1 and 5 go in whole, while 2, 3 and 4 are skipped as not
            // text, not UTF-8 and missing. The counts checked below rely on `fileCount` being a
            // multiple of six.
            switch (i % 6) {
            case 0:
                make(name + u".c"_qs, "  Widget  \r\n\r\n\r\nint x;\n" + QByteArray::number(i));
                break;
            case 1:
                // The sizes differ widely, from 997 bytes of filler for file 1 to 54835 for file
                // 55, so files taken in side by side are likely to be ready in another order than
                // they were asked for.
                make(name + u".c"_qs, "AcmeWidget and Acme\n\n\n" + QByteArray(i % 60 * 997, 'y'));
                break;
            case 2:
                make(name + u".bin"_qs, "\x01");
                break;
            case 3:
                make(name + u".txt"_qs, "caf\xE9");
                break;
            case 4:
                break; // missing
            default:
                make(name + u".md"_qs, "# " + QByteArray::number(i) + "\n\n\n\n text  ");
            }
            // Has to match the switch above entry by entry, or existing files would be reported as
            // missing. The entry for case 4 names a file that was never made.
            const QString extension
                = QStringList{u".c"_qs, u".c"_qs, u".bin"_qs, u".txt"_qs, u".h"_qs, u".md"_qs}[i % 6];
            request.selectedFiles.append(dir.filePath(name + extension));
        }

        console::Capture sideBySide;
        InclusionReport sideBySideReport;
        DocumentWriter sideBySideOut;
        writePromptDocument(request, sideBySideOut, PathRules::host(), localFileSource(), &sideBySideReport);
        const QByteArray document = sideBySideOut.takeBytes();
        const QStringList sideBySideLines = sideBySide.lines();
        // The captured lines were copied before this. Without the clearing, the second run's lines
        // would be added to the first run's, and the comparison of the two would fail.
        sideBySide.clear();
        InclusionReport oneByOneReport;
        DocumentWriter oneByOneOut;
        writePromptDocument(request, oneByOneOut, PathRules::host(), OneThreadAtATime(), &oneByOneReport);
        QCOMPARE(document, oneByOneOut.takeBytes());
        QCOMPARE(sideBySideLines, sideBySide.lines());
        // Three kinds in every six go in whole, so 60 files give 30 included and 30 skipped, and
        // 1500 give 750 of each.
        QCOMPARE(sideBySideReport.includedFiles, fileCount / 2);
        QCOMPARE(sideBySideReport.includedFiles, oneByOneReport.includedFiles);
        QCOMPARE(sideBySideReport.skippedFiles.size(), fileCount / 2);
        for (qsizetype i = 0; i < fileCount / 2; ++i) {
            const SkippedFile& a = sideBySideReport.skippedFiles[i];
            const SkippedFile& b = oneByOneReport.skippedFiles[i];
            // The detail text is compared too, so the reason given for a failure may not depend on
            // which thread met it.
            QCOMPARE(std::tie(a.path, a.reason, a.size, a.detail), std::tie(b.path, b.reason, b.size, b.detail));
        }
        // [W] comes first because file 0 holds only Widget, while Acme first turns up in file 1,
        // although its rule is listed first. In original mode the same check demands that the note
        // is absent.
        QCOMPARE(document.contains("\"[W]\"\n\"[A]\"\n"), mode == SendMode::compressedAndAnonymized);
        QVERIFY(document.contains("f0003.txt\n  错误：无法读取此文件内容 (文件不是有效的 UTF-8 编码)\n---\n"));
    }

    // The device refuses a write while the workers are far ahead: the failure reaches the
    // caller, and the workers stop rather than taking in the rest or waiting for ever.
    void aFailingDeviceStopsTheFilesTakenInSideBySide()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PromptRequest request;
        request.promptText = u"q"_qs;
        request.initialDirectoryPath = dir.path();
        request.sendMode = SendMode::compressedAndAnonymized;
        request.anonymizationRules = test::rulesFrom({u"1|Acme|[A]"_qs});
        for (int i = 0; i < 1500; ++i) {
            const QString path = dir.filePath(u"f"_qs + QString::number(i) + u".c"_qs);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // About 4000 bytes each, so the content of 262 files alone passes the device's limit
            // of 1 MiB. Most of the 1500 files are still to be written when the write is refused.
            QVERIFY(file.write(QByteArray(4000, 'A') + " Acme\n") > 0);
            request.selectedFiles.append(path);
        }
        RefusingDevice device(1024 * 1024);
        DocumentWriter out(device);
        // The call has to come back with a `Failure` in the calling thread. A worker still waiting
        // for room would show up as a test that never ends. No report is asked for, so the null
        // pointer is passed.
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 writePromptDocument(request, out, PathRules::host(), localFileSource(), nullptr));
    }

    // The report should not depend on how the text is sent, so one expectation serves both modes.
    void inclusionReport_data()
    {
        QTest::addColumn<SendMode>("mode");
        QTest::newRow("original") << SendMode::original;
        QTest::newRow("compressed") << SendMode::compressedAndAnonymized;
    }

    // One file of each kind: the report names every skipped file with its reason and size, in
    // the order of the document, and counts the rest.
    void inclusionReport()
    {
        QFETCH(SendMode, mode);
        const PathRules& rules = PathRules::windows();
        test::FakeFileSource files(rules);
        files.addFolder(u"C:\\p"_qs);
        files.addFolder(u"C:\\p\\dir.c"_qs);
        files.addFile(u"C:\\p\\a.c"_qs, "int a;\n");
        files.addFile(u"C:\\p\\b.bin"_qs, "\x01\x02\x03");
        // 6 MiB is over the size limit, so a length is all this entry needs.
        files.addFileOfSize(u"C:\\p\\big.c"_qs, 6 * 1024 * 1024);
        files.addFile(u"C:\\p\\latin1.txt"_qs, "caf\xE9");
        files.addOther(u"C:\\p\\pipe.c"_qs);
        files.addFile(u"C:\\p\\z.h"_qs, "");
        PromptRequest request;
        request.promptText = u"q"_qs;
        request.initialDirectoryPath = u"C:\\p"_qs;
        request.sendMode = mode;
        request.selectedFiles
            = {u"C:\\p\\a.c"_qs,        u"C:\\p\\b.bin"_qs,  u"C:\\p\\big.c"_qs,    u"C:\\p\\gone.c"_qs,
               u"C:\\p\\latin1.txt"_qs, u"C:\\p\\pipe.c"_qs, u"C:\\p\\unread.c"_qs, u"C:\\p\\z.h"_qs};
        // Also added by size alone, but small enough to be tried: it is expected to fail on
        // reading, and the report still gives the 10 bytes known from its status.
        files.addFileOfSize(u"C:\\p\\unread.c"_qs, 10);

        InclusionReport report;
        DocumentWriter out;
        writePromptDocument(request, out, rules, files, &report);
        // Asking for a report must not change a byte of the document.
        QCOMPARE(out.takeBytes(), _composePromptDocument(request, rules, files));
        // The two are `a.c` and `z.h`: an empty file counts as included, not as skipped.
        QCOMPARE(report.includedFiles, 2);
        const QList<std::tuple<QString, SkipReason, qint64>> expected{
            {u"C:\\p\\b.bin"_qs, SkipReason::notText, 3},
            {u"C:\\p\\big.c"_qs, SkipReason::tooLarge, 6 * 1024 * 1024},
            {u"C:\\p\\gone.c"_qs, SkipReason::missing, -1},
            {u"C:\\p\\latin1.txt"_qs, SkipReason::notUtf8, 4},
            {u"C:\\p\\pipe.c"_qs, SkipReason::notRegularFile, -1},
            {u"C:\\p\\unread.c"_qs, SkipReason::unreadable, 10},
        };
        QList<std::tuple<QString, SkipReason, qint64>> skipped;
        for (const SkippedFile& file : std::as_const(report.skippedFiles))
            skipped.append({file.path, file.reason, file.size});
        QCOMPARE(skipped, expected);
    }

    // Streaming to a device gives the same bytes as composing in memory, large files included.
    void streamsToADevice()
    {
        test::FakeFileSource files = exampleProject();
        QByteArray big;
        // Each line holds two characters of three bytes each, and line lengths grow with the
        // number, so block borders are bound to fall at varied places, inside a character or a
        // CRLF pair too.
        for (int i = 0; big.size() < 700000; ++i)
            big += "line " + QByteArray::number(i) + " 名字\r\n";
        files.addFile(u"C:\\work\\tool\\src\\big.txt"_qs, big);
        PromptRequest request;
        request.promptText = u"q"_qs;
        request.initialDirectoryPath = u"C:\\work\\tool"_qs;
        request.selectedFiles = {u"C:\\work\\tool\\src\\big.txt"_qs, u"C:\\work\\tool\\src\\main.c"_qs};

        QBuffer device;
        QVERIFY(device.open(QIODevice::WriteOnly));
        DocumentWriter out(device);
        writePromptDocument(request, out, PathRules::windows(), files);
        const QByteArray inMemory = _composePromptDocument(request, PathRules::windows(), files);
        // Guards against both ways losing the file alike. Original sending keeps CRLF, so the
        // content has to be found unchanged.
        QVERIFY(inMemory.contains(big));
        // `out` is still alive here, so nothing may be left waiting in its buffer:
        // `writePromptDocument` has to hand over every byte before it returns.
        QCOMPARE(device.data(), inMemory);
    }
};

// Nothing here needs windows or fonts, so the tests run under a core application and need no
// display.
QTEST_GUILESS_MAIN(TestPromptDocument)
#include "test_prompt_document.moc"
