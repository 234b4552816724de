/*
 * Runs `_generateAndSavePrompt` on a page state from a test workspace, over real temporary
 * folders, and checks three things: the files left in `.qzr_prompts`, the messages the workspace's
 * platform recorded, and the state's own fields. A case sets up its text and selection, passes the
 * generation to `finish`, and calls `TestWorkspace::settle` where it also looks at what follows
 * the save. Expected names carry the fixed stamp 20240315_142507, so the cases depend on the
 * workspace's clock giving that one moment. Files the state should find at its start have to be
 * made before `startOn`.
 */
#include "common/debug_console.h"
#include "support/file_size_limit.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <sys/stat.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {
// The hidden-file filter is not set, so a file whose name starts with a dot is not listed here. A
// folder that does not exist gives an empty list, just as an empty one does. Sorting by name puts
// the stamps in order of time.
QStringList promptFiles(const QString& root)
{
    return QDir(root + u"/.qzr_prompts"_qs).entryList({u"prompt_*"_qs}, QDir::Files, QDir::Name);
}

} // namespace

class TestGenerateCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so no case depends on what
    // an earlier one left set.
    void init() { console::setEchoToStandardError(false); }

    // Each row has to count as blank. The last one is more than white space to Qt:
    // `QString::trimmed` removes U+3000 but not U+FEFF, so a plain `trimmed()` would let the
    // byte-order marks through as a question.
    void aBlankQuestionWritesNothing_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces and line breaks") << "  \n\t\n  ";
        QTest::newRow("ideographic space") << "\u3000";
        QTest::newRow("byte-order marks") << "\uFEFF \uFEFF\n";
    }
    void aBlankQuestionWritesNothing()
    {
        QFETCH(QString, question);
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        state.promptTextController->setPlainText(question);
        finish(state._generateAndSavePrompt());
        QCOMPARE(workspace.platform.messages.last().text, u"请输入您的问题或需求"_qs);
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::warning);
        QCOMPARE(workspace.platform.messages.last().duration, 4000ms);
        // The folder itself has to be absent, which shows that the question is checked before the
        // folder is made. `promptFiles` could not tell a missing folder from an empty one.
        QVERIFY(!QFileInfo::exists(project.path() + u"/.qzr_prompts"_qs));
        QVERIFY(!state.isGenerating);
    }

    void aGenerationWritesSelectsAndAnnouncesTheNewPrompt()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/src/a.txt"_qs, "alpha\n");
        makeFile(root + u"/src/B.txt"_qs, "beta\n");
        makeFolder(root + u"/lib"_qs);
        // Made before the workspace starts, because the state is expected to have picked it as the
        // selected prompt by the time `startOn` returns.
        const QString older = makeFile(root + u"/.qzr_prompts/prompt_20200101_000000.txt"_qs, "old");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root);
        QCOMPARE(state.selectedPromptFile, older);
        // The insertion order differs from the order expected in the document. The selection mixes
        // two files, a folder and a path that was never created.
        state.setState([&] {
            state.selectedFilePaths.insert(root + u"/src/a.txt"_qs);
            state.selectedFilePaths.insert(root + u"/lib"_qs); // a folder: left out
            state.selectedFilePaths.insert(root + u"/src/B.txt"_qs);
            state.selectedFilePaths.insert(root + u"/src/deleted.txt"_qs);
        });
        state.projectIntroController->setPlainText(u"  intro  "_qs);
        state.promptTextController->setPlainText(u"\n Why? \n"_qs);
        // Holds the changes of `isGenerating`, not every notification: a value equal to the last
        // one is dropped. The expected {true, false} therefore means one start and one end, with
        // no signal sent before the flag was raised.
        QList<bool> generating;
        connect(&state, &MyHomePageState::changed, this, [&] {
            if (generating.isEmpty() || generating.last() != state.isGenerating)
                generating.append(state.isGenerating);
        });
        console::Capture console;

        finish(state._generateAndSavePrompt());
        TestWorkspace::settle();

        const QString expected = root + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs;
        QCOMPARE(promptFiles(root), QStringList({u"prompt_20200101_000000.txt"_qs, u"prompt_20240315_142507.txt"_qs}));
        // The list of saved prompts runs from newest to oldest, unlike the listing by name above,
        // where the 2020 prompt comes first.
        QCOMPARE(state.savedPromptFiles.first(), expected);
        QCOMPARE(state.selectedPromptFile, expected);
        QCOMPARE(workspace.platform.messages.last().text, u"提示词已生成并保存: prompt_20240315_142507.txt"_qs);
        QCOMPARE(workspace.platform.messages.last().duration, 3000ms);
        QVERIFY(console.contains(u"提示词已保存至: "_qs + expected));
        QCOMPARE(generating, QList<bool>({true, false}));
        // Generating leaves the clipboard alone: the viewer's copy button fills it.
        QVERIFY(workspace.platform.clipboard.isEmpty());

        const QString document = QString::fromUtf8(readAll(expected));
        QCOMPARE(state.promptDisplayController->toPlainText(), document);
        QVERIFY(document.startsWith(u"intro\n"_qs));
        // Three is `B.txt`, `a.txt` and `deleted.txt`: the folder is dropped before counting,
        // while a path that no longer exists still counts and gets its own entry.
        QVERIFY(document.contains(u"这个项目中可能与问题相关的3个文件如下："_qs));
        const qsizetype upper = document.indexOf(u"src/B.txt"_qs);
        const qsizetype lower = document.indexOf(u"src/a.txt"_qs);
        const qsizetype missing = document.indexOf(u"src/deleted.txt"_qs);
        // The order is by code unit, so 'B' (0x42) comes before 'a' (0x61). The chain also rules
        // out a missing entry, since `indexOf` would give -1 and break one of the comparisons.
        QVERIFY(upper > 0 && upper < lower && lower < missing);
        // The directory tree may name `lib` too, but behind a branch sign. Only a file entry would
        // have the name alone on its line followed by a line indented by two spaces.
        QVERIFY(!document.contains(u"\nlib\n  "_qs));
        QVERIFY(document.contains(u"Why?\n"_qs));
        // The request texts and the selection were stored when the generation began.
        QCOMPARE(workspace.storedPreferences()[u"promptText"_qs].toString(), u"\n Why? \n"_qs);
    }

    void theViewersEditGoesToThePreviousPromptFirst()
    {
        QTemporaryDir project;
        const QString older = makeFile(project.path() + u"/.qzr_prompts/prompt_20200101_000000.txt"_qs, "old");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        // The viewer holds the focus while its text is changed, the situation of a user who types
        // in it and then starts a generation without leaving it.
        state.promptDisplayFocusNode->setHasFocus(true);
        state.promptDisplayController->setPlainText(u"edited before generating"_qs);
        state.promptTextController->setPlainText(u"q"_qs);
        finish(state._generateAndSavePrompt());
        TestWorkspace::settle();
        QCOMPARE(readAll(older), QByteArray("edited before generating"));
        // Comparing the whole list also fails if a second pause is asked for, or one of another
        // length.
        QCOMPARE(workspace.platform.pauses, QList<std::chrono::milliseconds>{50ms});
        QCOMPARE(state.selectedPromptFile, project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs);
    }

    // Both generations get the same stamp, so the second has to take the suffix `_2` rather than
    // overwrite the first file. In the listing '.' sorts before '_', which puts the plain name
    // first.
    void twoPromptsInOneSecondBothStay()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        state.promptTextController->setPlainText(u"first"_qs);
        finish(state._generateAndSavePrompt());
        state.promptTextController->setPlainText(u"second"_qs);
        finish(state._generateAndSavePrompt());
        TestWorkspace::settle();
        QCOMPARE(promptFiles(project.path()),
                 QStringList({u"prompt_20240315_142507.txt"_qs, u"prompt_20240315_142507_2.txt"_qs}));
        QCOMPARE(state.selectedPromptFile, project.path() + u"/.qzr_prompts/prompt_20240315_142507_2.txt"_qs);
        // Ties the suffix to the later question; the two names alone would not show which text
        // went where.
        QVERIFY(readAll(*state.selectedPromptFile).contains("second"));
    }

    void withoutARootNothingIsWritten()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        state.promptTextController->setPlainText(u"q"_qs);
        // Starting without a root may already have produced messages. Clearing them lets the size
        // check below count those of the generation alone.
        workspace.platform.messages.clear();
        finish(state._generateAndSavePrompt());
        QCOMPARE(workspace.platform.messages.size(), 1);
        QCOMPARE(workspace.platform.messages.last().text, u"请先选择工作目录以保存提示词"_qs);
        QVERIFY(!state.isGenerating);
    }

    void aPromptFolderThatCannotBeMadeWritesNothing()
    {
        QTemporaryDir project;
        // A regular file takes the folder's name, so creating the folder fails whatever rights the
        // user running the test has; taking away permissions would not stop root.
        makeFile(project.path() + u"/.qzr_prompts"_qs, "in the way");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        state.promptTextController->setPlainText(u"q"_qs);
        finish(state._generateAndSavePrompt());
        QVERIFY(workspace.platform.messages.last().text.startsWith(u"无法创建或访问提示词保存目录: "_qs));
        QVERIFY(!state.isGenerating);
    }

    void aWriteThatFailsLeavesNoPromptFile()
    {
        QTemporaryDir project;
        const QString folder = project.path() + u"/.qzr_prompts"_qs;
        // The folder exists beforehand, so the failure has to come from writing the prompt and not
        // from making its folder.
        QVERIFY(QDir().mkpath(folder));
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        // 64 KiB of question is sixteen times the 4096-byte limit set below, so the document
        // cannot fit even before its other sections are added.
        state.promptTextController->setPlainText(QString(64 * 1024, u'q'));
        console::Capture console;
        {
            // The write of the prompt fails part way, as on a full disk.
            const FileSizeLimit limit(4096);
            QVERIFY(limit.isSet());
            finish(state._generateAndSavePrompt());
        }
        QVERIFY2(console.anyStartsWith(u"生成或保存 prompt.txt 时出错: "_qs), qPrintable(console.lines().join(u'\n')));
        // `QDir::Hidden` is included so that a partly written file left under a name starting with
        // a dot would be found as well.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(workspace.platform.messages.last().text.startsWith(u"生成提示词失败: "_qs));
        QCOMPARE(workspace.platform.messages.last().tone, MessageTone::error);
        QVERIFY(!state.isGenerating);
    }

    // One file of each kind: the account of the generation names each reason once, in the
    // order of the reasons, comes before the notice of the new prompt, and opens the list of
    // the skipped files in the order of the document, with their sizes.
    void reportsWhatBecameOfEachFile()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString whole = makeFile(root + u"/a_whole.c"_qs, "int a;\n");
        const QString image = makeFile(root + u"/b_image.png"_qs, QByteArray(100, '\x89'));
        const QString large = makeFile(root + u"/c_large.c"_qs);
        // One byte past 5 MiB, 5242881 in all, is the smallest size that has to be refused as too
        // large.
        QVERIFY(QFile::resize(large, 5 * 1024 * 1024 + 1));
        // 0xE9 opens a three-byte sequence in UTF-8, and the line break after it cannot continue
        // one, so these five bytes are invalid as UTF-8.
        const QString latin = makeFile(root + u"/d_latin.c"_qs, "caf\xE9\n");
        // Not even root can read this one: the kernel refuses the first page of the address space.
        const QString unreadable = root + u"/e_memory"_qs;
        QVERIFY(QFile::link(u"/proc/self/mem"_qs, unreadable));
        const QString fifo = root + u"/f_fifo.c"_qs;
        // Opening a FIFO for reading normally blocks until a writer appears. The generation can
        // end here only if the kind of file is checked before it is opened.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString gone = root + u"/g_gone.c"_qs;

        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root);
        // Inserted from last to first, so the order of the report has to come from the
        // generation's own sorting.
        state.setState([&] {
            for (const QString& path : {gone, fifo, unreadable, latin, large, image, whole})
                state.selectedFilePaths.insert(path);
        });
        state.promptTextController->setPlainText(u"q"_qs);
        workspace.platform.messages.clear();
        finish(state._generateAndSavePrompt());
        TestWorkspace::settle();

        QCOMPARE(workspace.platform.messages.size(), 2);
        const ShownMessage report = workspace.platform.messages.first();
        // One whole file and six skipped ones add up to the seven paths selected.
        QCOMPARE(report.text,
                 u"已完整放入 1 个文件，跳过 6 个: 非文本 (按扩展名) 1，超过 5 MiB 1，不是有效的 UTF-8 1，"
                 u"无法读取 1，不是普通文件 1，文件不存在 1 (点击查看)"_qs);
        QCOMPARE(report.tone, MessageTone::warning);
        QCOMPARE(report.duration, 8000ms);
        QVERIFY(workspace.platform.messages.last().text.startsWith(u"提示词已生成并保存: "_qs));

        QVERIFY(report.open);
        report.open();
        QCOMPARE(workspace.platform.shownSkippedFiles.size(), 1);
        const auto& [shown, shownRoot] = workspace.platform.shownSkippedFiles.first();
        QCOMPARE(shownRoot, std::optional<QString>(root));
        QCOMPARE(shown.includedFiles, 1);
        QList<std::tuple<QString, SkipReason, qint64>> skipped;
        for (const SkippedFile& file : shown.skippedFiles)
            skipped.append({file.path, file.reason, file.size});
        // Sizes follow what could be learnt: -1 for the FIFO and the missing path, 0 for the link
        // into /proc, whose target reports no length, and the real size for the files that were
        // only refused.
        const QList<std::tuple<QString, SkipReason, qint64>> expected{
            {image, SkipReason::notText, 100},      {large, SkipReason::tooLarge, 5 * 1024 * 1024 + 1},
            {latin, SkipReason::notUtf8, 5},        {unreadable, SkipReason::unreadable, 0},
            {fifo, SkipReason::notRegularFile, -1}, {gone, SkipReason::missing, -1},
        };
        QCOMPARE(skipped, expected);
    }

    // With nothing skipped, the report drops the list of reasons, keeps the standard tone and has
    // no `open` action, since there is no list to show.
    void aPromptWithEveryFileWholeSaysSoPlainly()
    {
        QTemporaryDir project;
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        state.setState([&] {
            state.selectedFilePaths.insert(makeFile(project.path() + u"/a.c"_qs, "a"));
            state.selectedFilePaths.insert(makeFile(project.path() + u"/b.md"_qs, "b"));
        });
        state.promptTextController->setPlainText(u"q"_qs);
        workspace.platform.messages.clear();
        finish(state._generateAndSavePrompt());
        QCOMPARE(workspace.platform.messages.size(), 2);
        QCOMPARE(workspace.platform.messages.first().text, u"已完整放入 2 个文件"_qs);
        QCOMPARE(workspace.platform.messages.first().tone, MessageTone::standard);
        QVERIFY(!workspace.platform.messages.first().open);
    }
};

// The class with `Q_OBJECT` is defined in this source file, so the output of moc has to be
// included after it.
QTEST_MAIN(TestGenerateCommand)
#include "test_generate_command.moc"
