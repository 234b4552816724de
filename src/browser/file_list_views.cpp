/*
 * Paints and handles the mouse for two lists: one of folders and files with check boxes, the other
 * of chosen files with a budget figure and a remove cross. Each view owns a delegate that reads
 * its text, icon and flags from the model through roles, so the views keep no copy of that data. A
 * press stores the row under the pointer, and the matching release turns it into a signal carrying
 * the row number; nothing here changes the model. The static rect functions on the views are the
 * shared geometry: painting, tooltips and clicks must all go through them to agree on where a
 * control lies.
 */
#include "browser/file_list_views.h"

#include "app/theme.h"
#include "browser/entry_list_model.h"
#include "browser/file_list_icons.h"
#include "browser/selected_files_model.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace tavrin {

namespace {

// Row heights come from these constants through the delegates' sizeHint. The entry height is also
// the scroll step in keepTopRowAcross when the bar counts rows.
constexpr int entryRowHeight = 30;
constexpr int selectedLineHeight = 26;
constexpr int iconSide = 18;
constexpr int margin = 8;
const QColor budgetGrey{0x9E, 0x9E, 0x9E}; // grey 500: a figure beside the name, not a name

// Centres a square in the row's height. The entry row is passed already inset by 1 pixel, so it is
// 28 high: (28 - 18) / 2 = 5, which puts the icon 6 below the full row's top, level with the check
// box.
QRect iconRect(const QRect& row, int side)
{
    return QRect(row.left() + margin, row.top() + (row.height() - side) / 2, side, side);
}

// The text is measured with the same font it is painted in; measuring with another one would cut
// the name too early or let it run past the rect.
void drawElided(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, const QColor& colour)
{
    painter->setFont(font);
    painter->setPen(colour);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

class EntryRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, entryRowHeight}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The painter is shared with the other rows, so pen, brush, font and render hint are put
        // back by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(2, 1, -2, -1);
        const bool ticked = index.data(EntryListModel::IsTickedRole).toBool();
        const bool folder = index.data(EntryListModel::IsFolderRole).toBool();
        // The tick tint wins over the hover tint, so a ticked row looks the same with the pointer
        // on it.
        if (ticked) {
            QColor highlight = theme::primary;
            highlight.setAlphaF(0.14f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(highlight);
            painter->drawRoundedRect(row, 4, 4);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 10));
            painter->drawRoundedRect(row, 4, 4);
        }
        const auto* view = qobject_cast<const EntryListView*>(option.widget);
        // marksCurrentRow() holds for the view as a whole, so the comparison with currentIndex()
        // below is what limits the ring to one row.
        const bool keyboardRow = (option.state & QStyle::State_HasFocus) || (view && view->marksCurrentRow());
        if (keyboardRow && view && view->currentIndex() == index) {
            painter->setPen(QPen(theme::primary, 1.5));
            // The tint drawn above may have left its brush set, and the ring would then be filled
            // with it a second time.
            painter->setBrush(Qt::NoBrush);
            // Inset by half the 1.5 pen width, so the whole stroke stays inside the row.
            painter->drawRoundedRect(QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, iconRect(row, iconSide));

        QRect text = row.adjusted(margin + iconSide + margin, 0, -margin, 0);
        // Folders get no check box, and their names may use that space. For files the box is
        // placed from the full option.rect, not the inset row, because checkBoxRect expects the
        // rect the view gives to a row.
        if (!folder) {
            const QRect box = EntryListView::checkBoxRect(option.rect);
            text.setRight(box.left() - margin);
            QStyleOptionButton check;
            check.rect = box;
            check.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);
        }
        QFont font = option.font;
        font.setBold(ticked);
        drawElided(painter, text, index.data(Qt::DisplayRole).toString(), font, theme::onSurface);
        painter->restore();
    }
};

class SelectedFileDelegate : public QStyledItemDelegate
{
public:
    SelectedFileDelegate(QObject* parent)
        : QStyledItemDelegate(parent)
        , m_cross(icons::cross(QColor(0xEF, 0x9A, 0x9A))) // red 200
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, selectedLineHeight}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect line = option.rect;
        if (option.state & QStyle::State_HasFocus) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(theme::primary, 1.5));
            painter->drawRoundedRect(QRectF(line).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, iconRect(line, 14));
        const QRect remove = SelectedFilesView::removeButtonRect(line);
        m_cross.paint(painter, remove);
        QFont budgetFont = option.font;
        budgetFont.setPixelSize(11);
        const QRect budget = budgetRect(line, index, budgetFont);
        painter->setFont(budgetFont);
        painter->setPen(budgetGrey);
        painter->drawText(budget, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                          index.data(SelectedFilesModel::BudgetTextRole).toString());
        QRect text = line.adjusted(margin + 14 + 6, 0, 0, 0);
        text.setRight(budget.left() - 6);
        QFont font = option.font;
        font.setPixelSize(12);
        drawElided(painter, text, index.data(Qt::DisplayRole).toString(), font, theme::onSurface);
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event && event->type() == QEvent::ToolTip
            && SelectedFilesView::removeButtonRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), u"移除"_qs, view);
            return true;
        }
        // Must match the budget font in paint, since the width of the hover area is measured from
        // the text in this font.
        QFont budgetFont = option.font;
        budgetFont.setPixelSize(11);
        if (event && event->type() == QEvent::ToolTip
            && budgetRect(option.rect, index, budgetFont).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), index.data(SelectedFilesModel::BudgetToolTipRole).toString(), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // Right-aligned before the remove cross, as wide as its text.
    static QRect budgetRect(const QRect& line, const QModelIndex& index, const QFont& font)
    {
        const QRect remove = SelectedFilesView::removeButtonRect(line);
        const int width
            = QFontMetrics(font).horizontalAdvance(index.data(SelectedFilesModel::BudgetTextRole).toString());
        return QRect(remove.left() - 6 - width, line.top(), width, line.height());
    }

    QIcon m_cross;
};

// Both lists draw their own rows and take no selection of Qt's; the scroll bar is always
// shown. All rows are alike, so the view never measures them one by one: that keeps a folder
// of 100,000 entries as quick to show as a small one.
void setUpAsPlainList(QListView& view)
{
    view.setUniformItemSizes(true);
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A left-button release on the row where the press began: that row, else an invalid index.
// The press is forgotten once the left button is released.
QModelIndex releasedOnPressedRow(const QListView& view, QPersistentModelIndex& pressed, const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return {};
    // A persistent index follows its row if the model inserts or removes others while the button
    // is down. If the row itself goes, it turns invalid, and the isValid() check below keeps two
    // invalid indexes from counting as a match.
    const QModelIndex start = pressed;
    pressed = QPersistentModelIndex();
    const QModelIndex released = view.indexAt(event->position().toPoint());
    return released.isValid() && released == start ? released : QModelIndex();
}

} // namespace

EntryListView::EntryListView(QWidget* parent)
    : QListView(parent)
{
    setItemDelegate(new EntryRowDelegate(this));
    setUpAsPlainList(*this);
    setMouseTracking(true);
}

// Takes the full row rect. For a row 200 wide and 30 high at the origin, the box starts at 199 - 8
// - 18 = 173 and 6 from the top.
QRect EntryListView::checkBoxRect(const QRect& row)
{
    const int side = 18;
    return QRect(row.right() - margin - side, row.top() + (row.height() - side) / 2, side, side);
}

// Runs the change, then scrolls so that the row that was at the top of the viewport is back at its
// old height. With an empty list, or when the change removes that row or resets the model, the
// scroll position is left as the change made it.
void EntryListView::keepTopRowAcross(const std::function<void()>& change)
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid()) {
        change();
        return;
    }
    const QPersistentModelIndex anchor(top);
    const int topBefore = visualRect(top).top();
    change();
    if (!anchor.isValid())
        return;
    // The view lays its rows out later; the anchor's place is only known after that.
    executeDelayedItemsLayout();
    const int moved = visualRect(anchor).top() - topBefore;
    if (moved == 0)
        return;
    // The scroll bar counts pixels or rows depending on the mode. Two rows of 30 inserted above
    // the anchor move it by 60, which is 60 steps per pixel or 60 / 30 = 2 steps per row. The max
    // keeps the divisor above zero.
    const int step = verticalScrollMode() == ScrollPerPixel ? 1 : std::max(1, sizeHintForRow(anchor.row()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + moved / step);
}

void EntryListView::setMarksCurrentRow(bool marks)
{
    if (marks == m_marksCurrentRow)
        return;
    m_marksCurrentRow = marks;
    // The ring is painted by the delegate from this flag, so only a repaint makes the change
    // visible.
    viewport()->update();
}

// Returns the new row, or -1 when there is nothing to move to. Without a current row it starts at
// row 0 whatever the step; otherwise it stops at the ends: in 5 rows, row 3 with step 10 gives 4.
int EntryListView::moveCurrentRow(int step)
{
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0)
        return -1;
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? std::clamp(current.row() + step, 0, rows - 1) : 0;
    setCurrentIndex(model()->index(row, 0));
    scrollTo(currentIndex());
    viewport()->update();
    return row;
}

void EntryListView::mousePressEvent(QMouseEvent* event)
{
    QListView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressedIndex = indexAt(event->position().toPoint());
        m_pressedAt = event->timestamp();
    }
}

// The first release has already cleared the stored press, so without this the second release would
// find no matching row and emit nothing.
void EntryListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click counts as a click of its own.
    mousePressEvent(event);
}

void EntryListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex released = releasedOnPressedRow(*this, m_pressedIndex, event);
    if (!released.isValid())
        return;
    // Cast to unsigned to compare with the event timestamps, which are unsigned milliseconds.
    // Holding for exactly the interval already counts as a long press.
    const auto holdInterval = static_cast<quint64>(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    const bool longPress = event->timestamp() - m_pressedAt >= holdInterval;
    Q_EMIT rowClicked(released.row(), longPress);
}

SelectedFilesView::SelectedFilesView(QWidget* parent)
    : QListView(parent)
{
    setItemDelegate(new SelectedFileDelegate(this));
    setUpAsPlainList(*this);
}

QRect SelectedFilesView::removeButtonRect(const QRect& line)
{
    const int side = 18;
    return QRect(line.right() - 4 - side, line.top() + (line.height() - side) / 2, side, side);
}

void SelectedFilesView::mousePressEvent(QMouseEvent* event)
{
    QListView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressedIndex = indexAt(event->position().toPoint());
}

// The row must match the press, and the release point must lie on the cross as the delegate
// painted it; a click on the name or the budget emits nothing.
void SelectedFilesView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex released = releasedOnPressedRow(*this, m_pressedIndex, event);
    if (released.isValid() && removeButtonRect(visualRect(released)).contains(event->position().toPoint()))
        Q_EMIT removeClicked(released.row());
}

} // namespace tavrin
