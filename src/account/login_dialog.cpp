/*
 * Shows the login form as a dialog inside the window and keeps it in step with the page state.
 * Typed text goes into the state's controllers, and text set on a controller comes back into its
 * field. The login button first runs the validator that the constructor put into the state's form
 * key, then waits for the state's _performLogin(); an accepted login closes the dialog and makes
 * run() give true. The state's changed signal drives redraw(), which locks the form while a login
 * runs.
 */
#include "account/login_dialog.h"

#include "account/login_values.h"
#include "panels/panel_icons.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

enum class FieldIcon { phone, lock };

QIcon fieldIcon(FieldIcon kind)
{
    return QIcon(icons::drawnPixmap(16, [kind](QPainter& painter) {
        painter.setPen(QPen(QColor(0x45, 0x5A, 0x64), 1.4));
        if (kind == FieldIcon::phone) {
            painter.drawRoundedRect(QRectF(4.5, 1.5, 7, 13), 1.5, 1.5);
            painter.drawPoint(QPointF(8, 12.5));
        } else {
            painter.drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 1, 1);
            // Qt counts arc angles in sixteenths of a degree, so this is a half turn from the
            // right end over the top. The ellipse is centred at y = 7, so the shackle ends just
            // above the body, which starts at 7.5.
            painter.drawArc(QRectF(5, 2.5, 6, 9), 0, 180 * 16);
        }
    }));
}

QLabel* errorLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setStyleSheet(u"color: #D32F2F; font-size: 12px;"_qs);
    // A new form shows no complaint; validate() makes the label visible when its field fails.
    label->hide();
    return label;
}

} // namespace

LoginDialog::LoginDialog(MyHomePageState& state, QWidget* context)
    : InWindowDialog(u"需要登录"_qs, context)
    , m_state(state)
    , m_phone(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_phoneError(errorLabel(this, u"phoneNumberErrorLabel"_qs))
    , m_passwordError(errorLabel(this, u"passwordErrorLabel"_qs))
    , m_busy(new QProgressBar(this))
    , m_cancel(new QPushButton(u"取消"_qs, this))
    , m_login(new QPushButton(u"登录"_qs, this))
{
    setObjectName(u"loginDialog"_qs);
    // Decided once, when the dialog is built: redraw() does not revise it when isLoggingIn
    // changes.
    setClosesOnOutsidePress(!state.isLoggingIn);

    QVBoxLayout* layout = body();
    layout->setSpacing(6);
    layout->addWidget(new QLabel(u"此功能需要使用Darvik账号登录。"_qs, this));

    m_phone->setObjectName(u"phoneNumberLineEdit"_qs);
    m_phone->setPlaceholderText(u"请输入手机号"_qs);
    m_phone->addAction(fieldIcon(FieldIcon::phone), QLineEdit::LeadingPosition);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setText(state.phoneNumberController->text());
    m_password->setObjectName(u"passwordLineEdit"_qs);
    m_password->setPlaceholderText(u"请输入密码"_qs);
    m_password->addAction(fieldIcon(FieldIcon::lock), QLineEdit::LeadingPosition);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setText(state.passwordController->text());

    layout->addWidget(new QLabel(u"手机号"_qs, this));
    layout->addWidget(m_phone);
    layout->addWidget(m_phoneError);
    layout->addWidget(new QLabel(u"密码"_qs, this));
    layout->addWidget(m_password);
    layout->addWidget(m_passwordError);

    m_busy->setObjectName(u"loginBusyIndicator"_qs);
    m_busy->setRange(0, 0); // indeterminate
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(6);
    // Showing and hiding the indicator never moves the buttons under the pointer.
    QSizePolicy busyPolicy = m_busy->sizePolicy();
    busyPolicy.setRetainSizeWhenHidden(true);
    m_busy->setSizePolicy(busyPolicy);
    layout->addWidget(m_busy);

    m_cancel->setObjectName(u"loginCancelButton"_qs);
    m_cancel->setFlat(true);
    m_cancel->setStyleSheet(u"QPushButton { background: transparent; color: #455A64; }"
                            "QPushButton:disabled { color: #BDBDBD; }"_qs);
    m_login->setObjectName(u"loginButton"_qs);
    addActions({m_cancel, m_login});
    setDefaultButton(m_login);
    setMinimumWidth(360);

    // The fields are the state's controllers, in both directions.
    connect(m_phone, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.phoneNumberController->setText(text); });
    connect(m_password, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.passwordController->setText(text); });
    // setText() does not emit textEdited, so text coming from the controller is not sent back to
    // it. The comparison matters while the user types: setting the same text again would move the
    // cursor to the end of the field.
    connect(state.phoneNumberController, &TextController::textChanged, m_phone, [this](const QString& text) {
        if (m_phone->text() != text)
            m_phone->setText(text);
    });
    connect(state.passwordController, &TextController::textChanged, m_password, [this](const QString& text) {
        if (m_password->text() != text)
            m_password->setText(text);
    });
    connect(m_cancel, &QPushButton::clicked, this, &InWindowDialog::reject);
    connect(m_login, &QPushButton::clicked, this, [this] { login(); });
    connect(&state, &MyHomePageState::changed, this, &LoginDialog::redraw);
    // The form key belongs to the state and may still hold this validator when the dialog is
    // destroyed. The QPointer is null by then and the form counts as invalid.
    state.loginFormKey->setValidator([self = QPointer(this)] { return self ? self->validate() : false; });
    // The changed signal reports later changes; this call covers a login that is already running
    // when the dialog opens.
    redraw();
}

QCoro::Task<bool> LoginDialog::run(MyHomePageState& state, QWidget* context)
{
    QCoro::Task<int> shown = showAndWait(new LoginDialog(state, context));
    const int result = co_await std::move(shown);
    // Any other result, such as the one the cancel button's reject() leaves, gives false.
    co_return result == Accepted;
}

bool LoginDialog::validate()
{
    // Texts are checked as they stand: a password of spaces passes. The phone number goes into
    // the upload's Cookie header later, so it must be one: digits, perhaps after a '+'.
    const QString phone = m_phone->text();
    const bool phoneOk = isPhoneNumber(phone);
    const bool passwordOk = !m_password->text().isEmpty();
    // The text is chosen even when the number is fine, since visibility alone decides whether it
    // is seen. An empty field gets the first message, "12" the second.
    m_phoneError->setText(phone.isEmpty() ? u"手机号不能为空"_qs : u"请输入正确的手机号（只含数字，可以 + 开头）"_qs);
    m_phoneError->setVisible(!phoneOk);
    m_passwordError->setText(u"密码不能为空"_qs);
    m_passwordError->setVisible(!passwordOk);
    return phoneOk && passwordOk;
}

QCoro::Task<> LoginDialog::login()
{
    // Taken before the wait, because the dialog may be destroyed while the login runs.
    const QPointer<LoginDialog> self(this);
    if (!m_state.loginFormKey->validate())
        co_return;
    const bool accepted = co_await m_state._performLogin(m_phone->text(), m_password->text());
    // `self` has to be tested first: isOpen() and accept() need a living dialog. The isOpen() test
    // leaves alone a dialog that was closed during the wait.
    if (self && accepted && isOpen())
        accept();
}

void LoginDialog::redraw()
{
    // The cancel button is locked along with the fields, so it cannot close the dialog in the
    // middle of a login.
    const bool busy = m_state.isLoggingIn;
    m_busy->setVisible(busy);
    m_phone->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_login->setEnabled(!busy);
}

} // namespace tavrin
