#pragma once

#include "prompt/file_budget.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>
#include <optional>

namespace tavrin {

// The lines of the ticked-files list: one per ticked path that is not a folder, in the
// order of ticking, labelled relative to the project root.
class SelectedFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, BudgetTextRole, BudgetToolTipRole };

    explicit SelectedFilesModel(QObject* parent = nullptr);

    // Updates the lines with as small a change as it can find: an appended path inserts one
    // line, a removed path removes one, and only a reordering resets the list.
    void setPaths(const QStringList& paths, const std::optional<QString>& root);

    QString pathAt(int row) const { return m_paths.at(row); }

    // The budgets the lines show, kept by the workspace (which outlives the model), for the
    // send mode given.
    void setBudgets(const FileBudgetCache* budgets, bool compressed);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString label(const QString& path) const;

    QStringList m_paths;
    std::optional<QString> m_root;
    QIcon m_icon;
    const FileBudgetCache* m_budgets = nullptr;
    bool m_compressed = false;
};

} // namespace tavrin
