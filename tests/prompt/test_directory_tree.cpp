/*
 * Checks the text tree drawn of a project's folders: the root's name on the first line, then up to
 * three levels of folders with files and hidden folders left out. The rows build real folders and
 * compare the whole drawing. A fake file source supplies folders that cannot be listed, and a link
 * back to the root shows that the drawing ends.
 */
#include "prompt/directory_tree.h"
#include "prompt/fake_file_source.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

class TestDirectoryTree : public QObject
{
    Q_OBJECT

private slots:
    void drawsFolders_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");

        // deep is on the fourth level below the root and is cut off, so util looks like a folder
        // without children.
        QTest::newRow("three levels, hidden left out")
            << QStringList{u"docs"_qs, u"lib/models"_qs, u"lib/src/util/deep"_qs, u"test"_qs, u".git/objects"_qs}
            << QStringList() << u"myproj\n├─ docs\n├─ lib\n│   ├─ models\n│   └─ src\n│       └─ util\n└─ test\n"_qs;
        QTest::newRow("no subfolders") << QStringList() << QStringList{u"main.c"_qs} << u"myproj\n"_qs;
        // Sorting by character code would put Beta and Gamma before alpha.
        QTest::newRow("case ignored when sorting") << QStringList{u"Gamma"_qs, u"alpha"_qs, u"Beta"_qs} << QStringList()
                                                   << u"myproj\n├─ alpha\n├─ Beta\n└─ Gamma\n"_qs;
        QTest::newRow("prompt folder and dot folders hidden")
            << QStringList{u".qzr_prompts/inner"_qs, u".vscode/x"_qs, u"src/.cache/y"_qs, u"src/app"_qs}
            << QStringList() << u"myproj\n└─ src\n    └─ app\n"_qs;
        // a has a sibling after it, so the lines below it carry a bar; b is the last one and its
        // lines carry four spaces instead.
        QTest::newRow("last sibling's subtree is indented with spaces")
            << QStringList{u"a/a1/a2"_qs, u"b/b1/b2"_qs} << QStringList()
            << u"myproj\n├─ a\n│   └─ a1\n│       └─ a2\n└─ b\n    └─ b1\n        └─ b2\n"_qs;
        QTest::newRow("files never appear")
            << QStringList{u"src"_qs} << QStringList{u"README.md"_qs, u"src/main.c"_qs, u"src/.env"_qs}
            << u"myproj\n└─ src\n"_qs;
        // é comes after Z although a dictionary would put émile first, so the order does not
        // follow a language's rules.
        QTest::newRow("non-ASCII names") << QStringList{u"文档"_qs, u"Zeta"_qs, u"émile"_qs} << QStringList()
                                         << u"myproj\n├─ Zeta\n├─ émile\n└─ 文档\n"_qs;
    }

    void drawsFolders()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(u"myproj"_qs);
        // Rows without folders still need the root itself. mkpath also creates every parent, so
        // one entry such as lib/src/util/deep gives four folders.
        QVERIFY(QDir().mkpath(root));
        for (const QString& folder : folders)
            QVERIFY(QDir(root).mkpath(folder));
        // Files come after the folders because opening src/main.c for writing needs src to exist.
        for (const QString& file : files) {
            QFile f(QDir(root).filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(_generateProjectDirectoryTree(root, PathRules::posix(), localFileSource()), expected);
        // A slash at the end must not leave the first line without a name.
        QCOMPARE(_generateProjectDirectoryTree(root + u"/"_qs, PathRules::posix(), localFileSource()), expected);
    }

    // A missing path and a path to a file get the same message, which stands alone without a line
    // break at its end, unlike a drawn tree.
    void rootThatIsNoFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString missing = dir.filePath(u"missing"_qs);
        const QString file = dir.filePath(u"file.txt"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (const QString& root : {missing, file}) {
            QCOMPARE(_generateProjectDirectoryTree(root, PathRules::posix(), localFileSource()),
                     u"[错误: 根目录不存在或无法访问 '" + root + u"']");
        }
    }

    // A folder that cannot be listed gets one line where its children would be; its
    // siblings and the rest of the tree are drawn as usual.
    void unreadableFolder()
    {
        // Windows rules work on any host here because the fake source never touches the disk.
        const PathRules& rules = PathRules::windows();
        test::FakeFileSource files(rules);
        for (const char16_t* folder : {u"C:\\tool", u"C:\\tool\\a", u"C:\\tool\\a\\locked", u"C:\\tool\\a\\open",
                                       u"C:\\tool\\a\\open\\x", u"C:\\tool\\b"})
            files.addFolder(QString::fromUtf16(folder));
        files.failListing(u"C:\\tool\\a\\locked"_qs, u"Permission denied"_qs);
        QCOMPARE(_generateProjectDirectoryTree(u"C:\\tool"_qs, rules, files),
                 u"tool\n├─ a\n│   ├─ locked\n│   │   [读取子目录时出错: Permission denied]\n│   └─ open\n"
                 u"│       └─ x\n└─ b\n"_qs);
        // When the root itself cannot be listed, its name still comes first and the error line
        // replaces all its children, so the earlier failure of locked no longer shows.
        files.failListing(u"C:\\tool"_qs, u"Permission denied"_qs);
        QCOMPARE(_generateProjectDirectoryTree(u"C:\\tool"_qs, rules, files),
                 u"tool\n[读取子目录时出错: Permission denied]\n"_qs);
    }

#ifdef Q_OS_UNIX
    // Links to folders count as folders, and a link back to the root cannot make the walk run away.
    void folderLoopThroughLinks()
    {
        // src is drawn again below back, so folders already seen are not skipped. The limit of
        // three levels ends the loop: src, back, src.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(u"loop"_qs);
        QVERIFY(QDir().mkpath(root + u"/src"_qs));
        QVERIFY(QFile::link(root, root + u"/src/back"_qs));
        QCOMPARE(_generateProjectDirectoryTree(root, PathRules::posix(), localFileSource()),
                 u"loop\n└─ src\n    └─ back\n        └─ src\n"_qs);
    }
#endif
};

QTEST_GUILESS_MAIN(TestDirectoryTree)
#include "test_directory_tree.moc"
