/*
 * Builds the help text from two constant tables and shows it in a dialog with a single button. The
 * constructor has fillHelpText() write the steps and then the tips straight into the browser's
 * document, and adds the browser and the button to the layout of the base class. The base class
 * does the opening and closing.
 */
#include "app/help_dialog.h"

#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// A piece carries its own line breaks, whereas for a tip fillHelpText() adds the break, the bullet
// and the colon.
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

// What the window offers beyond the steps, after them: each entry a name and what it does.
struct Tip
{
    const char16_t* name;
    const char16_t* what;
};

constexpr Tip moreTips[] = {
    {u"Ctrl+P 或筛选框旁的搜索按钮",
     u"在整个项目中按文件名或路径查找文件；↑↓ 选择，回车勾选或取消勾选，Esc 返回当前目录。"},
    {u"筛选框", u"只显示当前目录中名称含有所输入文字的条目；回车打开文件夹或勾选文件，Esc 清空。"},
    {u"F5 或路径旁的刷新按钮",
     u"重新读取当前目录和项目文件索引，显示新加入的文件，已勾选的文件保持勾选；切换回本窗口时也会自动刷新。"},
    {u"拖放", u"把文件或文件夹从桌面拖到左侧文件列表：松开后勾选文件，或打开工作目录中的文件夹。"},
    {u"“跳过 N 个文件”",
     u"生成后若有文件的内容没有放入提示词，点击 tokens 总数旁的这个链接查看文件及原因，直到下一次生成。"},
    {u"勾选回答中的文件", u"粘贴大模型的回答，勾选其中提到的项目文件。"},
    {u"还原占位符", u"粘贴大模型的回答，把其中的占位符还原为原始字符串。"},
    {u"应用修改", u"粘贴大模型的回答，逐个文件审阅其中的修改，把勾选的写入项目文件；可撤销上次应用。"},
};

void fillHelpText(QTextDocument* document)
{
    QTextCursor cursor(document);
    QTextBlockFormat lines;
    lines.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
    // Set while the document is still one empty block: each line break inserted later starts a
    // block that takes over this format, so the line height holds for the whole text.
    cursor.setBlockFormat(lines);
    for (const Piece& piece : helpPieces) {
        QTextCharFormat format;
        format.setForeground(QColor(0, 0, 0, 222));
        if (piece.italicSmall) {
            format.setFontItalic(true);
            // The pixel size goes in as a property because QTextCharFormat has a setter for the
            // point size only.
            format.setProperty(QTextFormat::FontPixelSize, 12);
        } else {
            format.setFontWeight(QFont::Bold);
            format.setProperty(QTextFormat::FontPixelSize, 14);
        }
        cursor.insertText(QString::fromUtf16(piece.text), format);
    }

    QTextCharFormat plain;
    plain.setForeground(QColor(0, 0, 0, 222));
    plain.setProperty(QTextFormat::FontPixelSize, 14);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    // The last piece ends without a line break, so the first one here ends its line and the second
    // leaves an empty line above the heading.
    cursor.insertText(u"\n\n更多功能"_qs, bold);
    for (const Tip& tip : moreTips) {
        cursor.insertText(u"\n• "_qs + QString::fromUtf16(tip.name), bold);
        cursor.insertText(u"：" + QString::fromUtf16(tip.what), plain);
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
    m_body->setMinimumSize(440, 300);
    fillHelpText(m_body->document());
    // The browser's own cursor was carried along to the end by the text put in before it, and
    // would open the dialog scrolled to the last tips.
    m_body->moveCursor(QTextCursor::Start);
    body()->addWidget(m_body);

    auto* ok = new QPushButton(u"确定"_qs, this);
    ok->setObjectName(u"helpOkButton"_qs);
    addActions({ok});
    // Enter then closes the dialog even while the text has the focus, as long as the key press
    // reaches the dialog.
    setDefaultButton(ok);
    connect(ok, &QPushButton::clicked, this, &InWindowDialog::accept);
}

QString HelpDialog::text() const
{
    return m_body->toPlainText();
}

// No pointer is kept: the dialog is a child of the window's dialog layer, and done() schedules its
// deletion once it closes.
void _showHelpDialog(QWidget* context)
{
    (new HelpDialog(context))->open();
}

} // namespace tavrin
