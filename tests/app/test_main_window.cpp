#include "account/login_dialog.h"
#include "anonymize/rules_editor_dialog.h"
#include "app/application_setup.h"
#include "app/dialog_layer.h"
#include "app/edge_resizer.h"
#include "app/help_dialog.h"
#include "app/main_window.h"
#include "app/message_bar.h"
#include "app/title_bar.h"
#include "app/window_system_requests.h"
#include "common/debug_console.h"
#include "panels/panel_widgets.h"
#include "settings/preferences_store.h"
#include "support/memory_secret_store.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <QtMath>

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
    QWindow* native() const { return page.windowHandle(); }
    // The centre of a widget of the window, in the window's coordinates.
    QPoint centreOf(const QString& name) const
    {
        const QWidget* widget = find<QWidget>(name);
        return widget->mapTo(&page, widget->rect().center());
    }

    QTemporaryDir config;
    PreferencesStore preferences;
    MemorySecretStore secrets;
    QtPlatformServices platform;
    MyHomePageState state;
    MyHomePage page;
};
// Puts recorders in place of the window system's move and resize for one test.
struct WatchedWindowSystem
{
    WatchedWindowSystem()
        : saved(WindowSystemRequests::current())
    {
        WindowSystemRequests::current() = {
            [this](QWindow*) {
                ++moves;
                return true;
            },
            [this](QWindow*, Qt::Edges edges) {
                resizes.append(edges);
                return true;
            },
        };
    }
    ~WatchedWindowSystem() { WindowSystemRequests::current() = saved; }

    WindowSystemRequests saved;
    int moves = 0;
    QList<Qt::Edges> resizes;
};

enum class DialogKind { help, login, loginWhileLoggingIn, rules, answerFiles, restorePlaceholders };

// Opens one of the window's dialogs the way the program does; the task waits for it.
std::optional<QCoro::Task<>> openDialog(Window& window, DialogKind kind)
{
    switch (kind) {
    case DialogKind::help:
        QTest::mouseClick(window.native(), Qt::LeftButton, {}, window.centreOf(u"helpButton"_qs));
        return std::nullopt;
    case DialogKind::loginWhileLoggingIn:
        window.state.setState([&] { window.state.isLoggingIn = true; });
        [[fallthrough]];
    case DialogKind::login:
        return [](MyHomePageState& state) -> QCoro::Task<> { co_await state._showLoginDialog(); }(window.state);
    case DialogKind::rules:
        return _showAnonymizationRulesDialog(window.state, &window.page);
    case DialogKind::answerFiles:
        window.state.setState([&] {
            window.state.initialDirectoryPath = window.config.path();
            window.state.currentDirectoryPath = window.config.path();
        });
        QTest::mouseClick(window.native(), Qt::LeftButton, {}, window.centreOf(u"answerFilesButton"_qs));
        return std::nullopt;
    case DialogKind::restorePlaceholders:
        window.state.setState([&] { window.state.anonymizationRules = {{u"1"_qs, u"Acme"_qs, u"占位符1"_qs}}; });
        QTest::mouseClick(window.native(), Qt::LeftButton, {}, window.centreOf(u"restorePlaceholdersButton"_qs));
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(DialogKind)

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As the program sets itself up: its names, as the platform sees them, and the theme.
    void initTestCase() { setUpApplication(*qApp); }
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
        QCOMPARE(window.native()->title(), u"Tavrin v0.1.317"_qs);
        // Qt appends a display name to every native title; there is none, so the task bar
        // shows the title alone. The application keeps its own name.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(applicationTitle(), u"代码Tavrin"_qs);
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
        // Stored as the program stores it, so the workspace knows there is a token to remove.
        finish(window.state._saveState());
        QCOMPARE(window.secrets.entries.value(u"userApiToken"_qs), u"t"_qs);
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

    // Tab goes through the panels as they stand: the left one from top to bottom, then the
    // middle one, then the viewer; on one line from left to right.
    void tabFollowsTheScreen()
    {
        Window window;
        const QList<QWidget*> panels{window.find<QWidget>(u"fileListPanel"_qs),
                                     window.find<QWidget>(u"requestPanel"_qs),
                                     window.find<QWidget>(u"promptViewerPanel"_qs)};
        const auto panelOf = [&](const QWidget* widget) {
            for (int i = 0; i < panels.size(); ++i) {
                if (panels[i]->isAncestorOf(widget))
                    return i;
            }
            return -1;
        };
        auto* first = window.find<QWidget>(u"chooseDirectoryButton"_qs);
        first->setFocus(Qt::TabFocusReason);
        QList<QWidget*> visited{first};
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == first || now == visited.constLast() || panelOf(now) < 0)
                break;
            visited.append(now);
        }
        QStringList names;
        for (qsizetype i = 0; i < visited.size(); ++i) {
            // A radio inside an option goes by the option's name.
            const QWidget* named = visited[i]->objectName().isEmpty() ? visited[i]->parentWidget() : visited[i];
            names.append(named->objectName());
            if (i == 0)
                continue;
            const QWidget* before = visited[i - 1];
            const QWidget* after = visited[i];
            QVERIFY2(panelOf(before) <= panelOf(after), qPrintable(names.join(u' ')));
            if (panelOf(before) == panelOf(after)) {
                const QRect was(before->mapTo(&window.page, QPoint()), before->size());
                const QRect is(after->mapTo(&window.page, QPoint()), after->size());
                // Never back up to a line above.
                QVERIFY2(is.center().y() >= was.top(), qPrintable(names.join(u' ')));
            }
        }
        QCOMPARE(panelOf(visited.constLast()), 2);
        const QStringList inOrder{u"generateButton"_qs,   u"webSiteButton"_qs,         u"completeCodeOption"_qs,
                                  u"keyChangesOption"_qs, u"askForMoreFilesOption"_qs, u"projectIntroTextEdit"_qs,
                                  u"promptTextEdit"_qs};
        qsizetype at = -1;
        for (const QString& name : inOrder) {
            const qsizetype found = names.indexOf(name);
            QVERIFY2(found > at, qPrintable(name + u" in "_qs + names.join(u' ')));
            at = found;
        }
    }

    // At every size from the smallest up, with no screenshot, one or five, and messages
    // showing: every control is whole inside the window and over no other, keeps at least the
    // height it needs, the two text fields show three lines without scrolling, the enlarge
    // button stays off the question's scroll bar, and the messages cover no field. A window
    // too low for the middle panel scrolls it; a large one shows it all at once.
    void everySizeFitsWithoutOverlap_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("thumbnails");
        QTest::addColumn<bool>("mayScroll");
        for (const QSize size : {QSize(900, 500), QSize(1000, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            for (const int thumbnails : {0, 1, 5}) {
                const QByteArray name = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height())
                    + ", " + QByteArray::number(thumbnails) + " thumbnails";
                QTest::newRow(name.constData()) << size << thumbnails << (size.height() < 700);
            }
        }
    }
    void everySizeFitsWithoutOverlap()
    {
        QFETCH(QSize, size);
        QFETCH(int, thumbnails);
        QFETCH(bool, mayScroll);
        Window window;
        QStringList shots;
        for (int i = 0; i < thumbnails; ++i) {
            shots.append(window.config.filePath(u"screenshot_%1.png"_qs.arg(i)));
            QImage image(120, 80, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 60, 160, 220));
            QVERIFY(image.save(shots.constLast()));
        }
        window.state.setState([&] {
            window.state.isLoggedIn = true;
            window.state.sendMode = SendMode::compressedAndAnonymized;
            window.state.initialDirectoryPath = window.config.path();
            window.state.currentDirectoryPath = window.config.path();
            window.state.selectedFilePaths.insert(window.config.filePath(u"a.c"_qs));
            window.state.screenshotPaths = shots;
        });
        window.page.resize(size);
        window.platform.showMessage(u"提示词已生成并保存: prompt_20240315_142507.txt"_qs, MessageTone::standard, 4s);
        auto* question = window.find<QTextEdit>(u"promptTextEdit"_qs);
        auto* intro = window.find<QTextEdit>(u"projectIntroTextEdit"_qs);
        window.state.promptTextController->setPlainText(u"第一行\n第二行\n第三行"_qs);
        window.state.projectIntroController->setPlainText(u"第一行\n第二行\n第三行"_qs);
        TestWorkspace::settle();
        QCOMPARE(window.page.size(), size);

        const auto placed
            = [&](const QWidget* widget) { return QRect(widget->mapTo(&window.page, QPoint()), widget->size()); };
        const auto nameOf = [&](const QWidget* widget) -> QString {
            const QRect at = placed(widget);
            return widget->objectName() + u'/' + QString::fromUtf8(widget->metaObject()->className()) + u" at "
                + QString::number(at.x()) + u',' + QString::number(at.y()) + u' ' + QString::number(at.width()) + u'x'
                + QString::number(at.height());
        };
        const auto isViewport = [](const QWidget* widget) {
            auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
            return area && area->viewport() == widget;
        };
        // What is on screen of a widget: a scrolled panel shows part of its content.
        const auto shown = [&](const QWidget* widget) {
            QRect rect = placed(widget);
            for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
                if (isViewport(up))
                    rect &= placed(up);
            }
            return rect;
        };
        QList<QWidget*> controls;
        for (QWidget* widget : window.page.findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)
                || qobject_cast<ElidedLabel*>(widget) || qobject_cast<QAbstractScrollArea*>(widget)
                || qobject_cast<QLineEdit*>(widget) || widget->objectName() == u"thumbnailBox"_qs;
            if (control && widget->isVisible())
                controls.append(widget);
        }
        QStringList faults;
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const QWidget* a = controls[i];
            // Whole inside every widget that holds it up to the window, or up to the panel it
            // scrolls in: nothing is cut off.
            for (const QWidget* up = a->parentWidget(); up && !isViewport(up); up = up->parentWidget()) {
                if (!placed(up).contains(placed(a)))
                    faults.append(nameOf(a) + u" outside "_qs + nameOf(up));
            }
            // As high as it asks to be at the least: no squeezed button or label. The parts of
            // a line edit are its own.
            const QSize least = a->minimumSizeHint();
            if (least.isValid() && !qobject_cast<const QAbstractScrollArea*>(a)
                && a->minimumHeight() != a->maximumHeight() && !qobject_cast<const QLineEdit*>(a->parentWidget())
                && a->height() < least.height())
                faults.append(nameOf(a) + u" lower than "_qs + QString::number(least.height()));
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const QWidget* b = controls[j];
                if (!a->isAncestorOf(b) && !b->isAncestorOf(a) && shown(a).intersects(shown(b)))
                    faults.append(nameOf(a) + u" over "_qs + nameOf(b));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        auto* panelArea = window.find<QAbstractScrollArea>(u"requestPanelScrollArea"_qs);
        QVERIFY(panelArea);
        QScrollBar* panelBar = panelArea->verticalScrollBar();
        if (!mayScroll)
            QVERIFY(!panelBar->isVisible());

        // Three lines of each text field show without scrolling, also in the thicker frame
        // of the focused field.
        QApplication::setActiveWindow(&window.page);
        for (QTextEdit* field : {intro, question}) {
            field->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(field->hasFocus());
            QCOMPARE(field->verticalScrollBar()->maximum(), 0);
        }
        // A long question scrolls, and the enlarge button stays off its scroll bar.
        QString longQuestion;
        for (int line = 0; line < 40; ++line)
            longQuestion += u"问题的第 %1 行\n"_qs.arg(line);
        window.state.promptTextController->setPlainText(longQuestion);
        TestWorkspace::settle();
        QVERIFY(question->verticalScrollBar()->isVisible());
        auto* corner = window.find<QWidget>(u"enlargeShrinkButton"_qs);
        QVERIFY(corner->isVisible());
        QVERIFY(placed(question).contains(placed(corner)));
        QVERIFY2(!placed(corner).intersects(placed(question->verticalScrollBar())), qPrintable(nameOf(corner)));
        // At the end of the middle panel, the question is on screen whole.
        panelBar->setValue(panelBar->maximum());
        QCOMPARE(shown(question), placed(question));

        // The message takes its room below the panels: no field lies under it.
        MessageBar* bar = window.page.messageBar();
        QVERIFY(bar->isVisible());
        for (const QWidget* field : std::as_const(controls)) {
            if (qobject_cast<const QAbstractScrollArea*>(field) || qobject_cast<const QLineEdit*>(field))
                QVERIFY2(!placed(bar).intersects(shown(field)), qPrintable(nameOf(field)));
        }
    }

    // The focus shows on the dark buttons: a focused button is drawn differently.
    void theFocusIsVisibleOnADarkButton()
    {
        Window window;
        auto* button = window.find<QPushButton>(u"generateButton"_qs);
        window.find<QWidget>(u"webSiteButton"_qs)->setFocus(Qt::TabFocusReason);
        const QImage resting = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(button->grab().toImage() != resting);
    }

    void helpDialogShowsTheStepsAndCloses()
    {
        Window window;
        QTest::mouseClick(window.find<QToolButton>(u"helpButton"_qs), Qt::LeftButton);
        auto* dialog = window.page.findChild<HelpDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->title(), u"使用步骤"_qs);
        const QString text = dialog->text();
        QVERIFY2(
            text.startsWith(u"1. 选择工作目录\n2. 浏览并选择文件\n3. 输入项目介绍 (可选)\n4. 输入问题或需求\n"
                            u"5. 选择发送方式和生成方法\n6. 点击“生成提示词”\n7. 在右侧查看、编辑或选择历史提示词\n"
                            u"8. 点击复制按钮，粘贴到大模型网站发送\n\n--QZR v0.1.317\n\n更多功能\n"_qs),
            qPrintable(text));
        // The steps are followed by what the window offers beyond them, each by its name.
        for (const QString& offered : {u"Ctrl+P"_qs, u"筛选框"_qs, u"F5"_qs, u"拖放"_qs, u"勾选回答中的文件"_qs,
                                       u"还原占位符"_qs, u"应用修改"_qs})
            QVERIFY2(text.contains(u"• "_qs + offered), qPrintable(offered));
        // It opens at the steps, also when the text is longer than the dialog.
        auto* body = dialog->findChild<QTextBrowser*>(u"helpTextBrowser"_qs);
        QVERIFY(body->verticalScrollBar()->maximum() > 0);
        QCOMPARE(body->textCursor().position(), 0);
        QCOMPARE(body->verticalScrollBar()->value(), 0);
        QPointer<HelpDialog> watched(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"helpOkButton"_qs), Qt::LeftButton);
        QTRY_VERIFY(!watched || !watched->isVisible());
    }

    // Every dialog is drawn inside the window, over a layer that keeps the window from the
    // user: presses go to the layer, never to the controls under it, and the keys go to the
    // dialog. A press on the layer or Escape closes the help and login dialogs, the rules
    // editor stays. The two dialogs for the model's answer close on Escape only: a press
    // beside them would lose a pasted answer. Presses go through the window system, as a user's would.
    void dialogsAreDrawnInsideTheWindow_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("closes");
        QTest::newRow("help, press outside") << DialogKind::help << false << true;
        QTest::newRow("help, Escape") << DialogKind::help << true << true;
        QTest::newRow("login, press outside") << DialogKind::login << false << true;
        QTest::newRow("login, Escape") << DialogKind::login << true << true;
        QTest::newRow("login opened while logging in, press outside")
            << DialogKind::loginWhileLoggingIn << false << false;
        QTest::newRow("rules, press outside") << DialogKind::rules << false << false;
        QTest::newRow("rules, Escape") << DialogKind::rules << true << false;
        QTest::newRow("answer files, press outside") << DialogKind::answerFiles << false << false;
        QTest::newRow("answer files, Escape") << DialogKind::answerFiles << true << true;
        QTest::newRow("restore placeholders, press outside") << DialogKind::restorePlaceholders << false << false;
        QTest::newRow("restore placeholders, Escape") << DialogKind::restorePlaceholders << true << true;
    }

    void dialogsAreDrawnInsideTheWindow()
    {
        QFETCH(DialogKind, kind);
        QFETCH(bool, escape);
        QFETCH(bool, closes);
        Window window;
        std::optional<QCoro::Task<>> waiting = openDialog(window, kind);
        QPointer<InWindowDialog> dialog = window.page.findChild<InWindowDialog*>();
        QVERIFY(dialog && dialog->isVisible());

        // Inside the main window: no window of its own, centred over a layer that covers all.
        QCOMPARE(dialog->window(), &window.page);
        for (QWindow* topLevel : QGuiApplication::topLevelWindows())
            QVERIFY(!topLevel->isVisible() || topLevel == window.native());
        auto* layer = window.page.findChild<DialogLayer*>();
        QCOMPARE(layer->geometry(), window.page.rect());
        QCOMPARE(dialog->mapTo(&window.page, dialog->rect().center()), window.page.rect().center());
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

        // A press inside the dialog leaves it open.
        QTest::mouseClick(window.native(), Qt::LeftButton, {}, dialog->mapTo(&window.page, QPoint(6, 6)));
        QVERIFY(dialog && dialog->isOpen());

        // Tab goes round the dialog's own controls and never behind it.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        }

        // The press lands on the choose-folder button under the layer.
        const QPoint onAButton = window.centreOf(u"chooseDirectoryButton"_qs);
        QVERIFY(!dialog->geometry().contains(onAButton));
        if (escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(window.native(), Qt::LeftButton, {}, onAButton);
        TestWorkspace::settle();
        QCOMPARE(!dialog || !dialog->isVisible(), closes);
        QCOMPARE(layer->isVisible(), !closes);
        QVERIFY(!window.page.findChild<QFileDialog*>());
        if (waiting)
            QCOMPARE(waiting->isReady(), closes);
        if (!closes && dialog)
            dialog->reject();
        if (waiting)
            finish(std::move(*waiting));
    }

    // Near an edge or a corner the pointer shows the resize cursor, and a press there hands
    // the resize to the window system. Offscreen there is none, so the request is watched.
    void theEdgesResizeTheWindow_data()
    {
        QTest::addColumn<QPointF>("where"); // as a share of the window's width and height
        QTest::addColumn<int>("edges");
        QTest::addColumn<int>("cursor");
        QTest::newRow("left") << QPointF(0, 0.5) << int(Qt::LeftEdge) << int(Qt::SizeHorCursor);
        QTest::newRow("right") << QPointF(1, 0.5) << int(Qt::RightEdge) << int(Qt::SizeHorCursor);
        QTest::newRow("top, over the title bar") << QPointF(0.5, 0) << int(Qt::TopEdge) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom") << QPointF(0.5, 1) << int(Qt::BottomEdge) << int(Qt::SizeVerCursor);
        QTest::newRow("top left") << QPointF(0, 0) << int(Qt::TopEdge | Qt::LeftEdge) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom right") << QPointF(1, 1) << int(Qt::BottomEdge | Qt::RightEdge)
                                      << int(Qt::SizeFDiagCursor);
        QTest::newRow("top right, over the close button")
            << QPointF(1, 0) << int(Qt::TopEdge | Qt::RightEdge) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom left") << QPointF(0, 1) << int(Qt::BottomEdge | Qt::LeftEdge) << int(Qt::SizeBDiagCursor);
        QTest::newRow("inside") << QPointF(0.5, 0.5) << 0 << -1;
    }

    void theEdgesResizeTheWindow()
    {
        QFETCH(QPointF, where);
        QFETCH(int, edges);
        QFETCH(int, cursor);
        Window window;
        WatchedWindowSystem system;
        const QSize size = window.page.size();
        // Two pixels in from the border, within the edge's reach.
        const QPoint point(qBound(2, qRound(where.x() * size.width()), size.width() - 3),
                           qBound(2, qRound(where.y() * size.height()), size.height() - 3));

        QTest::mouseMove(window.native(), point);
        const QCursor* shown = QGuiApplication::overrideCursor();
        QCOMPARE(shown ? int(shown->shape()) : -1, cursor);
        QTest::mousePress(window.native(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(window.native(), Qt::LeftButton, {}, point);
        QCOMPARE(system.resizes, edges ? QList<Qt::Edges>{Qt::Edges(edges)} : QList<Qt::Edges>{});
        QCOMPARE(system.moves, 0);

        // Leaving the edge gives the widgets their own cursors back.
        QTest::mouseMove(window.native(), QPoint(size.width() / 2, size.height() / 2));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A press on the title bar starts no move by itself: a window manager that takes the
    // pointer at once would swallow the second click of a double click, which maximises.
    void theTitleBarMovesWhenDraggedAndMaximisesOnADoubleClick()
    {
        Window window;
        WatchedWindowSystem system;
        const QPoint start = window.centreOf(u"dragArea"_qs);
        QTest::mousePress(window.native(), Qt::LeftButton, {}, start);
        QTest::mouseMove(window.native(), start + QPoint(1, 1));
        QCOMPARE(system.moves, 0);
        QTest::mouseMove(window.native(), start + QPoint(QApplication::startDragDistance() + 4, 0));
        QCOMPARE(system.moves, 1);
        QTest::mouseRelease(window.native(), Qt::LeftButton, {}, start);

        QTest::mouseDClick(window.native(), Qt::LeftButton, {}, start);
        QVERIFY(window.page.isMaximized());
        QTest::mouseDClick(window.native(), Qt::LeftButton, {}, start);
        QVERIFY(!window.page.isMaximized());
        QCOMPARE(system.moves, 1);
        QVERIFY(system.resizes.isEmpty());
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

    // At the smallest size, with every optional control showing, each text is shown whole or
    // cut with an ellipsis that gives the whole text as its tooltip.
    void atTheSmallestSizeNoTextIsClipped()
    {
        Window window;
        window.state.setState([&] {
            window.state.isLoggedIn = true;
            window.state.sendMode = SendMode::compressedAndAnonymized;
            window.state.initialDirectoryPath = u"/projects/tool"_qs;
            window.state.currentDirectoryPath = u"/projects/tool/src/network/protocols"_qs;
            window.state.selectedFilePaths.insert(u"/projects/tool/src/network/protocols/http_connection_pool.cpp"_qs);
        });
        window.page.resize(900, 500);
        QCoreApplication::processEvents();
        QCOMPARE(window.page.size(), QSize(900, 500));

        const auto tellsItsWholeText = [](QWidget* widget, const QString& text) {
            QHelpEvent help(QEvent::ToolTip, widget->rect().center(), widget->mapToGlobal(widget->rect().center()));
            QApplication::sendEvent(widget, &help);
            const bool told = QToolTip::text() == text || widget->toolTip() == text;
            QToolTip::hideText();
            return told;
        };
        for (QWidget* widget : window.page.findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            const QString name = widget->objectName() + u' ' + QString::fromUtf8(widget->metaObject()->className());
            if (auto* label = qobject_cast<ElidedLabel*>(widget)) {
                if (label->shownText() != label->text())
                    QVERIFY2(tellsItsWholeText(label, label->text()), qPrintable(label->text()));
            } else if (auto* radio = qobject_cast<ElidedRadioButton*>(widget)) {
                if (radio->shownText() != radio->text())
                    QVERIFY2(tellsItsWholeText(radio, radio->text()), qPrintable(radio->text()));
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name + button->text()));
            } else if (auto* text = qobject_cast<QLabel*>(widget); text && !text->text().isEmpty() && !text->wordWrap()
                       && text->objectName() != u"currentPathLabel"_qs) {
                QVERIFY2(text->width() >= text->sizeHint().width(), qPrintable(name + text->text()));
            }
        }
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

    // A message that follows another at once does not hide it: each stays for its own time.
    void twoMessagesInARowAreBothShown()
    {
        Window window;
        window.platform.showMessage(u"截图上传成功"_qs, MessageTone::success, 4s);
        window.platform.showMessage(u"提示词已生成"_qs, MessageTone::standard, 3s);
        MessageBar* bar = window.page.messageBar();
        // Messages of the start-up may still show above the two.
        QCOMPARE(bar->texts().mid(bar->texts().size() - 2), QStringList({u"截图上传成功"_qs, u"提示词已生成"_qs}));
        QList<QWidget*> shown;
        for (QWidget* message : bar->findChildren<QWidget*>(u"messageLabel"_qs)) {
            if (message->isVisible())
                shown.append(message);
        }
        QCOMPARE(shown.size(), bar->texts().size());
        shown = shown.mid(shown.size() - 2);
        for (const QWidget* message : shown)
            QVERIFY(message->height() > 20);
        QVERIFY(shown[0]->geometry().bottom() < shown[1]->geometry().top());
        QCOMPARE(bar->geometry().bottom(), window.page.height() - 2);
    }

    // The notice of a wait goes when the wait ends; the messages beside it stay.
    void aWithdrawnNoticeGoesAndTheOthersStay()
    {
        Window window;
        const QString waiting = u"正在等待系统密钥环保存登录凭据……如有解锁提示，请在提示中解锁。"_qs;
        window.platform.showMessage(waiting, MessageTone::warning, 8s);
        window.platform.showMessage(u"登录成功"_qs, MessageTone::success, 4s);
        MessageBar* bar = window.page.messageBar();
        QVERIFY(bar->texts().contains(waiting));
        QCursor::setPos(window.page.mapToGlobal(QPoint(1, 1)));
        window.platform.withdrawMessage(waiting);
        QTRY_VERIFY(!bar->texts().contains(waiting));
        QVERIFY(bar->texts().contains(u"登录成功"_qs));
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
