/*
 * Lets the user paste an answer, look at what it would change, tick files, write them and undo the
 * last write. The project is listed first in the background; then each edit of the text goes
 * through reviewLater() to reviewAnswers(), which runs reviewAnswer() on a worker thread and
 * stores the newest result in m_review. showReview() rebuilds the widgets from it. Rows and
 * changes are tied together by path, and m_unticked carries the user's choices from one rebuild to
 * the next. Widgets and members are touched on the window's thread, while the workers get captured
 * values.
 */
#include "apply/answer_review_dialog.h"

#include "apply/apply_changes.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "common/paths.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

// Holds FileChange::path with its "/" separators. Look changes up by this, never by the row's
// text, which is reworded for display.
constexpr int pathRole = Qt::UserRole;
const QColor warningColour{0xE6, 0x51, 0x00}; // orange 900: readable on white

// Removed lines red, added lines green, hunk headers blue, file headers grey.
class DiffHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat format;
        // Must be tested before the single signs, since the file headers "+++" and "---" also
        // start with them and would be coloured as added and removed lines.
        if (text.startsWith(u"+++") || text.startsWith(u"---")) {
            format.setForeground(QColor(0x61, 0x61, 0x61));
            format.setFontWeight(QFont::Bold);
        } else if (text.startsWith(u'+')) {
            format.setBackground(QColor(0xE6, 0xFF, 0xEC));
            format.setForeground(QColor(0x1B, 0x5E, 0x20));
        } else if (text.startsWith(u'-')) {
            format.setBackground(QColor(0xFF, 0xEB, 0xE9));
            format.setForeground(QColor(0xB7, 0x1C, 0x1C));
        } else if (text.startsWith(u"@@")) {
            format.setForeground(QColor(0x15, 0x65, 0xC0));
        } else {
            return;
        }
        setFormat(0, static_cast<int>(text.size()), format);
    }
};

// A wrapping label in one text colour. palette() gives a read-only view of the palette, so the
// colour is set in a copy and handed back.
QLabel* label(QWidget* parent, const QString& objectName, const QColor& colour)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// For display only: "src/a.c" is shown with the host's own separator. Keys, ticks and comparisons
// keep the "/" form.
QString shownPath(const QString& relative)
{
    return QString(relative).replace(u'/', PathRules::host().separator());
}

// The change must have its refusal set, as it is dereferenced unchecked. A failedHunk of 0 means
// that no hunk is to blame; 3 adds "（第 3 处修改）".
QString reasonOf(const FileChange& change)
{
    QString reason = applyRefusalRow(*change.refusal).label.toString();
    if (change.failedHunk > 0)
        reason += u"（第 "_qs + QString::number(change.failedHunk) + u" 处修改）";
    if (!change.failure.isEmpty())
        reason += u": "_qs + change.failure;
    return reason;
}

// "+3 −1": the lines a diff adds and removes.
QString countsOf(const QByteArray& diff)
{
    // A diff with both file headers, an "@@" line, one "-" line and two "+" lines gives "+2 −1":
    // the headers are left out, and context lines and the empty piece after the last line break
    // match neither test.
    qsizetype added = 0;
    qsizetype removed = 0;
    for (const QByteArray& line : diff.split('\n')) {
        if (line.startsWith('+') && !line.startsWith("+++"))
            ++added;
        else if (line.startsWith('-') && !line.startsWith("---"))
            ++removed;
    }
    return u"+"_qs + QString::number(added) + u" −" + QString::number(removed);
}

// Changed and created rows get line counts from their diff. A refused one leaves the switch for
// the last return, the only place where reasonOf() may be called here.
QString rowText(const FileChange& change)
{
    const QString path = shownPath(change.path);
    switch (change.kind) {
    case FileChange::Kind::changed:
        return u"修改  "_qs + path + u"  (" + countsOf(change.diff) + u')';
    case FileChange::Kind::created:
        return u"新建  "_qs + path + u"  (" + countsOf(change.diff) + u')';
    case FileChange::Kind::unchanged:
        return u"无变化  "_qs + path;
    case FileChange::Kind::refused:
        break;
    }
    return u"拒绝  "_qs + path + u"：" + reasonOf(change);
}

// Serves the results of both applying and undoing, giving each file as its path with the reason in
// brackets, joined by "、".
QString refusedList(const QList<FileChange>& refused)
{
    QStringList rows;
    for (const FileChange& change : refused)
        rows.append(shownPath(change.path) + u"（" + reasonOf(change) + u"）");
    return rows.join(u"、"_qs);
}

} // namespace

// The stop flag is held by a shared pointer because the worker listing the project may still read
// it when the dialog is gone.
AnswerReviewDialog::AnswerReviewDialog(MyHomePageState& state, QWidget* context)
    : InWindowDialog(u"应用回答中的修改"_qs, context)
    , m_state(state)
    , m_root(state.initialDirectoryPath.value_or(QString()))
    , m_rules(state.anonymizationRules)
    , m_options{state.codeGenerationMode == CodeGenerationMode::keyChanges}
    , m_stopReading(std::make_shared<std::atomic_bool>(false))
    , m_answerField(new QPlainTextEdit(this))
    , m_statusLabel(label(this, u"answerReviewStatusLabel"_qs, QColor(0x75, 0x75, 0x75)))
    , m_noteLabel(label(this, u"answerReviewNoteLabel"_qs, warningColour))
    , m_fileList(new QListWidget(this))
    , m_diffView(new QPlainTextEdit(this))
    , m_snippetsLabel(label(this, u"snippetsLabel"_qs, QColor(0x75, 0x75, 0x75)))
    , m_snippetList(new QListWidget(this))
    , m_undoButton(new QPushButton(u"撤销上次应用"_qs, this))
    , m_applyButton(new QPushButton(u"应用所选修改"_qs, this))
{
    setObjectName(u"answerReviewDialog"_qs);
    QVBoxLayout* column = addTextColumn();
    QWidget* content = column->parentWidget();
    // The widgets are made in the initialiser list, before addTextColumn() has created the content
    // widget, so they start as children of the dialog and are moved here to the parent that the
    // column lays out.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_answerField, m_statusLabel, m_noteLabel, m_fileList,
                                                           m_diffView, m_snippetsLabel, m_snippetList})
        widget->setParent(content);

    m_answerField->setObjectName(u"answerTextEdit"_qs);
    m_answerField->setPlaceholderText(u"在此粘贴大模型的回答..."_qs);
    // Tab moves on to the next widget instead of putting a tab into the pasted answer.
    m_answerField->setTabChangesFocus(true);
    column->addWidget(m_answerField, 2);
    column->addWidget(m_statusLabel);
    column->addWidget(m_noteLabel);

    auto* files = new QHBoxLayout;
    m_fileList->setObjectName(u"changedFilesListWidget"_qs);
    m_fileList->setToolTip(u"勾选要写入的文件；选中一行查看它的差异"_qs);
    files->addWidget(m_fileList, 2);
    m_diffView->setObjectName(u"diffTextEdit"_qs);
    m_diffView->setReadOnly(true);
    // Wrapped lines would break the alignment of the diff, so long ones scroll sideways instead.
    m_diffView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_diffView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_diffView->setTabChangesFocus(true);
    // Not a leak: the document becomes the highlighter's parent and deletes it.
    new DiffHighlighter(m_diffView->document());
    files->addWidget(m_diffView, 3);
    column->addLayout(files, 4);

    m_snippetsLabel->setText(u"需要手动放置："_qs);
    m_snippetList->setObjectName(u"snippetsListWidget"_qs);
    m_snippetList->setMaximumHeight(120);
    column->addWidget(m_snippetsLabel);
    column->addWidget(m_snippetList, 1);

    m_undoButton->setObjectName(u"undoApplyButton"_qs);
    m_undoButton->setToolTip(u"把上次应用改动的文件恢复原样，删除上次新建的文件"_qs);
    m_applyButton->setObjectName(u"applyChangesButton"_qs);
    m_applyButton->setToolTip(u"把勾选的文件写入项目，写入前保留原内容以便撤销"_qs);
    addActions({m_undoButton, dismissButton(u"取消"_qs, u"cancelAnswerReviewButton"_qs), m_applyButton});
    setDefaultButton(m_applyButton);

    connect(m_answerField, &QPlainTextEdit::textChanged, this, &AnswerReviewDialog::reviewLater);
    connect(m_fileList, &QListWidget::currentRowChanged, this, &AnswerReviewDialog::showSelectedDiff);
    // Remembers what the user unticked, not what is ticked, so a file that turns up in a later
    // review starts out ticked. The path stays in the set while the answer is being edited, even
    // if its row goes away for a time.
    connect(m_fileList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const QString path = item->data(pathRole).toString();
        if (item->checkState() == Qt::Checked)
            m_unticked.remove(path);
        else
            m_unticked.insert(path);
        drawButtons();
    });
    connect(m_applyButton, &QPushButton::clicked, this, &AnswerReviewDialog::applyTicked);
    connect(m_undoButton, &QPushButton::clicked, this, &AnswerReviewDialog::undoLastApply);

    m_statusLabel->setText(u"正在读取项目文件..."_qs);
    // Draws the empty state before any project or review is there: the snippet list is hidden and
    // the buttons get their first state.
    showReview();
    endsWithOwner(readProject());
}

AnswerReviewDialog::~AnswerReviewDialog()
{
    // Asks a listing still under way to end early. The worker has its own share of the flag, so
    // destroying the dialog does not pull it away.
    m_stopReading->store(true);
}

QCoro::Task<> AnswerReviewDialog::readProject()
{
    // Root and flag are captured by value, so the worker never reaches into the dialog.
    QFuture<ApplyProject> reading = QtConcurrent::run(
        [root = m_root, stop = m_stopReading] { return readApplyProject(root, PathRules::host(), stop.get()); });
    ApplyProject project = co_await guarded(this, std::move(reading));
    // Shared and const: each review takes a share instead of copying the index, and may go on
    // reading it after the dialog has closed.
    m_project = std::make_shared<const ApplyProject>(std::move(project));
    // Text pasted during the listing was passed over by reviewLater(), so it is picked up now.
    // With an empty field this also replaces the message about reading.
    reviewLater();
}

// Records that a review is due and starts the loop only if none is running. Three edits during one
// review thus lead to one more review, not three.
void AnswerReviewDialog::reviewLater()
{
    // Nothing is lost by leaving here, since readProject() calls again once the project is known.
    if (!m_project)
        return;
    // Taken here because the widget may only be read on the window's thread.
    m_newestAnswer = m_answerField->toPlainText();
    m_answerChanged = true;
    if (!m_reviewing)
        endsWithOwner(reviewAnswers());
}

// Files are read and diffs made off the window's thread; only the newest answer is shown.
QCoro::Task<> AnswerReviewDialog::reviewAnswers()
{
    m_reviewing = true;
    while (m_answerChanged) {
        // Cleared before the work starts, so that an edit made during the wait sets it again and
        // sends the loop round once more.
        m_answerChanged = false;
        // The worker gets its own values. m_newestAnswer may be overwritten by further typing
        // while this review is running.
        QFuture<AnswerReview> reviewing
            = QtConcurrent::run([project = m_project, answer = m_newestAnswer, rules = m_rules, options = m_options] {
                  return reviewAnswer(answer, rules, *project, options);
              });
        AnswerReview review = co_await guarded(this, std::move(reviewing));
        // A result for text that has changed meanwhile is thrown away, and the rows on screen stay
        // until the newest one is ready.
        if (!m_answerChanged) {
            m_review = std::move(review);
            showReview();
        }
    }
    // Nothing is awaited between the loop's last test and this line, so no edit can slip in
    // between and be left without a review.
    m_reviewing = false;
    drawButtons(); // the apply waits for the review
}

void AnswerReviewDialog::showReview()
{
    {
        // Filling the list would otherwise emit itemChanged for each row. The handler would then
        // take the empty box of a refused or unchanged file for the user's choice, and the file
        // would stay unticked once it became writable.
        const QSignalBlocker quiet(m_fileList);
        // Every row is made anew, so the selection is remembered by path and set again when the
        // same file is still listed.
        const QString current
            = m_fileList->currentItem() ? m_fileList->currentItem()->data(pathRole).toString() : QString();
        m_fileList->clear();
        for (const FileChange& change : std::as_const(m_review.files)) {
            auto* item = new QListWidgetItem(rowText(change), m_fileList);
            item->setData(pathRole, change.path);
            item->setToolTip(rowText(change));
            const bool writable = change.kind == FileChange::Kind::changed || change.kind == FileChange::Kind::created;
            // Without ItemIsUserCheckable the box cannot be ticked, which keeps refused and
            // unchanged files out of applyTicked().
            item->setFlags(writable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                                    : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setCheckState(writable && !m_unticked.contains(change.path) ? Qt::Checked : Qt::Unchecked);
            if (change.kind == FileChange::Kind::refused)
                item->setForeground(warningColour);
            else if (!writable)
                item->setForeground(QColor(0x9E, 0x9E, 0x9E));
            if (change.path == current)
                m_fileList->setCurrentItem(item);
        }
        // Reached when nothing was selected before or the selected file is no longer in the
        // answer.
        if (!m_fileList->currentItem() && m_fileList->count() > 0)
            m_fileList->setCurrentRow(0);
    }
    // Called by hand because the blocker above kept currentRowChanged quiet, and because the same
    // file may have a new diff.
    showSelectedDiff();

    m_snippetList->clear();
    for (const AnswerBlock& snippet : std::as_const(m_review.snippets)) {
        auto* item = new QListWidgetItem(m_snippetList);
        // Has no parent yet; setItemWidget() below passes it to the list, which then owns it.
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 4, 2);
        QString first = snippet.code.section(u'\n', 0, 0).trimmed();
        // A longer first line is cut to 60 characters plus the ellipsis. The copy button still
        // gives the whole code.
        if (first.size() > 60)
            first = first.first(60) + u'…';
        auto* text = new QLabel(u"第 "_qs + QString::number(snippet.line) + u" 行的代码"
                                    + (snippet.language.isEmpty() ? QString() : u" (" + snippet.language + u')') + u"："
                                    + first,
                                row);
        auto* copy = new QPushButton(u"复制"_qs, row);
        copy->setObjectName(u"copySnippetButton"_qs);
        copy->setAutoDefault(false);
        // The code is captured by value, as the snippet is a reference into m_review, which the
        // next review replaces.
        connect(copy, &QPushButton::clicked, this, [this, code = snippet.code] {
            m_state.platform().setClipboardText(code);
            m_state.platform().showMessage(u"代码片段已复制到剪贴板"_qs, MessageTone::standard, 2s);
        });
        line->addWidget(text, 1);
        line->addWidget(copy);
        // The list does not ask the widget for its size; without this hint the row would get the
        // height of an empty text item.
        item->setSizeHint(row->sizeHint());
        m_snippetList->setItemWidget(item, row);
    }
    m_snippetsLabel->setVisible(!m_review.snippets.isEmpty());
    m_snippetList->setVisible(!m_review.snippets.isEmpty());

    QStringList notes;
    if (m_state.sendMode == SendMode::compressedAndAnonymized)
        notes.append(u"提示词以压缩方式发送：回答中的完整文件会缺少压缩时去掉的空行和缩进（差异中可以看到）。"_qs);
    if (m_options.codeBlocksAreSnippets)
        notes.append(u"提示词要求的是关键代码：回答中的代码块列为需要手动放置的片段，只有差异块会直接应用。"_qs);
    // The restore's warnings, worded as the restore dialog words them.
    const auto quote = [](const QString& text) -> QString { return u'"' + text + u'"'; };
    QStringList quoted;
    for (const QString& placeholder : std::as_const(m_review.sharedPlaceholders))
        quoted.append(quote(placeholder));
    if (!quoted.isEmpty())
        notes.append(u"以下占位符被多条规则用于不同的原始字符串，未还原: "_qs + quoted.join(u"、"_qs));
    // The same list serves three notes and has to be emptied between them, or a note would repeat
    // the entries of the one before.
    quoted.clear();
    // Both readings are shown. For a text "X12" with the shorter placeholder "X1" and the digits
    // "2", the note says that it may also be "X1" followed by "2".
    for (const RestoredAnswer::DigitReading& reading : std::as_const(m_review.digitAmbiguities))
        quoted.append(quote(reading.text) + u"（也可能是 "_qs + quote(reading.shorterPlaceholder) + u" 后接 "_qs
                      + quote(reading.digits) + u'）');
    if (!quoted.isEmpty())
        notes.append(u"以下占位符已还原，请核对: "_qs + quoted.join(u"、"_qs));
    quoted.clear();
    for (const RestoredAnswer::DigitReading& reading : std::as_const(m_review.unknownPlaceholders))
        quoted.append(quote(reading.text));
    if (!quoted.isEmpty())
        notes.append(u"以下文字不是任何规则的占位符，未还原: "_qs + quoted.join(u"、"_qs));
    m_noteLabel->setText(notes.join(u'\n'));
    m_noteLabel->setVisible(!notes.isEmpty());

    // The order matters: without a project no answer has been looked at, and a blank answer has to
    // be told apart from one without usable code, since both leave the file list empty.
    if (!m_project) {
        m_statusLabel->setText(u"正在读取项目文件..."_qs);
    } else if (m_newestAnswer.trimmed().isEmpty()) {
        m_statusLabel->setText(u"粘贴回答后，这里列出它会修改的文件"_qs);
    } else {
        qsizetype writable = 0;
        for (const FileChange& change : std::as_const(m_review.files))
            writable += change.kind == FileChange::Kind::changed || change.kind == FileChange::Kind::created;
        m_statusLabel->setText(m_review.files.isEmpty() ? u"回答中没有可以应用到项目文件的代码"_qs
                                                        : u"回答涉及 "_qs + QString::number(m_review.files.size())
                                       + u" 个文件，其中 " + QString::number(writable) + u" 个可以应用:");
    }
    drawButtons();
}

// Finds the change by the selected row's path. With no row selected or no match, the loop runs out
// and the view is cleared, so no diff of an earlier answer stays behind.
void AnswerReviewDialog::showSelectedDiff()
{
    const QListWidgetItem* item = m_fileList->currentItem();
    const QString path = item ? item->data(pathRole).toString() : QString();
    for (const FileChange& change : std::as_const(m_review.files)) {
        if (change.path != path)
            continue;
        if (change.kind == FileChange::Kind::refused)
            m_diffView->setPlainText(u"不会写入 "_qs + shownPath(change.path) + u"：" + reasonOf(change));
        else if (change.kind == FileChange::Kind::unchanged)
            m_diffView->setPlainText(u"文件内容已与回答一致。"_qs);
        else // the lines keep their CRLF in the file; here a line is a line
            m_diffView->setPlainText(QString::fromUtf8(change.diff).replace(u"\r\n"_qs, u"\n"_qs));
        return;
    }
    m_diffView->clear();
}

void AnswerReviewDialog::drawButtons()
{
    // The loop ends at the first ticked row, as one is enough to allow applying.
    bool anyTicked = false;
    for (int row = 0; row < m_fileList->count() && !anyTicked; ++row)
        anyTicked = m_fileList->item(row)->checkState() == Qt::Checked;
    m_applyButton->setEnabled(anyTicked && isReady());
    // Asked anew on each call, because applying and undoing change the answer. Without a root
    // there is nothing to ask about.
    m_undoButton->setEnabled(!m_root.isEmpty() && hasUndo(m_root));
}

void AnswerReviewDialog::applyTicked()
{
    // Asked again here and not left to the button's state alone, so that the ticks and m_review
    // belong to a finished review.
    if (!isReady())
        return;
    QSet<QString> ticked;
    for (int row = 0; row < m_fileList->count(); ++row) {
        if (m_fileList->item(row)->checkState() == Qt::Checked)
            ticked.insert(m_fileList->item(row)->data(pathRole).toString());
    }
    // Built from m_review, so the changes keep the order of the answer and carry the bytes that
    // the user saw as a diff.
    QList<FileChange> chosen;
    for (const FileChange& change : std::as_const(m_review.files)) {
        if (ticked.contains(change.path))
            chosen.append(change);
    }
    if (chosen.isEmpty())
        return;
    AppliedChanges applied;
    try {
        applied = applyChanges(m_root, chosen);
    } catch (const Failure& failure) {
        // The dialog stays open after a failure, with the answer and the ticks kept for another
        // try.
        console::writeLine(u"应用回答的修改失败: "_qs + failure.description());
        m_state.platform().showMessage(u"应用修改失败: "_qs + failure.description(), MessageTone::error, 4s);
        return;
    }
    for (const QString& path : std::as_const(applied.written))
        console::writeLine(u"已应用回答的修改: "_qs + shownPath(path));
    // New files are listed and changed ones counted again at once, not at the next F5.
    if (!applied.written.isEmpty())
        m_state.refreshListing();
    // Closes the dialog even when some files were refused on writing; the message below then
    // becomes a warning that lists them.
    accept();
    const QString written = u"已应用 "_qs + QString::number(applied.written.size()) + u" 个文件的修改";
    if (applied.refused.isEmpty())
        m_state.platform().showMessage(written + u"，可用“撤销上次应用”恢复", MessageTone::standard, 4s);
    else
        m_state.platform().showMessage(written + u"；未应用: " + refusedList(applied.refused), MessageTone::warning,
                                       4s);
}

void AnswerReviewDialog::undoLastApply()
{
    UndoneApply undone;
    try {
        // The namespace is needed: the member function of the same name hides the free one, and
        // the bare name would find only the member, which takes no argument.
        undone = tavrin::undoLastApply(m_root);
    } catch (const Failure& failure) {
        console::writeLine(u"撤销上次应用失败: "_qs + failure.description());
        m_state.platform().showMessage(u"撤销失败: "_qs + failure.description(), MessageTone::error, 4s);
        // The attempt may have changed whether there is still something to undo, so the button is
        // set again.
        drawButtons();
        return;
    }
    // Skipped when nothing was restored or removed, as the listing is then still right.
    if (!undone.restored.isEmpty() || !undone.removed.isEmpty())
        m_state.refreshListing();
    const QString done = u"已撤销上次应用：恢复 "_qs + QString::number(undone.restored.size()) + u" 个文件，删除 "
        + QString::number(undone.removed.size()) + u" 个新建文件";
    if (undone.refused.isEmpty())
        m_state.platform().showMessage(done, MessageTone::standard, 4s);
    else
        m_state.platform().showMessage(done + u"；未撤销: " + refusedList(undone.refused), MessageTone::warning, 4s);
    reviewLater(); // the files are as they were: the rows change with them
    // Updates the undo button at once, without waiting for the new review to end.
    drawButtons();
}

QCoro::Task<> _showAnswerReviewDialog(MyHomePageState& state, QWidget* context)
{
    // The dialog's result number is not used, since applying and undoing report their own outcome.
    QCoro::Task<int> shown = InWindowDialog::showAndWait(new AnswerReviewDialog(state, context));
    co_await std::move(shown);
}

} // namespace tavrin
