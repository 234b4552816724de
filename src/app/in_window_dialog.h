#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

// A dialog drawn inside its window over the window's dimming layer, in the theme's dialog
// look: a white card with rounded corners and a soft shadow, a title and a content area.
// While it is open the rest of the window takes no input, and Tab goes round the dialog's
// own controls only. It closes through done(), accept() or reject(), and then goes.
class InWindowDialog : public QFrame
{
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    // Drawn over the window of `context`, which must be inside a window.
    InWindowDialog(const QString& title, QWidget* context);

    // Shows the dialog over its window and returns at once.
    void open();
    // Opens `dialog` and waits until it has closed: its result, or Rejected when it went
    // with its window.
    static QCoro::Task<int> showAndWait(InWindowDialog* dialog);

    int result() const { return m_result; }
    bool isOpen() const { return m_open; }
    QString title() const;

    // Whether a press on the dimming layer outside the dialog closes it (as a reject).
    bool closesOnOutsidePress() const { return m_closesOnOutsidePress; }
    void setClosesOnOutsidePress(bool closes) { m_closesOnOutsidePress = closes; }
    // Whether Escape closes it (as a reject).
    void setClosesOnEscape(bool closes) { m_closesOnEscape = closes; }
    // Enter presses this button, unless another button of the dialog has the focus.
    void setDefaultButton(QPushButton* button) { m_defaultButton = button; }

public Q_SLOTS:
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }

Q_SIGNALS:
    void finished(int result);

protected:
    // Where a dialog puts its content, below the title.
    QVBoxLayout* body() const { return m_body; }
    // A row of buttons at the bottom right, in the given order.
    void addActions(std::initializer_list<QPushButton*> buttons);
    // The quiet text button that closes the dialog without acting ("取消", "关闭").
    QPushButton* dismissButton(const QString& text, const QString& objectName);
    // A column for content of a fixed share of the window (half its width, six tenths of its
    // height), added to the body: the dialogs that hold long texts.
    QVBoxLayout* addTextColumn();

    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QList<QWidget*> tabChain() const;

    QLabel* m_title;
    QVBoxLayout* m_body;
    QPushButton* m_defaultButton = nullptr; // one of its own buttons
    int m_result = Rejected;
    bool m_open = false;
    bool m_closesOnOutsidePress = false;
    bool m_closesOnEscape = true;
};

} // namespace tavrin
