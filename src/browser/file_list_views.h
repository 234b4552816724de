#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <functional>

namespace tavrin {

// The entry list of the file list panel: icon, name and, for files, a check box at the end
// of each row. It reports what the user did with a row; the panel decides what follows.
class EntryListView : public QListView
{
    Q_OBJECT
public:
    explicit EntryListView(QWidget* parent = nullptr);

    // Where the check box of a row is drawn.
    static QRect checkBoxRect(const QRect& row);

    // Outlines the current row: the one that Enter in the filter box acts on.
    void setMarksCurrentRow(bool marks);
    bool marksCurrentRow() const { return m_marksCurrentRow; }
    // Moves the current row by `step`, staying within the rows, and shows it; with no current
    // row, the first one becomes current. Returns the new current row, or -1 without rows.
    int moveCurrentRow(int step);
    // Runs `change`, which inserts or removes rows of the model, and scrolls so that the row at
    // the top before it is at the top again, while it is still a row.
    void keepTopRowAcross(const std::function<void()>& change);

Q_SIGNALS:
    // A press and release on the same row, check box included (a click on the box flips it
    // just as a click on the row does); held for the press-and-hold time it is a long press.
    void rowClicked(int row, bool longPress);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex m_pressedIndex;
    quint64 m_pressedAt = 0;
    bool m_marksCurrentRow = false;
};

// The ticked-files list: a small document icon, the label and a remove cross per line.
class SelectedFilesView : public QListView
{
    Q_OBJECT
public:
    explicit SelectedFilesView(QWidget* parent = nullptr);

    static QRect removeButtonRect(const QRect& line);

Q_SIGNALS:
    void removeClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex m_pressedIndex;
};

} // namespace tavrin
