#include "panels/answer_tools.h"

#include "anonymize/restore_placeholders_dialog.h"
#include "apply/answer_review_dialog.h"
#include "panels/answer_files_dialog.h"
#include "workspace/my_home_page_state.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tavrin {

namespace {

// Lighter than the big buttons above, as the enlarge button is; the frame shows the focus.
const auto toolButtonStyle = u"QPushButton { background: #ECEFF1; color: #455A64; font-size: 13px;"
                             " padding: 5px 10px; border: 2px solid transparent; }"
                             "QPushButton:hover { background: #CFD8DC; }"
                             "QPushButton:focus { border: 2px solid #455A64; outline: none; }"
                             "QPushButton:disabled { background: #F5F5F5; color: #BDBDBD; }"_qs;

} // namespace

AnswerTools::AnswerTools(MyHomePageState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_filesButton(new QPushButton(u"勾选回答中的文件"_qs, this))
    , m_restoreButton(new QPushButton(u"还原占位符"_qs, this))
    , m_applyButton(new QPushButton(u"应用修改"_qs, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_filesButton->setObjectName(u"answerFilesButton"_qs);
    m_restoreButton->setObjectName(u"restorePlaceholdersButton"_qs);
    m_applyButton->setObjectName(u"applyAnswerButton"_qs);
    for (QPushButton* button : {m_filesButton, m_restoreButton, m_applyButton}) {
        button->setStyleSheet(toolButtonStyle);
        // Each button keeps the width of its text, so that three fit side by side in the
        // narrowest window; the room left over is shared out as before.
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
        row->addWidget(button, 1);
    }
    // The dialogs belong to the whole window, not to this line.
    connect(m_filesButton, &QPushButton::clicked, this, [this] { _showAnswerFilesDialog(m_state, window()); });
    connect(m_restoreButton, &QPushButton::clicked, this,
            [this] { _showRestorePlaceholdersDialog(m_state, window()); });
    connect(m_applyButton, &QPushButton::clicked, this, [this] { _showAnswerReviewDialog(m_state, window()); });
    connect(&state, &MyHomePageState::changed, this, &AnswerTools::draw);
    draw();
}

void AnswerTools::draw()
{
    const bool hasRoot = m_state.initialDirectoryPath.has_value() && !m_state.initialDirectoryPath->isEmpty();
    m_filesButton->setEnabled(hasRoot);
    m_filesButton->setToolTip(hasRoot ? u"粘贴大模型的回答，勾选其中提到的项目文件"_qs : u"请先选择工作目录"_qs);
    m_applyButton->setEnabled(hasRoot);
    m_applyButton->setToolTip(hasRoot ? u"粘贴大模型的回答，审阅其中的代码后写入项目文件，可撤销"_qs
                                      : u"请先选择工作目录"_qs);
    const bool hasRules = !m_state.anonymizationRules.isEmpty();
    m_restoreButton->setEnabled(hasRules);
    m_restoreButton->setToolTip(hasRules ? u"粘贴大模型的回答，把其中的占位符还原为原始字符串"_qs
                                         : u"暂无脱敏规则，没有可还原的占位符"_qs);
}

} // namespace tavrin
