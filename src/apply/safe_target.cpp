/*
 * Decides whether a path written in an answer may be a write target, first from its text and then
 * against the disk. The text check splits on "/" alone, so the path has to go through
 * relativePathOf first: "a\..\b" would otherwise count as one part. The disk check walks the same
 * parts below the root, and targetPath builds the path for the host.
 */
#include "apply/safe_target.h"

#include "common/paths.h"
#include "history/prompt_files.h"

#include <QFileInfo>

namespace tavrin {

QString relativePathOf(QString written)
{
    written.replace(u'\\', u'/');
    // Doubled separators go before the leading "./": ".//a" becomes "./a" and then "a", where
    // stripping first would leave "/a", an absolute path.
    while (written.contains(u"//"))
        written.replace(u"//"_qs, u"/"_qs);
    while (written.startsWith(u"./"))
        written.remove(0, 2);
    return written;
}

std::optional<ApplyRefusal> refusalForPathText(const QString& relative)
{
    if (relative.startsWith(u'/') || relative.startsWith(u'\\'))
        return ApplyRefusal::absolutePath;
    // "C:/x" is absolute, while "C:x" and a bare "C:" are drive paths.
    if (relative.size() >= 2 && relative[1] == u':' && relative[0].isLetter())
        return relative.size() > 2 && (relative[2] == u'/' || relative[2] == u'\\') ? ApplyRefusal::absolutePath
                                                                                    : ApplyRefusal::drivePath;
    const QStringList parts = relative.split(u'/');
    if (relative.isEmpty() || relative.endsWith(u'/'))
        return ApplyRefusal::notARegularFile;
    // The ".." test has a loop of its own ahead of the hidden test, since ".." also starts with a
    // dot.
    for (const QString& part : parts) {
        if (part == u"..")
            return ApplyRefusal::climbsOut;
    }
    if (parts.front().compare(QStringView(promptFolderName), Qt::CaseInsensitive) == 0)
        return ApplyRefusal::promptFolder;
    for (const QString& part : parts) {
        if (part.startsWith(u'.'))
            return ApplyRefusal::hiddenPath;
        // A colon names a drive or, on Windows, another stream of the file.
        if (part.contains(u':'))
            return ApplyRefusal::drivePath;
    }
    return std::nullopt;
}

QString targetPath(const QString& root, const QString& relative)
{
    const PathRules& rules = PathRules::host();
    return rules.join(root, QString(relative).replace(u'/', rules.separator()));
}

std::optional<ApplyRefusal> refusalOnDisk(const QString& root, const QString& relative, bool& exists)
{
    exists = false;
    const PathRules& rules = PathRules::host();
    const QStringList parts = relative.split(u'/');
    QString path = root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path = rules.join(path, parts[i]);
        const QFileInfo info(path);
        // Links are tested before existence because exists() follows them, so a broken link would
        // look like a free name.
        if (info.isSymLink() || info.isJunction())
            return ApplyRefusal::symbolicLink;
        if (!info.exists())
            return std::nullopt; // the rest of the way is made by the write
        const bool last = i + 1 == parts.size();
        if (!last && !info.isDir())
            return ApplyRefusal::notAFolder;
        if (last && !info.isFile())
            return ApplyRefusal::notARegularFile;
    }
    exists = true;
    return std::nullopt;
}

} // namespace tavrin
