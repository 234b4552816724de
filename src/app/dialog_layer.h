#pragma once

#include "panels/backdrop_layer.h"

#include <QPointer>

namespace tavrin {

class InWindowDialog;

// The layer over a whole window, title bar included, on which its dialogs are drawn: a dimmed
// backdrop that keeps every press, wheel turn and hover from the window underneath, with the
// open dialogs centred on it, the latest on top. A press on the backdrop closes the top
// dialog when that dialog allows it. One layer per window, shared by all its dialogs.
class DialogLayer : public BackdropLayer
{
    Q_OBJECT
public:
    // The layer of `window`, made on first use.
    static DialogLayer* of(QWidget* window);

    // Shows the layer with `dialog` on top, and gives the dialog the keyboard focus.
    void present(InWindowDialog* dialog);
    // `dialog` has closed: the next one comes to the top, or the layer goes and the focus
    // returns to where it was before the first dialog opened.
    void dismiss(InWindowDialog* dialog);
    InWindowDialog* topDialog() const;

protected:
    QWidget* card() const override;
    void pressedBesideCard() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit DialogLayer(QWidget* window);
    void placeDialogs();

    QList<QPointer<InWindowDialog>> m_dialogs;
    QPointer<QWidget> m_focusBefore;
};

} // namespace tavrin
