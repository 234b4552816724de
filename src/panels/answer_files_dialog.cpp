/*
 * Matches a pasted answer against the project's files and passes the ticked ones to the workspace.
 * Two background jobs feed it: one indexes the project once, the other looks up the newest text in
 * that index. Both the end of indexing and each change of the text lead to `findFiles`, which does
 * nothing until the index exists, so an answer pasted early is matched as soon as the index is
 * there. Each result refills the list, with `m_unticked` carrying the user's choices from one
 * filling to the next.
 */
#include "panels/answer_files_dialog.h"

#include "common/paths.h"
#include "prompt/inclusion_report_text.h"
#include "prompt/project_files.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

// Rows show the relative path; the absolute one is kept under this role, as the key into
// `m_unticked` and as what the selection is given.
constexpr int absolutePathRole = Qt::UserRole;

QLabel* greyLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    label->setPalette(palette);
    return label;
}

} // namespace

// The root is copied on opening, so the index and the absolute paths rest on the same folder even
// if the workspace's root changes meanwhile. Reading starts last, when the widgets and connections
// its result needs are in place.
AnswerFilesDialog::AnswerFilesDialog(MyHomePageState& state, QWidget* context)
    : InWindowDialog(u"勾选回答中的文件"_qs, context)
    , m_state(state)
    , m_root(state.initialDirectoryPath.value_or(QString()))
    , m_stopReading(std::make_shared<std::atomic_bool>(false))
    , m_answerField(new QPlainTextEdit(this))
    , m_statusLabel(greyLabel(this))
    , m_foundList(new QListWidget(this))
    , m_notFoundLabel(greyLabel(this))
    , m_tickButton(new QPushButton(u"勾选这些文件"_qs, this))
{
    setObjectName(u"answerFilesDialog"_qs);

    QVBoxLayout* column = addTextColumn();
    QWidget* content = column->parentWidget();

    m_answerField->setObjectName(u"answerTextEdit"_qs);
    m_answerField->setParent(content);
    m_answerField->setPlaceholderText(u"在此粘贴大模型的回答..."_qs);
    // Tab moves on to the list and buttons instead of typing a tab into the answer.
    m_answerField->setTabChangesFocus(true);
    column->addWidget(m_answerField, 2);

    m_statusLabel->setObjectName(u"answerFilesStatusLabel"_qs);
    m_statusLabel->setParent(content);
    column->addWidget(m_statusLabel);
    m_foundList->setObjectName(u"foundFilesListWidget"_qs);
    m_foundList->setParent(content);
    m_foundList->setToolTip(u"取消勾选的文件不会被加入"_qs);
    m_foundList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(m_foundList, 3);
    m_notFoundLabel->setObjectName(u"notFoundLabel"_qs);
    m_notFoundLabel->setParent(content);
    m_notFoundLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notFoundLabel->hide();
    column->addWidget(m_notFoundLabel);

    QPushButton* cancelButton = dismissButton(u"取消"_qs, u"cancelAnswerFilesButton"_qs);
    m_tickButton->setObjectName(u"tickAnswerFilesButton"_qs);
    m_tickButton->setToolTip(u"把列表中勾选的文件加入左侧的已选文件"_qs);
    addActions({cancelButton, m_tickButton});
    setDefaultButton(m_tickButton);

    connect(m_tickButton, &QPushButton::clicked, this, &AnswerFilesDialog::tickFiles);
    connect(m_answerField, &QPlainTextEdit::textChanged, this, &AnswerFilesDialog::findFiles);
    // Runs for the user's own ticks only, as `showFiles` blocks the list's signals while it fills
    // the rows.
    connect(m_foundList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const QString path = item->data(absolutePathRole).toString();
        if (item->checkState() == Qt::Checked)
            m_unticked.remove(path);
        else
            m_unticked.insert(path);
        drawTickButton();
    });

    m_statusLabel->setText(u"正在读取项目文件..."_qs);
    drawTickButton();
    endsWithOwner(readProject());
}

AnswerFilesDialog::~AnswerFilesDialog()
{
    // Raises the flag the indexing worker was given, without waiting for it; the worker has its
    // own copy of the root and a share in the flag.
    m_stopReading->store(true);
}

QCoro::Task<> AnswerFilesDialog::readProject()
{
    // A big project takes a while to walk; the window keeps drawing meanwhile.
    QFuture<ProjectFileIndex> reading = QtConcurrent::run(
        [root = m_root, stop = m_stopReading] { return indexProjectFiles(root, PathRules::host(), stop.get()); });
    ProjectFileIndex index = co_await guarded(this, std::move(reading));
    // Each matching run takes its own share of the index, so the index stays alive for a worker
    // that is still using it after the dialog has gone.
    m_index = std::make_shared<const ProjectFileIndex>(std::move(index));
    findFiles();
}

void AnswerFilesDialog::findFiles()
{
    if (!m_index)
        return;
    m_newestAnswer = m_answerField->toPlainText();
    m_answerChanged = true;
    // A run under way sees `m_answerChanged` and takes the new text itself; starting another here
    // would put two matches at work at once.
    if (!m_matching)
        endsWithOwner(matchAnswers());
}

// A pasted answer of megabytes takes a while to match; the window keeps taking keys meanwhile.
QCoro::Task<> AnswerFilesDialog::matchAnswers()
{
    m_matching = true;
    // If B and then C are pasted while A is being matched, A's files are not shown and the next
    // round takes C; B is never matched. The flag is cleared before the text is copied, so a
    // change during the wait always brings another round.
    while (m_answerChanged) {
        m_answerChanged = false;
        const QString answer = m_newestAnswer;
        QFuture<FilesInAnswer> matching
            = QtConcurrent::run([index = m_index, answer] { return findFilesInAnswer(answer, *index); });
        const FilesInAnswer files = co_await guarded(this, std::move(matching));
        if (!m_answerChanged)
            showFiles(answer, files);
    }
    m_matching = false;
}

void AnswerFilesDialog::showFiles(const QString& answer, const FilesInAnswer& files)
{
    // Without this, `setData` would raise `itemChanged` on a row that has no check state yet. That
    // reads as unticked, so the handler would add each new path to `m_unticked` and the row would
    // come up unticked.
    const QSignalBlocker quiet(m_foundList);
    m_foundList->clear();
    const PathRules& rules = PathRules::host();
    for (const QString& relative : files.found) {
        // Found paths are written with '/', and `replace` works in place, hence the copy. Where
        // the separator is a backslash, src/a.cpp becomes src\a.cpp.
        const QString absolute = rules.join(m_root, QString(relative).replace(u'/', rules.separator()));
        auto* item = new QListWidgetItem(QString(relative).replace(u'/', rules.separator()), m_foundList);
        item->setData(absolutePathRole, absolute);
        item->setToolTip(absolute);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_unticked.contains(absolute) ? Qt::Unchecked : Qt::Checked);
    }
    // Gives the arrow keys a row to start from; `NoUpdate` makes it current without selecting it.
    if (!m_foundList->currentItem() && m_foundList->count() > 0)
        m_foundList->setCurrentRow(0, QItemSelectionModel::NoUpdate);

    if (answer.trimmed().isEmpty())
        m_statusLabel->setText(u"粘贴回答后，这里列出其中提到的项目文件"_qs);
    else if (files.found.isEmpty())
        m_statusLabel->setText(u"回答中没有找到项目里的文件"_qs);
    else
        m_statusLabel->setText(u"回答中提到的项目文件 ("_qs + countText(files.found.size()) + u"个):"_qs);
    m_notFoundLabel->setText(u"未在项目中找到: "_qs + files.notFound.join(u"、"_qs));
    m_notFoundLabel->setVisible(!files.notFound.isEmpty());
    // Needed here because the blocked signals kept the handler from updating the button.
    drawTickButton();
}

void AnswerFilesDialog::drawTickButton()
{
    bool anyTicked = false;
    for (int row = 0; row < m_foundList->count() && !anyTicked; ++row)
        anyTicked = m_foundList->item(row)->checkState() == Qt::Checked;
    m_tickButton->setEnabled(anyTicked);
}

void AnswerFilesDialog::tickFiles()
{
    QStringList ticked;
    for (int row = 0; row < m_foundList->count(); ++row) {
        const QListWidgetItem* item = m_foundList->item(row);
        if (item->checkState() == Qt::Checked)
            ticked.append(item->data(absolutePathRole).toString());
    }
    if (ticked.isEmpty())
        return;
    // The ticked paths are already copied out, so the loop below does not depend on the list once
    // the dialog is closed.
    accept();
    for (const QString& path : std::as_const(ticked))
        m_state.setFileSelected(path, true);
    m_state.platform().showMessage(u"已勾选回答中的 "_qs + countText(ticked.size()) + u" 个文件"_qs,
                                   MessageTone::standard, 2s);
}

QCoro::Task<> _showAnswerFilesDialog(MyHomePageState& state, QWidget* context)
{
    QCoro::Task<int> shown = InWindowDialog::showAndWait(new AnswerFilesDialog(state, context));
    co_await std::move(shown);
}

} // namespace tavrin
