#pragma once

#include <QtCore/qnamespace.h>
#include <functional>

class QWindow;

namespace tavrin {

// The moves and resizes that the frameless window hands to the window system, which then
// follows the pointer itself. They pass through here so that a test can see them on a
// platform that cannot carry them out.
struct WindowSystemRequests
{
    std::function<bool(QWindow*)> startMove;
    std::function<bool(QWindow*, Qt::Edges)> startResize;

    // The requests in use: QWindow's own unless a test put others in place.
    static WindowSystemRequests& current();
};

} // namespace tavrin
