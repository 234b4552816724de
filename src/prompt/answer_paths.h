#pragma once

#include <QHash>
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

private:
    QString key(const QString& text) const;

    Qt::CaseSensitivity m_caseSensitivity;
    QString m_rootName;
    QHash<QString, QString> m_byPath;
    QHash<QString, QString> m_byName; // an empty value: the name is not unique
};

struct FilesInAnswer
{
    QStringList found; // indexed paths, in the order the answer first names them, each once
    QStringList notFound; // words that look like file paths but name no file, each once
};

// Finds the project files that a model's answer names: in prose, lists, back-ticks or code
// blocks, with either separator, a leading "./", the root's own name or an absolute path in
// front, a line number after a colon, or a unique base name alone. Chinese text may stand
// right against a path.
FilesInAnswer findFilesInAnswer(const QString& answer, const ProjectFileIndex& index);

} // namespace tavrin
