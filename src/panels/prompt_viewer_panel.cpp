/*
 * Shows the workspace's current prompt in an editor, with a way to copy it, a way to open it
 * elsewhere when it is cut, and a choice among the saved ones. Display data flows one way: a
 * change of the state runs redraw() over all the widgets, while a change of the document's text
 * runs only the cheaper redrawTextLook(). User actions go the other way, to the document, the
 * platform services or the state, and the widgets follow when these report a change. Focus events
 * of the editor are passed to the state's focus handle, because saving an edit hangs on losing the
 * focus. All widgets must exist before the first redraw(), which touches every part.
 */
#include "panels/prompt_viewer_panel.h"

#include "app/theme.h"
#include "common/debug_console.h"
#include "common/paths.h"
#include "history/prompt_files.h"
#include "panels/panel_icons.h"
#include "panels/panel_widgets.h"
#include "panels/prompt_editor.h"
#include "prompt/budget_texts.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"
#include "workspace/prompt_display_document.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

const QColor grey{0x9E, 0x9E, 0x9E}; // grey 500

// A drop-down list whose shown entry is cut with an ellipsis instead of widening the panel.
class ElidedComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Replaces the base painting altogether: the frame and arrow are drawn first, then the label
    // over them with a shortened copy of the text. Only the style option is changed, so the item
    // itself keeps its full name.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The style tells how much room is left beside the arrow; a text that fits this width
        // comes back from elidedText() unchanged.
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// The icon carries a pixmap for each state, so Qt swaps the colour by itself when redrawTextLook()
// enables or disables the button.
QIcon copyIcon(const QColor& enabled, const QColor& disabled)
{
    const auto draw = [](const QColor& colour) {
        return icons::drawnPixmap(18, [&colour](QPainter& painter) {
            painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The front sheet spans 6.5 to 15.5, and half the pen width of 1.6 takes it to 16.3,
            // still inside the 18 units. The polyline draws just the two edges of the sheet behind
            // that stay visible.
            painter.drawRoundedRect(QRectF(6.5, 6.5, 9, 9), 1.5, 1.5);
            painter.drawPolyline(QPolygonF{QPointF(11.5, 3.5), QPointF(3.5, 3.5), QPointF(3.5, 11.5)});
        });
    };
    QIcon icon;
    icon.addPixmap(draw(enabled), QIcon::Normal);
    icon.addPixmap(draw(disabled), QIcon::Disabled);
    return icon;
}

} // namespace

PromptViewerPanel::PromptViewerPanel(MyHomePageState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_focus(state.promptDisplayFocusNode)
    , m_copyButton(new QToolButton(this))
    , m_promptBudgetLabel(new QLabel(this))
    , m_editor(new PromptEditor(*state.promptDisplayController, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = boldLabel(u"生成的提示词:"_qs, this);
    title->setObjectName(u"promptViewerTitleLabel"_qs);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, theme::primary);
    title->setPalette(titlePalette);
    m_copyButton->setObjectName(u"copyPromptButton"_qs);
    m_copyButton->setIcon(copyIcon(theme::primary, grey));
    m_copyButton->setIconSize(QSize(18, 18));
    m_copyButton->setAutoRaise(true);
    // The prompt's own size and estimate, muted, beside the button that copies it.
    m_promptBudgetLabel->setObjectName(u"promptBudgetLabel"_qs);
    QFont budgetFont = m_promptBudgetLabel->font();
    budgetFont.setPixelSize(12);
    m_promptBudgetLabel->setFont(budgetFont);
    QPalette budgetPalette = m_promptBudgetLabel->palette();
    budgetPalette.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    m_promptBudgetLabel->setPalette(budgetPalette);
    // A line of its own: beside the title it would be cut in a narrow panel, where it goes on
    // to a second line. Its room stays while there is no prompt, so that the text does not
    // jump when one is shown.
    m_promptBudgetLabel->setWordWrap(true);
    // Ignored keeps the length of the text from having a say in the panel's width; the label takes
    // the width it gets and wraps within it.
    QSizePolicy budgetRoom(QSizePolicy::Ignored, QSizePolicy::Preferred);
    budgetRoom.setRetainSizeWhenHidden(true);
    m_promptBudgetLabel->setSizePolicy(budgetRoom);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_copyButton);
    column->addLayout(header);
    column->addWidget(m_promptBudgetLabel);

    column->addWidget(buildCutNote());
    m_editor->setObjectName(u"promptDisplayEditor"_qs);
    // Qt style sheets write the `::` of a namespace as `--`. Naming the class keeps the border off
    // the editor's child widgets, such as its scroll bars.
    m_editor->setStyleSheet(u"tavrin--PromptEditor { border: 1px solid #BDBDBD; }"_qs);
    m_editor->installEventFilter(this);
    column->addWidget(m_editor, 1);

    column->addWidget(buildHistoryLine());

    connect(m_copyButton, &QToolButton::clicked, this, &PromptViewerPanel::copyPrompt);
    // The editor asks for this when a cut view is selected as a whole. The clipboard then gets the
    // document's full bytes, not the shortened ones on screen, and no message appears, unlike with
    // the button.
    connect(m_editor, &PromptEditor::wholeTextCopyRequested, this,
            [this] { m_state.platform().setClipboardUtf8(m_state.promptDisplayController->bytes()); });
    // Typing changes the document, so this runs on each edit; it leaves out the history and the
    // hint, which do not depend on the text.
    connect(m_state.promptDisplayController, &PromptDisplayDocument::changed, this, &PromptViewerPanel::redrawTextLook);
    // Clearing the focus makes Qt send a FocusOut, which eventFilter() reports back to the handle,
    // so a requested loss of focus and one made by the user take the same path.
    connect(m_state.promptDisplayFocusNode, &FocusHandle::unfocusRequested, m_editor,
            [this] { m_editor->clearFocus(); });
    connect(m_state.promptDisplayScrollController, &ScrollHandle::jumpToTopRequested, m_editor,
            [this] { m_editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART); });
    // The signal tells only of later changes; the direct call after it draws the state as it is
    // now.
    connect(&m_state, &MyHomePageState::changed, this, &PromptViewerPanel::redraw);
    redraw();
}

QWidget* PromptViewerPanel::buildCutNote()
{
    m_cutNote = new QWidget(this);
    m_cutNote->setObjectName(u"cutNote"_qs);
    auto* row = new QHBoxLayout(m_cutNote);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(u"此提示词有过长的行，只显示了每行的开头部分，不能在此编辑。"_qs, m_cutNote);
    text->setObjectName(u"cutNoteLabel"_qs);
    text->setWordWrap(true);
    QPalette warning = text->palette();
    warning.setColor(QPalette::WindowText, theme::error);
    text->setPalette(warning);
    auto* open = new QPushButton(u"用系统编辑器打开"_qs, m_cutNote);
    open->setObjectName(u"openInSystemEditorButton"_qs);
    row->addWidget(text, 1);
    row->addWidget(open);
    connect(open, &QPushButton::clicked, this, &PromptViewerPanel::openInSystemEditor);
    return m_cutNote;
}

// Holds two alternatives in one container, the list with its caption and the label for an empty
// history; redrawHistory() shows exactly one of them.
QWidget* PromptViewerPanel::buildHistoryLine()
{
    auto* line = new QWidget(this);
    auto* layout = new QVBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_historyLine = new QWidget(line);
    auto* history = new QVBoxLayout(m_historyLine);
    history->setContentsMargins(0, 0, 0, 0);
    history->setSpacing(2);
    m_historyLabel = new QLabel(m_historyLine);
    m_historyLabel->setObjectName(u"historyLabel"_qs);
    QPalette labelPalette = m_historyLabel->palette();
    labelPalette.setColor(QPalette::WindowText, theme::primary);
    m_historyLabel->setPalette(labelPalette);
    m_historyComboBox = new ElidedComboBox(m_historyLine);
    m_historyComboBox->setObjectName(u"historyComboBox"_qs);
    // Long names are cut rather than widening the panel.
    m_historyComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width hint is reckoned from eight characters, however long the entries are. The
    // expanding policy then stretches the box over the line, and ElidedComboBox cuts what still
    // does not fit.
    m_historyComboBox->setMinimumContentsLength(8);
    m_historyComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The default delegate draws the popup's entries as menu items, which the style sheet
    // leaves white on white when highlighted; a styled one follows the list's own rules.
    m_historyComboBox->setItemDelegate(new QStyledItemDelegate(m_historyComboBox));
    if (auto* popup = qobject_cast<QListView*>(m_historyComboBox->view()))
        popup->setTextElideMode(Qt::ElideRight);
    history->addWidget(m_historyLabel);
    history->addWidget(m_historyComboBox);

    m_emptyHistoryLabel = new QLabel(line);
    m_emptyHistoryLabel->setObjectName(u"emptyHistoryLabel"_qs);
    m_emptyHistoryLabel->setAlignment(Qt::AlignCenter);
    QPalette emptyPalette = m_emptyHistoryLabel->palette();
    emptyPalette.setColor(QPalette::WindowText, grey);
    m_emptyHistoryLabel->setPalette(emptyPalette);

    layout->addWidget(m_historyLine);
    layout->addWidget(m_emptyHistoryLabel);
    // activated() comes only from a choice by the user, not from setCurrentIndex(), so redrawing
    // cannot select a file. It also comes when the current entry is picked again, which
    // chooseHistoryEntry() sorts out.
    connect(m_historyComboBox, &QComboBox::activated, this, &PromptViewerPanel::chooseHistoryEntry);
    return line;
}

bool PromptViewerPanel::isEditable() const
{
    // A cut view stays read-only: it does not hold the whole text, so an edit could not be
    // written back.
    return !m_state.isGenerating && m_state.selectedPromptFile && !m_state.selectedPromptFile->isEmpty()
        && !m_state.promptDisplayController->isCut();
}

// The first case that holds wins, so the order matters: without a working directory the user is
// asked for one even while a prompt is being generated. The editor draws the hint only while its
// text is empty.
QString PromptViewerPanel::hint() const
{
    if (!m_state.initialDirectoryPath)
        return u"请先选择工作目录"_qs;
    if (!m_state.promptsSaveDirectoryPath)
        return u"无法确定提示词保存目录"_qs;
    if (m_state.isGenerating)
        return u"正在生成提示词..."_qs;
    if (m_state.selectedPromptFile && !m_state.selectedPromptFile->isEmpty())
        return u"编辑提示词内容... (失去焦点时自动保存)"_qs;
    return u"点击“生成提示词”按钮生成内容，或从下方选择历史版本。"_qs;
}

// m_dimmed has to be set before redrawTextLook(), which hands it to the editor. It is kept as a
// member because that method also runs alone, after edits, and then reuses the value from the last
// full redraw.
void PromptViewerPanel::redraw()
{
    const bool editable = isEditable();
    m_editor->setReadOnly(!editable);
    m_editor->setHint(hint());
    m_dimmed = !editable;
    redrawTextLook();
    redrawHistory();
    redrawPromptBudget();
}

void PromptViewerPanel::redrawPromptBudget()
{
    const std::optional<PromptBudget>& budget = m_state.promptBudget;
    m_promptBudgetLabel->setVisible(budget.has_value());
    m_promptBudgetLabel->setText(budget ? promptBudgetText(*budget) : QString());
    m_promptBudgetLabel->setToolTip(budget ? promptBudgetToolTip(*budget) : QString());
}

void PromptViewerPanel::redrawTextLook()
{
    const PromptDisplayDocument& document = *m_state.promptDisplayController;
    const bool status = document.looksLikeStatusText();
    // copyPrompt() makes no check of its own; the disabled button is what keeps an empty or a
    // status text from being copied by a click.
    const bool copyable = !document.isEmpty() && !status;
    m_copyButton->setEnabled(copyable);
    m_copyButton->setToolTip(copyable ? u"复制提示词内容"_qs : u"无内容可复制"_qs);
    m_editor->setLook(m_dimmed, status);
    m_cutNote->setVisible(document.isCut());
}

void PromptViewerPanel::redrawHistory()
{
    const QStringList& prompts = m_state.savedPromptFiles;
    m_historyLine->setVisible(!prompts.isEmpty());
    m_emptyHistoryLabel->setVisible(prompts.isEmpty());
    // Without a working directory the label stays visible but blank, since nothing can be said yet
    // about its history.
    m_emptyHistoryLabel->setText(m_state.initialDirectoryPath ? u"（暂无历史提示词记录）"_qs : QString());
    m_historyLabel->setText(u"选择历史版本 ("_qs + QString::number(prompts.size()) + u')');
    m_historyComboBox->setEnabled(!m_state.isGenerating);

    // Clearing, filling and selecting all change the current index; the box's signals are held
    // back until this method returns.
    const QSignalBlocker blocker(m_historyComboBox);
    // Any change of the state leads here, so the entries are rebuilt only when the files differ.
    // Both the box and m_listedPrompts start empty, so an empty first list needs no filling.
    if (prompts != m_listedPrompts) {
        m_listedPrompts = prompts;
        m_historyComboBox->clear();
        const PathRules& rules = PathRules::host();
        for (const QString& path : prompts)
            m_historyComboBox->addItem(rules.baseName(path), path);
    }
    // Rows have the same order as the files, so the position in the list is the row: with files a,
    // b, c and b selected it is 1. A file that is not listed, or no file, gives -1, which leaves
    // the box without a current entry.
    const qsizetype selected = m_state.selectedPromptFile ? prompts.indexOf(*m_state.selectedPromptFile) : -1;
    m_historyComboBox->setCurrentIndex(static_cast<int>(selected));
}

void PromptViewerPanel::copyPrompt()
{
    // The whole text, also when only a cut view of it is shown; as the bytes the viewer holds,
    // since decoding tens of megabytes would hold the window for as long.
    m_state.platform().setClipboardUtf8(m_state.promptDisplayController->bytes());
    m_state.platform().showMessage(u"提示词内容已复制到剪贴板"_qs, MessageTone::standard, 2s);
}

void PromptViewerPanel::openInSystemEditor()
{
    const std::optional<QString> file = m_state.promptDisplayController->file();
    // Ends quietly when there is no file or when the platform opened it; only a refused request
    // goes on to the message.
    if (!file || m_state.platform().openUrl(QUrl::fromLocalFile(*file)))
        return;
    // Said as the web-site button says it: no program took the file.
    const QString failure = u"没有程序可以打开 "_qs + *file;
    console::writeLine(u"无法打开文件: "_qs + failure);
    m_state.platform().showMessage(u"无法打开文件: "_qs + failure, MessageTone::warning, 4s);
}

void PromptViewerPanel::chooseHistoryEntry(int index)
{
    const QString chosen = m_historyComboBox->itemData(index).toString();
    // The item data holds the full path, the entry's text only the base name. An index below 0
    // gives an empty path and is dropped here. Picking the file already selected also ends here,
    // before the focus is taken away; with no file selected the comparison is false and the choice
    // goes on.
    if (index < 0 || chosen == m_state.selectedPromptFile)
        return;
    // The save that losing the focus starts must write the edit into the file it was made
    // in, so the focus goes before the selection changes.
    if (m_state.promptDisplayFocusNode->hasFocus())
        m_state.promptDisplayFocusNode->unfocus();
    m_state.choosePromptFile(chosen);
}

bool PromptViewerPanel::eventFilter(QObject* watched, QEvent* event)
{
    // m_focus turns null once the handle is deleted, hence the check. Focus events are only
    // observed: the base class's answer is returned, so the editor still handles them itself,
    // after the handle has been told.
    if (watched == m_editor && m_focus) {
        if (event->type() == QEvent::FocusIn)
            m_focus->setHasFocus(true);
        else if (event->type() == QEvent::FocusOut)
            m_focus->setHasFocus(false);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrin
