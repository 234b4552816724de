/*
 * Draws each glyph with a few lines and shapes in a shared coordinate grid and wraps the result in
 * a QIcon. drawGlyph sets up the pen and an empty brush, then hands the painter to the lambda of
 * the glyph in question. A glyph is thus an outline unless its lambda sets a brush.
 */
#include "browser/file_list_icons.h"

#include "panels/panel_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace tavrin::icons {

namespace {

constexpr int side = 18;

// One glyph on an 18 × 18 grid, drawn at twice the resolution for high-density screens.
QPixmap drawGlyph(const QColor& colour, const std::function<void(QPainter&)>& draw)
{
    // The pen's 1.6 is in grid units, like the coordinates. A lambda may change the painter's
    // settings, as folder does to fill its shape.
    return drawnPixmap(side, [&](QPainter& painter) {
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter);
    });
}

// Runs down the left side, along the bottom and back over the top, where the tab rises from 6.5 to
// 4. Closing the path adds the short edge from (2, 4) to (2, 5).
QPainterPath folderOutline()
{
    QPainterPath path;
    path.moveTo(2, 5);
    path.lineTo(2, 14.5);
    path.lineTo(16, 14.5);
    path.lineTo(16, 6.5);
    path.lineTo(9, 6.5);
    path.lineTo(7.5, 4);
    path.lineTo(2, 4);
    path.closeSubpath();
    return path;
}

// Two subpaths: the page with its corner cut from (11, 2) to (15, 6), and the fold, whose lines
// meet at (11, 6).
QPainterPath documentOutline()
{
    QPainterPath path;
    path.moveTo(4, 2);
    path.lineTo(11, 2);
    path.lineTo(15, 6);
    path.lineTo(15, 16);
    path.lineTo(4, 16);
    path.closeSubpath();
    path.moveTo(11, 2);
    path.lineTo(11, 6);
    path.lineTo(15, 6);
    return path;
}

} // namespace

QIcon openFolder(const QColor& colour)
{
    return QIcon(drawGlyph(colour, [](QPainter& painter) {
        // Left open at the bottom and right, where the front flap is drawn, so that no back edge
        // crosses it.
        QPainterPath back;
        back.moveTo(2, 14.5);
        back.lineTo(2, 4);
        back.lineTo(7.5, 4);
        back.lineTo(9, 6);
        back.lineTo(14, 6);
        back.lineTo(14, 8);
        painter.drawPath(back);
        QPainterPath front;
        front.moveTo(2, 14.5);
        front.lineTo(5, 8.5);
        front.lineTo(16.5, 8.5);
        front.lineTo(13.5, 14.5);
        front.closeSubpath();
        painter.drawPath(front);
    }));
}

QIcon folder(const QColor& colour)
{
    return QIcon(drawGlyph(colour, [&](QPainter& painter) {
        painter.setBrush(colour);
        painter.drawPath(folderOutline());
    }));
}

QIcon document(const QColor& colour)
{
    return QIcon(drawGlyph(colour, [](QPainter& painter) {
        painter.drawPath(documentOutline());
        painter.drawLine(QPointF(6.5, 10), QPointF(12.5, 10));
        painter.drawLine(QPointF(6.5, 13), QPointF(12.5, 13));
    }));
}

QIcon upArrow(const QColor& enabled, const QColor& disabled)
{
    const auto arrow = [](QPainter& painter) {
        painter.drawLine(QPointF(9, 15), QPointF(9, 3.5));
        painter.drawPolyline(QPolygonF{QPointF(4, 8.5), QPointF(9, 3.5), QPointF(14, 8.5)});
    };
    // Without a pixmap of its own for the disabled state, QIcon would derive one from the normal
    // pixmap instead of using the given colour.
    QIcon icon;
    icon.addPixmap(drawGlyph(enabled, arrow), QIcon::Normal);
    icon.addPixmap(drawGlyph(disabled, arrow), QIcon::Disabled);
    return icon;
}

QIcon refresh(const QColor& colour)
{
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock; the arc
    // starts at 60° and ends at 330°.
    return QIcon(drawGlyph(colour, [](QPainter& painter) {
        // Three quarters of a circle, open at the top right, with the arrow head at its end.
        painter.drawArc(QRectF(3, 3, 12, 12), 60 * 16, 270 * 16);
        // The arc's 60° end lies near (12, 3.8), that is 9 + 6·cos 60° and 9 - 6·sin 60°, close to
        // the head's tip at (13.2, 4.4).
        painter.drawPolyline(QPolygonF{QPointF(10.5, 2), QPointF(13.2, 4.4), QPointF(10.4, 6.6)});
    }));
}

QIcon deselect(const QColor& colour)
{
    return QIcon(drawGlyph(colour, [](QPainter& painter) {
        painter.drawRoundedRect(QRectF(2.5, 2.5, 13, 13), 2, 2);
        painter.drawLine(QPointF(6, 6), QPointF(12, 12));
        painter.drawLine(QPointF(12, 6), QPointF(6, 12));
    }));
}

QIcon cross(const QColor& colour)
{
    return QIcon(drawGlyph(colour, [](QPainter& painter) {
        painter.drawLine(QPointF(5, 5), QPointF(13, 13));
        painter.drawLine(QPointF(13, 5), QPointF(5, 13));
    }));
}

QIcon magnifier(const QColor& colour)
{
    return QIcon(drawGlyph(colour, [](QPainter& painter) {
        // The handle starts about 4.95 from the lens's centre, just outside its radius of 4.5, so
        // it does not enter the glass.
        painter.drawEllipse(QPointF(7.5, 7.5), 4.5, 4.5);
        painter.drawLine(QPointF(11, 11), QPointF(15.5, 15.5));
    }));
}

QIcon findFile(const QColor& colour)
{
    return QIcon(drawGlyph(colour, [](QPainter& painter) {
        // The page is left open at the lower right, which makes room for the lens centred on (12,
        // 12).
        QPainterPath page;
        page.moveTo(9, 16);
        page.lineTo(3, 16);
        page.lineTo(3, 2);
        page.lineTo(10, 2);
        page.lineTo(14, 6);
        page.lineTo(14, 8);
        painter.drawPath(page);
        painter.drawEllipse(QPointF(12, 12), 2.6, 2.6);
        painter.drawLine(QPointF(14, 14), QPointF(16.5, 16.5));
    }));
}

} // namespace tavrin::icons
