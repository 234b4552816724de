/*
 * Checks how files are found in the panel: a filter that narrows the rows of the current folder, a
 * go-to-file search over the whole project, and files dropped on the panel. Filter and search
 * share one line edit; Ctrl+P or the button switches it to the search, and Escape switches it
 * back. The search reads a file index that can be ready later than the listing, so FindingFixture
 * waits for it before a test begins, and results are polled for with the QTRY macros. Keys go to
 * the box even when they move the mark in a list.
 */
#include "app/theme.h"
#include "browser/entry_list_model.h"
#include "browser/file_index.h"
#include "common/debug_console.h"
#include "common/paths.h"
#include "file_list_panel_fixture.h"
#include "panels/backdrop_layer.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

// Joins with the separator of the host's path rules, as the labels and index entries are expected
// to be written. With a slash, "docs" and "flip.txt" give docs/flip.txt.
QString nativeJoin(const QStringList& parts)
{
    return parts.join(PathRules::host().separator());
}

// A layer as dialogs and the full-screen editor lay over the window.
class CoveringLayer : public BackdropLayer
{
public:
    // Just the dimming gets a value; corner and shadow are zero and there is no card. Covering the
    // window is what counts for the Ctrl+P test.
    explicit CoveringLayer(QWidget* window)
        : BackdropLayer(
            window, {.dimAlpha = 100, .cardCornerRadius = 0, .shadowRings = 0, .shadowRingAlpha = 0, .shadowDrop = 0})
    {
    }

protected:
    QWidget* card() const override { return nullptr; }
    void pressedBesideCard() override { }
};

// The file list panel with the filter box and the go-to-file search in reach of the keys.
struct FindingFixture : PanelFixture
{
    // The base class has already activated the window and settled, but the index can still be
    // under construction then, so it is waited for last.
    explicit FindingFixture(const QString& root)
        : PanelFixture(root)
    {
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel.get()))
            qFatal("the panel never became active");
        waitForIndex();
    }

    QLineEdit* box() const { return find<QLineEdit>(u"fileFilterLineEdit"_qs); }
    QToolButton* goToFileButton() const { return find<QToolButton>(u"goToFileButton"_qs); }
    EntryListView* resultsView() const { return find<EntryListView>(u"fileSearchResultsView"_qs); }
    QLabel* emptyLabel() const { return find<QLabel>(u"entryListEmptyLabel"_qs); }

    // Polls while events run. Both halves are needed: before the first build begins nothing is
    // being indexed, and yet there is no index. A timeout fails the test but returns from this
    // helper alone, so the caller's next lines still run.
    void waitForIndex() { QTRY_VERIFY(!state().isIndexingFiles && state().fileIndex); }
    // Sent to whatever has the focus, as a real key press is, and to the panel when nothing has.
    // It does not settle, so a caller that does not type next has to.
    void pressCtrlP()
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel.get(), Qt::Key_P,
                        Qt::ControlModifier);
    }
    // Adds to what the box already holds: "ALP" followed by "zz" reads "ALPzz".
    void type(const QString& text)
    {
        QTest::keyClicks(box(), text);
        TestWorkspace::settle();
    }
    // Arrow keys and Enter go to the box too, since the focus stays there while the mark in the
    // list moves.
    void press(Qt::Key key)
    {
        QTest::keyClick(box(), key);
        TestWorkspace::settle();
    }
    QStringList resultLabels() const
    {
        QStringList labels;
        const QAbstractItemModel* model = resultsView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            labels.append(model->index(row, 0).data().toString());
        return labels;
    }
    // Gives -1 when no row is current, the row of an invalid index.
    int currentResult() const { return resultsView()->currentIndex().row(); }

    // Plays a drag onto the panel: an enter event, then a drop, both at the middle of the list but
    // sent to the panel, hence the mapping to its coordinates. The mark must show between the two
    // and be gone after the drop.
    void drop(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        const QPointF at = entryView()->mapTo(panel.get(), entryView()->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.get(), &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(find<QLabel>(u"dropMarkLabel"_qs)->isVisible());
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.get(), &dropped);
        QVERIFY(dropped.isAccepted());
        QVERIFY(!find<QLabel>(u"dropMarkLabel"_qs)->isVisible());
        // The events hold a bare pointer to the data and do not own it, so it has to outlive both
        // of them.
        delete data;
        TestWorkspace::settle();
    }
};

} // namespace

class TestFileFinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so the theme is in place before the tests make their
    // widgets.
    void initTestCase() { theme::apply(*qApp); }
    void init() { console::setEchoToStandardError(false); }

    void theBoxComesWithAProject()
    {
        // Without a root there is nothing to filter or search, and the whole line stays hidden.
        PanelFixture none;
        QVERIFY(!none.find<QWidget>(u"fileFindLine"_qs)->isVisible());

        QTemporaryDir project;
        FindingFixture fixture(project.path());
        QVERIFY(fixture.box()->isVisible());
        QCOMPARE(fixture.box()->placeholderText(), u"筛选当前目录…"_qs);
        QVERIFY(fixture.box()->toolTip().contains(u"只显示名称中含有所输入文字的条目"_qs));
        QCOMPARE(fixture.goToFileButton()->toolTip(), u"在整个项目中查找文件 (Ctrl+P)"_qs);
        QVERIFY(!fixture.goToFileButton()->icon().isNull());
        // Both are reached with Tab, and the button works with the space bar.
        QVERIFY(fixture.box()->focusPolicy() & Qt::TabFocus);
        QVERIFY(fixture.goToFileButton()->focusPolicy() & Qt::TabFocus);
        // The button gets the focus first, so that the check below shows the search moving it to
        // the box.
        fixture.goToFileButton()->setFocus();
        QTest::keyClick(fixture.goToFileButton(), Qt::Key_Space);
        TestWorkspace::settle();
        QVERIFY(fixture.state().isFileSearchVisible);
        QVERIFY(fixture.goToFileButton()->isChecked());
        QCOMPARE(fixture.goToFileButton()->toolTip(), u"返回当前目录 (Esc)"_qs);
        QCOMPARE(fixture.box()->placeholderText(), u"在整个项目中查找文件…"_qs);
        QCOMPARE(QApplication::focusWidget(), fixture.box());
        QTest::mouseClick(fixture.goToFileButton(), Qt::LeftButton);
        TestWorkspace::settle();
        QVERIFY(!fixture.state().isFileSearchVisible);
        QVERIFY(!fixture.goToFileButton()->isChecked());
    }

    // The filter ignores case and looks at names in the current folder: "ALP" keeps Alphabet and
    // alpha.txt, while Alphabet/inner.txt, one level down, does not appear.
    void typingNarrowsTheFolderRows()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFolder(root + u"/Alphabet"_qs);
        makeFolder(root + u"/lib"_qs);
        const QString alpha = makeFile(root + u"/alpha.txt"_qs);
        makeFile(root + u"/beta.txt"_qs);
        makeFile(root + u"/Alphabet/inner.txt"_qs);
        FindingFixture fixture(root);

        fixture.box()->setFocus();
        fixture.type(u"ALP"_qs);
        QCOMPARE(fixture.state().fileFilterText, u"ALP"_qs);
        QCOMPARE(fixture.rowNames(), QStringList({u"Alphabet"_qs, u"alpha.txt"_qs}));
        // The keys move through the rows, and Enter acts as a click on the row marked.
        QVERIFY(fixture.entryView()->marksCurrentRow());
        QCOMPARE(fixture.entryView()->currentIndex().row(), 0);
        fixture.press(Qt::Key_Down);
        // Two rows are left and the first was marked, so the second Down has nowhere to go and the
        // mark stays on row 1.
        fixture.press(Qt::Key_Down);
        QCOMPARE(fixture.entryView()->currentIndex().row(), 1);
        fixture.press(Qt::Key_Return);
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList{alpha});
        QCOMPARE(fixture.storedSelection(), QStringList{alpha});
        QCOMPARE(fixture.state().currentDirectoryPath, root);

        fixture.type(u"zz"_qs);
        QCOMPARE(fixture.shownEntryPage(), fixture.emptyLabel());
        QCOMPARE(fixture.emptyLabel()->text(), u"没有名称中含有“ALPzz”的条目"_qs);
        fixture.press(Qt::Key_Escape);
        QCOMPARE(fixture.box()->text(), QString());
        // Escape brings back the four entries directly under the root: Alphabet, lib, alpha.txt
        // and beta.txt.
        QCOMPARE(fixture.rowNames().size(), 4);

        // A folder opened from the filtered rows shows in full.
        fixture.type(u"bet"_qs);
        fixture.press(Qt::Key_Up);
        // Selects the text so that typing replaces "bet", which fits both Alphabet and beta.txt,
        // with "phabet", which fits Alphabet alone.
        QTest::keyClick(fixture.box(), Qt::Key_A, Qt::ControlModifier);
        fixture.type(u"phabet"_qs);
        QCOMPARE(fixture.rowNames(), QStringList{u"Alphabet"_qs});
        fixture.press(Qt::Key_Enter);
        QCOMPARE(fixture.state().currentDirectoryPath, QDir(root).filePath(u"Alphabet"_qs));
        QCOMPARE(fixture.box()->text(), QString());
        QCOMPARE(fixture.rowNames(), QStringList{u"inner.txt"_qs});
        // Out of the box, no row is marked.
        fixture.backButton()->setFocus();
        QVERIFY(!fixture.entryView()->marksCurrentRow());
    }

    // The letters typed must occur in the path in that order but not side by side: f, l and p are
    // found so in file_list_panel.cpp and in flip.txt, while src/app/main.cpp has no f.
    void goToFileFindsFilesAnywhereInTheProject()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString panelFile = makeFile(root + u"/src/browser/file_list_panel.cpp"_qs);
        makeFile(root + u"/src/app/main.cpp"_qs);
        makeFile(root + u"/docs/flip.txt"_qs);
        makeFile(root + u"/.git/fl_config"_qs);
        makeFile(root + u"/.qzr_prompts/flp_prompt.txt"_qs);
        FindingFixture fixture(root);

        fixture.pressCtrlP();
        TestWorkspace::settle();
        QVERIFY(fixture.state().isFileSearchVisible);
        QCOMPARE(QApplication::focusWidget(), fixture.box());
        QCOMPARE(fixture.emptyLabel()->text(), u"输入文件名或路径中的字符，在整个项目中查找文件"_qs);

        fixture.type(u"flp"_qs);
        // Matches can arrive after type() has settled, so the list is polled.
        QTRY_COMPARE(fixture.resultLabels(),
                     QStringList({nativeJoin({u"src"_qs, u"browser"_qs, u"file_list_panel.cpp"_qs}),
                                  nativeJoin({u"docs"_qs, u"flip.txt"_qs})}));
        QCOMPARE(fixture.shownEntryPage(), fixture.resultsView());
        QCOMPARE(fixture.resultsView()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), panelFile);
        QCOMPARE(fixture.currentResult(), 0);

        // Enter ticks the marked match, and again unticks it; a click does the same.
        fixture.press(Qt::Key_Return);
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList{panelFile});
        QCOMPARE(fixture.storedSelection(), QStringList{panelFile});
        QCOMPARE(fixture.resultsView()->model()->index(0, 0).data(EntryListModel::IsTickedRole).toBool(), true);
        QCOMPARE(fixture.selectedLabels(),
                 QStringList{nativeJoin({u"src"_qs, u"browser"_qs, u"file_list_panel.cpp"_qs})});
        fixture.press(Qt::Key_Return);
        QVERIFY(fixture.state().selectedFilePaths.isEmpty());
        fixture.press(Qt::Key_Down);
        QCOMPARE(fixture.currentResult(), 1);
        const QPoint second = fixture.resultsView()->visualRect(fixture.resultsView()->model()->index(1, 0)).center();
        QTest::mouseClick(fixture.resultsView()->viewport(), Qt::LeftButton, {}, second);
        TestWorkspace::settle();
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList{QDir(root).filePath(u"docs/flip.txt"_qs)});

        // Hidden folders and the prompt folder are not searched.
        fixture.type(u"_"_qs);
        // The box reads "flp_" now. flp_prompt.txt would fit but lies in the prompt folder;
        // file_list_panel.cpp has no underscore after its first p, and flip.txt has none at all,
        // so nothing is left.
        QTRY_COMPARE(fixture.shownEntryPage(), fixture.emptyLabel());
        QCOMPARE(fixture.emptyLabel()->text(), u"没有匹配的文件"_qs);

        // Escape goes back to the folder, with an empty box.
        fixture.press(Qt::Key_Escape);
        QVERIFY(!fixture.state().isFileSearchVisible);
        QCOMPARE(fixture.box()->text(), QString());
        QCOMPARE(fixture.shownEntryPage(), fixture.entryView());
        QCOMPARE(fixture.rowNames(), QStringList({u"docs"_qs, u"src"_qs}));
    }

    void ctrlPWaitsWhileSomethingCoversTheWindow()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/a.txt"_qs);
        FindingFixture fixture(project.path());
        // A child of the panel that fills it. Deleting it below also takes it off the panel's list
        // of children, so it is not deleted a second time with the panel.
        auto* layer = new CoveringLayer(fixture.panel.get());
        layer->setGeometry(fixture.panel->rect());
        layer->show();
        fixture.pressCtrlP();
        TestWorkspace::settle();
        QVERIFY(!fixture.state().isFileSearchVisible);
        delete layer;
        fixture.pressCtrlP();
        TestWorkspace::settle();
        QVERIFY(fixture.state().isFileSearchVisible);
    }

    void theIndexFollowsTheListing()
    {
        QTemporaryDir project;
        QTemporaryDir other;
        const QString root = project.path();
        makeFile(root + u"/src/old_name.c"_qs);
        makeFile(other.path() + u"/new_root.c"_qs);
        FindingFixture fixture(root);
        // Holding this pointer keeps the first index alive, so a new one cannot get the same
        // address and comparing the pointers below tells them apart.
        const std::shared_ptr<const FileIndex> first = fixture.state().fileIndex;
        QCOMPARE(first->relativePaths, QStringList{nativeJoin({u"src"_qs, u"old_name.c"_qs})});

        // A file made since is found once the list is read again.
        const QString added = makeFile(root + u"/src/added_later.c"_qs);
        // Opening src reads a folder, and with that the project is indexed afresh.
        fixture.clickRow(u"src"_qs);
        QTRY_VERIFY(fixture.state().fileIndex != first && !fixture.state().isIndexingFiles);
        fixture.pressCtrlP();
        fixture.type(u"added"_qs);
        QTRY_COMPARE(fixture.resultLabels(), QStringList{nativeJoin({u"src"_qs, u"added_later.c"_qs})});
        QCOMPARE(fixture.resultsView()->model()->index(0, 0).data(EntryListModel::PathRole).toString(), added);

        // Another root: nothing of the old one is found.
        fixture.workspace.platform.queueDirectoryPick(other.path());
        // The pick is not passed to finish(); settle() lets it go on, and then the new root's
        // index is waited for.
        fixture.state()._pickDirectory();
        TestWorkspace::settle();
        fixture.waitForIndex();
        QCOMPARE(fixture.state().fileIndex->root, other.path());
        QVERIFY(!fixture.state().isFileSearchVisible);
        fixture.pressCtrlP();
        // The letter c also occurs in the old project's src/old_name.c and src/added_later.c, so a
        // single result shows that the old index is no longer searched.
        fixture.type(u"c"_qs);
        QTRY_COMPARE(fixture.resultLabels(), QStringList{u"new_root.c"_qs});
    }

    // An index cut at its limit says so below the box while the search is open; the limit is
    // the index's own, given here to a build of a small folder.
    void aSearchOnACutIndexSaysSo()
    {
        QTemporaryDir project;
        const QString root = project.path();
        // One file more than the limit of 1000 used below. The numbers are padded to four digits,
        // from file_0000.txt to file_1000.txt.
        for (int i = 0; i < 1001; ++i)
            makeFile(root + u"/many/file_%1.txt"_qs.arg(i, 4, 10, QChar(u'0')));
        FindingFixture fixture(root);
        auto* note = fixture.find<QLabel>(u"fileIndexLimitLabel"_qs);
        fixture.pressCtrlP();
        fixture.type(u"file"_qs);
        QTRY_VERIFY(!fixture.resultLabels().isEmpty());
        QVERIFY(!note->isVisible());

        // Replaces the complete index with one cut short. The change goes through setState(), and
        // the panel must follow at once: the note is checked without settling.
        fixture.state().setState(
            [&] { fixture.state().fileIndex = std::make_shared<const FileIndex>(buildFileIndex(root, {}, 1000)); });
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), u"文件太多，只索引了前 1,000 个文件"_qs);
        // Still searching what was indexed.
        fixture.type(u"7"_qs);
        QTRY_VERIFY(!fixture.resultLabels().isEmpty());
        QVERIFY(note->isVisible());

        // The note needs both an open search and a cut index: it goes with Escape and returns with
        // Ctrl+P while the same index stands.
        fixture.press(Qt::Key_Escape);
        QVERIFY(!note->isVisible());
        fixture.pressCtrlP();
        TestWorkspace::settle();
        QVERIFY(note->isVisible());

        // The whole project indexed again: nothing to say.
        finish(fixture.state().refreshFileIndex());
        fixture.waitForIndex();
        QVERIFY(fixture.state().fileIndex->complete);
        QVERIFY(!note->isVisible());
    }

    void droppedFilesAndFolders_data()
    {
        // Paths are written with a mark because the temporary folders do not exist yet when this
        // runs; the test puts the real ones in.
        QTest::addColumn<QStringList>("dropped"); // "<out>/..." lies outside the project
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("shown"); // the folder on show afterwards, relative to the root
        QTest::addColumn<QString>("message");

        QTest::newRow("files, in the project and outside")
            << QStringList{u"src/a.c"_qs, u"<out>/notes.txt"_qs} << QStringList{u"src/a.c"_qs, u"<out>/notes.txt"_qs}
            << u""_qs << u""_qs;
        QTest::newRow("a folder in the project opens")
            << QStringList{u"src/deep"_qs} << QStringList{} << u"src/deep"_qs << u""_qs;
        // Two folders are dropped with the file; src, the first in the list, is opened and
        // src/deep is passed over.
        QTest::newRow("files and folders together") << QStringList{u"src"_qs, u"top.txt"_qs, u"src/deep"_qs}
                                                    << QStringList{u"top.txt"_qs} << u"src"_qs << u""_qs;
        QTest::newRow("a folder outside is not opened")
            << QStringList{u"<out>"_qs} << QStringList{} << u""_qs << u"只能打开工作目录中的文件夹: <out>"_qs;
    }

    void droppedFilesAndFolders()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, ticked);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QTemporaryDir project;
        QTemporaryDir elsewhere;
        const QString root = project.path();
        makeFile(root + u"/src/a.c"_qs);
        makeFile(root + u"/src/deep/b.c"_qs);
        makeFile(root + u"/top.txt"_qs);
        makeFile(elsewhere.path() + u"/notes.txt"_qs);
        // Turns "<out>/notes.txt" into a path in the second temporary folder and "src/a.c" into
        // one under the root. The copy is needed because replace() changes the string it is called
        // on.
        const auto resolve = [&](const QString& path) {
            return path.startsWith(u"<out>"_qs) ? QString(path).replace(u"<out>"_qs, elsewhere.path())
                                                : QDir(root).filePath(path);
        };
        FindingFixture fixture(root);
        QStringList paths;
        for (const QString& path : dropped)
            paths.append(resolve(path));
        fixture.drop(paths);

        QStringList expected;
        for (const QString& path : ticked)
            expected.append(resolve(path));
        // Compared as lists, so the order of the ticked files counts too.
        QCOMPARE(fixture.state().selectedFilePaths.toList(), expected);
        QCOMPARE(fixture.storedSelection(), expected);
        QCOMPARE(fixture.state().currentDirectoryPath, shown.isEmpty() ? root : resolve(shown));
        if (!ticked.isEmpty()) {
            // A file from outside the project is listed with its full path.
            QStringList labels;
            for (const QString& path : ticked)
                labels.append(path.startsWith(u"<out>"_qs) ? resolve(path) : nativeJoin(path.split(u'/')));
            QCOMPARE(fixture.selectedLabels(), labels);
        }
        if (message.isEmpty()) {
            // Start-up has to be silent as well, since a message from then would also fail this
            // check.
            QVERIFY(fixture.workspace.platform.messages.isEmpty());
        } else {
            QVERIFY(fixture.workspace.platform.hasMessage(QString(message).replace(u"<out>"_qs, elsewhere.path())));
        }
    }

    // The data has text but no URLs. The drag is turned down on entry, so no drop is tried.
    void aDragOfNoFilesIsRefused()
    {
        QTemporaryDir project;
        FindingFixture fixture(project.path());
        QMimeData data;
        data.setText(u"just text"_qs);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(fixture.panel.get(), &enter);
        QVERIFY(!enter.isAccepted());
    }
};

QTEST_MAIN(TestFileFinding)
#include "test_file_finding.moc"
