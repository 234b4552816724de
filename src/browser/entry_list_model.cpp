#include "browser/entry_list_model.h"

#include "app/theme.h"
#include "browser/file_list_icons.h"
#include "common/paths.h"
#include "history/prompt_files.h"

#include <QFont>
#include <algorithm>

namespace tavrin {

namespace {

const QColor folderOrange{0xFB, 0x8C, 0x00}; // orange 600

bool isPromptFolder(const DirectoryEntry& entry)
{
    return entry.isFolder && PathRules::host().baseName(entry.path) == QStringView(promptFolderName);
}

} // namespace

EntryListModel::EntryListModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_folderIcon(icons::folder(folderOrange))
    , m_fileIcon(icons::document(theme::secondary))
{
}

void EntryListModel::setEntries(const QList<DirectoryEntry>& entries)
{
    // QList compares its data pointers first, so an untouched list costs nothing here.
    if (entries == m_given)
        return;
    m_given = entries;
    rebuildRows();
}

void EntryListModel::setFilter(const QString& text)
{
    const QString filter = text.trimmed();
    if (filter == m_filter)
        return;
    m_filter = filter;
    rebuildRows();
}

void EntryListModel::setLabelRoot(const std::optional<QString>& root)
{
    if (root == m_labelRoot)
        return;
    m_labelRoot = root;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

void EntryListModel::rebuildRows()
{
    beginResetModel();
    const auto shown = [this](const DirectoryEntry& entry) {
        return !isPromptFolder(entry) && (m_filter.isEmpty() || label(entry).contains(m_filter, Qt::CaseInsensitive));
    };
    if (!m_filter.isEmpty() || std::any_of(m_given.cbegin(), m_given.cend(), isPromptFolder)) {
        m_rows.clear();
        std::copy_if(m_given.cbegin(), m_given.cend(), std::back_inserter(m_rows), shown);
    } else {
        m_rows = m_given;
    }
    m_rowOfPath.clear();
    m_rowOfPath.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowOfPath.insert(m_rows.at(row).path, row);
    endResetModel();
}

QString EntryListModel::label(const DirectoryEntry& entry) const
{
    const PathRules& rules = PathRules::host();
    if (m_labelRoot)
        return rules.isWithin(*m_labelRoot, entry.path) ? rules.relative(entry.path, *m_labelRoot) : entry.path;
    const QString name = rules.baseName(entry.path);
    return name.isEmpty() ? entry.path : name;
}

void EntryListModel::setSelection(const OrderedPathSet& selection)
{
    if (selection.toList() == m_selection.toList())
        return;
    QList<int> rows;
    for (const QString& path : selection.toList()) {
        if (!m_selection.contains(path))
            rows.append(m_rowOfPath.value(path, -1));
    }
    for (const QString& path : m_selection.toList()) {
        if (!selection.contains(path))
            rows.append(m_rowOfPath.value(path, -1));
    }
    m_selection = selection;
    rows.removeAll(-1);
    repaintRows(rows);
}

void EntryListModel::repaintRows(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    const QList<int> roles{Qt::FontRole, Qt::CheckStateRole, IsTickedRole};
    // A handful of rows is told one by one; a mass change (clearing a large selection)
    // as one span, so the view does not process thousands of signals.
    if (rows.size() <= 64) {
        for (int row : rows)
            Q_EMIT dataChanged(index(row), index(row), roles);
        return;
    }
    const auto [first, last] = std::minmax_element(rows.cbegin(), rows.cend());
    Q_EMIT dataChanged(index(*first), index(*last), roles);
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DirectoryEntry& entry = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return label(entry);
    case Qt::ToolTipRole:
        return m_labelRoot ? QVariant(entry.path) : QVariant();
    case Qt::DecorationRole:
        return entry.isFolder ? m_folderIcon : m_fileIcon;
    case Qt::FontRole:
        if (m_selection.contains(entry.path)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::CheckStateRole:
        if (entry.isFolder)
            return {};
        return m_selection.contains(entry.path) ? Qt::Checked : Qt::Unchecked;
    case PathRole:
        return entry.path;
    case IsFolderRole:
        return entry.isFolder;
    case IsTickedRole:
        return m_selection.contains(entry.path);
    default:
        return {};
    }
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> EntryListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(PathRole, "path");
    names.insert(IsFolderRole, "isFolder");
    names.insert(IsTickedRole, "isTicked");
    return names;
}

} // namespace tavrin
