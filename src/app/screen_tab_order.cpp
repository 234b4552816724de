/*
 * Computes a Tab order from the geometry of the widgets and writes it into Qt's focus chain.
 * Events on the watched panels reach eventFilter, which calls applySoon; that queues a single
 * apply through the event loop, and apply asks onScreen for the order of each panel in turn.
 * Panels are held through QPointer, so one that has been destroyed is skipped.
 */
#include "app/screen_tab_order.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace tavrin {

namespace {

struct Placed
{
    QWidget* widget;
    QRect rect; // in the panel's coordinates
};

// Visibility is asked relative to the panel, so the order can be built before the panel itself is
// shown. A widget with a focus proxy is left out because it passes its focus to another widget.
bool takesTab(const QWidget* widget, const QWidget* panel)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->isWindow() && widget->isVisibleTo(panel)
        && !widget->focusProxy();
}

} // namespace

ScreenTabOrder::ScreenTabOrder(const QList<QWidget*>& panels)
    : QObject(panels.value(0))
{
    for (QWidget* panel : panels) {
        m_panels.append(panel);
        panel->installEventFilter(this);
    }
}

QList<QWidget*> ScreenTabOrder::onScreen(QWidget* panel)
{
    QList<Placed> placed;
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (takesTab(widget, panel))
            placed.append({widget, QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size())});
    }
    // Top to bottom by the middle of each widget; widgets of one line (each one's middle within
    // the height of the first of the line) from left to right.
    std::ranges::stable_sort(placed, {}, [](const Placed& p) { return p.rect.center().y(); });
    QList<QWidget*> order;
    order.reserve(placed.size());
    for (qsizetype start = 0; start < placed.size();) {
        // With a first widget at top 10 and height 30, bottom() is 39: a middle at 39 still joins
        // the line, one at 40 begins the next.
        const QRect first = placed[start].rect;
        qsizetype end = start + 1;
        while (end < placed.size() && placed[end].rect.center().y() <= first.bottom())
            ++end;
        std::stable_sort(placed.begin() + start, placed.begin() + end,
                         [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype i = start; i < end; ++i)
            order.append(placed[i].widget);
        start = end;
    }
    return order;
}

void ScreenTabOrder::apply()
{
    m_pending = false;
    // Carried over from panel to panel, which links the last widget of one to the first of the
    // next.
    QWidget* previous = nullptr;
    for (const QPointer<QWidget>& panel : std::as_const(m_panels)) {
        if (!panel)
            continue;
        for (QWidget* widget : onScreen(panel)) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

void ScreenTabOrder::applySoon()
{
    // After the layouts that the change asked for have placed the widgets.
    if (m_pending)
        return;
    // Cleared at the start of apply, so a burst of events costs one pass.
    m_pending = true;
    QTimer::singleShot(0, this, &ScreenTabOrder::apply);
}

bool ScreenTabOrder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ChildAdded:
        applySoon();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrin
