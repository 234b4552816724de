/*
 * Holds one shared, replaceable pair of functions, built on the first call, through which moves
 * and resizes reach QWindow.
 */
#include "app/window_system_requests.h"

#include <QWindow>

namespace tavrin {

WindowSystemRequests& WindowSystemRequests::current()
{
    static WindowSystemRequests requests{
        [](QWindow* window) { return window->startSystemMove(); },
        [](QWindow* window, Qt::Edges edges) { return window->startSystemResize(edges); },
    };
    return requests;
}

} // namespace tavrin
