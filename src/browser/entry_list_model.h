#pragma once

#include "browser/directory_entry.h"
#include "workspace/ordered_path_set.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <optional>

namespace tavrin {

// The rows of the file list: the entries of the folder on show, each knowing whether it is
// ticked. The view repaints from it; it holds only what it was last given.
class EntryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        IsFolderRole,
        IsTickedRole,
    };

    explicit EntryListModel(QObject* parent = nullptr);

    // Replaces the rows unless `entries` is the list already shown (a cheap test when the
    // state has not touched its list since). When rows are shown before and after, only the
    // rows that came or went are inserted or removed, so that a view keeps its scroll
    // position and current row across a reading of the same folder.
    void setEntries(const QList<DirectoryEntry>& entries);
    bool holdsEntries(const QList<DirectoryEntry>& entries) const { return entries == m_given; }
    // Takes the ticked paths and repaints only the rows whose mark changed.
    void setSelection(const OrderedPathSet& selection);
    // Shows only the entries whose name holds `text`, letter case ignored; all of them when
    // it is blank.
    void setFilter(const QString& text);
    // With a root, each row is labelled with its path relative to it (in full when outside
    // it), and shows its full path as tooltip; without one, with its name.
    void setLabelRoot(const std::optional<QString>& root);

    const DirectoryEntry& entryAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<DirectoryEntry> shownRows() const;
    void rebuildRows();
    // Turns the rows into `rows` by removals and insertions.
    void updateRowsInPlace(const QList<DirectoryEntry>& rows);
    // With `result`, the rows after the removal are taken from it.
    void removeRowRun(int first, int count, const QList<DirectoryEntry>* result);
    // `last`: the rows after the insertion are `rows`.
    void insertRowRun(int at, const QList<DirectoryEntry>& rows, qsizetype from, qsizetype count, bool last);
    const QHash<QString, int>& rowOfPath() const;
    void repaintRows(const QList<int>& rows);
    QString label(const DirectoryEntry& entry) const;

    QList<DirectoryEntry> m_given; // as the state last handed it over
    QList<DirectoryEntry> m_rows; // what is drawn: the prompt folder is never a row
    mutable QHash<QString, int> m_rowOfPath; // made when first needed after the rows change
    mutable bool m_rowOfPathMade = false;
    OrderedPathSet m_selection;
    QString m_filter;
    std::optional<QString> m_labelRoot;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};

} // namespace tavrin
