/*
 * Writes reviewed changes into the project and can take the latest such write back. applyChanges
 * filters the changes through refusalNow, has keepForUndo store the old contents and a JSON
 * manifest, and only then touches project files. undoLastApply reads that manifest and compares
 * each file with its backup or with the digest of what was written, to tell its own output from
 * later edits. The undo folder on disk is the only state the two share, so an apply that writes
 * replaces the previous undo.
 */
#include "apply/apply_changes.h"

#include "apply/safe_target.h"
#include "common/durable_file.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/regular_file.h"
#include "history/prompt_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include "common/file_names.h"

#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavrin {

namespace {

const QString undoFolderName = u"apply_undo"_qs;
const QString manifestName = u"undo.json"_qs;

// A rename or a removal is durable only once its folder is on the disk.
void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    // O_DIRECTORY makes the open fail when the path is not a folder.
    const int fd = ::open(fileNameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Failure(u"cannot open the folder to sync it: "_qs + folder);
    // The result is kept so that the descriptor is closed before a failure is thrown.
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0)
        throw Failure(u"cannot sync the folder: "_qs + folder);
#else
    Q_UNUSED(folder); // NTFS journals the rename with the file
#endif
}

QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

FileChange refusedChange(const FileChange& change, ApplyRefusal refusal, const QString& failure = {})
{
    // The copy keeps the path and contents of the change, so the caller can still show which file
    // was refused.
    FileChange refused = change;
    refused.kind = FileChange::Kind::refused;
    refused.refusal = refusal;
    refused.failure = failure;
    return refused;
}

// Why `change` may not be written now, or nothing.
std::optional<ApplyRefusal> refusalNow(const QString& root, const FileChange& change, QString& failure)
{
    // The text of the path is checked before the disk is asked, so a path refused here is never
    // looked up.
    if (std::optional<ApplyRefusal> refusal = refusalForPathText(change.path))
        return refusal;
    bool exists = false;
    if (std::optional<ApplyRefusal> refusal = refusalOnDisk(root, change.path, exists))
        return refusal;
    // A new file has no earlier contents to compare; it only has to be absent still.
    if (change.kind == FileChange::Kind::created)
        return exists ? std::optional(ApplyRefusal::changedSinceReview) : std::nullopt;
    std::optional<QByteArray> bytes;
    try {
        bytes = readRegularFile(targetPath(root, change.path));
    } catch (const Failure& error) {
        failure = error.description();
        return ApplyRefusal::unreadable;
    }
    // No bytes at all counts as changed too. The comparison is of whole contents, so even an
    // altered line end refuses the file.
    if (!bytes || *bytes != change.before)
        return ApplyRefusal::changedSinceReview;
    return std::nullopt;
}

// The folders on the way to `relative` that are not there yet, outermost first.
QStringList missingFolders(const QString& root, const QString& relative)
{
    // For "a/b/c.txt" the loop tries "a" and then "a/b", and stops before the file name. If only
    // "a" exists, the result is "a/b".
    QStringList missing;
    const QStringList parts = relative.split(u'/');
    QString folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += (folder.isEmpty() ? QString() : u"/"_qs) + parts[i];
        if (!QFileInfo::exists(targetPath(root, folder)))
            missing.append(folder);
    }
    return missing;
}

void removeFolder(const QString& path)
{
    if (QFileInfo::exists(path) && !QDir(path).removeRecursively())
        throw Failure(u"cannot remove the folder "_qs + path);
}

// The undo folder is made beside the old one and renamed into its place, so that a crash
// leaves either the old undo or the new one whole.
void keepForUndo(const QString& root, const QJsonArray& entries, const QStringList& madeFolders,
                 const QList<QByteArray>& backups)
{
    // The link is looked for before anything is created, since mkpath and the writes below would
    // follow it out of the project.
    const QString prompts = promptFolderPath(root);
    if (QFileInfo(prompts).isSymLink())
        throw Failure(u"the prompt folder is a symbolic link: "_qs + prompts);
    if (!QDir().mkpath(prompts))
        throw Failure(u"cannot create the prompt folder "_qs + prompts);
    const QString folder = undoFolderPath(root);
    const QString fresh = folder + u".new";
    // A folder left by an interrupted apply would make mkdir fail.
    removeFolder(fresh);
    if (!QDir().mkdir(fresh))
        throw Failure(u"cannot create the undo folder "_qs + fresh);
    // The names start at 1 to match the "backup" numbers that applyChanges puts into the entries.
    for (qsizetype i = 0; i < backups.size(); ++i)
        writeFileDurably(QDir(fresh).filePath(QString::number(i + 1)), backups[i]);
    QJsonObject manifest{{u"files"_qs, entries}, {u"madeFolders"_qs, QJsonArray::fromStringList(madeFolders)}};
    writeFileDurably(QDir(fresh).filePath(manifestName), QJsonDocument(manifest).toJson());
    // A folder cannot be renamed onto one that still has contents, so the old undo has to go
    // first.
    removeFolder(folder);
    if (!QDir().rename(fresh, folder))
        throw Failure(u"cannot rename the undo folder "_qs + fresh);
    // The rename changed an entry of the prompt folder, so that is the folder to sync.
    syncFolder(prompts);
}

} // namespace

QString undoFolderPath(const QString& root)
{
    return PathRules::host().join(promptFolderPath(root), undoFolderName);
}

// Only the presence of the manifest is tested, not its contents, so undoLastApply can still throw
// after this returned true.
bool hasUndo(const QString& root)
{
    return QFileInfo(QDir(undoFolderPath(root)).filePath(manifestName)).isFile();
}

AppliedChanges applyChanges(const QString& root, const QList<FileChange>& changes)
{
    AppliedChanges result;
    // These point into `changes`, which has to stay unmodified until the call returns.
    QList<const FileChange*> writes;
    for (const FileChange& change : changes) {
        // Changes of other kinds, such as those the review refused already, are skipped and do not
        // appear in the result.
        if (change.kind != FileChange::Kind::changed && change.kind != FileChange::Kind::created)
            continue;
        QString failure;
        if (const std::optional<ApplyRefusal> refusal = refusalNow(root, change, failure))
            result.refused.append(refusedChange(change, *refusal, failure));
        else
            writes.append(&change);
    }
    // Returning here leaves the undo of an earlier apply in place when this one has nothing to
    // write.
    if (writes.isEmpty())
        return result;

    QJsonArray entries;
    QStringList madeFolders;
    QList<QByteArray> backups;
    for (const FileChange* change : std::as_const(writes)) {
        const bool created = change->kind == FileChange::Kind::created;
        // The digest is of the contents about to be written; undoLastApply uses it to see whether
        // the file was edited afterwards.
        QJsonObject entry{{u"path"_qs, change->path}, {u"written"_qs, digestOf(change->after)}};
        if (created) {
            for (const QString& folder : missingFolders(root, change->path)) {
                // Two new files can share a missing folder. With "x" absent, "x/y/a.c" and "x/b.c"
                // give "x", "x/y", each once.
                if (!madeFolders.contains(folder))
                    madeFolders.append(folder);
            }
        } else {
            backups.append(change->before);
            // The size is read after the append, so the first changed file gets backup "1". A
            // created file gets no "backup" key, which is how undo recognises it.
            entry.insert(u"backup"_qs, QString::number(backups.size()));
        }
        entries.append(entry);
    }
    // This must come before the loop below: if it throws, no project file has been written yet.
    keepForUndo(root, entries, madeFolders, backups);

    for (const FileChange* change : std::as_const(writes)) {
        const QString path = targetPath(root, change->path);
        // A failure refuses this file only and the rest are still written. Its manifest entry
        // stays, and undo passes over it when the file is still absent or still equals its backup.
        try {
            const QString folder = QFileInfo(path).absolutePath();
            if (!QDir().mkpath(folder))
                throw Failure(u"cannot create the folder "_qs + folder);
            writeFileDurably(path, change->after);
            result.written.append(change->path);
        } catch (const Failure& failure) {
            result.refused.append(refusedChange(*change, ApplyRefusal::writeFailed, failure.description()));
        }
    }
    return result;
}

UndoneApply undoLastApply(const QString& root)
{
    const QString folder = undoFolderPath(root);
    const std::optional<QByteArray> manifestBytes = readRegularFile(QDir(folder).filePath(manifestName));
    if (!manifestBytes)
        throw Failure(u"there is no apply to undo"_qs);
    const QJsonObject manifest = QJsonDocument::fromJson(*manifestBytes).object();
    UndoneApply result;
    // Entries that could not be undone; they become the new manifest, so undo can be tried again
    // for them.
    QJsonArray left;
    for (const QJsonValue& value : manifest.value(u"files"_qs).toArray()) {
        const QJsonObject entry = value.toObject();
        FileChange change;
        change.path = entry.value(u"path"_qs).toString();
        const QString backup = entry.value(u"backup"_qs).toString();
        // Reports the refusal and keeps the entry for a later undo. An entry passed over with a
        // plain `continue` is dropped as done.
        const auto refuse = [&](ApplyRefusal refusal, const QString& failure = {}) {
            result.refused.append(refusedChange(change, refusal, failure));
            left.append(entry);
        };
        bool exists = false;
        // The paths come from a file on disk and the folders may have changed since the apply, so
        // both checks run again.
        std::optional<ApplyRefusal> refusal = refusalForPathText(change.path);
        if (!refusal)
            refusal = refusalOnDisk(root, change.path, exists);
        if (refusal) {
            refuse(*refusal);
            continue;
        }
        const QString path = targetPath(root, change.path);
        try {
            const std::optional<QByteArray> now = readRegularFile(path);
            if (backup.isEmpty()) { // made by the apply
                // Never written, or removed since: nothing is left to take away.
                if (!now)
                    continue;
                if (digestOf(*now) != entry.value(u"written"_qs).toString()) {
                    refuse(ApplyRefusal::changedSinceApply);
                    continue;
                }
                if (!QFile::remove(path))
                    throw Failure(u"cannot remove "_qs + path);
                syncFolder(QFileInfo(path).absolutePath());
                result.removed.append(change.path);
                continue;
            }
            const QByteArray before = readExistingRegularFile(QDir(folder).filePath(backup));
            // This has to come before the digest check: a file whose write failed still has its
            // old contents, and would otherwise be refused as changed since the apply.
            if (now && *now == before)
                continue; // never written, or put back already
            // A file deleted since the apply is refused as well, not created again.
            if (!now || digestOf(*now) != entry.value(u"written"_qs).toString()) {
                refuse(ApplyRefusal::changedSinceApply);
                continue;
            }
            writeFileDurably(path, before);
            result.restored.append(change.path);
        } catch (const Failure& failure) {
            refuse(ApplyRefusal::writeFailed, failure.description());
        }
    }
    QStringList madeFolders = manifest.value(u"madeFolders"_qs).toVariant().toStringList();
    // The list is outermost first, so walking it backwards empties "x/y" before "x" is tried. A
    // folder that holds something else makes rmdir fail, and that result is ignored.
    for (auto made = madeFolders.crbegin(); made != madeFolders.crend(); ++made)
        QDir().rmdir(targetPath(root, *made)); // only when empty
    if (left.isEmpty()) {
        removeFolder(folder);
    } else {
        // All the made folders are kept in the list, because a later undo may empty one that is
        // still in use now. The backups keep their numbers, so the remaining entries still find
        // them.
        QJsonObject rest{{u"files"_qs, left}, {u"madeFolders"_qs, QJsonArray::fromStringList(madeFolders)}};
        writeFileDurably(QDir(folder).filePath(manifestName), QJsonDocument(rest).toJson());
    }
    return result;
}

} // namespace tavrin
