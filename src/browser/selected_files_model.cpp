/*
 * Presents a list of paths as flat rows with a label, an icon and budget texts. A new list of
 * paths is compared with the current one to choose between inserting, removing and resetting rows,
 * while a new root or budget source only marks the existing rows as changed. Labels and budget
 * texts are worked out when a view asks for them.
 */
#include "browser/selected_files_model.h"

#include "browser/file_list_icons.h"
#include "common/paths.h"
#include "prompt/budget_texts.h"

namespace tavrin {

namespace {

// Where `longer` is `shorter` with one item taken out, the row of that item; else -1.
qsizetype removedRow(const QStringList& shorter, const QStringList& longer)
{
    // For a, c against a, b, c the first loop stops at row 1, and the second finds c one place
    // further on, so the result is 1. Of two equal neighbours the later row is reported.
    if (longer.size() != shorter.size() + 1)
        return -1;
    qsizetype row = 0;
    while (row < shorter.size() && shorter.at(row) == longer.at(row))
        ++row;
    for (qsizetype i = row; i < shorter.size(); ++i) {
        if (shorter.at(i) != longer.at(i + 1))
            return -1;
    }
    return row;
}

} // namespace

SelectedFilesModel::SelectedFilesModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_icon(icons::document(QColor(0x9E, 0x9E, 0x9E)))
{
}

void SelectedFilesModel::setPaths(const QStringList& paths, const std::optional<QString>& root)
{
    // A new root changes labels, not rows. The signal goes out before m_paths is replaced, so its
    // range fits the rows the views still know.
    if (root != m_root) {
        m_root = root;
        if (!m_paths.isEmpty())
            Q_EMIT dataChanged(index(0), index(static_cast<int>(m_paths.size()) - 1), {Qt::DisplayRole});
    }
    if (paths == m_paths)
        return;
    const auto oldCount = static_cast<int>(m_paths.size());
    const auto newCount = static_cast<int>(paths.size());
    // Going from 2 paths to 5 with the first two unchanged inserts rows 2 to 4; an empty list
    // grows this way too.
    if (newCount > oldCount && paths.mid(0, oldCount) == m_paths) {
        beginInsertRows({}, oldCount, newCount - 1);
        m_paths = paths;
        endInsertRows();
    } else if (const auto row = static_cast<int>(removedRow(paths, m_paths)); row >= 0) {
        beginRemoveRows({}, row, row);
        m_paths = paths;
        endRemoveRows();
    } else {
        // Whatever is neither an append nor a single removal ends here, such as two paths removed
        // at once.
        beginResetModel();
        m_paths = paths;
        endResetModel();
    }
}

void SelectedFilesModel::setBudgets(const FileBudgetCache* budgets, bool compressed)
{
    // Only the pointer is kept, so the cache must stay alive while rows are read from it.
    m_budgets = budgets;
    m_compressed = compressed;
    // Only the lines on screen are drawn again.
    if (!m_paths.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_paths.size()) - 1), {BudgetTextRole, BudgetToolTipRole});
}

QString SelectedFilesModel::label(const QString& path) const
{
    const PathRules& rules = PathRules::host();
    // A path outside the root keeps its full form; without a root only the file's name is shown.
    if (m_root && !m_root->isEmpty())
        return rules.isWithin(*m_root, path) ? rules.relative(path, *m_root) : path;
    return rules.baseName(path);
}

int SelectedFilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_paths.size());
}

QVariant SelectedFilesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString& path = m_paths.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return label(path);
    case Qt::ToolTipRole:
    case PathRole:
        return path;
    case Qt::DecorationRole:
        return m_icon;
    case BudgetTextRole:
    case BudgetToolTipRole: {
        std::optional<MeasuredFile> measured;
        if (m_budgets) {
            if (const auto found = m_budgets->constFind(path); found != m_budgets->cend())
                measured = *found;
        }
        return role == BudgetTextRole ? fileBudgetText(measured, m_compressed)
                                      : fileBudgetToolTip(measured, m_compressed);
    }
    default:
        return {};
    }
}

Qt::ItemFlags SelectedFilesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the selectable flag, a click selects no row.
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace tavrin
