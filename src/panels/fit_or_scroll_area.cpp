#include "panels/fit_or_scroll_area.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

namespace tavrin {

FitOrScrollArea::FitOrScrollArea(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The panel's controls take the focus; the area only holds them.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sized here rather than by QScrollArea: its own resizing asks the content for its
    // preferred height, which is too little where a field may give up height it wishes for
    // and too much where it wants more than it needs.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    content->installEventFilter(this);
}

int FitOrScrollArea::neededHeight(int width) const
{
    const QWidget* content = widget();
    const QLayout* layout = content->layout();
    if (layout && layout->hasHeightForWidth())
        return layout->minimumHeightForWidth(width);
    return content->minimumSizeHint().height();
}

void FitOrScrollArea::fit()
{
    QWidget* content = widget();
    if (!content)
        return;
    // The whole area, whether the scroll bar shows now or not.
    const QSize room = contentsRect().size();
    const bool scroll = neededHeight(room.width()) > room.height();
    setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scroll ? verticalScrollBar()->sizeHint().width() : 0;
    // The bar takes its width from the content's right margin, all but a small gap, so that
    // the controls keep their width and hardly move sideways when it comes or goes.
    if (QLayout* layout = content->layout()) {
        QMargins margins = layout->contentsMargins();
        if (m_rightMargin < 0)
            m_rightMargin = margins.right();
        margins.setRight(qMax(qMin(m_rightMargin, 4), m_rightMargin - bar));
        if (margins != layout->contentsMargins())
            layout->setContentsMargins(margins);
    }
    const int width = room.width() - bar;
    content->resize(width, scroll ? qMax(room.height(), neededHeight(width)) : room.height());
}

void FitOrScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fit();
}

bool FitOrScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's needs change with what it shows (a thumbnail more, a line of text less).
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        fit();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace tavrin
