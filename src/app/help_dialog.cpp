#include "app/help_dialog.h"

#include "panels/panel_widgets.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tavrin {

namespace {

struct Piece
{
    const char16_t* text;
    bool italicSmall;
};

constexpr Piece helpPieces[] = {
    {u"1. 选择工作目录\n", false},
    {u"2. 浏览并选择文件\n", false},
    {u"3. 输入项目介绍 (可选)\n", false},
    {u"4. 输入问题或需求\n", false},
    {u"5. 选择发送方式和生成方法\n", false},
    {u"6. 点击“生成提示词”\n", false},
    {u"7. 在右侧查看、编辑或选择历史提示词\n", false},
    {u"8. 点击复制按钮，粘贴到大模型网站发送\n", false},
    {u"\n--QZR v0.1.317", true},
};

void fillHelpText(QTextDocument* document)
{
    QTextCursor cursor(document);
    for (const Piece& piece : helpPieces) {
        QTextCharFormat format;
        format.setForeground(QColor(0, 0, 0, 222));
        if (piece.italicSmall) {
            format.setFontItalic(true);
            format.setProperty(QTextFormat::FontPixelSize, 12);
        } else {
            format.setFontWeight(QFont::Bold);
            format.setProperty(QTextFormat::FontPixelSize, 14);
        }
        cursor.insertText(QString::fromUtf16(piece.text), format);
    }
}

} // namespace

HelpDialog::HelpDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"helpDialog"_qs);
    setWindowTitle(u"使用步骤"_qs);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(u"使用步骤"_qs, this);
    title->setObjectName(u"helpTitleLabel"_qs);
    title->setStyleSheet(u"font-size: 18px; font-weight: bold; color: #37474F;"_qs);
    layout->addWidget(title);

    m_body = new QTextBrowser(this);
    m_body->setObjectName(u"helpTextBrowser"_qs);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setStyleSheet(u"QTextBrowser { border: none; background: white; }"_qs);
    fillHelpText(m_body->document());
    layout->addWidget(m_body);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(u"确定"_qs, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"helpOkButton"_qs);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    resize(420, 360);
    qApp->installEventFilter(this);
}

QString HelpDialog::text() const
{
    return m_body->toPlainText();
}

bool HelpDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (isPressOutside(*this, watched, event)) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void _showHelpDialog(QWidget* context)
{
    auto* dialog = new HelpDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tavrin
