/*
 * Keeps itself the size of its parent window by filtering that window's resize events. Painting
 * and presses each ask `card()` afresh, so the card may move or be absent between them; without
 * one, only the dimming is drawn and presses are just swallowed.
 */
#include "panels/backdrop_layer.h"

#include <QMouseEvent>
#include <QPainter>

namespace tavrin {

BackdropLayer::BackdropLayer(QWidget* window, Look look)
    : QWidget(window)
    , m_look(look)
{
    hide();
    setGeometry(window->rect());
    window->installEventFilter(this);
}

bool BackdropLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void BackdropLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, m_look.dimAlpha));
    const QWidget* lifted = card();
    if (!lifted)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, m_look.shadowRingAlpha));
    const QRectF area = lifted->geometry();
    // The rings are filled and overlap, so the shadow fades outwards: with 3 rings, the pixel next
    // to the card's side is darkened three times, the outermost once. Ring 1 with a drop of 2
    // reaches 3 pixels below the card.
    for (int ring = 1; ring <= m_look.shadowRings; ++ring) {
        const int radius = m_look.cardCornerRadius + ring;
        painter.drawRoundedRect(area.adjusted(-ring, -ring + m_look.shadowDrop, ring, ring + m_look.shadowDrop), radius,
                                radius);
    }
}

void BackdropLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QWidget* lifted = card();
    if (event->button() == Qt::LeftButton && lifted && !lifted->geometry().contains(event->position().toPoint()))
        pressedBesideCard();
}

void BackdropLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BackdropLayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QWidget's own handler would call `mousePressEvent` and report the press a second time.
    event->accept();
}

void BackdropLayer::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace tavrin
