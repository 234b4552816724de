/*
 * Drives the file list panel with mouse events and checks three things against each other: what
 * the widgets show, what the workspace state holds and what the stored preferences contain.
 * PanelFixture supplies the panel and its workspace, and widgets are looked up by object name, so
 * renaming one breaks its tests. Work started by a click may finish later, so after a direct mouse
 * click the tests call TestWorkspace::settle before they read the final outcome. Each test builds
 * its own fixture and does not depend on what another left behind.
 */
#include "app/theme.h"
#include "browser/entry_list_model.h"
#include "browser/file_list_panel.h"
#include "browser/file_list_views.h"
#include "common/debug_console.h"
#include "common/paths.h"
#include "file_list_panel_fixture.h"
#include "support/test_workspace.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The same text serves a folder without entries and one that could not be read. It is compared
// whole, line break included.
const QString emptyFolderText = u"目录为空或无法访问\n(已排除隐藏文件/目录和 .qzr_prompts)"_qs;

// Labels show relative paths with the host's separator, whereas QDir::filePath joins with a
// forward slash. Expected labels are built here so that they hold on every platform.
QString nativeJoin(const QStringList& parts)
{
    return parts.join(PathRules::host().separator());
}

} // namespace

class TestFileListPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Applied once, before the first test, because later checks compare a theme colour and
    // measured sizes.
    void initTestCase() { theme::apply(*qApp); }
    // Qt Test calls this before every test and again before every data row.
    void init() { console::setEchoToStandardError(false); }

    void withoutAProjectOnlyTheChooserAndTheModesShow()
    {
        PanelFixture fixture;
        auto* choose = fixture.find<QPushButton>(u"chooseDirectoryButton"_qs);
        QCOMPARE(choose->text(), u"选择工作目录"_qs);
        QVERIFY(!choose->icon().isNull());
        auto* manual = fixture.find<QRadioButton>(u"manualModeRadioButton"_qs);
        auto* automatic = fixture.find<QRadioButton>(u"automaticModeRadioButton"_qs);
        QCOMPARE(manual->text(), u"手动选择代码文件"_qs);
        QCOMPARE(automatic->text(), u"自动寻找(暂不支持)"_qs);
        QVERIFY(manual->isChecked());
        QVERIFY(!automatic->isChecked());
        // The automatic mode is shown but cannot be chosen. It can still appear checked when the
        // stored preferences name it, as modeOptions shows.
        QVERIFY(!automatic->isEnabled());
        QCOMPARE(manual->width(), automatic->width());
        QVERIFY(!fixture.pathLabel()->isVisible());
        QVERIFY(!fixture.backButton()->isVisible());
        QVERIFY(!fixture.deselectAllButton()->isVisible());
        QVERIFY(!fixture.selectedSection()->isVisible());
        // This label also serves as the page for an empty folder, so its text has to be checked
        // and not just which page is shown.
        auto* empty = fixture.find<QLabel>(u"entryListEmptyLabel"_qs);
        QCOMPARE(fixture.shownEntryPage(), empty);
        QCOMPARE(empty->text(), u"请先选择工作目录"_qs);
    }

    void chooseButtonPicksARootAndListsIt()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/main.c"_qs);
        PanelFixture fixture;
        // The answer has to be queued before the click, since the click opens the picker and no
        // user is there to reply.
        fixture.workspace.platform.queueDirectoryPick(project.path());
        QTest::mouseClick(fixture.find<QPushButton>(u"chooseDirectoryButton"_qs), Qt::LeftButton);
        // While the picker is open the entry box is busy.
        QCOMPARE(fixture.shownEntryPage(), fixture.find<QProgressBar>(u"loadingIndicator"_qs)->parentWidget());
        // Lets the pick and the listing that follows it finish. Until then the busy page is the
        // expected one.
        TestWorkspace::settle();
        QCOMPARE(fixture.shownEntryPage(), fixture.entryView());
        QCOMPARE(fixture.rowNames(), QStringList{u"main.c"_qs});
        QCOMPARE(fixture.pathLabel()->text(), u"当前: "_qs + QDir(project.path()).dirName() + u" (根)");
    }

    void pathLineFollowsTheFolderShown_data()
    {
        QTest::addColumn<QString>("current"); // relative to the root; "<outside>" for a folder elsewhere
        QTest::addColumn<QString>("label"); // "<root>" and "<outside>" stand for those paths
        QTest::addColumn<bool>("backEnabled");
        // Relative to the root. An empty value means the root itself, and it is not used where the
        // back button is disabled.
        QTest::addColumn<QString>("upTo"); // what the back button lists
        QTest::addColumn<bool>("labelClickable");

        QTest::newRow("root") << u""_qs << u"<root> (根)"_qs << false << u""_qs << false;
        QTest::newRow("one level") << u"src"_qs << u"src"_qs << true << u""_qs << true;
        // The two ways up differ here: the back button goes one level, to src, while a click on
        // the label goes straight to the root.
        QTest::newRow("two levels") << u"src/app"_qs << nativeJoin({u"src"_qs, u"app"_qs}) << true << u"src"_qs << true;
        // A folder outside the root has no way up by the back button, but the label still leads
        // back to the root.
        QTest::newRow("outside") << u"<outside>"_qs << u"<outside>"_qs << false << u""_qs << true;
    }

    void pathLineFollowsTheFolderShown()
    {
        QFETCH(QString, current);
        QFETCH(QString, label);
        QFETCH(bool, backEnabled);
        QFETCH(QString, upTo);
        QFETCH(bool, labelClickable);

        QTemporaryDir project;
        QTemporaryDir elsewhere;
        // The root lies deeper than the folder outside it, so going up from there would leave
        // the root's line of folders.
        const QString root = makeFolder(project.path() + u"/work/project"_qs);
        makeFile(root + u"/src/app/main.c"_qs);
        makeFile(root + u"/top.txt"_qs);
        const QString outside = makeFolder(elsewhere.path() + u"/notes"_qs);
        // The rows are filled before the temporary folders exist, so they carry placeholders that
        // are turned into real paths here and in the label below.
        const QString currentPath = current.isEmpty() ? root
            : current == u"<outside>"_qs              ? outside
                                                      : QDir(root).filePath(current);
        PanelFixture fixture(root, currentPath);
        QCOMPARE(fixture.state().currentDirectoryPath, currentPath);

        label.replace(u"<root>"_qs, QDir(root).dirName()).replace(u"<outside>"_qs, outside);
        // At the root the label shows the folder's name alone, and outside the root it shows the
        // full path. The tooltip is the full path in every row.
        QCOMPARE(fixture.pathLabel()->text(), u"当前: "_qs + label);
        QCOMPARE(fixture.pathLabel()->toolTip(), currentPath);
        QVERIFY(fixture.pathLabel()->isVisible());
        QCOMPARE(fixture.backButton()->isEnabled(), backEnabled);
        QCOMPARE(fixture.backButton()->toolTip(), backEnabled ? u"返回上一级"_qs : u"已在顶层"_qs);

        // Counting the signals proves more than comparing the folder: at the root a click must not
        // touch the state at all.
        QSignalSpy changes(&fixture.state(), &MyHomePageState::changed);
        QTest::mouseClick(fixture.pathLabel(), Qt::LeftButton);
        TestWorkspace::settle();
        if (labelClickable) {
            QCOMPARE(fixture.state().currentDirectoryPath, root);
            QCOMPARE(fixture.pathLabel()->text(), u"当前: "_qs + QDir(root).dirName() + u" (根)");
        } else {
            QCOMPARE(changes.count(), 0);
        }

        if (backEnabled) {
            // A fresh panel is needed because the click on the label has already taken the first
            // one to the root.
            PanelFixture again(root, currentPath);
            QTest::mouseClick(again.backButton(), Qt::LeftButton);
            TestWorkspace::settle();
            QCOMPARE(again.state().currentDirectoryPath, upTo.isEmpty() ? root : QDir(root).filePath(upTo));
        }
    }

    void rowsShowTheEntriesInTheirOrder()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFolder(root + u"/Zeta"_qs);
        makeFolder(root + u"/beta"_qs);
        makeFile(root + u"/alpha.txt"_qs);
        makeFile(root + u"/Beta.txt"_qs);
        makeFolder(root + u"/.qzr_prompts"_qs);
        PanelFixture fixture(root);
        // Folders come before files, and letter case is ignored within each group. By character
        // code Zeta would stand before beta, and Beta.txt before alpha.txt.
        QCOMPARE(fixture.rowNames(), QStringList({u"beta"_qs, u"Zeta"_qs, u"alpha.txt"_qs, u"Beta.txt"_qs}));
        // The bar is expected even though the list has just four rows.
        QVERIFY(fixture.entryView()->verticalScrollBar()->isVisible());
        const QModelIndex folder = fixture.entryIndex(u"beta"_qs);
        const QModelIndex file = fixture.entryIndex(u"alpha.txt"_qs);
        // An invalid value means the row has no check box. A file that is not ticked returns a
        // valid Unchecked, so validity tells folders and files apart.
        QVERIFY(!folder.data(Qt::CheckStateRole).isValid());
        QCOMPARE(file.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QCOMPARE(file.data(EntryListModel::PathRole).toString(), QDir(root).filePath(u"alpha.txt"_qs));
    }

    void thePromptFolderIsNeverARowAndANamelessEntryShowsItsPath()
    {
        QTemporaryDir project;
        PanelFixture fixture(project.path());
        const QString prompts = QDir(project.path()).filePath(u".qzr_prompts"_qs);
        // The entries are set by hand, so the rows depend on the panel's own filtering and not on
        // what a disk listing leaves out. The last two share one path and differ only in the
        // folder flag: three entries give two rows. The path "/" has no last part to use as a
        // name.
        fixture.state().setState([&] {
            fixture.state().directoryEntries = {{u"/"_qs, true}, {prompts, true}, {prompts, false}};
        });
        QCOMPARE(fixture.rowNames(), QStringList({u"/"_qs, u".qzr_prompts"_qs}));
        QVERIFY(fixture.entryIndex(u".qzr_prompts"_qs).data(Qt::CheckStateRole).isValid()); // the file stays
    }

    void aClickOpensAFolderAndTicksAFile()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString first = makeFile(root + u"/a.txt"_qs);
        const QString second = makeFile(root + u"/lib/b.txt"_qs);
        PanelFixture fixture(root);

        fixture.clickRow(u"a.txt"_qs);
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList{first});
        // A tick must reach the stored preferences at once, not just the state in memory.
        QCOMPARE(fixture.storedSelection(), QStringList{first});
        const QModelIndex ticked = fixture.entryIndex(u"a.txt"_qs);
        QCOMPARE(ticked.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QVERIFY(ticked.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!fixture.entryIndex(u"lib"_qs).data(Qt::FontRole).value<QFont>().bold());

        // Opening a folder keeps the ticks made elsewhere, and the folder itself is not ticked.
        fixture.clickRow(u"lib"_qs);
        QCOMPARE(fixture.state().currentDirectoryPath, QDir(root).filePath(u"lib"_qs));
        QCOMPARE(fixture.rowNames(), QStringList{u"b.txt"_qs});
        // A click on the box must toggle once. If it also counted as a click on the row, the two
        // toggles would cancel out and b.txt would stay unticked.
        fixture.clickCheckBox(u"b.txt"_qs);
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList({first, second}));
        QCOMPARE(fixture.storedSelection(), QStringList({first, second}));

        // The count covers the whole selection, including a.txt, which is not among the rows of
        // lib.
        QCOMPARE(fixture.deselectAllButton()->text(), u"取消全选 (2)"_qs);
        QVERIFY(fixture.deselectAllButton()->isVisible());
        QVERIFY(fixture.selectedSection()->isVisible());
        QCOMPARE(fixture.find<QLabel>(u"selectedFilesTitleLabel"_qs)->text(), u"已选文件:"_qs);
        // Files are listed in the order they were ticked, by their path from the root. The full
        // path is left to the tooltip.
        QCOMPARE(fixture.selectedLabels(), QStringList({u"a.txt"_qs, nativeJoin({u"lib"_qs, u"b.txt"_qs})}));
        QCOMPARE(fixture.selectedView()->model()->index(1, 0).data(Qt::ToolTipRole).toString(), second);

        // A second click on either the row or its check box unticks.
        fixture.clickRow(u"b.txt"_qs);
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList{first});
        // The row click has unticked b.txt, so these two clicks tick it and untick it again.
        fixture.clickCheckBox(u"b.txt"_qs);
        fixture.clickCheckBox(u"b.txt"_qs);
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList{first});
        QCOMPARE(fixture.storedSelection(), QStringList{first});
    }

    void aLongPress_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("folder: nothing") << u"lib"_qs << QStringList{};
        QTest::newRow("file: ticks") << u"a.txt"_qs << QStringList{u"a.txt"_qs};
    }

    void aLongPress()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, ticked);
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/a.txt"_qs);
        makeFile(root + u"/lib/b.txt"_qs);
        PanelFixture fixture(root);
        fixture.longPressRow(row);
        // A long press must not open the folder, so the current folder stays the root in both
        // rows.
        QCOMPARE(fixture.state().currentDirectoryPath, root);
        QStringList expected;
        // The rows hold bare names because the root's path is not known when they are made.
        for (const QString& name : ticked)
            expected.append(QDir(root).filePath(name));
        QCOMPARE(fixture.state().selectedFilePaths.toList(), expected);
    }

    void tickingRepaintsOnlyItsRowAndKeepsTheRows()
    {
        QTemporaryDir project;
        const QString root = project.path();
        // Padding to two digits makes the order by name equal the order by number, so file07.txt
        // is row 7.
        for (int i = 0; i < 50; ++i)
            makeFile(root + u"/file%1.txt"_qs.arg(i, 2, 10, QChar(u'0')));
        PanelFixture fixture(root);
        const QAbstractItemModel* model = fixture.entryView()->model();
        // A reset would make the view drop its current row and scroll position, so a tick has to
        // arrive as a plain data change.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);

        fixture.clickRow(u"file07.txt"_qs);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        // The first two arguments of dataChanged are the top left and bottom right index. Both
        // being row 7 means that no other row is repainted.
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 7);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), 7);

        changes.clear();
        // The callback alters nothing, so the model has to find its rows unchanged and stay
        // silent.
        fixture.state().setState([] {}); // a change elsewhere in the workspace
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 0);
    }

    void clearingTheSelection_data()
    {
        QTest::addColumn<QString>("button");
        // The rows hold object names. Both buttons must end in the same state, although one
        // belongs to the entries and the other to the ticked files.
        QTest::newRow("deselect all") << u"deselectAllButton"_qs;
        QTest::newRow("clear") << u"clearSelectionButton"_qs;
    }

    void clearingTheSelection()
    {
        QFETCH(QString, button);
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/a.txt"_qs);
        makeFile(root + u"/b.txt"_qs);
        PanelFixture fixture(root);
        fixture.clickRow(u"a.txt"_qs);
        fixture.clickRow(u"b.txt"_qs);
        // Looked up after the ticks, since the ticked-files section is hidden while the selection
        // is empty.
        auto* clear = fixture.find<QPushButton>(u"clearSelectionButton"_qs);
        QCOMPARE(clear->text(), u"清空"_qs);
        QCOMPARE(clear->palette().color(QPalette::ButtonText), theme::error);

        QTest::mouseClick(fixture.find<QPushButton>(button), Qt::LeftButton);
        TestWorkspace::settle();
        // An emptied selection has to show everywhere at once: in the state, the stored
        // preferences, both hidden parts of the panel and the row's check box.
        QVERIFY(fixture.state().selectedFilePaths.isEmpty());
        QCOMPARE(fixture.storedSelection(), QStringList{});
        QVERIFY(!fixture.deselectAllButton()->isVisible());
        QVERIFY(!fixture.selectedSection()->isVisible());
        QCOMPARE(fixture.entryIndex(u"a.txt"_qs).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    }

    // The deselect-all button keeps its room while hidden: the first tick moves no row, so a
    // quick second click lands on the row that was aimed at.
    void theFirstTickMovesNoRow()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFile(root + u"/a.txt"_qs);
        makeFile(root + u"/b.txt"_qs);
        PanelFixture fixture(root);
        // visualRect counts from the list's viewport. Mapping it to the panel also catches a move
        // of the whole list, which viewport coordinates alone would not show.
        const auto rowTop = [&](const QString& name) {
            return fixture.entryView()->viewport()->mapTo(
                fixture.panel.get(), fixture.entryView()->visualRect(fixture.entryIndex(name)).topLeft());
        };
        const QPoint before = rowTop(u"b.txt"_qs);
        // Hidden before the click and visible after it: without both checks, an unchanged position
        // would prove nothing.
        QVERIFY(!fixture.deselectAllButton()->isVisible());
        fixture.clickRow(u"a.txt"_qs);
        QVERIFY(fixture.deselectAllButton()->isVisible());
        QCOMPARE(rowTop(u"b.txt"_qs), before);
    }

    void theCrossRemovesOneTickedFile()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString a = makeFile(root + u"/a.txt"_qs);
        makeFile(root + u"/b.txt"_qs);
        const QString c = makeFile(root + u"/c.txt"_qs);
        PanelFixture fixture(root);
        fixture.clickRow(u"a.txt"_qs);
        fixture.clickRow(u"b.txt"_qs);
        fixture.clickRow(u"c.txt"_qs);

        QListView* list = fixture.selectedView();
        QVERIFY(list->verticalScrollBar()->isVisible());
        // The view's own function gives the place of the cross within row 1, which is b.txt, so
        // the test follows any change of layout.
        const QRect cross = SelectedFilesView::removeButtonRect(list->visualRect(list->model()->index(1, 0)));
        // The help event is sent directly, which spares the wait for a hover. It goes to the
        // viewport, where item views receive their mouse and help events, and carries both the
        // local and the global position.
        QHelpEvent help(QEvent::ToolTip, cross.center(), list->viewport()->mapToGlobal(cross.center()));
        QApplication::sendEvent(list->viewport(), &help);
        QCOMPARE(QToolTip::text(), u"移除"_qs);
        // The same row, but at x 40, away from the cross: here the tooltip is the file's path.
        QHelpEvent lineHelp(QEvent::ToolTip, QPoint(40, cross.center().y()),
                            list->viewport()->mapToGlobal(QPoint(40, cross.center().y())));
        QApplication::sendEvent(list->viewport(), &lineHelp);
        QCOMPARE(QToolTip::text(), QDir(root).filePath(u"b.txt"_qs));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cross.center());
        TestWorkspace::settle();
        // The files that remain keep their order, in the state as well as in the stored list.
        QCOMPARE(fixture.state().selectedFilePaths.toList(), QStringList({a, c}));
        QCOMPARE(fixture.storedSelection(), QStringList({a, c}));
        QCOMPARE(fixture.selectedLabels(), QStringList({u"a.txt"_qs, u"c.txt"_qs}));
        QCOMPARE(fixture.deselectAllButton()->text(), u"取消全选 (2)"_qs);
        // A click on the line itself removes nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, cross.center().y()));
        // After the removal c.txt has moved up to this height, so it is the line that was clicked
        // and has to stay.
        TestWorkspace::settle();
        QCOMPARE(fixture.state().selectedFilePaths.size(), 2);
    }

    void storedSelectionsOutsideTheRootOrNowFolders()
    {
        QTemporaryDir project;
        QTemporaryDir elsewhere;
        const QString root = project.path();
        const QString inside = makeFile(root + u"/src/main.c"_qs);
        const QString outside = makeFile(elsewhere.path() + u"/notes.txt"_qs);
        const QString nowAFolder = makeFolder(root + u"/was_a_file"_qs);
        // The selection comes from stored preferences, which may name files outside the root or
        // paths that have since become folders. Neither can be ticked by a click within this
        // project.
        PanelFixture fixture(QJsonObject{{u"initialDirectoryPath"_qs, root},
                                         {u"selectedPaths"_qs, QJsonArray{outside, nowAFolder, inside}}});
        // Three paths are stored but two lines shown: the folder is left out. The file outside the
        // root has no relative path, so its full path is the label.
        QCOMPARE(fixture.selectedLabels(), QStringList({outside, nativeJoin({u"src"_qs, u"main.c"_qs})}));
        QCOMPARE(fixture.selectedView()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), outside);
        // The count still includes the folder, so it can be higher than the number of lines.
        QCOMPARE(fixture.deselectAllButton()->text(), u"取消全选 (3)"_qs);
        // The folder is drawn ticked among the entries, without a check box.
        const QModelIndex folder = fixture.entryIndex(u"was_a_file"_qs);
        QVERIFY(folder.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!folder.data(Qt::CheckStateRole).isValid());
    }

    void modeOptions_data()
    {
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("modeAfter"); // empty: nothing may be stored
        QTest::newRow("manual again") << u"manual"_qs << u"manualModeRadioButton"_qs << u""_qs;
        QTest::newRow("automatic refused") << u"manual"_qs << u"automaticModeRadioButton"_qs << u""_qs;
        // The only row in which a click changes the mode, and so the only one that may write the
        // preferences.
        QTest::newRow("back to manual") << u"automatic"_qs << u"manualModeRadioButton"_qs << u"manual"_qs;
    }

    void modeOptions()
    {
        QFETCH(QString, storedMode);
        QFETCH(QString, clicked);
        QFETCH(QString, modeAfter);
        PanelFixture fixture(QJsonObject{{u"directoryMode"_qs, storedMode}});
        auto* manual = fixture.find<QRadioButton>(u"manualModeRadioButton"_qs);
        auto* automatic = fixture.find<QRadioButton>(u"automaticModeRadioButton"_qs);
        // A stored automatic mode is shown as checked even though its button does not accept
        // clicks.
        QCOMPARE(automatic->isChecked(), storedMode == u"automatic"_qs);
        QCOMPARE(manual->isChecked(), storedMode == u"manual"_qs);

        // With the file gone, its mere existence later tells whether a click stored something,
        // even if the value written were the same as before.
        QVERIFY(QFile::remove(fixture.workspace.preferencesPath()));
        // On the radio itself, and on its label.
        auto* radio = fixture.find<QRadioButton>(clicked);
        // x 8 falls on the round indicator and half the width on the text beside it. In the last
        // row the first click already changes the mode, so the second one meets a mode that is
        // set.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->width() / 2, radio->height() / 2));
        TestWorkspace::settle();
        if (modeAfter.isEmpty()) {
            QVERIFY(!QFile::exists(fixture.workspace.preferencesPath()));
        } else {
            QCOMPARE(fixture.workspace.storedPreferences()[u"directoryMode"_qs].toString(), modeAfter);
        }
        // Where nothing may be stored, the stored mode has to stay the one shown.
        const QString shown = modeAfter.isEmpty() ? storedMode : modeAfter;
        QCOMPARE(manual->isChecked(), shown == u"manual"_qs);
        QCOMPARE(automatic->isChecked(), shown == u"automatic"_qs);
        QCOMPARE(fixture.state().directoryMode,
                 shown == u"manual"_qs ? DirectoryMode::manual : DirectoryMode::automatic);
    }

    void busyWhileListingAndEmptyAfterAFailure()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFolder(root + u"/gone"_qs);
        makeFile(root + u"/a.txt"_qs);
        PanelFixture fixture(root);
        // Removed after the panel has listed the root, so the row is still there to click while
        // its folder is not.
        QVERIFY(QDir(root + u"/gone"_qs).removeRecursively());

        // Setting the flag by hand holds the busy page in place for the check, with no real
        // listing that could end too early.
        fixture.state().setState([&] { fixture.state().isLoading = true; });
        QCOMPARE(fixture.shownEntryPage(), fixture.find<QProgressBar>(u"loadingIndicator"_qs)->parentWidget());
        fixture.state().setState([&] { fixture.state().isLoading = false; });

        // The failed listing has to do three things: report the path, empty the list and leave the
        // current folder alone.
        fixture.clickRow(u"gone"_qs);
        QVERIFY(
            fixture.workspace.platform.hasMessage(u"加载目录内容失败: 目录不存在或无法访问: "_qs + root + u"/gone"));
        auto* empty = fixture.find<QLabel>(u"entryListEmptyLabel"_qs);
        QCOMPARE(fixture.shownEntryPage(), empty);
        QCOMPARE(empty->text(), emptyFolderText);
        // The path line stays at the root although its rows are gone: a.txt still exists but is no
        // longer shown.
        QCOMPARE(fixture.pathLabel()->text(), u"当前: "_qs + QDir(root).dirName() + u" (根)");
    }

    void theListStartsAtTheTopAfterEachListing()
    {
        QTemporaryDir project;
        const QString root = project.path();
        for (int i = 0; i < 100; ++i)
            makeFile(root + u"/file%1.txt"_qs.arg(i, 3, 10, QChar(u'0')));
        makeFile(root + u"/zz/inner.txt"_qs);
        // Starts in the subfolder so that a file can be ticked there before the long list of the
        // root is shown.
        PanelFixture fixture(root, root + u"/zz");
        fixture.clickRow(u"inner.txt"_qs); // the section takes its three eighths from now on
        QTest::mouseClick(fixture.pathLabel(), Qt::LeftButton);
        TestWorkspace::settle();
        QScrollBar* bar = fixture.entryView()->verticalScrollBar();
        // Without this check a list too short to scroll would pass, since its bar stays at 0
        // anyway.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // The same folder is listed again, so the return to the top must come from the listing
        // itself and not from a change of folder.
        fixture.state()._loadDirectoryContents(root);
        TestWorkspace::settle();
        QCOMPARE(bar->value(), 0);

        // The entry box and the ticked-files section share the height five to three.
        const int entries = fixture.find<QWidget>(u"entryBox"_qs)->height();
        const int section = fixture.selectedSection()->height();
        // Five to three means that three times the entries' height equals five times the
        // section's. Heights of 500 and 300 give a difference of 0. The allowance of 40 lets the
        // section be 8 pixels off: 308 still passes, 309 gives 45 and fails.
        QVERIFY2(qAbs(entries * 3 - section * 5) <= 5 * 8, qPrintable(u"%1 : %2"_qs.arg(entries).arg(section)));
    }
};

// These tests need widgets, so this macro creates a QApplication. The moc file has to be included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestFileListPanel)
#include "test_file_list_panel.moc"
