#include "app/dialog_layer.h"
#include "app/in_window_dialog.h"
#include "app/main_window.h"
#include "app/message_bar.h"
#include "common/debug_console.h"
#include "settings/preferences_store.h"
#include "support/memory_secret_store.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWindow>
#include <cerrno>
#include <cstring>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The main window on the real platform services, with one generation made in it: a text file
// that goes in whole and a picture and a missing file that are skipped.
struct GeneratedWindow
{
    GeneratedWindow()
        : preferences(config.filePath(u"preferences.json"_qs))
        , state(platform, preferences, secrets)
        , page(state, platform)
    {
        page.applyInitialWindowOptions();
        state.initState();
        page.applyFinalWindowOptionsAndShow();
        TestWorkspace::settle();
        const QString root = project.path();
        state.setState([&] {
            state.initialDirectoryPath = root;
            state.selectedFilePaths.insert(makeFile(root + u"/src/main.c"_qs, "int main;\n"));
            state.selectedFilePaths.insert(makeFile(root + u"/logo.png"_qs, QByteArray(2048, '\x89')));
            state.selectedFilePaths.insert(root + u"/src/gone.c"_qs);
        });
        state.promptTextController->setPlainText(u"q"_qs);
        finish(state._generateAndSavePrompt());
        TestWorkspace::settle();
    }

    QLabel* reportMessage() const
    {
        for (QLabel* label : page.findChildren<QLabel*>(u"messageLabel"_qs)) {
            if (label->text().startsWith(u"已完整放入"_qs))
                return label;
        }
        return nullptr;
    }
    InWindowDialog* openDialog() const { return DialogLayer::of(const_cast<MyHomePage*>(&page))->topDialog(); }

    QTemporaryDir project;
    QTemporaryDir config;
    PreferencesStore preferences;
    MemorySecretStore secrets;
    QtPlatformServices platform;
    MyHomePageState state;
    MyHomePage page;
};

} // namespace

class TestInclusionReportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    // The account stands above the notice of the new prompt; a click on it lists the skipped
    // files with reason and size, paths relative to the root as in the prompt.
    void aClickOnTheAccountListsTheSkippedFiles()
    {
        GeneratedWindow window;
        auto* bar = window.page.findChild<MessageBar*>(u"messageBar"_qs);
        QVERIFY(bar);
        const QStringList texts = bar->texts().mid(bar->texts().size() - 2);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.first(), u"已完整放入 1 个文件，跳过 2 个: 非文本 (按扩展名) 1，文件不存在 1 (点击查看)"_qs);
        QVERIFY(texts.last().startsWith(u"提示词已生成并保存: "_qs));

        QLabel* message = window.reportMessage();
        QCOMPARE(message->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(window.page.windowHandle(), Qt::LeftButton, {},
                          message->mapTo(&window.page, message->rect().center()));
        InWindowDialog* dialog = window.openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"skippedFilesDialog"_qs);
        QCOMPARE(dialog->title(), u"跳过的文件 (2)"_qs);
        auto* list = dialog->findChild<QTableView*>(u"skippedFilesTableView"_qs);
        QAbstractItemModel* rows = list->model();
        QCOMPARE(rows->rowCount(), 2);
        const auto row = [&](int r) {
            return QStringList{rows->index(r, 0).data().toString(), rows->index(r, 1).data().toString(),
                               rows->index(r, 2).data().toString()};
        };
        QCOMPARE(row(0), (QStringList{u"logo.png"_qs, u"非文本 (按扩展名)"_qs, u"2.0 KB"_qs}));
        QCOMPARE(row(1),
                 (QStringList{u"src/gone.c"_qs,
                              u"文件不存在 ("_qs + QString::fromLocal8Bit(std::strerror(ENOENT)) + u')', u"—"_qs}));
        QCOMPARE(rows->index(1, 0).data(Qt::ToolTipRole).toString(), window.project.path() + u"/src/gone.c"_qs);

        QTest::keyClick(window.page.windowHandle(), Qt::Key_Escape);
        QVERIFY(!window.openDialog());
    }

    // The keyboard reaches the account too: with the focus on it, Space or Enter opens the list.
    void theAccountOpensFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
    }

    void theAccountOpensFromTheKeyboard()
    {
        QFETCH(int, key);
        GeneratedWindow window;
        QLabel* message = window.reportMessage();
        QVERIFY(message->focusPolicy() & Qt::TabFocus);
        message->setFocus(Qt::TabFocusReason);
        QVERIFY(message->hasFocus());
        QTest::keyClick(window.page.windowHandle(), Qt::Key(key));
        QVERIFY(window.openDialog());
        QCOMPARE(window.openDialog()->objectName(), u"skippedFilesDialog"_qs);
    }

    // Long after the messages have gone, a link beside the token total still opens the
    // list, until the next generation replaces it.
    void theLinkBesideTheTotalOpensTheListUntilTheNextGeneration()
    {
        GeneratedWindow window;
        auto* link = window.page.findChild<QPushButton*>(u"skippedFilesLinkButton"_qs);
        QVERIFY(link);
        QVERIFY(link->isVisible());
        QCOMPARE(link->text(), u"跳过 2 个文件"_qs);
        auto* total = window.page.findChild<QLabel*>(u"selectionBudgetLabel"_qs);
        QCOMPARE(link->mapTo(&window.page, QPoint()).y(), total->mapTo(&window.page, QPoint()).y());

        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(window.openDialog());
        QCOMPARE(window.openDialog()->objectName(), u"skippedFilesDialog"_qs);
        QTest::keyClick(window.page.windowHandle(), Qt::Key_Escape);
        QVERIFY(!window.openDialog());

        // The next generation, with every file there, takes the link away.
        window.state.setState([&] {
            window.state.selectedFilePaths.remove(window.project.path() + u"/src/gone.c"_qs);
            window.state.selectedFilePaths.remove(window.project.path() + u"/logo.png"_qs);
        });
        finish(window.state._generateAndSavePrompt());
        TestWorkspace::settle();
        QVERIFY(!link->isVisible());
    }

    // A message under the pointer stays where it is: the ones below it wait for the pointer
    // to leave before they go.
    void aMessageUnderThePointerDoesNotMove()
    {
        GeneratedWindow window;
        QLabel* report = window.reportMessage();
        QVERIFY(report);
        auto* bar = window.page.findChild<MessageBar*>(u"messageBar"_qs);
        window.platform.showMessage(u"一条很快就消失的消息"_qs, MessageTone::standard, std::chrono::milliseconds(50));
        QCursor::setPos(report->mapToGlobal(report->rect().center()));
        const QRect before = report->geometry();
        const QPoint placed = bar->pos();
        QTest::qWait(200);
        QVERIFY(bar->texts().contains(u"一条很快就消失的消息"_qs));
        QCOMPARE(report->geometry(), before);
        QCOMPARE(bar->pos(), placed);

        QCursor::setPos(window.page.mapToGlobal(QPoint(window.page.width() / 2, 10)));
        QTRY_VERIFY(!bar->texts().contains(u"一条很快就消失的消息"_qs));
    }
};

QTEST_MAIN(TestInclusionReportWindow)
#include "test_inclusion_report_window.moc"
