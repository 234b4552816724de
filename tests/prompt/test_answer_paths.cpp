/*
 * Checks how a project's files are listed and how file names are picked out of the free text of an
 * answer. initTestCase builds a real folder first; the walk over it must give projectFiles, and
 * the answer rows are then read against an index of the same folder. Each row states which project
 * paths must be found and which path-like names must be reported as not found, both in order. The
 * letter-case test needs no disk and builds its index straight from projectFiles.
 */
#include "common/paths.h"
#include "prompt/answer_paths.h"
#include "prompt/project_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

namespace {

// The files stay empty because only their names matter here. Parent folders are made first, since
// opening a file does not create them. qFatal ends the whole run, whereas a QVERIFY in a helper
// would only return from the helper.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write a fixture");
}

// The project every answer is read against, as the walk lists it.
const QStringList projectFiles{
    u"CMakeLists.txt"_qs,
    u"Makefile"_qs,
    u"README.md"_qs,
    u"docs/user guide.md"_qs,
    u"docs/设计说明.md"_qs,
    u"docs/说明"_qs,
    u"include/a.h"_qs,
    u"include/util/strings.h"_qs,
    u"scripts/build"_qs,
    u"src/CMakeLists.txt"_qs,
    u"src/app/main_window.cpp"_qs,
    u"src/app/main_window.h"_qs,
    u"src/main.c"_qs,
    u"src/main.cpp"_qs,
    u"src/util/strings.h"_qs,
    u"web/app.js"_qs,
    u"说明.md"_qs,
};

} // namespace

class TestAnswerPaths : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // A subfolder with a fixed name, not the temporary folder itself, whose name is random: some
    // answers write paths that begin with proj/ and rely on the root being called that.
    QString m_root;

private Q_SLOTS:
    // Qt Test runs this once before the tests; if a check fails here, none of them runs.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(u"proj"_qs);
        for (const QString& file : projectFiles)
            writeFile(m_root + u'/' + file);
        // Left out: hidden entries, the prompt folder, and a link back up the tree.
        writeFile(m_root + u"/.git/config"_qs);
        writeFile(m_root + u"/.env"_qs);
        writeFile(m_root + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs);
        // Has the same base name as src/main.cpp. If the walk listed it, main.cpp alone would be a
        // shared name and the rows that expect it to mean src/main.cpp would fail.
        writeFile(m_root + u"/src/.cache/main.cpp"_qs);
        QVERIFY(QFile::link(m_root, m_root + u"/src/app/loop"_qs));
        // The expected list has these headers under include/ and nothing under src/again, so the
        // real folder must win over the link.
        QVERIFY(QFile::link(m_root + u"/include"_qs, m_root + u"/src/again"_qs));
    }

    // Links are followed, but no folder is walked twice, so the walk ends and lists every
    // file once, at the place it was first reached.
    void walksTheProjectOnce() { QCOMPARE(listProjectFiles(m_root), projectFiles); }

    // The flag is set before the call, so the walk has to look at it before it lists even one
    // file.
    void stopsWhenAsked()
    {
        const std::atomic_bool stop(true);
        QCOMPARE(listProjectFiles(m_root, &stop), QStringList());
    }

    // A name that must be ignored stands in neither list, so a row with two empty lists says that
    // nothing in its text may count as a path. Names not found keep the answer's spelling, as
    // ../include/missing.h does.
    void findsTheFilesAnAnswerNames_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("notFound");

        QTest::newRow("markdown list in back-ticks")
            << u"为了回答这个问题，我还需要查看以下文件：\n\n- `src/app/main_window.h`\n- `src/app/main_window.cpp`\n"
               "- src/main.cpp\n\n请把它们的内容发给我。"_qs
            << QStringList{u"src/app/main_window.h"_qs, u"src/app/main_window.cpp"_qs, u"src/main.cpp"_qs}
            << QStringList();
        QTest::newRow("code block") << u"需要的文件:\n```text\nsrc/util/strings.h\ninclude/util/strings.h\n```\n"_qs
                                    << QStringList{u"src/util/strings.h"_qs, u"include/util/strings.h"_qs}
                                    << QStringList();
        QTest::newRow("numbered list with notes")
            << u"1. `src/app/main_window.cpp`：主窗口的实现\n2. **src/util/strings.h** - 字符串工具\n"
               "3. [README.md](README.md)（构建说明）"_qs
            << QStringList{u"src/app/main_window.cpp"_qs, u"src/util/strings.h"_qs, u"README.md"_qs} << QStringList();
        // Backslashes separate folders in an answer even though the index is built with POSIX
        // rules.
        QTest::newRow("windows separators and a leading ./")
            << u"请提供 .\\src\\app\\main_window.h 和 ./README.md 以及 src\\CMakeLists.txt。"_qs
            << QStringList{u"src/app/main_window.h"_qs, u"README.md"_qs, u"src/CMakeLists.txt"_qs} << QStringList();
        // No space marks where a path begins or ends, and cutting at the first Chinese character
        // would not do, because docs/设计说明.md contains some itself.
        QTest::newRow("chinese right against the paths")
            << u"请把src/main.cpp和src/app/main_window.h发给我，另外还要看docs/设计说明.md。"_qs
            << QStringList{u"src/main.cpp"_qs, u"src/app/main_window.h"_qs, u"docs/设计说明.md"_qs} << QStringList();
        QTest::newRow("unique base names alone")
            << u"Please send main_window.h and `设计说明.md`; main.cpp too."_qs
            << QStringList{u"src/app/main_window.h"_qs, u"docs/设计说明.md"_qs, u"src/main.cpp"_qs} << QStringList();
        // A name that is also a path from the root is that file; otherwise a shared name is
        // no file at all.
        QTest::newRow("a base name two files share")
            << u"需要 strings.h 和 CMakeLists.txt"_qs << QStringList{u"CMakeLists.txt"_qs}
            << QStringList{u"strings.h"_qs};
        // Five mentions in three spellings give one entry, placed where the file was first named.
        QTest::newRow("first order, no repeats")
            << u"src/main.cpp, then `src/main.cpp` again, ./src/main.cpp, main.cpp and README.md; src/main.cpp."_qs
            << QStringList{u"src/main.cpp"_qs, u"README.md"_qs} << QStringList();
        // lib/main.cpp must not fall back to src/main.cpp through its base name: a folder that is
        // given has to fit.
        QTest::newRow("names that match nothing")
            << u"- `src/missing.cpp`\n- lib/main.cpp\n- src/missing.cpp\n- 版本 1.2 或 v2.0 都可以"_qs << QStringList()
            << QStringList{u"src/missing.cpp"_qs, u"lib/main.cpp"_qs};
        // The test folder lies elsewhere, so these absolute paths can match only by what follows
        // the root's name: /home/user/proj/src/main.cpp:42 leaves src/main.cpp.
        QTest::newRow("the root's name, absolute paths, line numbers")
            << u"见 /home/user/proj/src/main.cpp:42 与 proj/README.md，以及 C:\\work\\proj\\CMakeLists.txt 第3行。"_qs
            << QStringList{u"src/main.cpp"_qs, u"README.md"_qs, u"CMakeLists.txt"_qs} << QStringList();
        // The last two files exist on disk but are not listed, so they count as not found. The web
        // address ends like a project file and still gives nothing.
        QTest::newRow("hidden files, the prompt folder and addresses")
            << u"`.git/config`, `.qzr_prompts/prompt_20240315_142507.txt`, src/.cache/main.cpp and "
               "https://example.com/src/main.cpp"_qs
            << QStringList() << QStringList{u".qzr_prompts/prompt_20240315_142507.txt"_qs, u"src/.cache/main.cpp"_qs};
        // 6000 characters without a space, switching script at each one, so a search that starts
        // afresh at every switch has a great deal to do before it gets to the path.
        QTest::newRow("a path at the end of a long mixed run") << u"文x"_qs.repeated(3000) + u"需要src/main.cpp文件"_qs
                                                               << QStringList{u"src/main.cpp"_qs} << QStringList();
        // The order proves that the bare word "build" names nothing: taken for scripts/build, it
        // would come before Makefile.
        QTest::newRow("words of prose that name files")
            << u"Run the build, check the Makefile and scripts/build, and plus 说明 看docs/说明。"_qs
            << QStringList{u"Makefile"_qs, u"scripts/build"_qs, u"docs/说明"_qs} << QStringList();
        // Inside back-ticks the whole text may be one path, so the missing file is reported as
        // docs/old guide.md, not as guide.md.
        QTest::newRow("a path with spaces in back-ticks")
            << u"请修改 `docs/user guide.md` 中的安装步骤，旧的 `docs/old guide.md` 可以删掉。"_qs
            << QStringList{u"docs/user guide.md"_qs} << QStringList{u"docs/old guide.md"_qs};
        QTest::newRow("a command in back-ticks is no path with spaces")
            << u"运行 `rm -rf build/out.txt` 之后再执行 `make all`。"_qs << QStringList()
            << QStringList{u"build/out.txt"_qs};
        // 设计说明.md ends in the name of another file, 说明.md at the root; the longer name has to win.
        QTest::newRow("a name between Chinese characters")
            << u"请查看说明.md文件，再看看设计说明.md里的第二节。"_qs
            << QStringList{u"说明.md"_qs, u"docs/设计说明.md"_qs} << QStringList();
        QTest::newRow("line anchors")
            << u"问题出在 src/main.c#L40 和 `src/main.c:12`，另见 src/app/main_window.cpp#L10-L25 与 "
               "[字符串工具](include/util/strings.h#L7C3-L9C1)，以及见src/main.cpp:3行。"_qs
            << QStringList{u"src/main.c"_qs, u"src/app/main_window.cpp"_qs, u"include/util/strings.h"_qs,
                           u"src/main.cpp"_qs}
            << QStringList();
        QTest::newRow("a path above the answer's folder")
            << u"src/main.c 里的 `#include \"../include/a.h\"` 要改成 ../include/missing.h。"_qs
            << QStringList{u"src/main.c"_qs, u"include/a.h"_qs} << QStringList{u"../include/missing.h"_qs};
        QTest::newRow("windows separators with anchors")
            << u"请看 src\\main.c:12 和 C:\\work\\proj\\include\\a.h，还有 web\\app.js#L3。"_qs
            << QStringList{u"src/main.c"_qs, u"include/a.h"_qs, u"web/app.js"_qs} << QStringList();
        // items.length or cfg.url has the shape of a name with an extension, yet only the quoted
        // string is a path.
        QTest::newRow("code is no path")
            << u"```js\nconsole.log(items.length);\nconst total = items.length + other.size;\n"
               "fs.readFileSync(path.join(__dirname, 'web/app.js'));\nwindow.location.href = cfg.url;\n```\n"_qs
            << QStringList{u"web/app.js"_qs} << QStringList();
        // Node.js must be ignored although web/app.js makes .js an extension that this project
        // uses.
        QTest::newRow("prose is no path")
            << u"Node.js 18 或更高版本即可，e.g. 用 nvm 安装 v2.0 或 3.14；文档见 example.com 和 "
               "https://nodejs.org/en/docs。Use and/or as needed; I/O and TCP/IP too, i.e. nothing else."_qs
            << QStringList() << QStringList();
        // .js and .c occur in the project and src is one of its folders, while nothing in it ends
        // in .pdf, so notes.pdf is in neither list.
        QTest::newRow("missing names that look like this project's")
            << u"也许还需要 utils.js、`lib/helpers.c` 和 src/missing，但 notes.pdf 不用。"_qs << QStringList()
            << QStringList{u"utils.js"_qs, u"lib/helpers.c"_qs, u"src/missing"_qs};
        // 100000 folder parts stand before each path and only the last two parts name a file. Work
        // that grew with the square of the length would show here.
        QTest::newRow("a path at the end of a long word of parts")
            << u"a/"_qs.repeated(100000) + u"src/main.cpp 和 "_qs + u"b\\"_qs.repeated(100000) + u"web\\app.js"_qs
            << QStringList{u"src/main.cpp"_qs, u"web/app.js"_qs} << QStringList();
        QTest::newRow("no paths at all") << u"这个问题不需要更多文件，直接修改即可。"_qs << QStringList()
                                         << QStringList();
    }

    void findsTheFilesAnAnswerNames()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, found);
        QFETCH(QStringList, notFound);
        // The rules are fixed to POSIX so that the rows mean the same on every host.
        const FilesInAnswer files = findFilesInAnswer(answer, indexProjectFiles(m_root, PathRules::posix()));
        QCOMPARE(files.found, found);
        QCOMPARE(files.notFound, notFound);
    }

    // Windows paths ignore ASCII letter case; POSIX paths do not.
    void comparesLetterCaseByThePathRules()
    {
        const QString answer = u"需要 SRC\\Main.CPP 和 readme.md"_qs;
        const ProjectFileIndex windows(projectFiles, u"proj"_qs, Qt::CaseInsensitive);
        // The result has the project's spelling, not the answer's SRC\Main.CPP. The extra
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(findFilesInAnswer(answer, windows).found, (QStringList{u"src/main.cpp"_qs, u"README.md"_qs}));
        const ProjectFileIndex posix(projectFiles, u"proj"_qs, Qt::CaseSensitive);
        QCOMPARE(findFilesInAnswer(answer, posix).found, QStringList());
    }
};

// Runs without a GUI, so no display is needed. The .moc file is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAnswerPaths)
#include "test_answer_paths.moc"
