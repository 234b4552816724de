#pragma once

#include <QWidget>

namespace tavrin {

// A layer over a whole window, title bar included, that lifts one widget (its card) above
// the window: it dims everything else, draws a soft shadow under the card, keeps every
// press, wheel turn and double click from reaching the window underneath, and follows the
// window's size. A left press beside the card is reported to the subclass.
class BackdropLayer : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        int dimAlpha; // of black over the window
        int cardCornerRadius;
        int shadowRings; // one pixel each, outwards from the card
        int shadowRingAlpha;
        int shadowDrop; // how much deeper the shadow reaches below the card than above it
    };

    BackdropLayer(QWidget* window, Look look);

protected:
    // The widget lifted above the backdrop, if any is shown now.
    virtual QWidget* card() const = 0;
    virtual void pressedBesideCard() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Look m_look;
};

} // namespace tavrin
