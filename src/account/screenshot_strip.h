#pragma once

#include <QHash>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tavrin {

class MyHomePageState;

// The screenshot block of the request panel: its label, the add button, and one 60 × 60
// thumbnail per attached copy with a remove button, wrapping onto further lines. Drawn from
// `screenshotPaths`; decoded thumbnails are cached by path so a repaint decodes nothing.
class ScreenshotStrip : public QWidget
{
    Q_OBJECT
public:
    ScreenshotStrip(MyHomePageState& state, QWidget* parent);

    void redraw();
    // The thumbnail of an image file: cropped to fill the square, corners rounded; a light
    // red tile with an error mark when the file cannot be read or decoded.
    static QPixmap thumbnail(const QString& path, int side, qreal devicePixelRatio);

private:
    class ThumbnailBox;

    MyHomePageState& m_state;
    QLabel* m_label;
    QPushButton* m_addButton;
    ThumbnailBox* m_box;
};

} // namespace tavrin
