#include "app/dialog_layer.h"

#include "app/in_window_dialog.h"

namespace tavrin {

namespace {

// Room kept free around a dialog at the window's edges.
constexpr int sideInset = 40;
constexpr int topInset = 24;

bool canTakeFocus(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

DialogLayer::DialogLayer(QWidget* window)
    // Black at 54 %; elevation 5: a soft shadow, a little deeper below the dialog than above it.
    : BackdropLayer(window,
                    {.dimAlpha = 138, .cardCornerRadius = 12, .shadowRings = 6, .shadowRingAlpha = 12, .shadowDrop = 3})
{
    setObjectName(u"dialogLayer"_qs);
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
    // A dialog whose content grew or shrank (an error line, a new row) is placed again.
    if (watched != parentWidget() && event->type() == QEvent::LayoutRequest)
        placeDialogs();
    return BackdropLayer::eventFilter(watched, event);
}

void DialogLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDialogs();
}

QWidget* DialogLayer::card() const
{
    return topDialog();
}

void DialogLayer::pressedBesideCard()
{
    InWindowDialog* dialog = topDialog();
    if (dialog->closesOnOutsidePress())
        dialog->reject();
}

} // namespace tavrin
