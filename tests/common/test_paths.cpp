/*
 * Checks path rules for two styles, POSIX and Windows, on plain strings, so both can be tested on
 * one host. Qt Test runs a slot ending in _data first, then the slot of the same base name once
 * for each row it added. A row's values reach the test by column name through QFETCH, so names and
 * types must agree in both slots. The style column picks the rules object through one helper, and
 * results are compared as exact text, separators and letter case included.
 */
#include "common/paths.h"

#include <QTest>

using tavrin::PathRules;

namespace {
// Any text other than "windows" gets the POSIX rules, so a misspelt style in a row raises no error
// of its own and tests the wrong rules.
const PathRules& rulesFor(const QString& style)
{
    return style == u"windows" ? PathRules::windows() : PathRules::posix();
}
} // namespace

// Qt Test finds the tests through the meta-object, so they must stay slots. Q_OBJECT in a source
// file is also why the .moc file is included at the end.
class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void join_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("expected");
        QTest::newRow("posix") << "posix"
                               << "/work/tool"
                               << "src"
                               << "/work/tool/src";
        // A base that already ends in a separator gets no second one: "/" and "etc" give "/etc",
        // not "//etc".
        QTest::newRow("posix trailing separator") << "posix"
                                                  << "/"
                                                  << "etc"
                                                  << "/etc";
        // An absolute part replaces the base altogether, so joining does not guarantee a result
        // below the base.
        QTest::newRow("posix absolute part wins") << "posix"
                                                  << "/a"
                                                  << "/b"
                                                  << "/b";
        QTest::newRow("windows backslash") << "windows"
                                           << "C:\\work\\tool"
                                           << ".qzr_prompts"
                                           << "C:\\work\\tool\\.qzr_prompts";
        // The backslash after the colon belongs to the drive root and is not doubled.
        QTest::newRow("windows drive root") << "windows"
                                            << "C:\\"
                                            << "x"
                                            << "C:\\x";
        // The base stays as it was written and only the added separator is a backslash, so the
        // result can mix both kinds. Joined paths are therefore not in one normal form for
        // comparing as text.
        QTest::newRow("windows forward slash base") << "windows"
                                                    << "C:/work"
                                                    << "x"
                                                    << "C:/work\\x";
    }
    void join()
    {
        QFETCH(QString, style);
        QFETCH(QString, base);
        QFETCH(QString, part);
        QFETCH(QString, expected);
        QCOMPARE(rulesFor(style).join(base, part), expected);
    }

    void parentAndName_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::newRow("posix") << "posix"
                               << "/work/tool/src"
                               << "/work/tool"
                               << "src";
        // The trailing separator is ignored before the split; otherwise the name would be empty
        // and the parent "/work/tool".
        QTest::newRow("posix trailing") << "posix"
                                        << "/work/tool/"
                                        << "/work"
                                        << "tool";
        // The parent of a top-level entry is the root with its separator, not an empty text.
        QTest::newRow("posix below root") << "posix"
                                          << "/work"
                                          << "/"
                                          << "work";
        // The root is its own parent and its own name. A loop that climbs by parent() must stop
        // when the path no longer changes, since an empty text never comes.
        QTest::newRow("posix root") << "posix"
                                    << "/"
                                    << "/"
                                    << "/";
        QTest::newRow("windows") << "windows"
                                 << "C:\\work\\tool\\src\\main.c"
                                 << "C:\\work\\tool\\src"
                                 << "main.c";
        // Either separator ends a component under the Windows rules: here the last one is the
        // slash, and the backslash before "work" stays in the parent as written.
        QTest::newRow("windows mixed separators") << "windows"
                                                  << "C:\\work/tool"
                                                  << "C:\\work"
                                                  << "tool";
        // The parent keeps its backslash because "C:" alone means the current folder of that drive
        // on Windows, not its root.
        QTest::newRow("windows below drive") << "windows"
                                             << "C:\\work"
                                             << "C:\\"
                                             << "work";
        QTest::newRow("windows drive root") << "windows"
                                            << "C:\\"
                                            << "C:\\"
                                            << "C:\\";
        // Server and share together act as the root, so the parent of "dir" ends in a backslash
        // just as a drive root does.
        QTest::newRow("windows unc") << "windows"
                                     << "\\\\server\\share\\dir"
                                     << "\\\\server\\share\\"
                                     << "dir";
    }
    void parentAndName()
    {
        QFETCH(QString, style);
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QCOMPARE(rulesFor(style).parent(path), parent);
        QCOMPARE(rulesFor(style).baseName(path), name);
    }

    // There is no style column: the extension is checked with the POSIX rules alone. A found
    // extension includes its dot, and an empty text means there is none.
    void extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("simple") << "/a/main.c"
                                << ".c";
        QTest::newRow("last dot wins") << "/a/archive.tar.gz"
                                       << ".gz";
        // A dot that begins the name does not start an extension; the next row shows that a later
        // dot in such a name does.
        QTest::newRow("hidden file has none") << "/a/.bashrc"
                                              << "";
        QTest::newRow("hidden with extension") << "/a/.notes.txt"
                                               << ".txt";
        QTest::newRow("no dot") << "/a/Makefile"
                                << "";
        // Only the last component counts. A search for the last dot in the whole path would give
        // ".b/file".
        QTest::newRow("dot in folder only") << "/a.b/file"
                                            << "";
        QTest::newRow("letter case kept") << "/a/Main.CPP"
                                          << ".CPP";
    }
    void extension()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(PathRules::posix().extension(path), expected);
    }

    // Containment is strict and goes by whole components, so a common beginning of the two texts
    // is not enough.
    void within_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("within");
        QTest::newRow("posix child") << "posix"
                                     << "/work/tool"
                                     << "/work/tool/src/a.c" << true;
        QTest::newRow("posix itself") << "posix"
                                      << "/work/tool"
                                      << "/work/tool" << false;
        // A plain prefix test with a separator added to the parent would accept this one, though
        // it names the parent itself.
        QTest::newRow("posix itself with slash") << "posix"
                                                 << "/work/tool"
                                                 << "/work/tool/" << false;
        // "/work/tool2/a" begins with the text "/work/tool", but the match ends in the middle of a
        // component.
        QTest::newRow("posix sibling prefix") << "posix"
                                              << "/work/tool"
                                              << "/work/tool2/a" << false;
        QTest::newRow("posix case matters") << "posix"
                                            << "/work/Tool"
                                            << "/work/tool/a" << false;
        // The child starts with the parent's text yet names "/work/other", so the ".." has to be
        // taken into account before the answer.
        QTest::newRow("posix dot dot") << "posix"
                                       << "/work/tool"
                                       << "/work/tool/../other" << false;
        QTest::newRow("windows case ignored") << "windows"
                                              << "C:\\Work\\Tool"
                                              << "c:\\work\\tool\\src" << true;
        QTest::newRow("windows either separator") << "windows"
                                                  << "C:\\work\\tool"
                                                  << "C:/work/tool/src" << true;
        QTest::newRow("windows other drive") << "windows"
                                             << "C:\\work"
                                             << "D:\\work\\a" << false;
        // Ignoring letter case does not reach Ä and ä: they count as different names, while ASCII
        // letters in the row "windows case ignored" match.
        QTest::newRow("windows non-ascii case kept") << "windows"
                                                     << "C:\\Ä"
                                                     << "C:\\ä\\x" << false;
    }
    void within()
    {
        QFETCH(QString, style);
        QFETCH(QString, parent);
        QFETCH(QString, child);
        QFETCH(bool, within);
        QCOMPARE(rulesFor(style).isWithin(parent, child), within);
    }

    void relative_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows example") << "windows"
                                         << "C:\\work\\tool\\src\\main.c"
                                         << "C:\\work\\tool"
                                         << "src\\main.c";
        // The common part matches in spite of case and separators, and the remainder comes back
        // with backslashes: "src/a.c" turns into "src\a.c".
        QTest::newRow("windows case and slashes") << "windows"
                                                  << "c:/WORK/tool/src/a.c"
                                                  << "C:\\work\\tool"
                                                  << "src\\a.c";
        // No relative path leads from one drive to another, so the path comes back whole. Callers
        // must be ready for an absolute result.
        QTest::newRow("windows other drive unchanged") << "windows"
                                                       << "D:\\other\\notes.bin"
                                                       << "C:\\work\\tool"
                                                       << "D:\\other\\notes.bin";
        QTest::newRow("posix two levels") << "posix"
                                          << "/p/a/b"
                                          << "/p"
                                          << "a/b";
        // Equal folders give "." and not an empty text, and the slash at the end of the starting
        // folder makes no difference.
        QTest::newRow("posix same") << "posix"
                                    << "/p"
                                    << "/p/"
                                    << ".";
        // The common part is "/p". Leaving "z" and then "y" takes one ".." each, and "x" follows,
        // which gives "../../x".
        QTest::newRow("posix up") << "posix"
                                  << "/p/x"
                                  << "/p/y/z"
                                  << "../../x";
    }
    void relative()
    {
        QFETCH(QString, style);
        QFETCH(QString, path);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        QCOMPARE(rulesFor(style).relative(path, from), expected);
    }
};

// Path rules need no windows, so the test runs with a core application and without a display.
QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
