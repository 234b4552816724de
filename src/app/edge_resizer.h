#pragma once

#include <QObject>

class QWidget;
class QWindow;

namespace tavrin {

// Lets a frameless window be resized by its edges and corners: within a few pixels of them
// the pointer takes the matching resize cursor, and a press there hands the resize to the
// window system. It watches the native window, so it sees the pointer before any widget
// does, also over an overlay.
class EdgeResizer : public QObject
{
public:
    // How far from the window's border the edges reach.
    static constexpr int margin = 5;

    explicit EdgeResizer(QWidget* window);
    ~EdgeResizer() override;

    // The edges that a point of a window of `size` lies on, or none.
    static Qt::Edges edgesAt(QPointF position, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canResize() const;
    void showCursorFor(Qt::Edges edges);

    QWidget* m_window;
    QWindow* m_native = nullptr;
    Qt::Edges m_cursorEdges;
};

} // namespace tavrin
