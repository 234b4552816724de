#include "anonymize/rules_editor_dialog.h"

#include "app/theme.h"
#include "common/white_space.h"
#include "panels/panel_icons.h"
#include "panels/panel_widgets.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

constexpr int originalShare = 3;
constexpr int placeholderShare = 2;
constexpr int removeColumnWidth = 40;

} // namespace

RulesEditorDialog::RulesEditorDialog(MyHomePageState& state, QWidget* context)
    : InWindowDialog(u"配置脱敏规则"_qs, context)
    , m_state(state)
    , m_nextPlaceholderNumber(int(state.anonymizationRules.size()) + 1)
    , m_clearButton(new QPushButton(u"清空所有"_qs, this))
    , m_emptyNotice(new QLabel(u"暂无规则，请点击“新增规则”添加。"_qs, this))
    , m_rowScroller(new QScrollArea(this))
    , m_rowColumn(nullptr)
{
    setObjectName(u"rulesEditorDialog"_qs);
    // Only the two action buttons close it: anything else would drop the edits unasked.
    setClosesOnEscape(false);
    for (const AnonymizationRule& rule : state.anonymizationRules)
        m_workingCopy.append({m_nextKey++, rule});

    auto* content = new QWidget(this);
    content->setObjectName(u"rulesContent"_qs);
    const QSize windowSize = context->window()->size();
    content->setFixedSize(windowSize.width() / 2, windowSize.height() * 6 / 10);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* addButton = new QPushButton(icons::glyph(icons::Glyph::add, Qt::white), u"新增规则"_qs, content);
    addButton->setObjectName(u"addRuleButton"_qs);
    m_clearButton->setObjectName(u"clearRulesButton"_qs);
    m_clearButton->setParent(content);
    m_clearButton->setIcon(icons::glyph(icons::Glyph::sweep, theme::error));
    m_clearButton->setFlat(true);
    m_clearButton->setStyleSheet(u"QPushButton { background: transparent; color: #D32F2F; }"
                                 "QPushButton:disabled { color: #BDBDBD; }"_qs);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addWidget(addButton);
    buttonRow->addWidget(m_clearButton);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    column->addSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(boldLabel(u"原始字符串 (区分大小写)"_qs, content), originalShare);
    header->addWidget(boldLabel(u"替换为占位符"_qs, content), placeholderShare);
    header->addSpacing(removeColumnWidth);
    column->addLayout(header);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(u"color: #E0E0E0;"_qs);
    column->addWidget(divider);

    m_emptyNotice->setObjectName(u"noRulesLabel"_qs);
    m_emptyNotice->setParent(content);
    m_emptyNotice->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyNotice, 1);
    m_rowScroller->setParent(content);
    m_rowScroller->setWidgetResizable(true);
    m_rowScroller->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(m_rowScroller);
    rows->setObjectName(u"ruleRows"_qs);
    m_rowColumn = new QVBoxLayout(rows);
    m_rowColumn->setContentsMargins(0, 6, 0, 6);
    m_rowColumn->setSpacing(6);
    m_rowColumn->addStretch(1);
    m_rowScroller->setWidget(rows);
    column->addWidget(m_rowScroller, 1);
    body()->addWidget(content);

    QPushButton* cancelButton = dismissButton(u"取消"_qs, u"cancelRulesButton"_qs);
    auto* saveButton = new QPushButton(u"保存规则"_qs, this);
    saveButton->setObjectName(u"saveRulesButton"_qs);
    addActions({cancelButton, saveButton});

    connect(addButton, &QPushButton::clicked, this, &RulesEditorDialog::addNewRule);
    connect(m_clearButton, &QPushButton::clicked, this, &RulesEditorDialog::clearAllRules);
    connect(saveButton, &QPushButton::clicked, this, &RulesEditorDialog::saveRules);
    redraw();
}

void RulesEditorDialog::addNewRule()
{
    const AnonymizationRule rule{QString::number(m_state.platform().currentMSecsSinceEpoch()), QString(),
                                 u"占位符"_qs + QString::number(m_nextPlaceholderNumber)};
    const int key = m_nextKey++;
    m_workingCopy.append({key, rule});
    ++m_nextPlaceholderNumber;
    redraw();
    // The new rule's text is what the user types next, also when the list already scrolls.
    QWidget* row = m_rows.value(key);
    row->show(); // now, not when the layout gets round to it, so that the list is measured with it
    if (auto* field = row->findChild<QLineEdit*>()) {
        field->setFocus(Qt::OtherFocusReason);
        // Once the rows are laid out; the row may have been removed by then.
        QTimer::singleShot(0, m_rowScroller, [scroller = m_rowScroller, shown = QPointer<QLineEdit>(field)] {
            if (shown)
                scroller->ensureWidgetVisible(shown);
        });
    }
}

void RulesEditorDialog::removeRule(const QString& id)
{
    m_workingCopy.removeIf([&](const WorkingRule& working) { return working.rule.id == id; });
    redraw();
}

void RulesEditorDialog::clearAllRules()
{
    m_workingCopy.clear();
    m_nextPlaceholderNumber = 1;
    redraw();
}

void RulesEditorDialog::saveRules()
{
    QList<AnonymizationRule> kept;
    for (const WorkingRule& working : std::as_const(m_workingCopy)) {
        // Blank rules are dropped; the others keep their text exactly as typed.
        if (!isBlankText(working.rule.originalString))
            kept.append(working.rule);
    }
    m_state.applyRules(kept);
    accept();
    m_state.platform().showMessage(u"脱敏规则已保存 ("_qs + QString::number(kept.size()) + u"条)"_qs,
                                   MessageTone::standard, 2s);
}

void RulesEditorDialog::redraw()
{
    QHash<int, QWidget*> previous;
    previous.swap(m_rows);
    // Take the rows out of the column and put them back in the working copy's order.
    while (m_rowColumn->count() > 1)
        delete m_rowColumn->takeAt(0);
    for (const WorkingRule& working : std::as_const(m_workingCopy)) {
        QWidget* row = previous.take(working.key);
        if (!row)
            row = makeRow(working);
        m_rows.insert(working.key, row);
        m_rowColumn->insertWidget(m_rowColumn->count() - 1, row);
    }
    // A removed row may be the one whose button is being clicked: let it go after the click.
    for (QWidget* row : std::as_const(previous)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }

    const bool empty = m_workingCopy.isEmpty();
    m_emptyNotice->setVisible(empty);
    m_rowScroller->setVisible(!empty);
    m_clearButton->setEnabled(!empty);
}

QWidget* RulesEditorDialog::makeRow(const WorkingRule& working)
{
    auto* row = new QWidget;
    row->setObjectName(u"ruleRow"_qs);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);

    auto* original = new QLineEdit(working.rule.originalString, row);
    original->setObjectName(u"originalStringLineEdit"_qs);
    original->setPlaceholderText(u"输入要替换的文本"_qs);
    original->setStyleSheet(u"QLineEdit { border: 1px solid #BDBDBD; border-radius: 4px; padding: 2px 6px; }"
                            "QLineEdit:focus { border: 2px solid #455A64; }"_qs);
    const int key = working.key;
    connect(original, &QLineEdit::textChanged, this, [this, key](const QString& text) {
        for (WorkingRule& rule : m_workingCopy) {
            if (rule.key == key)
                rule.rule.originalString = text;
        }
    });

    auto* placeholder = new QLabel(working.rule.placeholder, row);
    placeholder->setObjectName(u"placeholderLabel"_qs);
    QFont placeholderFont = placeholder->font();
    placeholderFont.setPixelSize(14);
    placeholder->setFont(placeholderFont);

    auto* remove = new QToolButton(row);
    remove->setObjectName(u"removeRuleButton"_qs);
    remove->setToolTip(u"删除此规则"_qs);
    remove->setIcon(icons::glyph(icons::Glyph::removeCircle, theme::error));
    remove->setAutoRaise(true);
    remove->setFixedWidth(removeColumnWidth);
    const QString id = working.rule.id;
    connect(remove, &QToolButton::clicked, this, [this, id] { removeRule(id); });

    line->addWidget(original, originalShare);
    line->addWidget(placeholder, placeholderShare);
    line->addWidget(remove);
    return row;
}

QCoro::Task<> _showAnonymizationRulesDialog(MyHomePageState& state, QWidget* context)
{
    QCoro::Task<int> shown = InWindowDialog::showAndWait(new RulesEditorDialog(state, context));
    co_await std::move(shown);
}

} // namespace tavrin
