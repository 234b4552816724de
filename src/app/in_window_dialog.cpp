#include "app/in_window_dialog.h"

#include "app/dialog_layer.h"
#include "app/theme.h"

#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int cornerRadius = 12;
const QColor titleColour{0x37, 0x47, 0x4F}; // blue-grey 800

QFont pixelFont(const QFont& base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// Tells a waiting coroutine that a dialog has closed, however it went. It lives in the
// waiting frame, so the wake-up is not lost when the dialog goes with its window.
class DialogClosedRelay : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void closed(int result);
};

InWindowDialog::InWindowDialog(const QString& title, QWidget* context)
    : QFrame(DialogLayer::of(context))
    , m_title(new QLabel(title, this))
    , m_body(new QVBoxLayout)
{
    // Hidden until opened; without this the layer would show it along with another dialog.
    hide();
    setFocusPolicy(Qt::NoFocus);

    // The content style: every text inside takes it unless it sets its own.
    setFont(pixelFont(font(), 14));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, theme::onSurface);
    // Areas inside that fill their background (a scrolled list) fill it white, as the card.
    colours.setColor(QPalette::Window, theme::surface);
    setPalette(colours);

    m_title->setObjectName(u"dialogTitleLabel"_qs);
    QFont titleFont = pixelFont(font(), 18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, titleColour);
    m_title->setPalette(titlePalette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(16);
    column->addWidget(m_title);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
}

QString InWindowDialog::title() const
{
    return m_title->text();
}

void InWindowDialog::addActions(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

QPushButton* InWindowDialog::dismissButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setStyleSheet(u"QPushButton { background: transparent; color: #455A64; }"_qs);
    connect(button, &QPushButton::clicked, this, &InWindowDialog::reject);
    return button;
}

QVBoxLayout* InWindowDialog::addTextColumn()
{
    auto* content = new QWidget(this);
    const QSize windowSize = window()->size();
    content->setFixedSize(windowSize.width() / 2, windowSize.height() * 6 / 10);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_body->addWidget(content);
    return column;
}

void InWindowDialog::open()
{
    m_result = Rejected;
    m_open = true;
    DialogLayer::of(this)->present(this);
}

void InWindowDialog::done(int result)
{
    if (!m_open)
        return;
    m_open = false;
    m_result = result;
    hide();
    if (auto* layer = qobject_cast<DialogLayer*>(parentWidget()))
        layer->dismiss(this);
    Q_EMIT finished(result);
    // The button that closed it may still be inside its click.
    deleteLater();
}

QCoro::Task<int> InWindowDialog::showAndWait(InWindowDialog* dialog)
{
    DialogClosedRelay relay;
    QObject::connect(dialog, &InWindowDialog::finished, &relay, &DialogClosedRelay::closed);
    QObject::connect(dialog, &QObject::destroyed, &relay, [&relay] { Q_EMIT relay.closed(Rejected); });
    auto closed = qCoro(&relay, &DialogClosedRelay::closed);
    dialog->open();
    co_return co_await std::move(closed);
}

void InWindowDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_closesOnEscape)
            reject();
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* target = focused && isAncestorOf(focused) ? focused : m_defaultButton;
        if (target && target->isVisible() && target->isEnabled())
            target->click();
        event->accept();
        return;
    }
    // Nothing typed in a dialog reaches the window behind it.
    event->accept();
}

QList<QWidget*> InWindowDialog::tabChain() const
{
    QList<QWidget*> chain;
    const QWidget* start = this;
    for (QWidget* widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            chain.append(widget);
    }
    return chain;
}

bool InWindowDialog::focusNextPrevChild(bool next)
{
    // Tab goes round the dialog's own controls; the window behind the layer is out of reach.
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty())
        return true;
    const qsizetype current = chain.indexOf(focusWidget());
    const qsizetype count = chain.size();
    const qsizetype target = current < 0 ? (next ? 0 : count - 1) : (current + (next ? 1 : count - 1)) % count;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void InWindowDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::surface);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

// The dialog keeps its presses: only a press on the layer around it counts as outside.
void InWindowDialog::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void InWindowDialog::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void InWindowDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace tavrin

#include "in_window_dialog.moc"
