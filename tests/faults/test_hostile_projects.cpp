/*
 * Builds awkward files and folders in a temporary directory and checks the exact text that
 * composition, tree drawing and folder listing give for them. The data-driven tests turn a row's
 * kind into a fixture, in makeFixture or in the test itself, and run the code under test through
 * withinBound, which ends the program if a call hangs. SwitchingFileSource covers files that
 * change between being examined and being read. Fixtures are made with raw system calls where Qt
 * cannot express them, and cleanup removes the whole directory after each row.
 */
#include "browser/directory_listing.h"
#include "common/failure.h"
#include "common/paths.h"
#include "prompt/directory_tree.h"
#include "prompt/file_source.h"
#include "prompt/prompt_document.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tavrin::FileSource;
using tavrin::FileStatus;
using tavrin::PathRules;

namespace {

// Generous: every case here finishes in well under a second when nothing hangs.
constexpr int hangBoundMs = 60'000;

// Runs `work` on a worker thread. A hang ends the whole test program with a failure at once,
// as a stuck worker thread could not be stopped and would keep the program from exiting.
template <typename Work>
auto withinBound(Work work)
{
    // The work runs on a pool thread while this one polls every 5 ms and keeps handling events. On
    // expiry std::_Exit skips destructors and exit handlers, which could otherwise wait for the
    // stuck thread. Because the function returns only once the work is done, callers may let the
    // work hold references to their locals.
    QFuture future = QtConcurrent::run(std::move(work));
    QDeadlineTimer deadline(hangBoundMs);
    while (!future.isFinished()) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "FAIL! %s: did not finish within %d ms\n", QTest::currentDataTag(), hangBoundMs);
            std::_Exit(1);
        }
        QTest::qWait(5);
    }
    return future.result();
}

// Gives the bytes that system calls take. Name bytes that are not UTF-8 cannot come out of it, so
// fixtures with such names encode the folder and append the raw bytes themselves.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

void makeFile(const QByteArray& path, const QByteArray& content = {})
{
    // Creates the file or empties an existing one, then expects a single write to take all the
    // content. A failed check returns from this helper only, not from the test that called it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, content.constData(), static_cast<size_t>(content.size())),
             static_cast<ssize_t>(content.size()));
    ::close(fd);
}

// Extending an empty file with truncate sets its size without writing data, so a 4 GiB fixture
// costs next to no time or disk space where the file system supports holes.
void makeSparse(const QString& path, qint64 size)
{
    makeFile(encoded(path));
    QCOMPARE(::truncate(encoded(path).constData(), static_cast<off_t>(size)), 0);
}

void makeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = encoded(path);
    // The strict comparison leaves room for a closing zero, which the zero-initialized address
    // already holds. sun_path is only about a hundred bytes, so sockets need a short folder path.
    QVERIFY(static_cast<size_t>(name.size()) < sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    // Binding is what creates the socket's entry in the file system.
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the socket file stays
}

// Removes a tree by handles relative to its folders, so that paths past PATH_MAX go too.
void removeTree(int parentFd, const char* name)
{
    // O_NOFOLLOW keeps the removal inside the tree: a link is never entered, so loops end and a
    // link's target keeps its content. If the open fails, the final unlinkat is still tried.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // On success the stream owns the descriptor and closedir closes it; only when fdopendir
        // fails must it be closed by hand.
        if (DIR* dir = ::fdopendir(fd)) {
            while (const dirent* entry = ::readdir(dir)) {
                const char* child = entry->d_name;
                if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0)
                    continue;
                // Links, sockets and FIFOs are not DT_DIR, so they are unlinked as plain entries.
                // One descriptor stays open for each level of the recursion.
                if (entry->d_type == DT_DIR)
                    removeTree(fd, child);
                else
                    ::unlinkat(fd, child, 0);
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Folders nested from `root` whose full path reaches `length` characters; returns the deepest.
QString nestFolders(const QString& root, int length)
{
    QString path = root;
    while (path.size() < length) {
        // One character is set aside for the slash, and names stop at 200 to stay under the usual
        // 255-byte limit. From 100 characters to 550 the steps are 301, 502 and 550. If just one
        // character is missing, the shortest possible step adds two, so the result can be one
        // longer than asked.
        const qsizetype left = length - path.size() - 1;
        path += u'/' + QString(std::min<qsizetype>(200, std::max<qsizetype>(left, 1)), u'd');
        if (::mkdir(encoded(path).constData(), 0755) != 0)
            return {};
    }
    return path;
}

// The local file system, except that one file is replaced right after it was examined: the
// file that turns into something else between the look and the read.
class SwitchingFileSource final : public FileSource
{
public:
    SwitchingFileSource(QString path, QString switchTo)
        : m_path(std::move(path))
        , m_switchTo(std::move(switchTo))
    {
    }

    // Examining a file changes nothing, so the caller sees the state from before the switch.
    FileStatus status(const QString& path) const override { return tavrin::localFileSource().status(path); }
    // Changes the file on disk and then lets the real source read it. The change is applied on
    // each read of that path, so two reads with "grown by 3" would add six bytes.
    void read(const QString& path, qint64 expectedSize, qint64 limit, QByteArray& into) const override
    {
        if (path == m_path) {
            const QByteArray name = encoded(path);
            if (m_switchTo.startsWith(u"grown by "_qs)) {
                // The prefix "grown by " is nine characters long; the number of bytes to append
                // follows it.
                const qint64 growth = m_switchTo.sliced(9).toLongLong();
                const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                const QByteArray more(growth, 'x');
                const bool grown = fd >= 0 && ::write(fd, more.constData(), size_t(growth)) == ssize_t(growth);
                ::close(fd);
                if (!grown)
                    throw tavrin::Failure(u"the test could not grow the file"_qs);
            } else {
                ::unlink(name.constData());
                // Opening a FIFO for reading normally waits for a writer, and none ever comes
                // here, so a careless read would hang.
                if (m_switchTo == u"fifo")
                    ::mkfifo(name.constData(), 0644);
                else
                    ::symlink(encoded(m_switchTo).constData(), name.constData());
            }
        }
        // The caller's expected size is passed on unchanged, so the real reader meets a file that
        // may no longer agree with it.
        tavrin::localFileSource().read(path, expectedSize, limit, into);
    }
    QList<tavrin::RawEntry> entries(const QString& folder) const override
    {
        return tavrin::localFileSource().entries(folder);
    }

private:
    QString m_path;
    QString m_switchTo;
};

QByteArray composeFor(const QString& root, const QStringList& selected, const FileSource& files)
{
    tavrin::PromptRequest request;
    request.promptText = u"问题"_qs;
    request.initialDirectoryPath = root;
    request.selectedFiles = tavrin::selectedFilesForPrompt(selected, files);
    // The request is copied into the work, while the file source is only referenced and must
    // outlive the call.
    return withinBound([request, &files] { return tavrin::_composePromptDocument(request, PathRules::host(), files); });
}

// Stops at the opening bracket, because the reason that follows comes from the failure at hand;
// rows using it match only the start of the line.
const QString unreadable = u"  错误：无法读取此文件内容 ("_qs;
const QString notRegular = u"  错误：无法读取此文件内容 (不是普通文件)\n"_qs;

// Empty text still leaves an empty line between the two markers, which folderOfManyEntries counts
// on.
QString contentBlock(const QString& text)
{
    return u"  --- File Content Start ---\n"_qs + text + u"\n  --- File Content End ---\n"_qs;
}

} // namespace

// Projects that hold what a real project should not: special files, huge and sparse files,
// loops, enormous folders, hostile names and paths near the system's limit. Each gives its line
// in the prompt or its failure text, and nothing hangs.
class TestHostileProjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }
    // Removes the temporary directory itself as well. A later test therefore has to create its
    // folder with mkpath, which brings back missing parents, and not with a plain mkdir.
    void cleanup() { removeTree(AT_FDCWD, encoded(m_dir.path()).constData()); }

    void selectedFileGivesItsLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("switchTo"); // the file becomes this after it was examined
        QTest::addColumn<QString>("expected"); // follows the file's path line in the prompt

        QTest::newRow("FIFO") << u"fifo"_qs << QString() << notRegular;
        QTest::newRow("socket") << u"socket"_qs << QString() << notRegular;
        QTest::newRow("/dev/null") << u"/dev/null"_qs << QString() << notRegular;
        // This device never reports an end, so reading it to the end would not finish.
        QTest::newRow("/dev/zero") << u"/dev/zero"_qs << QString() << notRegular;
        QTest::newRow("link to /dev/zero") << u"zero-link"_qs << QString() << notRegular;
        // On Linux this opens as a regular file, but nothing is mapped at address zero, so a read
        // from the start fails whatever the user's rights.
        QTest::newRow("unreadable for root too") << u"/proc/self/mem"_qs << QString() << unreadable;
        QTest::newRow("replaced by a FIFO") << u"plain"_qs << u"fifo"_qs << notRegular;
        QTest::newRow("replaced by a link to /dev/zero") << u"plain"_qs << u"/dev/zero"_qs << notRegular;
        QTest::newRow("replaced by a link to /dev/null") << u"plain"_qs << u"/dev/null"_qs << notRegular;
        QTest::newRow("grown a little after it was examined")
            << u"plain"_qs << u"grown by 3"_qs << contentBlock(u"plain textxxx"_qs);
        // The fixture holds 10 bytes, and 10 + 5,242,871 is 5,242,881, one byte over the limit of
        // 5,242,880. The size examined beforehand was only 10, so the limit has to be enforced
        // during the read.
        QTest::newRow("grown past 5 MiB after it was examined")
            << u"plain"_qs << u"grown by 5242871"_qs
            << u"  错误：无法读取此文件内容 (文件在读取时增长，超过 5242880 字节的上限)\n"_qs;
        // One byte over the limit, which still rounds to 5.00 in the message.
        QTest::newRow("5 MiB + 1") << u"5MiB+1"_qs << QString() << u"  注意：文件过大 (5.00 MB)，已跳过内容读取。\n"_qs;
        // 4 GiB is 2 to the power of 32, so a size cut to 32 bits would come out as 0 and look
        // like an empty file.
        QTest::newRow("4 GB sparse") << u"4GB"_qs << QString()
                                     << u"  注意：文件过大 (4096.00 MB)，已跳过内容读取。\n"_qs;
        QTest::newRow("link to itself") << u"self-link"_qs << QString() << unreadable;
        QTest::newRow("through a folder loop") << u"loop"_qs << QString() << contentBlock(u"in the loop"_qs);
        QTest::newRow("newline in the name") << u"newline"_qs << QString() << contentBlock(u"two\nlines"_qs);
        QTest::newRow("invalid UTF-8 in the name") << u"bad-utf8"_qs << QString() << contentBlock(u"latin"_qs);
        QTest::newRow("path just below PATH_MAX") << u"long"_qs << QString() << contentBlock(u"deep"_qs);
        QTest::newRow("path beyond PATH_MAX") << u"too-long"_qs << QString() << unreadable;
    }

    void selectedFileGivesItsLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, switchTo);
        QFETCH(QString, expected);

        // The counter gives each row a folder of its own.
        const QString root = m_dir.path() + u"/p_"_qs + QString::number(++m_count);
        QVERIFY(QDir().mkpath(root));
        const QString selected = makeFixture(kind, root);
        QVERIFY(!selected.isEmpty());
        if (kind != u"bad-utf8") // that name is not UTF-8: the listing spells it
            QVERIFY2(QFileInfo(selected).isSymLink() || ::access(encoded(selected).constData(), F_OK) == 0
                         || kind == u"too-long",
                     qPrintable(selected));

        const SwitchingFileSource switching(selected, switchTo);
        // An empty switchTo means the file stays as it was made, so the row runs on the plain
        // local source.
        const FileSource& files = switchTo.isEmpty() ? tavrin::localFileSource() : switching;
        const QString document = QString::fromUtf8(composeFor(root, {selected}, files));
        // As the prompt spells it: bytes of a name that are not UTF-8 show as "?".
        const QString pathLine
            = QString::fromUtf8((tavrin::displayPath(selected, root, PathRules::host()) + u'\n').toUtf8());
        // The header, the path line and the expected text must follow each other directly, so
        // nothing may slip in between.
        QVERIFY2(document.contains(u"个文件如下：\n---\n"_qs + pathLine + expected), qPrintable(document));
        // A file that cannot be read must not cut the document short: the question still follows.
        QVERIFY(document.contains(u"  --- 用户的提问 Start ---\n问题\n"_qs));
    }

    // A folder and a file whose names are not UTF-8 are listed, browsed into, drawn in the
    // tree and read like any other.
    void namesThatAreNotUtf8CanBeBrowsedAndRead()
    {
        const QString root = m_dir.path() + u"/names"_qs;
        QVERIFY(QDir().mkpath(root));
        // The bytes FF and FE occur in no valid UTF-8 text, so neither name can be decoded
        // normally.
        const QByteArray folderBytes = encoded(root) + "/d\xFF";
        QCOMPARE(::mkdir(folderBytes.constData(), 0755), 0);
        makeFile(folderBytes + "/f\xFE.txt", "inner");

        const QList<tavrin::DirectoryEntry> top = tavrin::listFolderForBrowsing(root);
        QCOMPARE(top.size(), 1);
        QVERIFY(top.first().isFolder);
        // The path from the first listing is passed back in, which works only if it still leads to
        // the original bytes.
        const QList<tavrin::DirectoryEntry> inside = tavrin::listFolderForBrowsing(top.first().path);
        QCOMPARE(inside.size(), 1);
        QVERIFY(!inside.first().isFolder);

        const QString tree = _generateProjectDirectoryTree(root, PathRules::host(), tavrin::localFileSource());
        // The undecodable byte FF is carried as the lone surrogate DCFF, that is DC00 + FF. The
        // file inside is missing from the expected text because the tree shows folders only.
        QCOMPARE(tree, u"names\n└─ d"_qs + QChar(char16_t(0xDCFF)) + u'\n');
        const QString document = QString::fromUtf8(composeFor(root, {inside.first().path}, tavrin::localFileSource()));
        QVERIFY2(document.contains(u"d?/f?.txt\n"_qs + contentBlock(u"inner"_qs)), qPrintable(document));
    }

    void treeAndListingOfHostileFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tree"); // after the root's own line
        QTest::addColumn<int>("listed"); // entries of the root's listing; -1: it fails
        QTest::addColumn<QString>("listingFailure");

        // The link leads back to the root, so its folder "a" appears once more below it, and there
        // the drawing must stop. The listing covers the top level only: the folder and f.txt.
        QTest::newRow("folder loop through a link")
            << u"loop"_qs << u"└─ a\n    └─ loop\n        └─ a\n"_qs << 2 << QString();
        QTest::newRow("link to itself and a dangling link") << u"self-link"_qs << QString() << 2 << QString();
        QTest::newRow("newline in a folder name") << u"newline"_qs << u"└─ x\ny\n"_qs << 2 << QString();
        // The FIFO, the socket, the device link and the sparse file all show up in the listing but
        // not in the tree.
        QTest::newRow("special files") << u"specials"_qs << QString() << 4 << QString();
        QTest::newRow("root beyond PATH_MAX")
            << u"too-long"_qs << u"[错误: 根目录不存在或无法访问 '"_qs << -1 << u"目录不存在或无法访问: "_qs;
    }

    void treeAndListingOfHostileFolders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, tree);
        QFETCH(int, listed);
        QFETCH(QString, listingFailure);

        const QString base = m_dir.path() + u"/t_"_qs + QString::number(++m_count);
        QVERIFY(QDir().mkpath(base));
        QString root = base;
        if (kind == u"loop") {
            QVERIFY(QDir().mkpath(base + u"/a"_qs));
            // A relative target is resolved from the link's own folder, so ".." inside "a" is the
            // base folder.
            QCOMPARE(::symlink("..", encoded(base + u"/a/loop"_qs).constData()), 0);
            makeFile(encoded(base + u"/f.txt"_qs));
        } else if (kind == u"self-link") {
            QCOMPARE(::symlink("self", encoded(base + u"/self"_qs).constData()), 0);
            QCOMPARE(::symlink("nowhere", encoded(base + u"/dangling"_qs).constData()), 0);
        } else if (kind == u"newline") {
            QVERIFY(QDir().mkpath(base + u"/x\ny"_qs));
            makeFile(encoded(base + u"/a\nb.txt"_qs));
        } else if (kind == u"specials") {
            QCOMPARE(::mkfifo(encoded(base + u"/pipe"_qs).constData(), 0644), 0);
            makeSocket(base + u"/sock"_qs);
            QCOMPARE(::symlink("/dev/zero", encoded(base + u"/zero"_qs).constData()), 0);
            makeSparse(base + u"/huge.txt"_qs, Q_INT64_C(4) * 1024 * 1024 * 1024);
        } else if (kind == u"too-long") {
            // The nested part ends about 300 below PATH_MAX, and the two names with their slashes
            // add 352, so the path ends up at least 52 over. Each name stays under 255, which
            // makes the total length the only thing that is too long. The last two folders are
            // never created.
            const QString deepest = nestFolders(base, PATH_MAX - 300);
            QVERIFY(!deepest.isEmpty());
            root = deepest + u'/' + QString(250, u'r') + u'/' + QString(100, u's');
        }

        const QString text = withinBound(
            [root] { return _generateProjectDirectoryTree(root, PathRules::host(), tavrin::localFileSource()); });
        // A failure text goes on with the path, so only its start is compared; otherwise the whole
        // tree must match.
        if (listed < 0)
            QVERIFY2(text.startsWith(tree), qPrintable(text));
        else
            QCOMPARE(text, PathRules::host().baseName(root) + u'\n' + tree);

        // The failure is caught on the worker and handed back as a plain pair, with -1 in place of
        // a count, so no exception has to cross threads.
        const auto listing = withinBound([root]() -> std::pair<int, QString> {
            try {
                return {static_cast<int>(tavrin::listFolderForBrowsing(root).size()), QString()};
            } catch (const tavrin::Failure& failure) {
                return {-1, failure.description()};
            }
        });
        QCOMPARE(listing.first, listed);
        QVERIFY2(listing.second.startsWith(listingFailure), qPrintable(listing.second));
    }

    void folderOfManyEntries_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::newRow("100,000 files") << 100'000 << 0;
        QTest::newRow("10,000 folders wide") << 0 << 10'000;
    }

    void folderOfManyEntries()
    {
        QFETCH(int, files);
        QFETCH(int, folders);

        const QString root = m_dir.path() + u"/many_"_qs + QString::number(++m_count);
        QVERIFY(QDir().mkpath(root));
        const QByteArray prefix = encoded(root) + '/';
        for (int i = 0; i < files; ++i) {
            const int fd = ::open(QByteArray(prefix + "f" + QByteArray::number(i) + ".txt").constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        for (int i = 0; i < folders; ++i)
            QCOMPARE(::mkdir(QByteArray(prefix + "d" + QByteArray::number(i)).constData(), 0755), 0);

        const QList<tavrin::DirectoryEntry> entries
            = withinBound([root] { return tavrin::listFolderForBrowsing(root); });
        QCOMPARE(entries.size(), files + folders);
        // Checks the order as well as the count: entry number 0 must come first, whatever order
        // the system returns the names in.
        QCOMPARE(entries.first().path, root + (folders ? u"/d0"_qs : u"/f0.txt"_qs));
        QCOMPARE(entries.first().isFolder, folders > 0);

        // The whole selection of a huge folder goes into one prompt; empty files give empty blocks.
        QStringList selected;
        // At most the first 20,000 of the 100,000 files are selected; the folder row has no files
        // and composes with an empty selection.
        for (int i = 0; i < std::min(files, 20'000); ++i)
            selected.append(root + u"/f"_qs + QString::number(i) + u".txt"_qs);
        const QByteArray document = composeFor(root, selected, tavrin::localFileSource());
        const QByteArray treeBlock = "---\n" + encoded(PathRules::host().baseName(root)) + "\n";
        QVERIFY(document.contains(treeBlock));
        // The last sibling is drawn with a different corner, so 10,000 folders give 9,999 of one
        // and 1 of the other. In the row of files both counts must be 0.
        QCOMPARE(document.count("├─ d") + document.count("└─ d"), folders);
        // The empty line between the markers is the content of an empty file, so each selected
        // file must give exactly one such block.
        QCOMPARE(document.count("  --- File Content Start ---\n\n  --- File Content End ---\n"), selected.size());
    }

private:
    // Makes the kind of file a row asks for in `root` and returns the path to select.
    QString makeFixture(const QString& kind, const QString& root)
    {
        // Kinds that begin with a slash are system paths, selected as they are with nothing made
        // in the root. An empty result, from a failed step or an unknown kind, stops the caller's
        // test.
        if (kind.startsWith(u'/'))
            return kind;
        if (kind == u"fifo") {
            if (::mkfifo(encoded(root + u"/pipe.txt"_qs).constData(), 0644) != 0)
                return {};
            return root + u"/pipe.txt"_qs;
        }
        if (kind == u"socket") {
            makeSocket(root + u"/sock.txt"_qs);
            return root + u"/sock.txt"_qs;
        }
        if (kind == u"zero-link") {
            ::symlink("/dev/zero", encoded(root + u"/zero.txt"_qs).constData());
            return root + u"/zero.txt"_qs;
        }
        if (kind == u"plain") {
            makeFile(encoded(root + u"/plain.txt"_qs), "plain text");
            return root + u"/plain.txt"_qs;
        }
        if (kind == u"5MiB+1") {
            makeSparse(root + u"/big.txt"_qs, 5 * 1024 * 1024 + 1);
            return root + u"/big.txt"_qs;
        }
        if (kind == u"4GB") {
            makeSparse(root + u"/huge.log"_qs, Q_INT64_C(4) * 1024 * 1024 * 1024);
            return root + u"/huge.log"_qs;
        }
        if (kind == u"self-link") {
            ::symlink("self.txt", encoded(root + u"/self.txt"_qs).constData());
            return root + u"/self.txt"_qs;
        }
        if (kind == u"loop") {
            QDir().mkpath(root + u"/a"_qs);
            ::symlink("..", encoded(root + u"/a/loop"_qs).constData());
            makeFile(encoded(root + u"/f.txt"_qs), "in the loop");
            return root + u"/a/loop/a/loop/a/loop/f.txt"_qs;
        }
        if (kind == u"newline") {
            makeFile(encoded(root + u"/two\nlines.txt"_qs), "two\nlines");
            return root + u"/two\nlines.txt"_qs;
        }
        if (kind == u"bad-utf8") {
            makeFile(QByteArray(encoded(root) + "/bad\xff\xfe.txt"), "latin");
            // The path as the file list offers it for ticking.
            const QList<tavrin::DirectoryEntry> entries = tavrin::listFolderForBrowsing(root);
            return entries.size() == 1 ? entries.first().path : QString();
        }
        if (kind == u"long" || kind == u"too-long") {
            // With a PATH_MAX of 4096 the folders reach 3,946 characters, which leaves room for
            // one more name of ordinary length.
            const QString deepest = nestFolders(root, PATH_MAX - 150);
            if (deepest.isEmpty())
                return {};
            if (kind == u"too-long")
                return deepest + u'/' + QString(250, u'e') + u'/' + QString(100, u'f') + u".txt"_qs;
            // PATH_MAX counts the closing zero byte as well.
            const QString path = deepest + u'/' + QString(PATH_MAX - 2 - deepest.size() - 4, u'g') + u".txt"_qs;
            makeFile(encoded(path), "deep");
            return path;
        }
        return {};
    }

    QTemporaryDir m_dir; // emptied after each test; its own removal finds it gone
    // Shared by the tests of this object and raised before each use, so folder numbers do not
    // repeat within a run.
    int m_count = 0;
};

// Runs the tests with a core application and no display. The class sits in a source file and uses
// Q_OBJECT, so its generated moc code has to be included below it.
QTEST_GUILESS_MAIN(TestHostileProjects)
#include "test_hostile_projects.moc"
