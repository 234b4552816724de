/*
 * Feeds Qt views with one list of entries, each row carrying a label, an icon and a tick mark.
 * setEntries and setFilter work out the rows to show from the list as given: a new filter resets
 * the model, while a new list is merged in as runs of removals and insertions. Ticks are kept
 * apart from the rows, as a set of paths; setSelection compares the old set with the new one and
 * finds the rows to repaint through a map from path to row. That map goes stale whenever m_rows
 * changes, so code that changes the rows must also clear the map and its flag.
 */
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

// Both tests are needed: a plain file that happens to bear the prompt folder's name stays a row.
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
    // Stored before shownRows() is called, since that reads m_given. The list is kept unfiltered
    // so that a later setFilter can bring back rows the present filter hides.
    m_given = entries;
    QList<DirectoryEntry> rows = shownRows();
    // With no rows on one side there is no scroll position or current row worth keeping, so a
    // plain reset does.
    if (m_rows.isEmpty() || rows.isEmpty()) {
        rebuildRows();
        return;
    }
    updateRowsInPlace(rows);
}

void EntryListModel::setFilter(const QString& text)
{
    // Blanks at the ends do not count: going from "ab" to "ab " leaves the filter equal and the
    // rows untouched.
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
    // The guard keeps the last index from becoming -1 on an empty model. The labels change but the
    // rows stay, so dataChanged is enough and no reset is needed.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

QList<DirectoryEntry> EntryListModel::shownRows() const
{
    // The filter is matched against the label, so with a label root set it also matches folder
    // names within the relative path.
    const auto shown = [this](const DirectoryEntry& entry) {
        return !isPromptFolder(entry) && (m_filter.isEmpty() || label(entry).contains(m_filter, Qt::CaseInsensitive));
    };
    // Handing back m_given itself shares its data instead of copying it, which spares an
    // unfiltered large folder a second list.
    if (m_filter.isEmpty() && std::none_of(m_given.cbegin(), m_given.cend(), isPromptFolder))
        return m_given;
    QList<DirectoryEntry> rows;
    std::copy_if(m_given.cbegin(), m_given.cend(), std::back_inserter(rows), shown);
    return rows;
}

void EntryListModel::rebuildRows()
{
    beginResetModel();
    m_rows = shownRows();
    m_rowOfPath.clear();
    // The flag has to fall before rowOfPath() runs, or that would return the map just emptied. The
    // map is refilled before endResetModel() tells the views.
    m_rowOfPathMade = false;
    rowOfPath();
    endResetModel();
}

// Example: old rows a b c d, new rows a c x d. Head and tail are 1, leaving b c against c x. Only
// c is kept, in the same order, so the steps are "remove 1 row at 1" and then "insert 1 row at 2".
void EntryListModel::updateRowsInPlace(const QList<DirectoryEntry>& rows)
{
    // Only the stretch between the common beginning and the common end can differ.
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    const qsizetype shorter = std::min(oldCount, newCount);
    qsizetype head = 0;
    while (head < shorter && m_rows.at(head) == rows.at(head))
        ++head;
    qsizetype tail = 0;
    // The bound stops the common end from running into the common beginning. For a a becoming a,
    // head is 1 and no tail is left to count, so just row 1 is removed.
    while (tail < shorter - head && m_rows.at(oldCount - 1 - tail) == rows.at(newCount - 1 - tail))
        ++tail;
    const qsizetype oldEnd = oldCount - tail;
    const qsizetype newEnd = newCount - tail;

    QHash<QString, bool> before; // path -> is a folder
    before.reserve(oldEnd - head);
    for (qsizetype i = head; i < oldEnd; ++i)
        before.insert(m_rows.at(i).path, m_rows.at(i).isFolder);
    QHash<QString, bool> after;
    after.reserve(newEnd - head);
    for (qsizetype i = head; i < newEnd; ++i)
        after.insert(rows.at(i).path, rows.at(i).isFolder);
    // A path counts as kept only if it is still the same kind: a file that has become a folder is
    // removed and inserted anew.
    const auto in = [](const QHash<QString, bool>& set, const DirectoryEntry& entry) {
        const auto found = set.constFind(entry.path);
        return found != set.cend() && *found == entry.isFolder;
    };
    // The rows kept must keep their order; otherwise the whole stretch is replaced.
    QList<DirectoryEntry> keptBefore, keptAfter;
    for (qsizetype i = head; i < oldEnd; ++i) {
        if (in(after, m_rows.at(i)))
            keptBefore.append(m_rows.at(i));
    }
    for (qsizetype i = head; i < newEnd; ++i) {
        if (in(before, rows.at(i)))
            keptAfter.append(rows.at(i));
    }
    // When a b becomes b a, the kept lists differ, so both loops below treat the whole stretch as
    // one run: two rows removed, then two inserted.
    const bool orderKept = keptBefore == keptAfter;

    // Removals from the end, so the rows before each run keep their numbers; then insertions in
    // order: when a run goes in at its place, every row above it is final.
    struct Step
    {
        bool insert;
        qsizetype at;
        qsizetype count;
    };
    QList<Step> steps;
    for (qsizetype i = oldEnd; i > head;) {
        if (orderKept && in(after, m_rows.at(i - 1))) {
            --i;
            continue;
        }
        // Extends the run upwards over neighbouring rows that also go, so that a block of them
        // costs one signal pair instead of one per row.
        qsizetype first = i - 1;
        while (first > head && !(orderKept && in(after, m_rows.at(first - 1))))
            --first;
        steps.append({false, first, i - first});
        i = first;
    }
    for (qsizetype i = head; i < newEnd;) {
        if (orderKept && in(before, rows.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < newEnd && !(orderKept && in(before, rows.at(end))))
            ++end;
        steps.append({true, i, end - i});
        i = end;
    }
    // Equal lists yield no steps, so nothing is signalled and m_rows stays as it is.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // The last step leaves the rows equal to `rows`: they are taken whole, sharing the
        // state's list, rather than edited in a copy of a large one.
        const Step& step = steps.at(i);
        const bool last = i + 1 == steps.size();
        if (step.insert)
            insertRowRun(static_cast<int>(step.at), rows, step.at, step.count, last);
        else
            removeRowRun(static_cast<int>(step.at), static_cast<int>(step.count), last ? &rows : nullptr);
    }
}

void EntryListModel::removeRowRun(int first, int count, const QList<DirectoryEntry>* result)
{
    // Qt takes the last row inclusively, hence the -1. m_rows may change only between the begin
    // and end calls.
    beginRemoveRows({}, first, first + count - 1);
    if (result)
        m_rows = *result;
    else
        m_rows.remove(first, count);
    // Dropped before endRemoveRows(), so that code answering that signal cannot look up rows by
    // their old numbers.
    m_rowOfPath.clear();
    m_rowOfPathMade = false;
    endRemoveRows();
}

void EntryListModel::insertRowRun(int at, const QList<DirectoryEntry>& rows, qsizetype from, qsizetype count, bool last)
{
    beginInsertRows({}, at, at + static_cast<int>(count) - 1);
    if (last) {
        m_rows = rows;
    } else {
        // Opens the gap with blank entries in one move and then fills it, instead of shifting the
        // later rows once per entry.
        m_rows.insert(at, count, DirectoryEntry{});
        std::copy(rows.cbegin() + from, rows.cbegin() + from + count, m_rows.begin() + at);
    }
    m_rowOfPath.clear();
    m_rowOfPathMade = false;
    endInsertRows();
}

const QHash<QString, int>& EntryListModel::rowOfPath() const
{
    // Only inserts, so the map must be empty when the flag is down. If a path occurs twice, its
    // later row wins.
    if (!m_rowOfPathMade) {
        m_rowOfPath.reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row)
            m_rowOfPath.insert(m_rows.at(row).path, row);
        m_rowOfPathMade = true;
    }
    return m_rowOfPath;
}

QString EntryListModel::label(const DirectoryEntry& entry) const
{
    const PathRules& rules = PathRules::host();
    if (m_labelRoot)
        return rules.isWithin(*m_labelRoot, entry.path) ? rules.relative(entry.path, *m_labelRoot) : entry.path;
    // A path without a base name is shown whole, so that its row does not end up blank.
    const QString name = rules.baseName(entry.path);
    return name.isEmpty() ? entry.path : name;
}

void EntryListModel::setSelection(const OrderedPathSet& selection)
{
    if (selection.toList() == m_selection.toList())
        return;
    // Collects the paths in one set but not the other. With a, b, c in rows 0 to 2, going from {a,
    // b} to {b, c} gives rows 2 and 0; b is not repainted. Ticked paths without a row yield -1 and
    // are dropped below.
    const QHash<QString, int>& rowOf = rowOfPath();
    QList<int> rows;
    for (const QString& path : selection.toList()) {
        if (!m_selection.contains(path))
            rows.append(rowOf.value(path, -1));
    }
    for (const QString& path : m_selection.toList()) {
        if (!selection.contains(path))
            rows.append(rowOf.value(path, -1));
    }
    // Must precede the repaint, because views answer dataChanged by calling data(), which reads
    // m_selection.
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
    // The span may take in unchanged rows: 65 changes between rows 3 and 900 become one signal for
    // 3 to 900.
    const auto [first, last] = std::minmax_element(rows.cbegin(), rows.cend());
    Q_EMIT dataChanged(index(*first), index(*last), roles);
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid indexes, those of another model and rows out of range, so the at() below
    // stays within bounds.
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
        // Without a check state a folder gets no check box. IsTickedRole, by contrast, answers for
        // folders too.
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
    // Rows are neither selectable nor user-checkable, so a view cannot change a tick by itself;
    // marks change through setSelection.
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
