/*
 * Reads the direct entries of a folder and turns them into the sorted list the browser shows.
 * readFolderEntries is built on readdir() for Unix and on QDirIterator elsewhere, both resolving
 * links and throwing Failure; listFolderForBrowsing filters and orders what it returns.
 */
#include "browser/directory_listing.h"

#include "common/failure.h"
#include "common/file_names.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace tavrin {

#ifdef Q_OS_UNIX
namespace {
// Closes the stream on the throwing paths too; unique_ptr does not call it when opendir() gave
// null.
struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

QString systemErrorText(int error, const QString& folder)
{
    return QString::fromLocal8Bit(std::strerror(error)) + u": " + folder;
}
} // namespace

QList<RawEntry> readFolderEntries(const QString& folder)
{
    const QByteArray encoded = fileNameBytes(folder);
    std::unique_ptr<DIR, DirCloser> dir(opendir(encoded.constData()));
    if (!dir)
        throw Failure(systemErrorText(errno, folder));
    const int dirFd = dirfd(dir.get());
    QList<RawEntry> entries;
    // readdir() returns null both at the end and on an error, and only errno tells them apart, so
    // it is zeroed before each call.
    errno = 0;
    while (const dirent* item = readdir(dir.get())) {
        const char* name = item->d_name;
        // Skips just "." and ".."; names such as ".git" or "..a" stay in.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        RawEntry entry;
        entry.name = fileNameText(name);
        unsigned char type = item->d_type;
        // Taken before type is replaced below: a link to a folder ends with isLink and isFolder
        // both true.
        entry.isLink = type == DT_LNK;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            // Follow links; a broken link counts as a file that is not regular.
            struct stat info;
            if (fstatat(dirFd, name, &info, 0) == 0)
                type = S_ISDIR(info.st_mode) ? DT_DIR : (S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN);
            else
                type = DT_UNKNOWN;
        }
        entry.isFolder = type == DT_DIR;
        entry.isRegularFile = type == DT_REG;
        entries.append(std::move(entry));
        // The fstatat() of a broken link sets errno, which would otherwise read as a failed
        // readdir().
        errno = 0;
    }
    if (errno != 0)
        throw Failure(systemErrorText(errno, folder));
    return entries;
}
#else
QList<RawEntry> readFolderEntries(const QString& folder)
{
    const QFileInfo info(folder);
    // QDirIterator reports no errors, so an unreadable folder would look empty without this test.
    if (!info.isDir() || !info.isReadable())
        throw Failure(u"无法读取目录: "_qs + folder);
    QList<RawEntry> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entryInfo = it.fileInfo();
        entries.append(RawEntry{it.fileName(), entryInfo.isDir(), entryInfo.isFile(), entryInfo.isSymLink()});
    }
    return entries;
}
#endif

QList<DirectoryEntry> listFolderForBrowsing(const QString& folder, const PathRules& rules)
{
    if (!isFolderPath(folder))
        throw Failure(u"目录不存在或无法访问: "_qs + folder);

    // Keeps the lower-cased name beside its entry, so sorting does not compute it again for each
    // comparison.
    struct Keyed
    {
        QString key;
        DirectoryEntry entry;
    };
    std::vector<Keyed> keyed;
    const QList<RawEntry> raw = readFolderEntries(folder);
    keyed.reserve(static_cast<size_t>(raw.size()));
    for (const RawEntry& item : raw) {
        // Hidden names, and with them the prompt folder, are never listed.
        if (item.name.startsWith(u'.'))
            continue;
        keyed.push_back({item.name.toLower(), DirectoryEntry{rules.join(folder, item.name), item.isFolder}});
    }
    // A folder "src" and files "b.txt" and "A.txt" come out as src, A.txt, b.txt. Names equal but
    // for case, such as "Readme" and "README", have no fixed order between them.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.isFolder != b.entry.isFolder)
            return a.entry.isFolder;
        return a.key < b.key;
    });
    QList<DirectoryEntry> entries;
    entries.reserve(static_cast<qsizetype>(keyed.size()));
    for (Keyed& item : keyed)
        entries.append(std::move(item.entry));
    return entries;
}

} // namespace tavrin
