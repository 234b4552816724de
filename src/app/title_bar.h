#pragma once

#include <QWidget>

class QToolButton;

namespace tavrin {

class WindowButton;

// The program's own title bar: title, drag area, logout (only while logged in), help and
// the three window buttons. It draws from what it is told and keeps nothing else.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(const QString& title, QWidget* parent = nullptr);

    void setLoggedIn(bool loggedIn);
    // Follows the window's maximised state for the maximise/restore button.
    void setMaximized(bool maximized);

Q_SIGNALS:
    void logoutClicked();
    void helpClicked();
    void minimizeClicked();
    void maximizeRestoreClicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_logoutButton;
    QWidget* m_logoutGap;
    WindowButton* m_maximizeButton;
};

} // namespace tavrin
