#include "app/theme.h"
#include "browser/entry_list_model.h"
#include "browser/file_index.h"
#include "browser/selected_files_model.h"
#include "common/debug_console.h"
#include "file_list_panel_fixture.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

QString fileName(int i)
{
    return u"file_%1.txt"_qs.arg(i, 3, 10, QChar(u'0'));
}

// A root with `count` files named file_000.txt onwards.
void makeFiles(const QString& root, int count)
{
    for (int i = 0; i < count; ++i)
        makeFile(root + u'/' + fileName(i), "text\n");
}

QString budgetTextOf(const QAbstractItemModel* selected, const QString& label)
{
    for (int row = 0; row < selected->rowCount(); ++row) {
        const QModelIndex line = selected->index(row, 0);
        if (line.data().toString() == label)
            return line.data(SelectedFilesModel::BudgetTextRole).toString();
    }
    return u"<no line>"_qs;
}

} // namespace

// Holds every thread of the global pool until it goes, so that work started meanwhile waits.
class PoolHold
{
public:
    PoolHold()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        }
        m_started.acquire(m_threads);
    }
    ~PoolHold() { m_gate.release(m_threads); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

private:
    const int m_threads;
    QSemaphore m_started;
    QSemaphore m_gate;
};

class TestListingRefresh : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }
    void init() { console::setEchoToStandardError(false); }

    // Files made and deleted by another program, seen after F5 or the button: the rows that came
    // go in and the rows that went go out, while the ticks, the filter and the go-to-file index
    // follow.
    void aRefreshShowsFilesMadeAndDeletedElsewhere_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("F5") << true;
        QTest::newRow("the refresh button") << false;
    }
    void aRefreshShowsFilesMadeAndDeletedElsewhere()
    {
        QFETCH(bool, byKey);
        QTemporaryDir project;
        const QString root = project.path();
        makeFiles(root, 3);
        PanelFixture fixture(root);
        fixture.clickRow(fileName(0));
        fixture.clickRow(fileName(2));
        const QStringList ticked = fixture.state().selectedFilePaths.toList();

        makeFile(root + u"/made_elsewhere.txt"_qs, "new\n");
        QVERIFY(QFile::remove(root + u'/' + fileName(1)));
        QSignalSpy resets(fixture.entryView()->model(), &QAbstractItemModel::modelReset);
        auto* button = fixture.find<QToolButton>(u"refreshButton"_qs);
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->toolTip(), u"刷新 (F5)"_qs);
        if (byKey)
            QTest::keyClick(fixture.panel.get(), Qt::Key_F5);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        TestWorkspace::settle();

        QCOMPARE(fixture.rowNames(), QStringList({fileName(0), fileName(2), u"made_elsewhere.txt"_qs}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(fixture.state().selectedFilePaths.toList(), ticked);
        QVERIFY(fixture.entryIndex(fileName(2)).data(EntryListModel::IsTickedRole).toBool());
        QVERIFY(fixture.state().fileIndex);
        QVERIFY(fixture.state().fileIndex->relativePaths.contains(u"made_elsewhere.txt"_qs));
        QVERIFY(!fixture.state().fileIndex->relativePaths.contains(fileName(1)));
        QVERIFY(fixture.workspace.platform.messages.isEmpty());
    }

    // The list is not emptied and not reset: the row at the top and the current row stay where
    // they were, though a file came in above them.
    void aRefreshKeepsTheScrollPositionAndTheCurrentRow()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFiles(root, 80);
        PanelFixture fixture(root);
        EntryListView* view = fixture.entryView();
        view->scrollTo(fixture.entryIndex(fileName(40)), QAbstractItemView::PositionAtTop);
        view->setCurrentIndex(fixture.entryIndex(fileName(45)));
        const QString topBefore = view->indexAt(QPoint(1, 1)).data().toString();
        QCOMPARE(topBefore, fileName(40));

        makeFile(root + u"/a_first.txt"_qs);
        MyHomePageState& state = fixture.state();
        bool emptiedOnTheWay = false;
        QObject::connect(&state, &MyHomePageState::changed, &state,
                         [&] { emptiedOnTheWay |= state.isLoading || state.directoryEntries.isEmpty(); });
        finish(state.refreshListing(true));
        TestWorkspace::settle();

        QCOMPARE(fixture.rowNames().first(), u"a_first.txt"_qs);
        QCOMPARE(view->indexAt(QPoint(1, 1)).data().toString(), topBefore);
        QCOMPARE(view->currentIndex().data().toString(), fileName(45));
        QVERIFY(!emptiedOnTheWay);
        QCOMPARE(state.directoryEntries.size(), 81);
    }

    // A ticked file deleted elsewhere keeps its line, drawn as gone; one replaced by a folder
    // loses its line but still counts. The list learns both from the refresh, not from the disk
    // at each redraw.
    void aTickedFileThatWentShowsAsGoneAfterARefresh()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFiles(root, 3);
        PanelFixture fixture(root);
        fixture.clickRow(fileName(0));
        fixture.clickRow(fileName(1));
        fixture.clickRow(fileName(2));
        const QAbstractItemModel* selected = fixture.selectedView()->model();
        QVERIFY(budgetTextOf(selected, fileName(0)) != u"—"_qs);

        QVERIFY(QFile::remove(root + u'/' + fileName(0)));
        QVERIFY(QFile::remove(root + u'/' + fileName(1)));
        makeFolder(root + u'/' + fileName(1));
        fixture.state().setState([] {});
        QCOMPARE(fixture.selectedLabels(), QStringList({fileName(0), fileName(1), fileName(2)}));

        QTest::keyClick(fixture.panel.get(), Qt::Key_F5);
        TestWorkspace::settle();
        QCOMPARE(fixture.selectedLabels(), QStringList({fileName(0), fileName(2)}));
        QCOMPARE(budgetTextOf(selected, fileName(0)), u"—"_qs);
        QCOMPARE(fixture.deselectAllButton()->text(), u"取消全选 (3)"_qs);
        QCOMPARE(fixture.rowNames(), QStringList({fileName(1), fileName(2)}));
    }

    // Refreshes asked for while one runs are done once more after it, not beside it.
    void refreshesAskedForMeanwhileRunOnceMore()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFiles(root, 2);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root);

        // The refresh reads on the thread pool: held, it cannot be done before it is asked again.
        auto held = std::make_unique<PoolHold>();
        QCoro::Task<> first = state.refreshListing();
        QVERIFY(!first.isReady());
        makeFile(root + u"/made_meanwhile.txt"_qs);
        QCoro::Task<> second = state.refreshListing();
        QCoro::Task<> third = state.refreshListing(true);
        QVERIFY(second.isReady());
        QVERIFY(third.isReady());
        held.reset();
        finish(std::move(first));

        QCOMPARE(state.directoryEntries.size(), 3);
        QVERIFY(state.fileIndex->relativePaths.contains(u"made_meanwhile.txt"_qs));
        // Done: the next one runs at once again.
        held = std::make_unique<PoolHold>();
        QCoro::Task<> fourth = state.refreshListing();
        QVERIFY(!fourth.isReady());
        held.reset();
        finish(std::move(fourth));
    }

    // The folder on show went: the list says so as a failed listing does; the message only
    // when the user asked for the refresh.
    void aFolderThatWentIsAFailedListing_data()
    {
        QTest::addColumn<bool>("userAsked");
        QTest::newRow("asked by the user") << true;
        QTest::newRow("the window activated") << false;
    }
    void aFolderThatWentIsAFailedListing()
    {
        QFETCH(bool, userAsked);
        QTemporaryDir project;
        const QString root = project.path();
        const QString sub = makeFolder(root + u"/sub"_qs);
        makeFile(sub + u"/a.txt"_qs);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root, sub);
        QCOMPARE(state.directoryEntries.size(), 1);

        QVERIFY(QDir(sub).removeRecursively());
        finish(state.refreshListing(userAsked));
        QVERIFY(state.directoryEntries.isEmpty());
        QCOMPARE(state.currentDirectoryPath, sub);
        const QString message = u"加载目录内容失败: 目录不存在或无法访问: "_qs + sub;
        QCOMPARE(workspace.platform.hasMessage(message), userAsked);
    }

    // A refresh that finds a listing under way leaves the result to it.
    void aRefreshDuringAListingChangesNothing()
    {
        QTemporaryDir project;
        const QString root = project.path();
        const QString sub = makeFolder(root + u"/sub"_qs);
        makeFile(sub + u"/in_sub.txt"_qs);
        makeFile(root + u"/in_root.txt"_qs);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root);

        QCoro::Task<> refresh = state.refreshListing();
        state._loadDirectoryContents(sub);
        finish(std::move(refresh));
        TestWorkspace::settle();
        QCOMPARE(state.currentDirectoryPath, sub);
        QCOMPARE(state.directoryEntries.size(), 1);
        QCOMPARE(PathRules::host().baseName(state.directoryEntries.first().path), u"in_sub.txt"_qs);
    }

    // Coming back to the window from another one reads the folder again, with the panel inside
    // the window as it is in the program.
    void activatingTheWindowRefreshes()
    {
        QTemporaryDir project;
        const QString root = project.path();
        makeFiles(root, 1);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(root);
        QWidget window;
        auto* panel = new FileListPanel(state, &window);
        window.resize(360, 640);
        panel->resize(360, 640);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TestWorkspace::settle();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        makeFile(root + u"/made_elsewhere.txt"_qs);
        TestWorkspace::settle();
        QCOMPARE(state.directoryEntries.size(), 1);

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TestWorkspace::settle();
        QCOMPARE(state.directoryEntries.size(), 2);
    }
};

QTEST_MAIN(TestListingRefresh)
#include "test_listing_refresh.moc"
