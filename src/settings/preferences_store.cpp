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
    if (!QFileInfo(m_filePath).isFile())
        return std::nullopt;
    const QString stem = m_filePath + u".damaged-"
        + QLocale(QLocale::English, QLocale::UnitedStates).toString(now, u"yyyyMMdd_HHmmss");
    QString copy = stem;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = stem + u'_' + QString::number(n);
    QFile file(m_filePath);
    if (!file.copy(copy)) {
        m_damaged = true;
        throw Failure(u"cannot keep the damaged preferences file ("_qs + file.errorString() + u"): " + copy);
    }
    return copy;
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
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw Failure(u"cannot create the settings folder: "_qs + folder);
    writeFileDurably(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
}

} // namespace tavrin
