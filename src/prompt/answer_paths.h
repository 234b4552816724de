#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrin {

// The files of one project, by their paths relative to its root ("/" between components),
// for finding the files that a model's answer names.
class ProjectFileIndex
{
public:
    // `rootName` is the last component of the root: an answer may begin a path with it.
    // Windows rules ignore ASCII letter case; POSIX rules compare exactly.
    ProjectFileIndex(const QStringList& relativePaths, const QString& rootName, Qt::CaseSensitivity caseSensitivity);

    // The indexed path equal to `relative`, or empty.
    QString file(const QString& relative) const;
    // The one indexed path whose last component is `name`, or empty when there is none or
    // more than one.
    QString fileNamed(const QString& name) const;
    bool isRootName(const QString& name) const;
    // Some file of the project has the extension `extension` (without its dot).
    bool hasExtension(const QString& extension) const;
    // Some folder of the project, at any depth, has the name `name`.
    bool hasFolderNamed(const QString& name) const;

    // The most components, and the most characters, of an indexed path: no longer piece
    // of an answer can name a file.
    qsizetype deepest() const { return m_deepest; }
    qsizetype longest() const { return m_longest; }
    // The lengths of the runs of Chinese characters that begin, and that end, indexed paths
    // and names: where a path can start or end inside a run of Chinese in an answer.
    const QList<qsizetype>& leadingChineseLengths() const { return m_leadingChinese; }
    const QList<qsizetype>& trailingChineseLengths() const { return m_trailingChinese; }

private:
    QString key(const QString& text) const;

    Qt::CaseSensitivity m_caseSensitivity;
    QString m_rootName;
    QHash<QString, QString> m_byPath;
    QHash<QString, QString> m_byName; // an empty value: the name is not unique
    QSet<QString> m_extensions;
    QSet<QString> m_folderNames;
    qsizetype m_deepest = 0;
    qsizetype m_longest = 0;
    QList<qsizetype> m_leadingChinese;
    QList<qsizetype> m_trailingChinese;
};

struct FilesInAnswer
{
    QStringList found; // indexed paths, in the order the answer first names them, each once
    // Words that look like paths of this project (a separator with a project folder or an
    // extension, or a name with an extension the project's files have) but name no file,
    // each once. Code and prose ("console.log", "e.g.", "example.com") are not among them.
    QStringList notFound;
};

// Finds the project files that a model's answer names: in prose, lists, back-ticks (a path
// with spaces too) or code blocks, with either separator, a leading "./" or "../", the
// root's own name or an absolute path in front, a line anchor after it (":12", "#L40"), or a
// unique base name alone. Chinese text may stand right against a path. The time grows with
// the answer's length, whatever its shape.
FilesInAnswer findFilesInAnswer(const QString& answer, const ProjectFileIndex& index);

} // namespace tavrin
