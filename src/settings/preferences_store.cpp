#include "settings/preferences_store.h"

#include "common/durable_file.h"
#include "common/failure.h"
#include "common/json_text.h"
#include "common/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>

namespace tavrin {

namespace {

// Real settings files hold a few texts, a list of paths and the rules: kilobytes, a few
// megabytes with a very long question. A file far beyond that is not read at all; it is
// damage (a runaway write, a file put there by mistake), kept aside like any other.
constexpr qint64 largestReadableFile = 64 * 1024 * 1024;

// The file a commit replaces: the path itself, or the regular file a link at the path leads to
// (the link stays). Anything else there - a device, a FIFO, a folder, a dangling link - is never
// replaced: a rename over it would destroy what it is.
QString fileToReplace(const QString& path)
{
    const QFileInfo entry(path);
    if (entry.isSymLink()) {
        const QString target = entry.canonicalFilePath();
        if (target.isEmpty() || !QFileInfo(target).isFile())
            throw Failure(u"the preferences path is a link to something that is not a regular file: "_qs + path);
        return target;
    }
    if (entry.exists() && !entry.isFile())
        throw Failure(u"the preferences path holds something that is not a regular file: "_qs + path);
    return path;
}

Failure wrongType(QStringView key, const char* expected, bool& damaged)
{
    damaged = true;
    return Failure(u"preference '"_qs + key + u"' does not hold " + QLatin1StringView(expected));
}
} // namespace

PreferencesStore::PreferencesStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/preferences.json";
}

void PreferencesStore::reload()
{
    m_values = {};
    m_damaged = false;
    try {
        const QFileInfo entry(m_filePath);
        if (entry.isFile() && entry.size() > largestReadableFile)
            throw Failure(u"preferences file is too large to be settings ("_qs + QString::number(entry.size())
                          + u" bytes): " + m_filePath);
        const std::optional<QByteArray> bytes = readRegularFile(m_filePath);
        if (!bytes)
            return;
        QJsonParseError error;
        const QJsonDocument document = parseJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError)
            throw Failure(u"preferences file is not valid JSON ("_qs + error.errorString() + u" at offset "
                          + QString::number(error.offset) + u"): " + m_filePath);
        if (!document.isObject())
            throw Failure(u"preferences file does not hold a JSON object: "_qs + m_filePath);
        m_values = document.object();
    } catch (const Failure&) {
        m_damaged = true;
        throw;
    }
}

std::optional<QString> PreferencesStore::keepDamagedFile(const QDateTime& now)
{
    m_damaged = false;
    const QFileInfo entry(m_filePath);
    if (!entry.isFile())
        return std::nullopt;
    // Beside the file that holds the damage: the link's target when the path is a link.
    const QString damaged = entry.isSymLink() ? entry.canonicalFilePath() : m_filePath;
    const QString stem
        = damaged + u".damaged-" + QLocale(QLocale::English, QLocale::UnitedStates).toString(now, u"yyyyMMdd_HHmmss");
    QString kept = stem;
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = stem + u'_' + QString::number(n);
    QFile file(damaged);
    // A plain file is renamed, whatever its size: nothing is read or copied. A link's target is
    // copied, so that the link keeps leading to the file the next commit writes.
    const bool keptAside = entry.isSymLink() ? file.copy(kept) : file.rename(kept);
    if (!keptAside) {
        m_damaged = true;
        throw Failure(u"cannot keep the damaged preferences file ("_qs + file.errorString() + u"): " + kept);
    }
    return kept;
}

std::optional<QString> PreferencesStore::readText(QStringView key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isString())
        throw wrongType(key, "a text", m_damaged);
    return it->toString();
}

std::optional<QStringList> PreferencesStore::readTextList(QStringView key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isArray())
        throw wrongType(key, "a list of texts", m_damaged);
    QStringList list;
    const QJsonArray array = it->toArray();
    list.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString())
            throw wrongType(key, "a list of texts", m_damaged);
        list.append(item.toString());
    }
    return list;
}

std::optional<bool> PreferencesStore::readBool(QStringView key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isBool())
        throw wrongType(key, "a yes/no value", m_damaged);
    return it->toBool();
}

void PreferencesStore::writeText(QStringView key, const QString& value)
{
    m_values.insert(key, value);
}

void PreferencesStore::writeTextList(QStringView key, const QStringList& value)
{
    m_values.insert(key, QJsonArray::fromStringList(value));
}

void PreferencesStore::writeBool(QStringView key, bool value)
{
    m_values.insert(key, value);
}

void PreferencesStore::remove(QStringView key)
{
    m_values.remove(key);
}

void PreferencesStore::commit()
{
    writePreferencesFile(m_filePath, m_values);
}

void writePreferencesFile(const QString& filePath, const QJsonObject& values)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw Failure(u"cannot create the settings folder: "_qs + folder);
    writeFileDurably(fileToReplace(filePath), QJsonDocument(values).toJson(QJsonDocument::Indented));
}

} // namespace tavrin
