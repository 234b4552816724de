/*
 * Stands in for the disk with tables of paths that a test fills before the code under test runs.
 * Status and read queries look a path up by its exact text, while a folder listing is worked out
 * on demand by comparing parents. Failures are thrown as Failure, and read attempts are logged so
 * a test can check which files were opened.
 */
#pragma once

#include "common/failure.h"
#include "common/paths.h"
#include "prompt/file_source.h"

#include <QHash>
#include <QSet>

namespace tavrin::test {

// An in-memory file system for paths of any platform. Paths are matched as given, so a test
// forms them the way the code under test does (PathRules::join).
class FakeFileSource final : public FileSource
{
public:
    explicit FakeFileSource(const PathRules& rules)
        : m_rules(rules)
    {
    }

    // Parents are not added implicitly: listing a folder that was not added here throws, even if
    // files lie under it.
    void addFolder(const QString& path) { m_folders.insert(path); }
    void addFile(const QString& path, const QByteArray& bytes) { m_files.insert(path, bytes); }
    // A file that reports `size` bytes but has no content: reading it is a test failure.
    void addFileOfSize(const QString& path, qint64 size) { m_sizes.insert(path, size); }
    void addOther(const QString& path) { m_others.insert(path); }
    // Affects entries() alone; status() still answers from the other tables.
    void failListing(const QString& folder, const QString& reason) { m_unlistable.insert(folder, reason); }
    const QStringList& readPaths() const { return m_reads; }

    FileStatus status(const QString& path) const override
    {
        if (m_folders.contains(path))
            return {FileStatus::Kind::Folder, 0, {}};
        if (m_files.contains(path))
            return {FileStatus::Kind::RegularFile, m_files.value(path).size(), {}};
        if (m_sizes.contains(path))
            return {FileStatus::Kind::RegularFile, m_sizes.value(path), {}};
        if (m_others.contains(path))
            return {FileStatus::Kind::Other, 0, {}};
        return {FileStatus::Kind::Missing, 0, u"No such file or directory"_qs};
    }

    void read(const QString& path, qint64, qint64 limit, QByteArray& into) const override
    {
        // Logged before the checks, so refused reads count too.
        m_reads.append(path);
        if (!m_files.contains(path))
            throw Failure(u"not readable in this test: "_qs + path);
        // A file of exactly `limit` bytes is still read; on a throw `into` stays untouched.
        if (m_files.value(path).size() > limit)
            throw Failure(u"past the limit in this test: "_qs + path);
        into = m_files.value(path);
    }

    QList<RawEntry> entries(const QString& folder) const override
    {
        if (m_unlistable.contains(folder))
            throw Failure(m_unlistable.value(folder));
        if (!m_folders.contains(folder))
            throw Failure(u"No such file or directory"_qs);
        // The order follows the hash containers and is unspecified. Paths from addFileOfSize() and
        // addOther() are not listed.
        QList<RawEntry> result;
        for (const QString& path : m_folders) {
            // Keeps a root from listing itself, should its parent be itself.
            if (path != folder && m_rules.parent(path) == folder)
                result.append(RawEntry{m_rules.baseName(path), true, false});
        }
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            if (m_rules.parent(it.key()) == folder)
                result.append(RawEntry{m_rules.baseName(it.key()), false, true});
        }
        return result;
    }

private:
    // Held by reference, so the rules must outlive this object.
    const PathRules& m_rules;
    QSet<QString> m_folders;
    QHash<QString, QByteArray> m_files;
    QHash<QString, qint64> m_sizes;
    QSet<QString> m_others;
    QHash<QString, QString> m_unlistable;
    mutable QStringList m_reads;
};

} // namespace tavrin::test
