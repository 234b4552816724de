#pragma once

#include "app/in_window_dialog.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrin {

class MyHomePageState;

// "需要登录": phone number and password, validated when "登录" is pressed. Its fields are
// the state's login controllers and it follows `isLoggingIn`; it keeps nothing of its own.
// A press outside closes it, unless a login was running when it opened.
class LoginDialog : public InWindowDialog
{
    Q_OBJECT
public:
    // Drawn over the window of `context`.
    LoginDialog(MyHomePageState& state, QWidget* context);

    // Shows a dialog over the window of `context` and waits: true only when a login made in
    // it succeeded.
    static QCoro::Task<bool> run(MyHomePageState& state, QWidget* context);

private:
    bool validate();
    QCoro::Task<> login();
    void redraw();

    MyHomePageState& m_state;
    QLineEdit* m_phone;
    QLineEdit* m_password;
    QLabel* m_phoneError;
    QLabel* m_passwordError;
    QProgressBar* m_busy;
    QPushButton* m_cancel;
    QPushButton* m_login;
};

} // namespace tavrin
