/*
 * Paints a title-bar button by hand from its kind, a colour set and two pieces of state: the hover
 * flag kept here by the enter and leave events, and the pressed state kept by QAbstractButton,
 * which also emits clicked. A change of kind or hover asks for a repaint, and paintEvent works
 * everything out afresh.
 */
#include "app/window_button.h"

#include <QPainter>

namespace tavrin {

WindowButton::WindowButton(Kind kind, const WindowButtonColors& colors, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_colors(colors)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void WindowButton::setKind(Kind kind)
{
    m_kind = kind;
    update();
}

void WindowButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed is tested before hovered, since a pressed button normally has the pointer over it as
    // well.
    const QColor fill
        = isDown() ? m_colors.pressedBackground : (m_hovered ? m_colors.hoverBackground : m_colors.restBackground);
    painter.fillRect(rect(), fill);

    const QColor iconColor = isDown() && m_colors.pressedIcon ? *m_colors.pressedIcon : m_colors.icon;
    painter.setPen(QPen(iconColor, 1.2));
    const QPointF centre = QRectF(rect()).center();
    const qreal half = 5;
    switch (m_kind) {
    case Kind::minimize:
        painter.drawLine(QPointF(centre.x() - half, centre.y()), QPointF(centre.x() + half, centre.y()));
        break;
    case Kind::maximize:
        painter.drawRect(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half));
        break;
    case Kind::restore:
        // In a 46 by 32 button the centre is (23, 16): the front square runs from (18, 13) to (26,
        // 21), and the polyline draws only the part of a second square, (20, 11) to (28, 19), that
        // shows behind it.
        painter.drawRect(QRectF(centre.x() - half, centre.y() - half + 2, 2 * half - 2, 2 * half - 2));
        painter.drawPolyline(QPolygonF{
            QPointF(centre.x() - half + 2, centre.y() - half + 2), QPointF(centre.x() - half + 2, centre.y() - half),
            QPointF(centre.x() + half, centre.y() - half), QPointF(centre.x() + half, centre.y() + half - 2),
            QPointF(centre.x() + half - 2, centre.y() + half - 2)});
        break;
    case Kind::close:
        painter.drawLine(QPointF(centre.x() - half, centre.y() - half), QPointF(centre.x() + half, centre.y() + half));
        painter.drawLine(QPointF(centre.x() - half, centre.y() + half), QPointF(centre.x() + half, centre.y() - half));
        break;
    }
}

} // namespace tavrin
