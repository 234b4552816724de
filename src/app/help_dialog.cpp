#include "app/help_dialog.h"

#include <QPushButton>
#include <QTextBlockFormat>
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
    QTextBlockFormat lines;
    lines.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(lines);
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

HelpDialog::HelpDialog(QWidget* context)
    : InWindowDialog(u"使用步骤"_qs, context)
{
    setObjectName(u"helpDialog"_qs);
    setClosesOnOutsidePress(true);

    m_body = new QTextBrowser(this);
    m_body->setObjectName(u"helpTextBrowser"_qs);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setStyleSheet(u"QTextBrowser { border: none; background: white; padding: 0; }"_qs);
    m_body->setMinimumSize(380, 250);
    fillHelpText(m_body->document());
    body()->addWidget(m_body);

    auto* ok = new QPushButton(u"确定"_qs, this);
    ok->setObjectName(u"helpOkButton"_qs);
    addActions({ok});
    setDefaultButton(ok);
    connect(ok, &QPushButton::clicked, this, &InWindowDialog::accept);
}

QString HelpDialog::text() const
{
    return m_body->toPlainText();
}

void _showHelpDialog(QWidget* context)
{
    (new HelpDialog(context))->open();
}

} // namespace tavrin
