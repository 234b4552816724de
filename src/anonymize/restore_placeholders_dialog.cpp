#include "anonymize/restore_placeholders_dialog.h"

#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

const QColor restoredBackground{0xB2, 0xDF, 0xDB}; // teal 100, after the theme's secondary colour
const QColor warningColour{0xE6, 0x51, 0x00}; // orange 900: readable on white

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

RestorePlaceholdersDialog::RestorePlaceholdersDialog(MyHomePageState& state, QWidget* context)
    : InWindowDialog(u"还原占位符"_qs, context)
    , m_state(state)
    , m_rules(state.anonymizationRules)
    , m_answerField(new QPlainTextEdit(this))
    , m_resultView(new QPlainTextEdit(this))
    , m_sharedLabel(new QLabel(this))
    , m_copyButton(new QPushButton(u"复制结果"_qs, this))
{
    setObjectName(u"restorePlaceholdersDialog"_qs);

    QVBoxLayout* column = addTextColumn();
    QWidget* content = column->parentWidget();

    column->addWidget(sectionTitle(u"大模型的回答:"_qs, content));
    m_answerField->setObjectName(u"answerTextEdit"_qs);
    m_answerField->setParent(content);
    m_answerField->setPlaceholderText(u"在此粘贴大模型的回答..."_qs);
    m_answerField->setTabChangesFocus(true);
    column->addWidget(m_answerField, 1);

    column->addWidget(sectionTitle(u"还原后 (已还原的原始字符串带底色):"_qs, content));
    // A plain-text view: a rich-text one takes tens of seconds to lay out a pasted prompt with a
    // long line, and the answer is restored again at every key.
    m_resultView->setObjectName(u"restoredTextEdit"_qs);
    m_resultView->setParent(content);
    m_resultView->setReadOnly(true);
    m_resultView->setTabChangesFocus(true);
    column->addWidget(m_resultView, 1);

    m_sharedLabel->setObjectName(u"sharedPlaceholdersLabel"_qs);
    m_sharedLabel->setParent(content);
    m_sharedLabel->setWordWrap(true);
    QPalette warning = m_sharedLabel->palette();
    warning.setColor(QPalette::WindowText, warningColour);
    m_sharedLabel->setPalette(warning);
    m_sharedLabel->hide();
    column->addWidget(m_sharedLabel);

    QPushButton* closeButton = dismissButton(u"关闭"_qs, u"closeRestoreButton"_qs);
    m_copyButton->setObjectName(u"copyRestoredButton"_qs);
    m_copyButton->setToolTip(u"复制还原后的回答到剪贴板"_qs);
    addActions({closeButton, m_copyButton});
    setDefaultButton(m_copyButton);

    connect(m_copyButton, &QPushButton::clicked, this, &RestorePlaceholdersDialog::copyResult);
    connect(m_answerField, &QPlainTextEdit::textChanged, this, &RestorePlaceholdersDialog::restore);
    restore();
}

void RestorePlaceholdersDialog::restore()
{
    m_restored = restorePlaceholders(m_answerField->toPlainText(), m_rules);

    // Written piece by piece, so the marks need no positions counted in the document.
    m_resultView->clear();
    QTextCursor cursor(m_resultView->document());
    const QTextCharFormat plain;
    QTextCharFormat marked;
    marked.setBackground(restoredBackground);
    const QStringView text(m_restored.text);
    qsizetype written = 0;
    for (const RestoredAnswer::Span& span : std::as_const(m_restored.spans)) {
        cursor.insertText(text.sliced(written, span.start - written).toString(), plain);
        cursor.insertText(text.sliced(span.start, span.length).toString(), marked);
        written = span.start + span.length;
    }
    cursor.insertText(text.sliced(written).toString(), plain);

    const auto quote = [](const QString& text) -> QString { return u'"' + text + u'"'; };
    QStringList warnings;
    QStringList quoted;
    for (const QString& placeholder : std::as_const(m_restored.sharedPlaceholders))
        quoted.append(quote(placeholder));
    if (!quoted.isEmpty())
        warnings.append(u"以下占位符被多条规则用于不同的原始字符串，未还原: "_qs + quoted.join(u"、"_qs));
    quoted.clear();
    for (const RestoredAnswer::DigitReading& reading : std::as_const(m_restored.digitAmbiguities))
        quoted.append(quote(reading.text) + u"（也可能是 "_qs + quote(reading.shorterPlaceholder) + u" 后接 "_qs
                      + quote(reading.digits) + u'）');
    if (!quoted.isEmpty())
        warnings.append(u"以下占位符已还原，请核对: "_qs + quoted.join(u"、"_qs));
    quoted.clear();
    for (const RestoredAnswer::DigitReading& reading : std::as_const(m_restored.unknownPlaceholders))
        quoted.append(quote(reading.text));
    if (!quoted.isEmpty())
        warnings.append(u"以下文字不是任何规则的占位符，未还原: "_qs + quoted.join(u"、"_qs));
    m_sharedLabel->setText(warnings.join(u'\n'));
    m_sharedLabel->setVisible(!warnings.isEmpty());
    m_copyButton->setEnabled(!m_restored.text.isEmpty());
}

void RestorePlaceholdersDialog::copyResult()
{
    if (m_restored.text.isEmpty())
        return;
    m_state.platform().setClipboardText(m_restored.text);
    accept();
    m_state.platform().showMessage(u"还原后的回答已复制到剪贴板"_qs, MessageTone::standard, 2s);
}

QCoro::Task<> _showRestorePlaceholdersDialog(MyHomePageState& state, QWidget* context)
{
    QCoro::Task<int> shown = InWindowDialog::showAndWait(new RestorePlaceholdersDialog(state, context));
    co_await std::move(shown);
}

} // namespace tavrin
