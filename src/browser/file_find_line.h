#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tavrin {

// The line above the file list: one box that narrows the folder's rows or, as the go-to-file
// search, finds files anywhere in the project, and the button beside it that turns the box
// into that search. It reports the keys that act on the list below; the panel decides what
// follows, and draws it from the workspace.
class FileFindLine : public QWidget
{
    Q_OBJECT
public:
    explicit FileFindLine(QWidget* parent);

    // Shows `text` (unless the box holds it already, so the cursor stays) and the look of
    // the filter or of the search.
    void redraw(const QString& text, bool searching);
    // Puts the keyboard in the box with its text selected, ready for a new query.
    void focusBox();
    QLineEdit* box() const { return m_box; }

Q_SIGNALS:
    void textEdited(const QString& text);
    void goToFileClicked();
    // Up and Down move by one row, Page Up and Page Down by a page.
    void stepRequested(int rows);
    void enterPressed();
    void escapePressed();
    void boxFocusChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    QToolButton* m_goToFileButton;
    bool m_searching = false;
};

} // namespace tavrin
