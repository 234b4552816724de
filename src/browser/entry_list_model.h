#pragma once

#include "browser/directory_entry.h"
#include "workspace/ordered_path_set.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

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
    // state has not touched its list since).
    void setEntries(const QList<DirectoryEntry>& entries);
    // Takes the ticked paths and repaints only the rows whose mark changed.
    void setSelection(const OrderedPathSet& selection);

    const DirectoryEntry& entryAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void repaintRows(const QList<int>& rows);

    QList<DirectoryEntry> m_given; // as the state last handed it over
    QList<DirectoryEntry> m_rows; // what is drawn: the prompt folder is never a row
    QHash<QString, int> m_rowOfPath;
    OrderedPathSet m_selection;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};

} // namespace tavrin
