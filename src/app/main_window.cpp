/*
 * Builds the main screen and connects its parts: title bar, three panels, message bar and the
 * layers over them. Clicks in the title bar go to the state or to the window itself, platform
 * signals go to the message bar, and a change of state redraws the title bar. Showing takes two
 * calls, the initial window options and then the final ones. Closing takes two passes, the first
 * refused and handed to the platform, the second let through by m_closeAllowed.
 */
#include "app/main_window.h"

#include "app/dialog_layer.h"
#include "app/edge_resizer.h"
#include "app/help_dialog.h"
#include "app/message_bar.h"
#include "app/screen_tab_order.h"
#include "app/theme.h"
#include "app/title_bar.h"
#include "browser/file_list_panel.h"
#include "panels/full_screen_editor.h"
#include "panels/prompt_viewer_panel.h"
#include "panels/request_panel.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrin {

namespace {
QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedWidth(1);
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // line would not show its own colour.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme::divider);
    line->setPalette(palette);
    return line;
}

// Panels share the width by their stretch alone, whatever their content asks for.
QWidget* panelSlot(QWidget* panel, const QString& objectName)
{
    panel->setObjectName(objectName);
    // Ignored drops the width hint from the layout's sums, so a long file name or prompt cannot
    // widen its panel at the cost of the others.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return panel;
}
} // namespace

MyHomePage::MyHomePage(MyHomePageState& state, QtPlatformServices& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_state(state)
    , m_platform(platform)
    , m_titleBar(new TitleBar(state.appTitle, this))
    , m_messageBar(new MessageBar(this))
{
    setObjectName(u"mainWindow"_qs);
    setAttribute(Qt::WA_StyledBackground);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1); // room for the border
    frame->setSpacing(0);
    frame->addWidget(m_titleBar);

    auto* workArea = new QWidget(this);
    workArea->setObjectName(u"workArea"_qs);
    workArea->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(workArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* fileList = panelSlot(new FileListPanel(state, workArea), u"fileListPanel"_qs);
    auto* request = panelSlot(new RequestPanel(state, workArea), u"requestPanel"_qs);
    auto* viewer = panelSlot(new PromptViewerPanel(state, workArea), u"promptViewerPanel"_qs);
    // At a window width of 1200, the border and the two dividers take 4 pixels; the other 1196
    // split 3 : 4 : 3 into about 359, 478 and 359, unless a panel's minimum width prevents it.
    row->addWidget(fileList, 3);
    row->addWidget(divider(workArea));
    row->addWidget(request, 4);
    row->addWidget(divider(workArea));
    row->addWidget(viewer, 3);
    frame->addWidget(workArea, 1);
    // Below the panels, never over them: a message must not hide a field.
    frame->addWidget(m_messageBar);
    auto* tabOrder = new ScreenTabOrder({fileList, request, viewer});
    connect(&m_state, &MyHomePageState::changed, tabOrder, &ScreenTabOrder::applySoon);

    // Above everything, title bar included; hidden until the editor opens.
    new FullScreenEditorLayer(state, this);
    // Dialogs are drawn above even that.
    m_dialogLayer = DialogLayer::of(this);
    // The resizer makes itself a child of the window, so it needs no pointer here and goes with
    // the window.
    new EdgeResizer(this);

    connect(m_titleBar, &TitleBar::logoutClicked, this, [this] { m_state._performLogout(); });
    connect(m_titleBar, &TitleBar::helpClicked, this, [this] { _showHelpDialog(this); });
    connect(m_titleBar, &TitleBar::minimizeClicked, this, &QWidget::showMinimized);
    connect(m_titleBar, &TitleBar::maximizeRestoreClicked, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
    connect(m_titleBar, &TitleBar::closeClicked, this, &QWidget::close);
    connect(&m_platform, &QtPlatformServices::messageRequested, this,
            [this](const QString& text, MessageTone tone, std::chrono::milliseconds duration) {
                // showMessage() raises the bar above its siblings, so the layer has to be raised
                // after it, not before.
                m_messageBar->showMessage(text, tone, duration);
                // A message shows behind the dimming of an open dialog, never over the dialog.
                m_dialogLayer->raise();
            });
    connect(&m_platform, &QtPlatformServices::messageWithdrawn, m_messageBar, &MessageBar::withdraw);
    connect(&m_platform, &QtPlatformServices::openableMessageRequested, this,
            [this](const QString& text, MessageTone tone, std::chrono::milliseconds duration,
                   const std::function<void()>& open) {
                // A non-empty `open` makes the bar create a message that runs it on a click, Enter
                // or Space; an empty one gives a plain message.
                m_messageBar->showMessage(text, tone, duration, open);
                m_dialogLayer->raise();
            });
    connect(&m_state, &MyHomePageState::changed, this, &MyHomePage::redraw);

    // This callback is the second pass of closing: with the flag set, the close event that close()
    // sends is accepted instead of being handed to the platform again.
    m_platform.attachWindow(this, [this] {
        m_closeAllowed = true;
        close();
    });
    // The title bar needs the login state now, without waiting for the first change signal.
    redraw();
}

void MyHomePage::redraw()
{
    // The panels redraw themselves on the same signal.
    m_titleBar->setLoggedIn(m_state.isLoggedIn);
}

void MyHomePage::centreOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    // The available area leaves out space such as a taskbar. For an area of 1920 by 1040 at the
    // origin, a window of 1200 by 650 gets its top left corner at (360, 195).
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MyHomePage::applyInitialWindowOptions()
{
    // The size comes before the centring, which works from the current geometry.
    resize(1200, 650);
    centreOnScreen();
    setMinimumSize(1000, 600);
}

void MyHomePage::applyFinalWindowOptionsAndShow()
{
    // Lowers the minimum of 1000 by 600 set earlier, so the user can shrink the window further
    // than its first layout allowed.
    setMinimumSize(900, 500);
    resize(1200, 650);
    centreOnScreen();
    setWindowTitle(m_state.appTitle);
    // Shown last, so that the window first appears with its final size, place and title.
    show();
}

void MyHomePage::closeEvent(QCloseEvent* event)
{
    if (m_closeAllowed) {
        event->accept();
        return;
    }
    // The close handler saves first and then destroys the window itself.
    event->ignore();
    m_platform.deliverCloseRequest();
}

void MyHomePage::changeEvent(QEvent* event)
{
    // The title bar follows the event, not the click on its button, because the window system can
    // change the state too.
    if (event->type() == QEvent::WindowStateChange)
        m_titleBar->setMaximized(isMaximized());
    QWidget::changeEvent(event);
}

void MyHomePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::background);
    QColor border = theme::primary;
    border.setAlphaF(0.8f);
    painter.setPen(border);
    // A one-pixel outline reaches one pixel past the width and height it is given. Taking one off
    // each keeps the right and bottom lines inside the window, in the margin that the layout
    // leaves free.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace tavrin
