#include "app/help_dialog.h"
#include "app/main_window.h"
#include "app/message_bar.h"
#include "app/title_bar.h"
#include "common/debug_console.h"
#include "settings/preferences_store.h"
#include "support/memory_secret_store.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {
struct Window
{
    Window()
        : preferences(config.filePath(u"preferences.json"_qs))
        , state(platform, preferences, secrets)
        , page(state, platform)
    {
        page.applyInitialWindowOptions();
        state.initState();
        page.applyFinalWindowOptionsAndShow();
        TestWorkspace::settle();
    }
    template <typename T>
    T* find(const QString& name) const
    {
        return page.findChild<T*>(name);
    }

    QTemporaryDir config;
    PreferencesStore preferences;
    MemorySecretStore secrets;
    QtPlatformServices platform;
    MyHomePageState state;
    MyHomePage page;
};
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    // Both pickers open a real file dialog over the window: a cancel gives nothing, a choice
    // gives its path.
    void pickersGiveTheChosenPath_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("accept");
        QTest::newRow("folder chosen") << true << true;
        QTest::newRow("folder cancelled") << true << false;
        QTest::newRow("image chosen") << false << true;
        QTest::newRow("image cancelled") << false << false;
    }

    void pickersGiveTheChosenPath()
    {
        QFETCH(bool, folder);
        QFETCH(bool, accept);
        Window window;
        QTemporaryDir dir;
        const QString image = dir.filePath(u"shot.png"_qs);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QCoro::Task<std::optional<QString>> picking = folder
            ? window.platform.pickDirectory(u"请选择工作目录"_qs, dir.path())
            : window.platform.pickImageFile(u"选择截图"_qs, u"图片 (*.png)"_qs);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.page.findChild<QFileDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->fileMode(), folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
        const QString chosen = folder ? dir.path() : image;
        if (accept) {
            dialog->selectFile(chosen);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its accept()
        } else {
            dialog->reject();
        }
        const std::optional<QString> picked = finish(std::move(picking));
        QCOMPARE(picked, accept ? std::optional<QString>(chosen) : std::nullopt);
    }

    void frameAndTitleBar()
    {
        Window window;
        QVERIFY(window.page.isVisible());
        QCOMPARE(window.page.size(), QSize(1200, 650));
        QCOMPARE(window.page.minimumSize(), QSize(900, 500));
        QCOMPARE(window.page.windowTitle(), u"Tavrin v0.1.317"_qs);
        QVERIFY(window.page.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window.find<QWidget>(u"titleBar"_qs)->height(), 32);

        auto* help = window.find<QToolButton>(u"helpButton"_qs);
        auto* logout = window.find<QToolButton>(u"logoutButton"_qs);
        QCOMPARE(help->toolTip(), u"使用说明"_qs);
        QCOMPARE(logout->toolTip(), u"注销登录"_qs);
        QVERIFY(window.find<QAbstractButton>(u"minimizeButton"_qs)->isVisible());
        QVERIFY(window.find<QAbstractButton>(u"maximizeButton"_qs)->isVisible());
        QVERIFY(window.find<QAbstractButton>(u"closeButton"_qs)->isVisible());
        QVERIFY(!logout->isVisible());

        window.state.setState([&] { window.state.isLoggedIn = true; });
        QVERIFY(logout->isVisible());
        QVERIFY(logout->x() < help->x());
        window.state.setState([&] { window.state.isLoggedIn = false; });
        QVERIFY(!logout->isVisible());
    }

    void theLogoutButtonLogsOutAtOnce()
    {
        Window window;
        window.state.setState([&] {
            window.state.isLoggedIn = true;
            window.state.userPhoneNumber = u"138"_qs;
            window.state.userApiToken = u"t"_qs;
        });
        window.secrets.entries.insert(u"userApiToken"_qs, u"t"_qs);
        auto* logout = window.find<QToolButton>(u"logoutButton"_qs);
        QTest::mouseClick(logout, Qt::LeftButton);
        QTRY_VERIFY(!window.secrets.entries.contains(u"userApiToken"_qs));
        QVERIFY(!window.state.isLoggedIn);
        QVERIFY(!logout->isVisible());
        QCOMPARE(window.page.messageBar()->text(), u"已成功注销"_qs);
        QCOMPARE(window.page.messageBar()->tone(), MessageTone::logout);
    }

    void panelsKeepTheirProportions_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("start size") << 1200;
        QTest::newRow("narrow") << 900;
        QTest::newRow("wide") << 1802;
    }
    void panelsKeepTheirProportions()
    {
        QFETCH(int, width);
        Window window;
        window.page.resize(width, 650);
        QCoreApplication::processEvents();
        const int left = window.find<QWidget>(u"fileListPanel"_qs)->width();
        const int middle = window.find<QWidget>(u"requestPanel"_qs)->width();
        const int right = window.find<QWidget>(u"promptViewerPanel"_qs)->width();
        const int available = width - 2 /* border */ - 2 /* dividers */;
        QCOMPARE(left + middle + right, available);
        QVERIFY(qAbs(left - available * 3 / 10) <= 1);
        QVERIFY(qAbs(middle - available * 4 / 10) <= 1);
        QVERIFY(qAbs(right - available * 3 / 10) <= 1);
    }

    void helpDialogShowsTheStepsAndCloses()
    {
        Window window;
        QTest::mouseClick(window.find<QToolButton>(u"helpButton"_qs), Qt::LeftButton);
        auto* dialog = window.page.findChild<HelpDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"使用步骤"_qs);
        QCOMPARE(dialog->text(),
                 u"1. 选择工作目录\n2. 浏览并选择文件\n3. 输入项目介绍 (可选)\n4. 输入问题或需求\n"
                 u"5. 选择发送方式和生成方法\n6. 点击“生成提示词”\n7. 在右侧查看、编辑或选择历史提示词\n"
                 u"8. 点击复制按钮，粘贴到大模型网站发送\n\n--QZR v0.1.317"_qs);
        QPointer<HelpDialog> watched(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"helpOkButton"_qs), Qt::LeftButton);
        QTRY_VERIFY(!watched || !watched->isVisible());
    }

    // A press inside the help dialog leaves it open; a press on the window outside it closes it.
    void aPressOutsideClosesTheHelpDialog()
    {
        Window window;
        QTest::mouseClick(window.find<QToolButton>(u"helpButton"_qs), Qt::LeftButton);
        QPointer<HelpDialog> dialog = window.page.findChild<HelpDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        const auto press = [](QWidget* target, QPoint local) {
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(target->mapToGlobal(local)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        press(dialog, QPoint(5, 5));
        QVERIFY(dialog->isVisible());
        const QPoint outside = window.page.mapFromGlobal(dialog->geometry().bottomRight() + QPoint(20, 20));
        QVERIFY(window.page.rect().contains(outside));
        press(&window.page, outside);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    void aNarrowWindowCutsTheTitleButKeepsTheButtons()
    {
        Window window;
        auto* close = window.find<QAbstractButton>(u"closeButton"_qs);
        const QSize buttonSize = close->size();
        window.page.setMinimumSize(0, 0);
        window.page.resize(260, 400);
        QCoreApplication::processEvents();
        QCOMPARE(close->size(), buttonSize);
        QVERIFY(close->geometry().right() <= window.find<QWidget>(u"titleBar"_qs)->width());
        QVERIFY(window.find<QWidget>(u"titleLabel"_qs)->width() < 120);
    }

    void messagesAppearAtTheBottomInTheirColour()
    {
        Window window;
        window.platform.showMessage(u"保存改动失败: x"_qs, MessageTone::error, 4s);
        MessageBar* bar = window.page.messageBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), u"保存改动失败: x"_qs);
        QCOMPARE(bar->tone(), MessageTone::error);
        QCOMPARE(bar->geometry().bottom(), window.page.height() - 2);
    }

    void theCloseButtonSavesAndThenClosesTheWindow()
    {
        Window window;
        window.state.setState([&] { window.state.sendMode = SendMode::compressedAndAnonymized; });
        QTest::mouseClick(window.find<QAbstractButton>(u"closeButton"_qs), Qt::LeftButton);
        // The handler has not finished: the window stays until the save is done.
        QVERIFY(window.page.isVisible());
        QTRY_VERIFY(!window.page.isVisible());
        PreferencesStore reread(window.preferences.filePath());
        reread.reload();
        QCOMPARE(reread.readText(u"sendMode"), u"compressedAndAnonymized"_qs);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
