#include "app/dialog_layer.h"

#include "app/in_window_dialog.h"

#include <QMouseEvent>
#include <QPainter>

namespace tavrin {

namespace {

constexpr int cornerRadius = 12;
// Room kept free around a dialog at the window's edges.
constexpr int sideInset = 40;
constexpr int topInset = 24;

bool canTakeFocus(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

DialogLayer::DialogLayer(QWidget* window)
    : QWidget(window)
{
    setObjectName(u"dialogLayer"_qs);
    hide();
    setGeometry(window->rect());
    window->installEventFilter(this);
}

DialogLayer* DialogLayer::of(QWidget* window)
{
    window = window->window();
    if (auto* layer = window->findChild<DialogLayer*>(QString(), Qt::FindDirectChildrenOnly))
        return layer;
    return new DialogLayer(window);
}

InWindowDialog* DialogLayer::topDialog() const
{
    for (auto it = m_dialogs.crbegin(); it != m_dialogs.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

void DialogLayer::present(InWindowDialog* dialog)
{
    if (!topDialog()) {
        QWidget* focus = window()->focusWidget();
        m_focusBefore = isAncestorOf(focus) ? nullptr : focus;
    }
    m_dialogs.removeAll(dialog);
    m_dialogs.append(dialog);
    dialog->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    show();
    raise();
    dialog->show();
    dialog->raise();
    placeDialogs();

    // The keys go to the dialog from now on, never to a field behind the layer.
    for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog; widget = widget->nextInFocusChain()) {
        if (dialog->isAncestorOf(widget) && canTakeFocus(widget)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    dialog->setFocus(Qt::OtherFocusReason);
}

void DialogLayer::dismiss(InWindowDialog* dialog)
{
    m_dialogs.removeAll(dialog);
    m_dialogs.removeAll(nullptr);
    if (InWindowDialog* next = topDialog()) {
        next->setFocus(Qt::OtherFocusReason);
        update();
        return;
    }
    hide();
    if (canTakeFocus(m_focusBefore))
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

void DialogLayer::placeDialogs()
{
    const QRect room = rect().adjusted(sideInset, topInset, -sideInset, -topInset);
    for (const QPointer<InWindowDialog>& dialog : std::as_const(m_dialogs)) {
        if (!dialog)
            continue;
        const QSize wanted = dialog->sizeHint().expandedTo(dialog->minimumSizeHint()).expandedTo(dialog->minimumSize());
        QRect area(QPoint(0, 0), wanted.boundedTo(room.size()).expandedTo(QSize(0, 0)));
        area.moveCenter(rect().center());
        dialog->setGeometry(area);
    }
    update();
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // A dialog whose content grew or shrank (an error line, a new row) is placed again.
    else if (watched != parentWidget() && event->type() == QEvent::LayoutRequest)
        placeDialogs();
    return QWidget::eventFilter(watched, event);
}

void DialogLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDialogs();
}

void DialogLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138)); // black at 54 %
    InWindowDialog* dialog = topDialog();
    if (!dialog)
        return;
    // Elevation 5: a soft shadow, a little deeper below the dialog than above it.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF card = dialog->geometry();
    for (int ring = 1; ring <= 6; ++ring) {
        painter.setBrush(QColor(0, 0, 0, 12));
        painter.drawRoundedRect(card.adjusted(-ring, -ring + 3, ring, ring + 3), cornerRadius + ring,
                                cornerRadius + ring);
    }
}

void DialogLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    InWindowDialog* dialog = topDialog();
    if (event->button() == Qt::LeftButton && dialog && dialog->closesOnOutsidePress()
        && !dialog->geometry().contains(event->position().toPoint()))
        dialog->reject();
}

void DialogLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void DialogLayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void DialogLayer::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace tavrin
