/*
 * Builds and tears down the editor panel in step with the overlay handle held by the workspace
 * state. Each change of the state leads to follow(), which mounts a new handle or unmounts when
 * there is none; the handle's own signals unmount as well. The close button and the backdrop only
 * ask the state to hide the editor, and the removal comes back by those routes. While the panel
 * opens, the animation drives applyScale(), which sets both its geometry and its opacity.
 */
#include "panels/full_screen_editor.h"

#include "app/theme.h"
#include "panels/panel_icons.h"
#include "panels/panel_widgets.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tavrin {

namespace {

constexpr qreal startScale = 0.7;
constexpr int openingMilliseconds = 280;
constexpr int cornerRadius = 16;

// Ease-out-quart: fast at first, slowing towards the end.
QEasingCurve easeOutQuart()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 1.0), QPointF(0.5, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The panel turns fully opaque once it has covered half of its growth.
qreal opacityForScale(qreal scale)
{
    // The divisor is half the growth from startScale to 1.0, so it and 0.85 must change together
    // with startScale. At scale 0.775 the opacity is 0.5.
    return scale < 0.85 ? (scale - startScale) / 0.15 : 1.0;
}

// The panel keeps its clicks: only a click on the backdrop closes the editor.
class EditorPanel : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // An ignored mouse event would go on to the parent widget, which is the layer.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

FullScreenEditorLayer::FullScreenEditorLayer(MyHomePageState& state, QWidget* window)
    // Black at 65 %, and a soft shadow that lifts the panel above it.
    : BackdropLayer(
        window,
        {.dimAlpha = 166, .cardCornerRadius = cornerRadius, .shadowRings = 8, .shadowRingAlpha = 10, .shadowDrop = 4})
    , m_state(state)
    , m_opening(new QVariantAnimation(this))
{
    setObjectName(u"fullScreenEditorLayer"_qs);
    m_opening->setObjectName(u"openAnimation"_qs);
    m_opening->setStartValue(startScale);
    m_opening->setEndValue(1.0);
    m_opening->setDuration(openingMilliseconds);
    m_opening->setEasingCurve(easeOutQuart());
    connect(m_opening, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& scale) { applyScale(scale.toReal()); });
    connect(&state, &MyHomePageState::changed, this, &FullScreenEditorLayer::follow);
    // A handle that the state already holds is mounted at once, without waiting for a change.
    follow();
}

QRect FullScreenEditorLayer::panelRect() const
{
    // A layer of 1000 × 800 gives a panel of 850 × 600 at (75, 100).
    const QSize size(qRound(width() * 0.85), qRound(height() * 0.75));
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void FullScreenEditorLayer::follow()
{
    OverlayHandle* handle = m_state.fullScreenEditorOverlay;
    // The same handle is left alone, so other state changes do not rebuild the panel. After
    // unmount() m_handle is null, so the state must drop a removed handle before it next signals a
    // change, or that handle would be mounted again.
    if (handle && handle != m_handle)
        mount(handle);
    else if (!handle && m_panel)
        unmount();
}

void FullScreenEditorLayer::mount(OverlayHandle* handle)
{
    if (m_panel)
        unmount();
    m_handle = handle;
    connect(handle, &OverlayHandle::removeRequested, this, &FullScreenEditorLayer::unmount);
    // Covers a handle deleted without a removal request. The QPointer is already null when this
    // signal arrives, hence the check in unmount().
    connect(handle, &QObject::destroyed, this, &FullScreenEditorLayer::unmount);
    buildPanel();
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // The effect comes after the resizing above: m_scale may still be 1.0 from an earlier opening,
    // and a resize at that scale would make applyScale() discard the effect.
    m_fade = new QGraphicsOpacityEffect(m_panel);
    m_panel->setGraphicsEffect(m_fade);
    applyScale(startScale);
    m_opening->start();
    m_field->setFocus(Qt::OtherFocusReason);
}

void FullScreenEditorLayer::unmount()
{
    m_opening->stop();
    // Cut off before the panel goes, an old handle cannot close a panel mounted later for another
    // one.
    if (m_handle)
        m_handle->disconnect(this);
    m_handle = nullptr;
    // Removal, destruction and follow() can all lead here for one closing; the later calls stop at
    // this point.
    if (!m_panel)
        return;
    // Given up here, the focus stays nowhere; a hidden focus widget would pass it on.
    if (m_field->hasFocus())
        m_field->clearFocus();
    // The field lives until its deferred deletion, so it lets go of the shared question document
    // now.
    m_field->setDocument(nullptr);
    hide();
    // The close button that asked for this may still be inside its click.
    m_panel->deleteLater();
    m_panel = nullptr;
    m_field = nullptr;
    m_fade = nullptr;
}

void FullScreenEditorLayer::buildPanel()
{
    m_panel = new EditorPanel(this);
    m_panel->setObjectName(u"fullScreenEditorPanel"_qs);
    m_panel->setStyleSheet(u"#fullScreenEditorPanel { background: white; border-radius: 16px; }"_qs);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(20, 14, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = boldLabel(u"编辑您的问题或需求"_qs, m_panel);
    title->setObjectName(u"fullScreenEditorTitleLabel"_qs);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    title->setFont(titleFont);
    auto* close = new QToolButton(m_panel);
    close->setObjectName(u"closeFullScreenEditorButton"_qs);
    close->setToolTip(u"关闭放大编辑"_qs);
    close->setIcon(icons::glyph(icons::Glyph::close, theme::onSurface));
    close->setIconSize(QSize(22, 22));
    close->setAutoRaise(true);
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);

    m_field = new BoundTextEdit(m_state.fullScreenEditorFocusNode, m_panel);
    m_field->setObjectName(u"fullScreenPromptTextEdit"_qs);
    m_field->setStyleSheet(u"QTextEdit { background: white; border: 1px solid #BDBDBD; border-radius: 8px; "
                           "padding: 6px; } QTextEdit:focus { border: 2px solid #455A64; }"_qs);
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(16);
    m_field->setFont(fieldFont);
    // The keeper belongs to the document, so reopening the editor does not add a second one.
    keepLineHeight(m_state.promptTextController, 150);
    // The field's font must be set by now, because showDocument() makes it the document's default
    // font.
    m_field->showDocument(m_state.promptTextController);
    m_field->setPlaceholderText(u"在这里详细输入您的问题或需求...\n内容会与下方小输入框同步。"_qs);
    column->addWidget(m_field, 1);

    connect(close, &QToolButton::clicked, this, [this] { m_state._hideFullScreenPromptEditor(); });
}

void FullScreenEditorLayer::applyScale(qreal scale)
{
    // Stored even without a panel, so that a resize can lay the panel out again at the current
    // scale, also midway through the opening.
    m_scale = scale;
    if (!m_panel)
        return;
    const QRect full = panelRect();
    // Growth is around the centre: a full size of 850 × 600 starts as 595 × 420.
    QRect scaled(QPoint(0, 0), (QSizeF(full.size()) * scale).toSize());
    scaled.moveCenter(full.center());
    m_panel->setGeometry(scaled);
    if (m_fade)
        m_fade->setOpacity(opacityForScale(scale));
    if (scale >= 1.0 && m_fade) {
        // Fully grown: draw the panel directly again, without the off-screen pass.
        m_panel->setGraphicsEffect(nullptr);
        // Replacing the effect has deleted it, so the pointer must not be used by the next call.
        m_fade = nullptr;
    }
    update();
}

void FullScreenEditorLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyScale(m_scale);
}

QWidget* FullScreenEditorLayer::card() const
{
    // Null while the editor is closed.
    return m_panel;
}

void FullScreenEditorLayer::pressedBesideCard()
{
    m_state._hideFullScreenPromptEditor();
}

} // namespace tavrin
