/*
 * Names, lists and tidies the prompt files of one folder. The names carry the order: the time runs
 * from year down to second, so plain string comparison sorts prompts by age, and newPromptFilePath
 * picks its counters to keep that true within one second. Listing and tidying check for a linked
 * folder before they touch its entries.
 */
#include "history/prompt_files.h"

#include "browser/directory_listing.h"
#include "common/durable_file.h"
#include "common/failure.h"
#include "common/file_change_stamp.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace tavrin {

QString promptFolderPath(const QString& root, const PathRules& rules)
{
    return rules.join(root, QString::fromUtf16(promptFolderName));
}

bool isLinkedPromptFolder(const QString& folder)
{
    // Junctions are asked for separately, since isSymLink() does not report them.
    const QFileInfo info(folder);
    return info.isSymLink() || info.isJunction();
}

bool isPromptFileName(const QString& name)
{
    return name.startsWith(u"prompt_") && name.endsWith(u".txt");
}

QStringList listPromptFiles(const QString& folder, const PathRules& rules)
{
    if (isLinkedPromptFolder(folder))
        throw Failure(QString::fromUtf16(linkedPromptFolderText) + folder);
    QStringList names;
    for (const RawEntry& entry : readFolderEntries(folder)) {
        // A link is no prompt, wherever it points: a cloned project can bring one along.
        if (entry.isRegularFile && !entry.isLink && isPromptFileName(entry.name)
            && fileChangeStamp(rules.join(folder, entry.name)))
            names.append(entry.name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return b < a; });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(rules.join(folder, name));
    return paths;
}

int removeStaleWriteLeftovers(const QString& folder)
{
    // Unlike in listPromptFiles, a linked folder is no error here; nothing is removed.
    if (isLinkedPromptFolder(folder))
        return 0;
    return removeStaleTemporaryFiles(
        folder, [](const QString& target) { return isPromptFileName(target) || target.startsWith(u"screenshot_"); });
}

QString promptFileName(const QDateTime& localTime)
{
    // A fixed locale keeps the digits ASCII whatever the system's language; the sort by name
    // relies on that.
    return u"prompt_" + QLocale(QLocale::English, QLocale::UnitedStates).toString(localTime, u"yyyyMMdd_HHmmss")
        + u".txt";
}

QString newPromptFilePath(const QString& folder, const QDateTime& localTime, const PathRules& rules)
{
    const QString plain = promptFileName(localTime);
    QString path = rules.join(folder, plain);
    if (!QFileInfo::exists(path))
        return path;
    const QString stem = plain.chopped(4);
    for (int counter = 2;; ++counter) {
        const QString digits = QString::number(counter);
        // Counter 10 gives _~10 and 100 gives _~~100. '~' sorts above the digits, so _~10 beats
        // _9, where a bare _10 would fall below _2; '_' sorts above '.', so _2 beats the plain
        // name.
        const QString marks(digits.size() - 1, u'~');
        path = rules.join(folder, stem + u'_' + marks + digits + u".txt");
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace tavrin
