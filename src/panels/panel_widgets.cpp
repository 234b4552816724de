#include "panels/panel_widgets.h"

#include "workspace/handles.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

namespace tavrin {

BoundTextEdit::BoundTextEdit(FocusHandle* focus, QWidget* parent)
    : QTextEdit(parent)
    , m_focus(focus)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setStyleSheet(u"QTextEdit[dimmed=\"true\"] { background: #F5F5F5; color: #9E9E9E; }"_qs);
    connect(focus, &FocusHandle::unfocusRequested, this, [this] {
        if (hasFocus())
            clearFocus();
    });
    connect(focus, &FocusHandle::focusRequested, this, &BoundTextEdit::takeRequestedFocus);
}

BoundTextEdit::~BoundTextEdit()
{
    // A field that goes while it holds the focus gets no focus-out event any more.
    if (m_focus && hasFocus())
        m_focus->setHasFocus(false);
}

void BoundTextEdit::showDocument(QTextDocument* document)
{
    if (this->document() == document)
        return;
    setDocument(document);
    // The document lays itself out in its default font, which a previous view may have set.
    document->setDefaultFont(font());
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void BoundTextEdit::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    style()->unpolish(this);
    style()->polish(this);
}

void BoundTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        if (!isReadOnly())
            insertPlainText(u"\t"_qs);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void BoundTextEdit::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    if (m_focus)
        m_focus->setHasFocus(true);
}

void BoundTextEdit::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // Hiding the cursor repaints only the rectangle where the cursor is thought to be, and a
    // cursor could stay drawn after the focus had gone: the whole text is drawn again.
    viewport()->update();
    // A context menu borrows the focus only for a moment; the field keeps it.
    if (m_focus && event->reason() != Qt::PopupFocusReason)
        m_focus->setHasFocus(false);
}

void BoundTextEdit::takeRequestedFocus()
{
    if (isVisible() && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // A field that cannot take the focus leaves none in the window either.
    if (QWidget* holder = window()->focusWidget())
        holder->clearFocus();
}

StateRadioButton::StateRadioButton(QWidget* parent)
    : QRadioButton(parent)
{
    // Several of these show one choice; exclusivity would refuse the redraw's unchecking.
    setAutoExclusive(false);
}

ElidedRadioButton::ElidedRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent)
{
}

int ElidedRadioButton::textWidth() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this).width();
}

QString ElidedRadioButton::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textWidth());
}

QSize ElidedRadioButton::minimumSizeHint() const
{
    // Room for the mark and an ellipsis; the layout decides how much of the text shows.
    const QSize full = sizeHint();
    return {full.width() - fontMetrics().horizontalAdvance(text()) + fontMetrics().horizontalAdvance(u"…"_qs),
            full.height()};
}

void ElidedRadioButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_RadioButton, option);
}

void ElidedRadioButton::resizeEvent(QResizeEvent* event)
{
    QRadioButton::resizeEvent(event);
    setToolTip(shownText() == text() ? QString() : text());
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(palette().color(QPalette::WindowText))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

void ElidedLabel::setColour(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(u"…"_qs) + 2, fontMetrics().height()};
}

bool ElidedLabel::event(QEvent* event)
{
    // Cut short, the label tells its whole text; otherwise the tip is its parent's.
    if (event->type() == QEvent::ToolTip && shownText() != m_text) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), m_text, this);
        return true;
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

void ElidedLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

namespace {

class TooltipAbove : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty())
            return false;
        QToolTip::showText(widget->mapToGlobal(QPoint(0, 0)), widget->toolTip(), widget);
        // The tip places itself under the pointer; move it to stand centred over the widget.
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->inherits("QTipLabel") && topLevel->isVisible()) {
                const QPoint top = widget->mapToGlobal(QPoint(widget->width() / 2, 0));
                topLevel->move(top.x() - topLevel->width() / 2, top.y() - topLevel->height() - 4);
            }
        }
        return true;
    }
};

class LineHeightKeeper : public QObject
{
public:
    LineHeightKeeper(QTextDocument* document, int percent)
        : QObject(document)
        , m_document(document)
        , m_percent(percent)
    {
        connect(document, &QTextDocument::contentsChange, this, [this] {
            if (m_pending)
                return;
            m_pending = true;
            // Never change a document from inside its own change notification.
            QMetaObject::invokeMethod(this, &LineHeightKeeper::apply, Qt::QueuedConnection);
        });
        apply();
    }

private:
    bool hasLineHeight(const QTextBlock& block) const
    {
        const QTextBlockFormat format = block.blockFormat();
        return format.lineHeightType() == QTextBlockFormat::ProportionalHeight && format.lineHeight() == m_percent;
    }

    void apply()
    {
        m_pending = false;
        QTextBlock block = m_document->begin();
        while (block.isValid() && hasLineHeight(block))
            block = block.next();
        if (!block.isValid())
            return;

        QTextBlockFormat format;
        format.setLineHeight(m_percent, QTextBlockFormat::ProportionalHeight);
        QTextCursor cursor(m_document);
        // With an empty undo stack (fresh text) the format is simply part of the text;
        // otherwise it joins the edit that brought the paragraph in, and is undone with it.
        const bool joinEdit = m_document->isUndoAvailable();
        const bool undoWasEnabled = m_document->isUndoRedoEnabled();
        if (joinEdit)
            cursor.joinPreviousEditBlock();
        else
            m_document->setUndoRedoEnabled(false);
        for (; block.isValid(); block = block.next()) {
            if (hasLineHeight(block))
                continue;
            cursor.setPosition(block.position());
            cursor.mergeBlockFormat(format);
        }
        if (joinEdit)
            cursor.endEditBlock();
        else
            m_document->setUndoRedoEnabled(undoWasEnabled);
    }

    QTextDocument* m_document;
    int m_percent;
    bool m_pending = false;
};

} // namespace

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

void showTooltipsAbove(QWidget* widget)
{
    widget->installEventFilter(new TooltipAbove(widget));
}

void keepLineHeight(QTextDocument* document, int percent)
{
    const QString name = u"lineHeightKeeper"_qs;
    if (document->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    (new LineHeightKeeper(document, percent))->setObjectName(name);
}

} // namespace tavrin
