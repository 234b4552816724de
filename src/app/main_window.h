#pragma once

#include <QWidget>

namespace tavrin {

class DialogLayer;
class MessageBar;
class MyHomePageState;
class QtPlatformServices;
class TitleBar;

// The main screen: a frameless window with its own title bar over the three work panels
// in 3 : 4 : 3. It wires panels to the state and keeps no workspace data itself.
class MyHomePage : public QWidget
{
    Q_OBJECT
public:
    MyHomePage(MyHomePageState& state, QtPlatformServices& platform, QWidget* parent = nullptr);

    // Batch 1 of the window options, when the native window is ready.
    void applyInitialWindowOptions();
    // Batch 2, after the first frame: bounds, title, and showing the window.
    void applyFinalWindowOptionsAndShow();

    TitleBar* titleBar() const { return m_titleBar; }
    MessageBar* messageBar() const { return m_messageBar; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();
    void centreOnScreen();

    MyHomePageState& m_state;
    QtPlatformServices& m_platform;
    TitleBar* m_titleBar;
    MessageBar* m_messageBar;
    DialogLayer* m_dialogLayer;
    bool m_closeAllowed = false;
};

} // namespace tavrin
