/*
 * Gives a window resize cursors at its border and passes presses there to the window system. A
 * filter on the widget waits for the show at which the native window exists; a filter on that
 * native window then handles moves, presses and leaves. Moves and presses both go through
 * canResize() and edgesAt(), while m_cursorEdges remembers the override cursor in force, so that
 * setting and restoring it stay paired.
 */
#include "app/edge_resizer.h"

#include "app/window_system_requests.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tavrin {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    // Corners are compared whole first: top with left would otherwise pass the left-or-right test
    // below and get the horizontal cursor.
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

EdgeResizer::EdgeResizer(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // The native window exists once the widget is first shown.
    window->installEventFilter(this);
}

EdgeResizer::~EdgeResizer()
{
    // The override cursor belongs to the application, so it would outlast this object if left set.
    showCursorFor({});
}

Qt::Edges EdgeResizer::edgesAt(QPointF position, QSize size)
{
    // In a window 1200 wide, x below 5 is the left edge and x from 1195 on is the right; the point
    // (2, 3) gives left and top together, a corner.
    Qt::Edges edges;
    if (position.x() < margin)
        edges |= Qt::LeftEdge;
    else if (position.x() >= size.width() - margin)
        edges |= Qt::RightEdge;
    if (position.y() < margin)
        edges |= Qt::TopEdge;
    else if (position.y() >= size.height() - margin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool EdgeResizer::canResize() const
{
    const Qt::WindowStates state = m_window->windowState();
    return !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        && m_window->minimumSize() != m_window->maximumSize();
}

void EdgeResizer::showCursorFor(Qt::Edges edges)
{
    // This also keeps an empty call from restoring an override that this object never set.
    if (edges == m_cursorEdges)
        return;
    // An override cursor wins over the cursor of whatever widget lies under the edge, and
    // taking it back gives every widget its own cursor again.
    if (!edges)
        QGuiApplication::restoreOverrideCursor();
    else if (!m_cursorEdges)
        QGuiApplication::setOverrideCursor(cursorFor(edges));
    else
        QGuiApplication::changeOverrideCursor(cursorFor(edges));
    m_cursorEdges = edges;
}

bool EdgeResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // A window can be shown again after hiding; the test of m_native keeps the filter from
        // being set up anew.
        if (event->type() == QEvent::Show && !m_native && m_window->windowHandle()) {
            m_native = m_window->windowHandle();
            m_native->installEventFilter(this);
        }
        return false;
    }
    if (watched != m_native)
        return false;

    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() == Qt::NoButton)
            showCursorFor(canResize() ? edgesAt(mouse->position(), m_native->size()) : Qt::Edges());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = canResize() ? edgesAt(mouse->position(), m_native->size()) : Qt::Edges();
        if (mouse->button() != Qt::LeftButton || !edges)
            return false;
        // Where the window system cannot resize, the press goes on to the widget as usual.
        if (!WindowSystemRequests::current().startResize(m_native, edges))
            return false;
        showCursorFor({});
        return true;
    }
    case QEvent::Leave:
        showCursorFor({});
        return false;
    default:
        return false;
    }
}

} // namespace tavrin
