#pragma once

#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

class QLabel;
class QTextDocument;

namespace tavrin {

class FocusHandle;

// A multi-line plain-text field over a document that the workspace owns. Its focus is
// reported to a focus handle, and the handle's requests move the focus. Tab moves the focus
// on, as in any other field; Ctrl+Tab types a tab.
class BoundTextEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(bool dimmed READ isDimmed WRITE setDimmed)
public:
    BoundTextEdit(FocusHandle* focus, QWidget* parent);
    ~BoundTextEdit() override;

    // Shows `document` in this field's own font; the document stays the workspace's.
    void showDocument(QTextDocument* document);

    // Greys the text and the background; used together with read-only.
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);

    // Keeps text out of the lower right corner, where a button sits.
    void reserveCorner(int right, int bottom) { setViewportMargins(0, 0, right, bottom); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void takeRequestedFocus();

    QPointer<FocusHandle> m_focus;
    bool m_dimmed = false;
};

// A radio button that shows a choice held elsewhere: a click reports itself through
// clicked() but leaves the checked state to the next redraw from the workspace.
class StateRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit StateRadioButton(QWidget* parent);

protected:
    void nextCheckState() override { }
};

// A radio button whose text is cut with an ellipsis when the button gets narrow, with the
// whole text as its tooltip then.
class ElidedRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    ElidedRadioButton(const QString& text, QWidget* parent);

    // The text as it is drawn at the current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int textWidth() const;
};

// One line of text, cut with an ellipsis when it does not fit, with the whole text as its
// tooltip then; a click on it is reported.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString& text, QWidget* parent);

    QString text() const { return m_text; }
    // The text as it is drawn at the current width.
    QString shownText() const;
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
};

// A label in the bold form of its font, as section titles are drawn.
QLabel* boldLabel(const QString& text, QWidget* parent);

// Shows the tooltips of the given widget above it instead of under the pointer.
void showTooltipsAbove(QWidget* widget);

// Keeps every paragraph of `document` at `percent` of the normal line height. Typing keeps
// a paragraph's format, so only text set from outside (the restore) needs new formatting;
// that happens in the next turn of the event loop, and never as a step of its own on the
// undo stack. Installing it twice on one document does nothing more.
void keepLineHeight(QTextDocument* document, int percent);

} // namespace tavrin
