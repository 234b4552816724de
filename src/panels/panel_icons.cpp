/*
 * Draws icons in code on a shared 24-unit grid. Both public icon functions pass a drawing step to
 * paintIcon(), which scales the painter to the requested size and wraps the pixmap from
 * drawnPixmap() as an icon. Each icon gets its own painter, so a pen or brush changed for one
 * shape does not carry over to the next icon.
 */
#include "panels/panel_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace tavrin::icons {

namespace {

template <typename Draw>
QIcon paintIcon(int size, Draw&& draw)
{
    // Capturing `draw` by reference is enough, since drawnPixmap() runs it before returning.
    return QIcon(drawnPixmap(size, [size, &draw](QPainter& painter) {
        // Every glyph is designed on a 24 × 24 grid.
        painter.scale(size / 24.0, size / 24.0);
        draw(painter);
    }));
}

QPen strokePen(const QColor& colour, qreal width = 2.0)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawArrowCorner(QPainter& painter, QPointF tip, QPointF towards)
{
    // An arrow from `towards` to `tip` with a right-angled head at the tip.
    painter.drawLine(towards, tip);
    // The step is 5 units long and points back along the shaft. From (13, 11) to the tip (19, 5)
    // it is about (-3.5, 3.5), so the head's strokes end near (15.5, 5) and (19, 8.5). The lower
    // bound of 1 avoids a division by zero when both points coincide.
    const QPointF step = (towards - tip) / qMax(1.0, QLineF(tip, towards).length()) * 5.0;
    painter.drawLine(tip, tip + QPointF(step.x(), 0));
    painter.drawLine(tip, tip + QPointF(0, step.y()));
}

void drawGlyph(QPainter& painter, Glyph glyph, const QColor& colour)
{
    // An outline without fill is the default; the cases for solid shapes override it.
    painter.setPen(strokePen(colour));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::play: {
        QPainterPath triangle;
        triangle.moveTo(8, 5);
        triangle.lineTo(19, 12);
        triangle.lineTo(8, 19);
        triangle.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.fillPath(triangle, colour);
        break;
    }
    case Glyph::openInBrowser:
        painter.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        painter.drawLine(QPointF(4, 8), QPointF(20, 8));
        painter.drawLine(QPointF(12, 19), QPointF(12, 12));
        painter.drawLine(QPointF(12, 11), QPointF(9, 14));
        painter.drawLine(QPointF(12, 11), QPointF(15, 14));
        break;
    case Glyph::settings: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.save();
        painter.translate(12, 12);
        // Eight turns of 45 degrees close the circle. Each tooth reaches in to radius 5, under the
        // ring's outer radius of 7, so no gap shows between them.
        for (int tooth = 0; tooth < 8; ++tooth) {
            painter.drawRoundedRect(QRectF(-1.8, -10, 3.6, 5), 0.8, 0.8);
            painter.rotate(45);
        }
        // The ring below uses grid coordinates again, so the shift to the centre has to be undone
        // first.
        painter.restore();
        QPainterPath ring;
        ring.addEllipse(QPointF(12, 12), 7, 7);
        // Under the path's default odd-even fill, the inner ellipse becomes a hole.
        ring.addEllipse(QPointF(12, 12), 3, 3);
        painter.drawPath(ring);
        break;
    }
    case Glyph::info:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 11), QPointF(12, 17));
        painter.setPen(strokePen(colour, 2.6));
        // With a round cap, a point appears as a dot as wide as the pen.
        painter.drawPoint(QPointF(12, 7.5));
        break;
    case Glyph::close:
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::enlarge:
        drawArrowCorner(painter, QPointF(19, 5), QPointF(13, 11));
        drawArrowCorner(painter, QPointF(5, 19), QPointF(11, 13));
        break;
    case Glyph::shrink:
        // The same lines as for enlarge with their ends swapped, so the heads point inwards.
        drawArrowCorner(painter, QPointF(13, 11), QPointF(19, 5));
        drawArrowCorner(painter, QPointF(11, 13), QPointF(5, 19));
        break;
    case Glyph::add:
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Glyph::sweep: {
        // A broom: the handle, the binding and the bristles.
        painter.drawLine(QPointF(16, 3), QPointF(12, 11));
        painter.drawRect(QRectF(7, 11, 10, 3));
        QPainterPath bristles;
        // The outline stays open at the top, where the lower edge of the binding at y = 14 closes
        // it.
        bristles.moveTo(7, 14);
        bristles.lineTo(4, 21);
        bristles.lineTo(17, 21);
        bristles.lineTo(17, 14);
        painter.drawPath(bristles);
        painter.drawLine(QPointF(10, 16), QPointF(9, 21));
        painter.drawLine(QPointF(14, 16), QPointF(14, 21));
        break;
    }
    case Glyph::removeCircle:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        break;
    }
}

} // namespace

QPixmap drawnPixmap(int side, const std::function<void(QPainter&)>& draw)
{
    constexpr qreal oversampling = 2.0;
    QPixmap pixmap(QSize(side, side) * oversampling);
    // Set before painting starts, the ratio lets the painter work in logical units: a side of 24
    // has 48 × 48 real pixels but coordinates from 0 to 24.
    pixmap.setDevicePixelRatio(oversampling);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Painting has to end before the pixmap is handed on.
    painter.end();
    return pixmap;
}

QIcon glyph(Glyph glyph, const QColor& colour, int size)
{
    return paintIcon(size, [&](QPainter& painter) { drawGlyph(painter, glyph, colour); });
}

QIcon spinnerFrame(const QColor& colour, int degrees, int size)
{
    return paintIcon(size, [&](QPainter& painter) {
        painter.setPen(strokePen(colour, 2.5));
        // Qt counts arcs in sixteenths of a degree, anticlockwise.
        painter.drawArc(QRectF(4, 4, 16, 16), -degrees * 16, 270 * 16);
    });
}

} // namespace tavrin::icons
