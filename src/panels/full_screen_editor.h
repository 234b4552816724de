#pragma once

#include "panels/backdrop_layer.h"

#include <QPointer>

class QFrame;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tavrin {

class BoundTextEdit;
class MyHomePageState;
class OverlayHandle;

// The layer over the whole window, title bar included, that shows the full-screen question
// editor while the workspace holds its overlay handle: a dimmed backdrop that closes the
// editor when clicked and keeps every click from the window underneath, and in the centre
// a panel of 85 % × 75 % of the window with the question in large type.
class FullScreenEditorLayer : public BackdropLayer
{
    Q_OBJECT
public:
    // `window` is the widget to cover; the layer follows its size.
    FullScreenEditorLayer(MyHomePageState& state, QWidget* window);

    // The panel's rectangle at full size for the layer's current size.
    QRect panelRect() const;

protected:
    QWidget* card() const override;
    void pressedBesideCard() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void mount(OverlayHandle* handle);
    void unmount();
    void buildPanel();
    void applyScale(qreal scale);

    MyHomePageState& m_state;
    QPointer<OverlayHandle> m_handle;
    QFrame* m_panel = nullptr;
    BoundTextEdit* m_field = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QVariantAnimation* m_opening;
    qreal m_scale = 1.0;
};

} // namespace tavrin
