#pragma once

#include "apply/answer_review.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

struct AppliedChanges
{
    QStringList written; // relative paths, in the order of the changes
    QList<FileChange> refused; // with the refusal that stopped each, and the failure's text
};

// Writes the changed and new files of `changes` below `root`. Each is checked again first:
// where it may go (no link, no hidden folder, no prompt folder), and that it is still as the
// review read it (a new one still absent), else it is refused. The old contents and what is
// written are kept in the undo folder inside the prompt folder before the first write; each
// write is durable (temporary file, sync, rename, folder sync). Throws Failure when the undo
// folder cannot be made, and then writes nothing.
AppliedChanges applyChanges(const QString& root, const QList<FileChange>& changes);

struct UndoneApply
{
    QStringList restored; // files put back as they were
    QStringList removed; // new files taken away again
    QList<FileChange> refused; // changed since the apply, or not to be written
};

// The undo folder inside the prompt folder of `root`. It is a folder, so never a prompt.
QString undoFolderPath(const QString& root);

// There is an apply to undo.
bool hasUndo(const QString& root);

// Puts back every file of the last apply, refusing any that changed since; removes the files
// it made, and the folders it made when they are empty again. The undo folder goes once
// nothing is left to undo. Throws Failure when there is nothing to undo or it is unreadable.
UndoneApply undoLastApply(const QString& root);

} // namespace tavrin
