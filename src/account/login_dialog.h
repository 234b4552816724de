#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrin {

class MyHomePageState;

// "需要登录": phone number and password, validated when "登录" is pressed. Its fields are
// the state's login controllers and it follows `isLoggingIn`; it keeps nothing of its own.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    LoginDialog(MyHomePageState& state, QWidget* parent);

    // Shows a dialog and waits: true only when a login made in it succeeded.
    static QCoro::Task<bool> run(MyHomePageState& state, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    bool m_openedDuringLogin;
};

} // namespace tavrin
