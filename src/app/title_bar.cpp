/*
 * Lays out and paints the window's title strip. Clicks on the tool and window buttons leave as the
 * bar's signals, for its owner to act on, while DragArea works on the window directly: it asks
 * WindowSystemRequests for a move and switches between maximised and normal itself. State comes
 * back in through setLoggedIn and setMaximized, so the maximise button's picture changes when the
 * new state is reported, not when the button is clicked.
 */
#include "app/title_bar.h"

#include "app/theme.h"
#include "app/window_button.h"
#include "app/window_system_requests.h"
#include "panels/panel_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWindow>
#include <optional>

namespace tavrin {

namespace {

// The title text, cut with an ellipsis when the bar gets narrow.
class ElidedTitle : public QWidget
{
public:
    ElidedTitle(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        setObjectName(u"titleLabel"_qs);
        QFont titleFont = font();
        titleFont.setPixelSize(13);
        titleFont.setWeight(QFont::Medium);
        setFont(titleFont);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    // The 2 extra pixels leave the full title a little slack, so that it is not elided at its
    // preferred width.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text) + 2, 32}; }
    // A layout may squeeze the title down to a lone ellipsis, which leaves room for the buttons in
    // a narrow window.
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(u"…"_qs) + 2, 32}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(theme::onPrimary);
        // Elided anew on each paint from the current width, so a resize needs no handling of its
        // own.
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QString m_text;
};

// Pressing and dragging moves the window; a double click maximises or restores it. The move
// goes to the window system only once the pointer has travelled past the drag distance: a
// window manager that takes over the pointer at the press would swallow the second click of
// a double click.
class DragArea : public QWidget
{
public:
    explicit DragArea(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"dragArea"_qs);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(32);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
            return;
        const QPoint travelled = event->globalPosition().toPoint() - *m_pressedAt;
        // The Manhattan length adds both axes: with a drag distance of 10, a travel of 6 across
        // and 4 down makes 10 and starts the move.
        if (travelled.manhattanLength() < QApplication::startDragDistance())
            return;
        // Forgotten before the request, so that one press asks for at most one move; further
        // motion returns at the check above.
        m_pressedAt.reset();
        if (QWindow* native = window()->windowHandle())
            WindowSystemRequests::current().startMove(native);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressedAt.reset(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Without a stored press, motion during the second click cannot start a move of a window
        // that is just changing its size.
        m_pressedAt.reset();
        if (event->button() != Qt::LeftButton)
            return;
        if (window()->isMaximized())
            window()->showNormal();
        else
            window()->showMaximized();
    }

private:
    std::optional<QPoint> m_pressedAt;
};

enum class Glyph { help, logout };

// Both pictures are laid out on an 18 by 18 grid, the size asked of drawnPixmap and set again as
// the button's icon size; a new size means changing the coordinates and both of those together.
QIcon drawIcon(Glyph glyph)
{
    return QIcon(icons::drawnPixmap(18, [glyph](QPainter& painter) {
        painter.setPen(QPen(theme::onPrimary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (glyph == Glyph::help) {
            painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
            QFont font;
            font.setPixelSize(11);
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, u"?"_qs);
            return;
        }
        // The door is left open on its right side, and the arrow runs out through that gap at half
        // the height of the grid.
        QPainterPath door;
        door.moveTo(8, 3);
        door.lineTo(4, 3);
        door.quadTo(3, 3, 3, 4);
        door.lineTo(3, 14);
        door.quadTo(3, 15, 4, 15);
        door.lineTo(8, 15);
        painter.drawPath(door);
        painter.drawLine(QPointF(7.5, 9), QPointF(15, 9));
        painter.drawPolyline(QPolygonF{QPointF(12, 6), QPointF(15, 9), QPointF(12, 12)});
    }));
}

QToolButton* iconButton(Glyph glyph, const QString& tooltip, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(drawIcon(glyph));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    // Without a focus policy, a click here does not take the focus from a field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(u"QToolButton { border: none; padding: 4px; background: transparent; }"
                          u"QToolButton:hover { background: rgba(255, 255, 255, 40); border-radius: 4px; }"_qs);
    return button;
}

// A gap is a widget rather than layout spacing so that the one beside the logout button can be
// hidden together with it.
QWidget* gap(QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setFixedWidth(4);
    return spacer;
}

} // namespace

TitleBar::TitleBar(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"titleBar"_qs);
    setFixedHeight(32);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(0);

    // Stretch 0 against 1 gives the spare width to the drag area; the title stays at its preferred
    // width until the bar gets too narrow.
    layout->addWidget(new ElidedTitle(title, this), 0);
    layout->addWidget(new DragArea(this), 1);

    m_logoutButton = iconButton(Glyph::logout, u"注销登录"_qs, u"logoutButton"_qs, this);
    m_logoutGap = gap(this);
    layout->addWidget(m_logoutButton);
    layout->addWidget(m_logoutGap);
    connect(m_logoutButton, &QToolButton::clicked, this, &TitleBar::logoutClicked);

    auto* helpButton = iconButton(Glyph::help, u"使用说明"_qs, u"helpButton"_qs, this);
    layout->addWidget(helpButton);
    layout->addWidget(gap(this));
    connect(helpButton, &QToolButton::clicked, this, &TitleBar::helpClicked);

    auto* minimizeButton = new WindowButton(WindowButton::Kind::minimize, buttonColors, this);
    minimizeButton->setObjectName(u"minimizeButton"_qs);
    m_maximizeButton = new WindowButton(WindowButton::Kind::maximize, buttonColors, this);
    m_maximizeButton->setObjectName(u"maximizeButton"_qs);
    auto* closeButton = new WindowButton(WindowButton::Kind::close, closeButtonColors, this);
    closeButton->setObjectName(u"closeButton"_qs);
    layout->addWidget(minimizeButton);
    layout->addWidget(m_maximizeButton);
    layout->addWidget(closeButton);
    connect(minimizeButton, &QAbstractButton::clicked, this, &TitleBar::minimizeClicked);
    connect(m_maximizeButton, &QAbstractButton::clicked, this, &TitleBar::maximizeRestoreClicked);
    connect(closeButton, &QAbstractButton::clicked, this, &TitleBar::closeClicked);

    // Must come after both the logout button and its gap exist, since setLoggedIn touches them;
    // the bar starts out as logged out.
    setLoggedIn(false);
}

void TitleBar::setLoggedIn(bool loggedIn)
{
    m_logoutButton->setVisible(loggedIn);
    m_logoutGap->setVisible(loggedIn);
}

void TitleBar::setMaximized(bool maximized)
{
    // The button shows what a click would do, hence the restore picture while maximised.
    m_maximizeButton->setKind(maximized ? WindowButton::Kind::restore : WindowButton::Kind::maximize);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::primary);
}

} // namespace tavrin
