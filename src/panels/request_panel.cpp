/*
 * Builds the panel's widgets once, in the constructor, and from then on only repaints them from
 * the shared workspace state. Clicks call methods of that state or small handlers here that pass
 * the choice on to it; its changed signal leads back to _buildRightPanel, which redraws the
 * buttons, options and fields. The question field is the involved part: it shows either the live
 * prompt document or a read-only mirror, depending on whether the full-screen editor is open, and
 * its corner button is positioned by hand whenever the field or its scroll bar changes.
 */
#include "panels/request_panel.h"

#include "account/screenshot_strip.h"
#include "anonymize/rules_editor_dialog.h"
#include "app/theme.h"
#include "build_settings.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "panels/answer_tools.h"
#include "panels/fit_or_scroll_area.h"
#include "panels/panel_icons.h"
#include "panels/panel_widgets.h"
#include "prompt/budget_texts.h"
#include "prompt/inclusion_report_text.h"
#include "workspace/document_text.h"
#include "workspace/mode_tables.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

const QColor labelGrey{0x75, 0x75, 0x75}; // a control that is off for the moment
const QColor lightGrey{0xBD, 0xBD, 0xBD}; // a control that is never available
// A percentage, used with ProportionalHeight. The live document, its mirror and the minimum height
// of the field all take it from here; if they differed, the text would jump on enlarging or the
// three-line minimum would be wrong.
constexpr int questionLineHeight = 150;
constexpr int cornerBottomMargin = 8;

// Bold is set explicitly either way, so a bold base font comes back regular unless the caller asks
// otherwise. The pixel size replaces whatever point size the base had.
QFont pixelFont(const QFont& base, int pixels, bool bold = false)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The height a document takes for `lines` lines of text at `percent` of the normal line height.
int linesHeight(const QFont& font, qreal documentMargin, int lines, int percent)
{
    // The height is measured by laying out a throwaway document rather than multiplied from font
    // metrics, so document margins, fallback fonts and proportional line height count exactly as
    // they do in a real one.
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(documentMargin);
    // Each sample line mixes a Chinese character with Latin letters that have an ascender and a
    // descender, so the taller of the two fonts decides the height. The line breaks make separate
    // blocks, which is why the format below is merged over the whole document.
    document.setPlainText(QStringList(lines, u"国Ag"_qs).join(u'\n'));
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    // Rounded up: a height of 83.2 becomes 84, since 83 would clip the last line.
    return qCeil(document.size().height());
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(pixelFont(label->font(), 13, true));
    return label;
}

// These two overloads let titled() accept a widget or a layout for either of its arguments.
void addTo(QBoxLayout* box, QWidget* widget)
{
    box->addWidget(widget);
}

void addTo(QBoxLayout* box, QLayout* layout)
{
    box->addLayout(layout);
}

// A block of the panel: its title close above what it names, the blocks further apart.
template <typename Title, typename Body>
QVBoxLayout* titled(Title* title, Body* body)
{
    // The block starts without a parent. The caller has to add it to another layout, which then
    // takes ownership of it and of what it holds.
    auto* block = new QVBoxLayout;
    block->setSpacing(3);
    addTo(block, title);
    addTo(block, body);
    return block;
}

// The methods in the order their grid is read, by columns, which is the order the focus
// takes through them.
std::array<const CodeGenerationModeRow*, modeCount<CodeGenerationMode>> methodsByColumns()
{
    // The entries start as null and point into the table itself, so the table needs one row for
    // each mode: an entry left null would be dereferenced by the sort below.
    std::array<const CodeGenerationModeRow*, modeCount<CodeGenerationMode>> rows{};
    std::ranges::transform(codeGenerationModeTable, rows.begin(), [](const auto& row) { return &row; });
    // Pairs compare column first. A cell at row 1, column 0 gives (0, 1) and one at row 0, column
    // 1 gives (1, 0), so the whole left column comes before the right one.
    std::ranges::stable_sort(rows, {}, [](const auto* row) { return std::pair(row->cell.column, row->cell.row); });
    return rows;
}

} // namespace

// A radio with its label; a click on either one picks the option.
class SendModeOption : public QWidget
{
public:
    SendModeOption(const QString& text, std::function<void()> onPicked, QWidget* parent)
        : QWidget(parent)
        , m_radio(new StateRadioButton(this))
        , m_label(new ElidedLabel(text, this))
        , m_row(new QHBoxLayout(this))
    {
        m_label->setFont(pixelFont(m_label->font(), 14));
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(4);
        m_row->addWidget(m_radio);
        m_row->addWidget(m_label);
        // The radio is item 0 of the row, the label item 1 and this stretch item 2. addAfterLabel
        // inserts at index 2, between label and stretch, so anything new added before the stretch
        // would shift that position.
        m_row->addStretch(1);
        // The signal is clicked and not toggled: setChecked in draw() does not emit clicked, so
        // redrawing from the state cannot come back as a user's choice.
        connect(m_radio, &QAbstractButton::clicked, this, onPicked);
        connect(m_label, &ElidedLabel::clicked, this, onPicked);
    }

    // Places `widget` right after the label.
    void addAfterLabel(QWidget* widget) { m_row->insertWidget(2, widget); }

    void draw(bool selected, bool enabled)
    {
        m_radio->setChecked(selected);
        // Disabling the option itself reaches all its children, including a widget placed later by
        // addAfterLabel.
        setEnabled(enabled);
        m_label->setColour(enabled ? theme::onSurface : labelGrey);
    }

private:
    StateRadioButton* m_radio;
    ElidedLabel* m_label;
    QHBoxLayout* m_row;
};

// A compact radio with its label in small type and, when the option explains itself, an
// information mark; the tooltip belongs to the whole option.
class CompactRadioOption : public QWidget
{
public:
    CompactRadioOption(const QString& text, CodeGenerationMode mode, QWidget* parent)
        : QWidget(parent)
        , m_mode(mode)
        , m_radio(new StateRadioButton(this))
        , m_label(new ElidedLabel(text, this))
        , m_info(new QLabel(this))
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        m_label->setFont(pixelFont(m_label->font(), 12));
        m_info->setObjectName(u"infoIcon"_qs);
        m_info->setPixmap(icons::glyph(icons::Glyph::info, labelGrey, 14).pixmap(14, 14));
        m_info->hide();
        row->addWidget(m_radio);
        row->addWidget(m_label);
        row->addWidget(m_info);
        row->addStretch(1);
        showTooltipsAbove(this);
        connect(m_radio, &QAbstractButton::clicked, this, &CompactRadioOption::pick);
        connect(m_label, &ElidedLabel::clicked, this, &CompactRadioOption::pick);
    }

    void draw(CodeGenerationMode current, std::function<void(CodeGenerationMode)> onChanged, bool isDisabled,
              const std::optional<QString>& tooltip)
    {
        // An empty handler stands for both kinds of off, permanently unavailable and merely busy.
        // The radio's enabled state follows from it, and isDisabled is needed afterwards only to
        // tell the two greys apart.
        m_onChanged = isDisabled ? nullptr : std::move(onChanged);
        m_radio->setChecked(current == m_mode);
        m_radio->setEnabled(bool(m_onChanged));
        m_label->setColour(isDisabled ? lightGrey : !m_onChanged ? labelGrey : theme::onSurface);
        // Without a tooltip an empty string is set, which clears the one left by an earlier draw.
        setToolTip(tooltip.value_or(QString()));
        m_info->setVisible(tooltip.has_value());
    }

private:
    void pick()
    {
        // Only the radio is disabled in draw(), not the label, so a click on the label can still
        // arrive here while there is no handler. Calling an empty std::function would throw.
        if (m_onChanged)
            m_onChanged(m_mode);
    }

    CodeGenerationMode m_mode;
    StateRadioButton* m_radio;
    ElidedLabel* m_label;
    QLabel* m_info;
    // Replaced on each draw; empty while the option cannot be picked.
    std::function<void(CodeGenerationMode)> m_onChanged;
};

// Keeps a reference to the state, which must therefore outlive the panel. makeSendOptions() runs
// in the initialiser list while the members after it are still unset, so it may use the panel only
// as a parent and inside callbacks that run later.
RequestPanel::RequestPanel(MyHomePageState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_generateButton(new QPushButton(this))
    , m_spinner(new QVariantAnimation(this))
    , m_webSiteButton(new QPushButton(u"打开网站"_qs, this))
    , m_selectionBudgetLabel(new QLabel(this))
    , m_skippedFilesLink(new QPushButton(this))
    , m_sendOptions(makeSendOptions())
    , m_rulesButton(new QToolButton(this))
    , m_introField(new BoundTextEdit(state.projectIntroFocusNode, this))
    , m_questionField(new BoundTextEdit(state.promptTextFocusNode, this))
    , m_questionMirror(new QTextDocument(this))
    , m_cornerButton(new QToolButton(m_questionField))
    , m_playIcon(icons::glyph(icons::Glyph::play, Qt::white))
    , m_enlargeIcon(icons::glyph(icons::Glyph::enlarge, theme::primary))
    , m_shrinkIcon(icons::glyph(icons::Glyph::shrink, theme::primary))
{
    // The controls keep their usable heights; a window too low for all of them scrolls the
    // panel instead of squeezing them over one another.
    auto* content = new QWidget;
    content->setObjectName(u"requestPanelContent"_qs);
    auto* scroller = new FitOrScrollArea(content, this);
    scroller->setObjectName(u"requestPanelScrollArea"_qs);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroller);
    // The controls were created as children of the panel. Adding them to this layout, directly or
    // through nested ones, makes them children of the content widget, and so they scroll with it.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    // 1. The two big buttons, half the width each.
    m_generateButton->setObjectName(u"generateButton"_qs);
    m_webSiteButton->setObjectName(u"webSiteButton"_qs);
    m_webSiteButton->setIcon(icons::glyph(icons::Glyph::openInBrowser, Qt::white));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    for (QPushButton* button : {m_generateButton, m_webSiteButton}) {
        button->setFixedHeight(50);
        // Ignoring the width hint, with equal stretch, keeps both halves equal whatever the texts
        // say. With content 424 wide, 24 goes to margins and 10 to spacing, leaving 195 for each
        // button, also when the generate button changes its text.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setIconSize(QSize(20, 20));
        buttonRow->addWidget(button, 1);
    }
    column->addLayout(buttonRow);
    // What the ticked files will cost in the chosen send mode, on the line of its title.
    m_selectionBudgetLabel->setObjectName(u"selectionBudgetLabel"_qs);
    m_selectionBudgetLabel->setFont(pixelFont(m_selectionBudgetLabel->font(), 12));
    QPalette budgetPalette = m_selectionBudgetLabel->palette();
    budgetPalette.setColor(QPalette::WindowText, labelGrey);
    m_selectionBudgetLabel->setPalette(budgetPalette);
    // Its room stays while there is nothing to count, so the first tick moves nothing below.
    QSizePolicy budgetRoom = m_selectionBudgetLabel->sizePolicy();
    budgetRoom.setRetainSizeWhenHidden(true);
    m_selectionBudgetLabel->setSizePolicy(budgetRoom);
    // Beside the total, the last generation's skipped files stay one click away until the
    // next generation, long after its message has gone.
    m_skippedFilesLink->setObjectName(u"skippedFilesLinkButton"_qs);
    m_skippedFilesLink->setCursor(Qt::PointingHandCursor);
    m_skippedFilesLink->setToolTip(u"查看上次生成时没有放入提示词的文件及原因"_qs);
    m_skippedFilesLink->setStyleSheet(
        u"QPushButton { background: transparent; color: #E65100; border: none; padding: 0 2px;"
        " font-size: 12px; text-decoration: underline; }"
        "QPushButton:focus { border: 1px solid #E65100; border-radius: 3px; padding: 0 1px; }"_qs);
    // The link takes a copy of the label's whole policy, so it too keeps its room while hidden.
    m_skippedFilesLink->setSizePolicy(budgetRoom);
    // One fixed height for both, taken from the label's font: a font 16 high gives 20. The title
    // line therefore stays equally high whether the total, the link, both or neither is showing.
    const int budgetLine = m_selectionBudgetLabel->fontMetrics().height() + 4;
    m_selectionBudgetLabel->setFixedHeight(budgetLine);
    m_skippedFilesLink->setFixedHeight(budgetLine);
    m_spinner->setStartValue(0);
    m_spinner->setEndValue(360);
    m_spinner->setDuration(900);
    // Loops until stop() is called. One turn takes 900 ms, so a degree lasts 2.5 ms, and 360 is
    // the same angle as 0, which makes the restart seamless.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& degrees) {
        // The state can turn idle before the redraw stops the animation; a tick in between must
        // not draw another spinner frame.
        if (m_state.isGenerating)
            m_generateButton->setIcon(icons::spinnerFrame(Qt::white, degrees.toInt()));
    });

    // 2. The send mode; the rules button follows the second option's label.
    auto* sendTitle = new QHBoxLayout;
    sendTitle->setSpacing(8);
    sendTitle->addWidget(sectionLabel(u"发送方式:"_qs, this));
    sendTitle->addStretch(1);
    sendTitle->addWidget(m_selectionBudgetLabel);
    sendTitle->addWidget(m_skippedFilesLink);
    m_rulesButton->setObjectName(u"rulesButton"_qs);
    m_rulesButton->setToolTip(u"配置脱敏规则"_qs);
    m_rulesButton->setIcon(icons::glyph(icons::Glyph::settings, theme::primary, 18));
    m_rulesButton->setAutoRaise(true);
    // Its room stays while it is hidden, so switching the send mode moves nothing below.
    QSizePolicy keepRoom = m_rulesButton->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_rulesButton->setSizePolicy(keepRoom);
    // The row makes the button a child of this option, so it moves with the option and is disabled
    // along with it.
    m_sendOptions[modeIndex(SendMode::compressedAndAnonymized)]->addAfterLabel(m_rulesButton);
    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(6);
    for (SendModeOption* option : m_sendOptions)
        sendRow->addWidget(option, 1);
    column->addLayout(titled(sendTitle, sendRow));

    // 3. The generation method, read by columns.
    auto* methodGrid = new QGridLayout;
    methodGrid->setHorizontalSpacing(10);
    methodGrid->setVerticalSpacing(4);
    methodGrid->setColumnStretch(0, 1);
    methodGrid->setColumnStretch(1, 1);
    // The grid goes in empty to hold its place in the column; its options do not exist until the
    // first build at the end of the constructor.
    column->addLayout(titled(sectionLabel(u"生成结果的方法:"_qs, this), methodGrid));

    // After the method: what to do with the model's answer once it comes back.
    column->addLayout(titled(sectionLabel(u"大模型的回答:"_qs, this), new AnswerTools(state, this)));

    // 4. The project introduction, three lines high.
    m_introField->setObjectName(u"projectIntroTextEdit"_qs);
    m_introField->setFont(pixelFont(m_introField->font(), 14));
    m_introField->showDocument(state.projectIntroController);
    m_introField->setPlaceholderText(u"输入项目介绍 (可选)..."_qs);
    // Polishing applies any style sheet now, so the font metrics and frame width read next are the
    // final ones.
    m_introField->ensurePolished();
    // Text lines, the document margin and the frame on both sides, and 8 pixels to spare. With a
    // line spacing of 20, a margin of 4 and a frame of 1 this gives 60 + 8 + 2 + 8 = 78.
    const int threeLines = 3 * m_introField->fontMetrics().lineSpacing()
        + 2 * qRound(state.projectIntroController->documentMargin()) + 2 * m_introField->frameWidth() + 8;
    m_introField->setFixedHeight(threeLines);
    column->addWidget(m_introField);

    // 5. Screenshots: the label, the add button and the thumbnails.
    column->addWidget(new ScreenshotStrip(state, this));

    // 6. The question, taking the rest of the height, with its button in the corner.
    m_questionField->setObjectName(u"promptTextEdit"_qs);
    m_questionField->setFont(pixelFont(m_questionField->font(), 14));
    // The button stands in the right margin; a small one at the bottom keeps the last line
    // clear of its round edge.
    m_questionField->reserveCorner(40, cornerBottomMargin);
    // Three filters, because each event goes to a different object: mouse presses to the viewport,
    // resizes to the field, showing and hiding to the scroll bar.
    m_questionField->viewport()->installEventFilter(this);
    m_questionField->installEventFilter(this);
    m_questionField->verticalScrollBar()->installEventFilter(this);
    // The mirror's text is replaced as a whole and not edited by the user, so an undo history
    // would only pile up old copies of the question.
    m_questionMirror->setUndoRedoEnabled(false);
    keepLineHeight(state.promptTextController, questionLineHeight);
    m_cornerButton->setObjectName(u"enlargeShrinkButton"_qs);
    // Half of 32 is the radius of 16 in the style below, which makes the button a circle. It is a
    // child of the field and in no layout, hence the placing by hand.
    m_cornerButton->setFixedSize(32, 32);
    m_cornerButton->setIconSize(QSize(18, 18));
    m_cornerButton->setCursor(Qt::PointingHandCursor);
    m_cornerButton->setStyleSheet(u"QToolButton { border: none; border-radius: 16px; background: #ECEFF1; }"
                                  "QToolButton:hover { background: #CFD8DC; }"_qs);
    showTooltipsAbove(m_cornerButton);
    // However low the window, three lines of the question show whole above the button's
    // margin, with the thicker frame of the focused field.
    m_questionField->ensurePolished();
    // With a frame 1 pixel wide, 2 * (1 + 1) + 8 = 12 is added to the height of the three lines.
    // The font has to be set before this, since it is measured here.
    m_questionField->setMinimumHeight(
        linesHeight(m_questionField->font(), state.promptTextController->documentMargin(), 3, questionLineHeight)
        + 2 * (m_questionField->frameWidth() + 1) + cornerBottomMargin);
    column->addWidget(m_questionField, 1);

    connect(m_generateButton, &QPushButton::clicked, this, [this] { m_state._generateAndSavePrompt(); });
    connect(m_webSiteButton, &QPushButton::clicked, this, &RequestPanel::openWebSite);
    connect(m_skippedFilesLink, &QPushButton::clicked, this, [this] { m_state.showSkippedFiles(); });
    // window() is asked at the click and not captured, because the panel may get its top-level
    // window only after construction.
    connect(m_rulesButton, &QToolButton::clicked, this, [this] { _showAnonymizationRulesDialog(m_state, window()); });
    connect(m_cornerButton, &QToolButton::clicked, this, &RequestPanel::toggleFullScreenEditor);
    // Typing in the full-screen editor changes the shared document, and this copies each edit to
    // the mirror without waiting for the state's changed signal. While the editor is closed the
    // field shows the document itself and nothing needs copying.
    connect(state.promptTextController, &QTextDocument::contentsChanged, this, [this] {
        if (m_state.isFullScreenEditorVisible)
            mirrorQuestion();
    });
    connect(&state, &MyHomePageState::changed, this, &RequestPanel::_buildRightPanel);

    // The first build makes the method options.
    _buildRightPanel();
    // Runs after the first build because operator[] on a QMap inserts a null pointer for a missing
    // key. That build goes through the same table, so each row has its option by now.
    for (const CodeGenerationModeRow& row : codeGenerationModeTable)
        methodGrid->addWidget(m_methodOptions[row.value], row.cell.row, row.cell.column);
}

std::array<SendModeOption*, modeCount<SendMode>> RequestPanel::makeSendOptions()
{
    std::array<SendModeOption*, modeCount<SendMode>> options{};
    for (const SendModeRow& row : sendModeTable) {
        // Copied so that the callback holds the value and not a reference to the loop's row.
        const SendMode mode = row.value;
        auto* option = new SendModeOption(
            row.label.toString(), [this, mode] { chooseSendMode(mode); }, this);
        option->setObjectName(row.objectName.toString());
        // Stored by mode and not by table position, so lookups do not depend on the order of the
        // rows. A mode without a row would leave a null pointer here, which the constructor would
        // then add to its layout.
        options[modeIndex(mode)] = option;
    }
    return options;
}

// Runs on each change of the state, so it must be harmless to repeat: it sets properties and makes
// no connections, and only the first run creates the method options.
void RequestPanel::_buildRightPanel()
{
    const bool idle = !m_state.isGenerating;
    drawGenerateButton();
    drawSelectionBudget();
    drawSkippedFilesLink();

    for (const SendModeRow& row : sendModeTable)
        m_sendOptions[modeIndex(row.value)]->draw(m_state.sendMode == row.value, idle);
    m_rulesButton->setVisible(m_state.sendMode == SendMode::compressedAndAnonymized);
    m_rulesButton->setEnabled(idle);

    const CodeGenerationMode mode = m_state.codeGenerationMode;
    const ModeHandler onChanged
        = idle ? ModeHandler([this](CodeGenerationMode chosen) { chooseCodeGenerationMode(chosen); }) : ModeHandler();
    // On the first run this order is also the order in which the options are created, which is
    // what gives the focus its path down the columns.
    for (const CodeGenerationModeRow* row : methodsByColumns()) {
        // An empty text in the table becomes no tooltip at all; otherwise the option would show an
        // information mark with nothing to say.
        const std::optional<QString> tooltip
            = row->tooltip.isEmpty() ? std::nullopt : std::optional(row->tooltip.toString());
        // When idle, a selectable row gets the handler and can be picked. While generating it gets
        // an empty one but is not marked disabled, so it turns the darker grey. A row that is not
        // selectable is disabled in both cases and stays light grey.
        _buildCompactRadioOption(mode, row->selectable ? onChanged : ModeHandler(), row->label.toString(), row->value,
                                 !row->selectable, tooltip);
    }

    // Read-only rather than disabled, so the text can still be scrolled, selected and copied
    // during a generation.
    m_introField->setReadOnly(!idle);
    m_introField->setDimmed(!idle);
    drawQuestionField();
}

CompactRadioOption* RequestPanel::_buildCompactRadioOption(CodeGenerationMode current, const ModeHandler& onChanged,
                                                           const QString& label, CodeGenerationMode mode,
                                                           bool isDisabled, const std::optional<QString>& tooltip)
{
    // A reference into the map, so assigning to it below stores the new option. A mode seen for
    // the first time yields null. The label is used only at creation; a different one on a later
    // call has no effect.
    CompactRadioOption*& option = m_methodOptions[mode];
    if (!option) {
        option = new CompactRadioOption(label, mode, this);
        option->setObjectName(rowOf(mode).objectName.toString());
    }
    option->draw(current, onChanged, isDisabled, tooltip);
    return option;
}

void RequestPanel::drawGenerateButton()
{
    const bool busy = m_state.isGenerating;
    m_generateButton->setEnabled(!busy);
    m_generateButton->setText(busy ? u"正在生成..."_qs : u"生成提示词"_qs);
    // The state may change many times during one generation. Starting only when the spinner is not
    // running keeps those redraws from throwing it back to its first frame.
    if (busy && m_spinner->state() != QAbstractAnimation::Running) {
        m_generateButton->setIcon(icons::spinnerFrame(Qt::white, 0));
        m_spinner->start();
    } else if (!busy) {
        m_spinner->stop();
        m_generateButton->setIcon(m_playIcon);
    }
}

void RequestPanel::drawSelectionBudget()
{
    const SelectionBudget& budget = m_state.selectionBudget;
    m_selectionBudgetLabel->setVisible(budget.files > 0);
    m_selectionBudgetLabel->setText(selectionBudgetText(budget));
    // The tooltip depends on the send mode as well as on the budget, so a change of mode alone
    // also has to pass through here.
    m_selectionBudgetLabel->setToolTip(
        selectionBudgetToolTip(budget, m_state.sendMode == SendMode::compressedAndAnonymized));
}

void RequestPanel::drawSkippedFilesLink()
{
    const std::optional<InclusionReport>& report = m_state.lastInclusionReport;
    // No report yet and a report without skipped files both count as 0 and hide the link. The old
    // text then stays in it unseen.
    const qsizetype skipped = report ? report->skippedFiles.size() : 0;
    m_skippedFilesLink->setVisible(skipped > 0);
    if (skipped > 0)
        m_skippedFilesLink->setText(u"跳过 "_qs + countText(skipped) + u" 个文件");
}

void RequestPanel::drawQuestionField()
{
    const bool busy = m_state.isGenerating;
    const bool enlarged = m_state.isFullScreenEditorVisible;
    // Copied before the swap below: the contentsChanged handler ignores edits while the editor is
    // closed, so until now the mirror may hold an old text.
    if (enlarged)
        mirrorQuestion();
    m_questionField->showDocument(enlarged ? m_questionMirror : m_state.promptTextController);
    m_questionField->setReadOnly(busy || enlarged);
    m_questionField->setDimmed(busy || enlarged);

    // The notice stands out more than an ordinary hint: the text is being edited elsewhere.
    const QColor hintColour = enlarged ? theme::primary : QColor(0x9E, 0x9E, 0x9E);
    // Setting a palette triggers a change event and a repaint, so it is done only when the colour
    // really differs.
    if (m_questionField->palette().color(QPalette::PlaceholderText) != hintColour) {
        QPalette palette = m_questionField->palette();
        palette.setColor(QPalette::PlaceholderText, hintColour);
        m_questionField->setPalette(palette);
    }
    m_questionField->setPlaceholderText(enlarged ? u"内容正在上方放大编辑框中编辑..."_qs
                                                 : u"在此输入您的问题或需求...\n结合左侧选中的文件（当前 "_qs
                                                + QString::number(m_state.selectedFilePaths.size())
                                                + u" 项）和上方项目介绍，生成提示词。"_qs);

    m_cornerButton->setVisible(!busy);
    m_cornerButton->setToolTip(enlarged ? u"缩小编辑框"_qs : u"放大编辑框"_qs);
    m_cornerButton->setIcon(enlarged ? m_shrinkIcon : m_enlargeIcon);
    // Showing another document can bring the scroll bar up or take it away, which moves the button
    // sideways.
    placeCornerButton();
}

void RequestPanel::mirrorQuestion()
{
    const QString text = documentText(m_state.promptTextController);
    // This is reached from redraws as well as from edits. Leaving early when nothing differs saves
    // a new layout and keeps the reader's place in the field.
    if (documentText(m_questionMirror) == text)
        return;
    // Replacing the text brings in fresh blocks without the line height, so the format has to be
    // merged again after each replacement and over all blocks.
    m_questionMirror->setPlainText(text);
    QTextBlockFormat format;
    format.setLineHeight(questionLineHeight, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(m_questionMirror);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
}

// Passes the choice on and stores nothing: which radio is marked is read back from the state in
// _buildRightPanel.
void RequestPanel::chooseSendMode(SendMode mode)
{
    m_state.chooseSendMode(mode);
}

void RequestPanel::chooseCodeGenerationMode(CodeGenerationMode mode)
{
    m_state.chooseGenerationMode(mode);
}

void RequestPanel::openWebSite()
{
    const QString address = QString::fromUtf8(build::webSite);
    QString failureText;
    try {
        // Strict parsing turns a malformed address into an invalid URL with an error text, where
        // the tolerant mode would try to repair it.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid())
            throw Failure(url.errorString());
        if (!m_state.platform().openUrl(url))
            throw Failure(u"无法启动 "_qs + address);
        // Success leaves here, so the lines after the try block are reached only with failureText
        // filled in, whether by a bad address, a refused launch or an exception.
        return;
    } catch (const Failure& failure) {
        failureText = failure.description();
    } catch (const std::exception& failure) {
        failureText = QString::fromUtf8(failure.what());
    }
    console::writeLine(u"无法打开URL: "_qs + failureText);
    m_state.platform().showMessage(u"无法打开链接: "_qs + failureText, MessageTone::warning, 4s);
}

void RequestPanel::toggleFullScreenEditor()
{
    if (m_state.isFullScreenEditorVisible)
        m_state._hideFullScreenPromptEditor();
    else
        m_state._showFullScreenPromptEditor();
}

bool RequestPanel::eventFilter(QObject* watched, QEvent* event)
{
    // While the question is being edited in the full-screen editor, pressing anywhere in the small
    // field closes that editor. Returning true consumes the press, so it does not also act on the
    // field's text.
    if (watched == m_questionField->viewport() && event->type() == QEvent::MouseButtonPress
        && m_state.isFullScreenEditorVisible) {
        m_state._hideFullScreenPromptEditor();
        return true;
    }
    // The field can change size while the panel does not, for instance when something above it
    // grows. The event is not consumed here, so the field still handles its own resize.
    if (watched == m_questionField && event->type() == QEvent::Resize)
        placeCornerButton();
    if (watched == m_questionField->verticalScrollBar()
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        placeCornerButton();
    return QWidget::eventFilter(watched, event);
}

void RequestPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCornerButton();
}

void RequestPanel::placeCornerButton()
{
    // Left of the scroll bar, when a long question shows one.
    const QScrollBar* bar = m_questionField->verticalScrollBar();
    // A hidden scroll bar still reports a width, so visibility has to be checked first.
    const int barWidth = bar->isVisible() ? bar->width() : 0;
    // Coordinates are relative to the field. For a field of 500 by 200 with a bar 14 wide, the
    // button goes to x = 500 - 32 - 6 - 14 = 448 and y = 200 - 32 - 6 = 162; without the bar x is
    // 462.
    m_cornerButton->move(m_questionField->width() - m_cornerButton->width() - 6 - barWidth,
                         m_questionField->height() - m_cornerButton->height() - 6);
    // The viewport is a sibling of the button inside the field; raising keeps the button above it,
    // visible and clickable.
    m_cornerButton->raise();
}

} // namespace tavrin
