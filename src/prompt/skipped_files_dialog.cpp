#include "prompt/skipped_files_dialog.h"

#include "common/paths.h"
#include "prompt/document_writer.h"
#include "prompt/inclusion_report_text.h"
#include "prompt/prompt_document.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The skipped files as rows; a selection of thousands may leave out thousands.
class SkippedFilesModel : public QAbstractTableModel
{
public:
    SkippedFilesModel(QList<SkippedFile> files, std::optional<QString> root, QObject* parent)
        : QAbstractTableModel(parent)
        , m_files(std::move(files))
        , m_root(std::move(root))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_files.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const SkippedFile& file = m_files.at(index.row());
        // Names as the prompt spells them, so that a name that is not UTF-8 reads alike in both.
        if (role == Qt::ToolTipRole)
            return documentSpelling(file.path);
        if (role == Qt::TextAlignmentRole && index.column() == 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return documentSpelling(displayPath(file.path, m_root, PathRules::host()));
        case 1:
            return skipReasonText(file.reason, file.detail);
        default:
            return fileSizeText(file.size);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return u"文件"_qs;
        case 1:
            return u"原因"_qs;
        default:
            return u"大小"_qs;
        }
    }

private:
    QList<SkippedFile> m_files;
    std::optional<QString> m_root;
};

} // namespace

SkippedFilesDialog::SkippedFilesDialog(const InclusionReport& report, const std::optional<QString>& root,
                                       QWidget* context)
    : InWindowDialog(u"跳过的文件 ("_qs + countText(report.skippedFiles.size()) + u')', context)
    , m_list(new QTableView(this))
{
    setObjectName(u"skippedFilesDialog"_qs);
    setClosesOnOutsidePress(true);

    auto* note = new QLabel(u"这些文件的内容没有放入提示词，提示词中在各自路径下写明了原因。"_qs, this);
    note->setObjectName(u"skippedFilesNoteLabel"_qs);
    note->setWordWrap(true);
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    note->setPalette(notePalette);
    body()->addWidget(note);

    m_list->setObjectName(u"skippedFilesTableView"_qs);
    m_list->setModel(new SkippedFilesModel(report.skippedFiles, root, m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(26);
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_list->setStyleSheet(u"QTableView { border: 1px solid #E0E0E0; border-radius: 8px; }"_qs);
    m_list->setMinimumSize(560, 280);
    body()->addWidget(m_list, 1);

    auto* close = new QPushButton(u"关闭"_qs, this);
    close->setObjectName(u"skippedFilesCloseButton"_qs);
    addActions({close});
    setDefaultButton(close);
    connect(close, &QPushButton::clicked, this, &InWindowDialog::accept);
}

void _showSkippedFilesDialog(const InclusionReport& report, const std::optional<QString>& root, QWidget* context)
{
    (new SkippedFilesDialog(report, root, context))->open();
}

} // namespace tavrin
