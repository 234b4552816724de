#pragma once

#include <QScrollArea>

namespace tavrin {

// Shows its content at the full size of the view while that is enough for the content's
// layout at the view's width, and taller, with a vertical scroll bar, when it is not: the
// controls keep their usable heights in a low window instead of being squeezed over one
// another. The height asked for counts what wraps (a line of thumbnails) at the actual width.
class FitOrScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    FitOrScrollArea(QWidget* content, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The least height the content's layout needs at `width`.
    int neededHeight(int width) const;
    void fit();

    int m_rightMargin = -1; // the content's own, before the scroll bar took from it
};

} // namespace tavrin
