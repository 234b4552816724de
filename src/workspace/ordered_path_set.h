/*
 * Keeps the same texts twice: a hash set answers membership, and a string list holds the order
 * that toList() hands out. Inserting, removing and clearing change both together, so the two stay
 * equal in size.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrin {

// A set of texts that remembers the order of insertion; a repeated insert is ignored.
class OrderedPathSet
{
public:
    OrderedPathSet() = default;
    explicit OrderedPathSet(const QStringList& paths)
    {
        for (const QString& path : paths)
            insert(path);
    }

    bool insert(const QString& path)
    {
        if (m_members.contains(path))
            return false;
        m_members.insert(path);
        m_order.append(path);
        return true;
    }
    bool remove(const QString& path)
    {
        if (!m_members.remove(path))
            return false;
        // Removing one entry is enough, since insert() lets no duplicate in; the search walks the
        // list.
        m_order.removeOne(path);
        return true;
    }
    void clear()
    {
        m_members.clear();
        m_order.clear();
    }
    bool contains(const QString& path) const { return m_members.contains(path); }
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QStringList& toList() const { return m_order; }

private:
    QStringList m_order;
    QSet<QString> m_members;
};

} // namespace tavrin
