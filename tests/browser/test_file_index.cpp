/*
 * Checks buildFileIndex against real temporary folders and PathMatcher against plain lists of
 * paths. An index carries the relative paths together with a matcher built over them, so the tests
 * compare the matcher's size with the number of paths. A match names its path by position, which
 * means results have to be read back through the very list the matcher was built from. Where a
 * test has a partner ending in _data, Qt Test runs it once for each row that partner adds.
 */
#include "browser/file_index.h"
#include "browser/path_matcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

namespace {

// Parent folders are made first because opening a QFile for writing does not create them. The file
// stays empty, and a failed open ends the whole run through qFatal, since a test without its files
// would report a misleading result.
void makeFileAt(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot make %s", qPrintable(path));
}

// Turns matches back into paths while keeping their rank. The default limit of 100 is far above
// the four paths of the longest row, so the ranking rows compare the full result and not a cut
// one.
QStringList matchedPaths(const QStringList& paths, const QString& query, qsizetype limit = 100)
{
    const PathMatcher matcher(paths);
    QStringList found;
    for (const PathMatcher::Match& match : matcher.search(query, limit).best)
        found.append(paths.at(match.index));
    return found;
}

} // namespace

class TestFileIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the file list could reach, folder by folder: hidden names and the prompt folder
    // are left out, with everything below them.
    void indexesEveryFileTheListCouldShow()
    {
        QTemporaryDir project;
        const QString root = project.path();
        // Of these eight files three survive. A hidden name drops a file inside a visible folder
        // (.hidden.cpp), and a hidden folder drops what lies below it even when its parent is
        // visible (build/.cache/x.o).
        for (const char* path : {"main.c", "src/app/window.cpp", "src/app/.hidden.cpp", "docs/guide.md", ".git/config",
                                 ".qzr_prompts/prompt_20240101_000000.txt", "build/.cache/x.o", "empty/.keep"})
            makeFileAt(root + u'/' + QString::fromLatin1(path));
        // Folders that hold no files must leave no trace in the index.
        QDir().mkpath(root + u"/nothing/inside"_qs);

        const FileIndex index = buildFileIndex(root);
        QCOMPARE(index.root, root);
        QVERIFY(index.complete);
        // The order is compared as well: relative paths with forward slashes, ascending, although
        // main.c was created before docs/guide.md.
        QCOMPARE(index.relativePaths, QStringList({u"docs/guide.md"_qs, u"main.c"_qs, u"src/app/window.cpp"_qs}));
        QCOMPARE(index.matcher.size(), 3);
    }

    // Links are followed as the list follows them, but never round a loop, and a folder
    // reached both ways is indexed once, under its own path.
    void followsLinksOnceEach()
    {
        QTemporaryDir project;
        QTemporaryDir elsewhere;
        const QString root = project.path();
        makeFileAt(root + u"/src/a.c"_qs);
        makeFileAt(elsewhere.path() + u"/shared/b.h"_qs);
        // QFile::link takes the target first. This link leads from src back to the root, so an
        // unguarded walk would go on through src/loop/src/loop without end.
        QVERIFY(QFile::link(root, root + u"/src/loop"_qs));
        // Now src/a.c can also be reached as alias/a.c, yet the expected list holds it only under
        // src.
        QVERIFY(QFile::link(root + u"/src"_qs, root + u"/alias"_qs));
        // The target lies outside the root, so its file is indexed under the link's own name, as
        // vendor/b.h.
        QVERIFY(QFile::link(elsewhere.path() + u"/shared"_qs, root + u"/vendor"_qs));
        // The once-only rule is for folders: a linked file is listed beside its target.
        QVERIFY(QFile::link(root + u"/src/a.c"_qs, root + u"/a-link.c"_qs));
        QVERIFY(QFile::link(root + u"/nowhere"_qs, root + u"/broken"_qs));

        const FileIndex index = buildFileIndex(root);
        QVERIFY(index.complete);
        // A broken link is drawn as a file in the list, so it can be found too.
        QCOMPARE(index.relativePaths, QStringList({u"a-link.c"_qs, u"broken"_qs, u"src/a.c"_qs, u"vendor/b.h"_qs}));
    }

    void stopsAtTheLimitOrWhenAsked_data()
    {
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<qsizetype>("files");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("reachedLimit");
        // The test makes six files, two in each of three folders. A limit of 1 therefore ends
        // inside a folder and a limit of 4 between two folders, while a limit of exactly 6 cuts
        // nothing and still counts as complete.
        QTest::newRow("under the limit") << qsizetype(10) << false << qsizetype(6) << true << false;
        QTest::newRow("at the limit") << qsizetype(6) << false << qsizetype(6) << true << false;
        QTest::newRow("over the limit, within a folder") << qsizetype(1) << false << qsizetype(1) << false << true;
        QTest::newRow("over the limit") << qsizetype(4) << false << qsizetype(4) << false << true;
        // A requested stop leaves the index incomplete without reachedLimit, so the two reasons
        // for a short index can be told apart.
        QTest::newRow("stopped") << qsizetype(10) << true << qsizetype(0) << false << false;
    }

    void stopsAtTheLimitOrWhenAsked()
    {
        QFETCH(qsizetype, limit);
        QFETCH(bool, stopFirst);
        QFETCH(qsizetype, files);
        QFETCH(bool, complete);
        QFETCH(bool, reachedLimit);
        QTemporaryDir project;
        // The remainder picks the folder and the number ends the name, so i = 4 gives d1/f.txt4.
        for (int i = 0; i < 6; ++i)
            makeFileAt(project.path() + u"/d%1/f.txt"_qs.arg(i % 3) + QString::number(i));
        // The stop is requested before the call, which makes the outcome certain: no file is
        // indexed at all.
        std::stop_source stop;
        if (stopFirst)
            stop.request_stop();
        const FileIndex index = buildFileIndex(project.path(), stop.get_token(), limit);
        QCOMPARE(index.relativePaths.size(), files);
        QCOMPARE(index.complete, complete);
        QCOMPARE(index.reachedLimit, reachedLimit);
        QCOMPARE(index.matcher.size(), files);
    }

    // A root that does not exist gives an empty index whose matcher can still be searched.
    void aMissingRootIndexesNothing()
    {
        QTemporaryDir project;
        const FileIndex index = buildFileIndex(project.path() + u"/gone"_qs);
        QVERIFY(index.relativePaths.isEmpty());
        QVERIFY(index.matcher.search(u"a", 10).best.isEmpty());
    }

    void matchesInOrderBestFirst_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        // The letters come from file, list and panel, with other characters between them. The
        // second path has no f and drops out.
        QTest::newRow("in order, not side by side")
            << QStringList{u"src/browser/file_list_panel.cpp"_qs, u"src/app/main.cpp"_qs} << u"flp"_qs
            << QStringList{u"src/browser/file_list_panel.cpp"_qs};
        QTest::newRow("the order counts") << QStringList{u"abc.txt"_qs} << u"cba"_qs << QStringList{};
        QTest::newRow("letter case ignored")
            << QStringList{u"Docs/README.md"_qs} << u"docsreadme"_qs << QStringList{u"Docs/README.md"_qs};
        // The blank is dropped from the query, leaving src/app/main. Its slash accepts a backslash
        // too but cannot be skipped, so srcappmain.c is no match.
        QTest::newRow("either separator, spaces ignored")
            << QStringList{u"src\\app\\main.c"_qs, u"src/app/main.c"_qs, u"srcappmain.c"_qs} << u"src/ app/main"_qs
            << QStringList{u"src\\app\\main.c"_qs, u"src/app/main.c"_qs};
        QTest::newRow("the file's own name first") << QStringList{u"main/util.c"_qs, u"src/main.c"_qs} << u"main"_qs
                                                   << QStringList{u"src/main.c"_qs, u"main/util.c"_qs};
        // In file_list both letters begin a word, in profile neither does. That outweighs the
        // shorter length and earlier place of profile.cpp.
        QTest::newRow("word starts before letters inside words")
            << QStringList{u"profile.cpp"_qs, u"file_list.cpp"_qs} << u"fl"_qs
            << QStringList{u"file_list.cpp"_qs, u"profile.cpp"_qs};
        QTest::newRow("capitals start words too")
            << QStringList{u"src/reformat_log.c"_qs, u"src/FileLog.c"_qs} << u"fl"_qs
            << QStringList{u"src/FileLog.c"_qs, u"src/reformat_log.c"_qs};
        QTest::newRow("characters side by side first")
            << QStringList{u"a_b_c.txt"_qs, u"abc.txt"_qs} << u"abc"_qs << QStringList{u"abc.txt"_qs, u"a_b_c.txt"_qs};
        // The lengths are 7, 3, 8 and 7. The two paths of length 7 keep their order in the list,
        // so lib comes before abc despite the alphabet.
        QTest::newRow("then the shorter path, then the earlier one")
            << QStringList{u"lib/x.c"_qs, u"x.c"_qs, u"zzzz/x.c"_qs, u"abc/x.c"_qs} << u"x"_qs
            << QStringList{u"x.c"_qs, u"lib/x.c"_qs, u"abc/x.c"_qs, u"zzzz/x.c"_qs};
        QTest::newRow("a blank query finds nothing") << QStringList{u"a.txt"_qs} << u"  "_qs << QStringList{};
        // Each query character uses up one of the path, so the second b finds nothing left.
        QTest::newRow("not a letter more than the path") << QStringList{u"ab"_qs} << u"abb"_qs << QStringList{};
        // The emoji takes two UTF-16 units in a QString, so this query is three units long for two
        // characters.
        QTest::newRow("beyond the first plane") << QStringList{u"notes/\U0001F600smile.txt"_qs} << u"\U0001F600s"_qs
                                                << QStringList{u"notes/\U0001F600smile.txt"_qs};
    }

    void matchesInOrderBestFirst()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(matchedPaths(paths, query), expected);
    }

    void keepsTheBestUpToTheLimitAndCountsAll()
    {
        QStringList paths;
        for (int i = 0; i < 50; ++i)
            paths.append(u"dir%1/file.txt"_qs.arg(i, 2, 10, QChar(u'0')));
        paths.append(u"file.txt"_qs);
        const PathMatcher matcher(paths);
        // All 51 paths match. The limit shortens best to 5, while matched keeps every position so
        // that a later search can start from it.
        const PathMatcher::Result result = matcher.search(u"file", 5);
        QCOMPARE(result.matched.size(), size_t(51));
        QCOMPARE(result.best.size(), 5);
        QCOMPARE(paths.at(result.best.first().index), u"file.txt"_qs);
        // The dirNN paths tie on rank and length, so the earliest one follows file.txt.
        QCOMPARE(paths.at(result.best.at(1).index), u"dir00/file.txt"_qs);

        // A longer query looks only among what the shorter one found, with the same outcome.
        const PathMatcher::Result narrowed = matcher.search(u"file.t", 5, &result.matched);
        const PathMatcher::Result whole = matcher.search(u"file.t", 5);
        QCOMPARE(narrowed.matched, whole.matched);
        QCOMPARE(narrowed.best.size(), whole.best.size());
        for (qsizetype i = 0; i < whole.best.size(); ++i)
            QCOMPARE(narrowed.best.at(i).index, whole.best.at(i).index);
        // Only these two positions may come back although all 51 would match. This shows the
        // candidates are really used, which the equal results above could not.
        const std::vector<qsizetype> some{3, 50};
        QCOMPARE(matcher.search(u"file", 5, &some).matched, some);
    }
};

QTEST_GUILESS_MAIN(TestFileIndex)
#include "test_file_index.moc"
