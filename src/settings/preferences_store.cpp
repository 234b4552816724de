#include "settings/preferences_store.h"

#include "common/durable_file.h"
#include "common/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace tavrin {

namespace {
Failure wrongType(QStringView key, const char* expected)
{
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
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString() + u": " + m_filePath);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(u"preferences file is not valid JSON ("_qs + error.errorString() + u" at offset "
                      + QString::number(error.offset) + u"): " + m_filePath);
    if (!document.isObject())
        throw Failure(u"preferences file does not hold a JSON object: "_qs + m_filePath);
    m_values = document.object();
}

std::optional<QString> PreferencesStore::readText(QStringView key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isString())
        throw wrongType(key, "a text");
    return it->toString();
}

std::optional<QStringList> PreferencesStore::readTextList(QStringView key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (!it->isArray())
        throw wrongType(key, "a list of texts");
    QStringList list;
    const QJsonArray array = it->toArray();
    list.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString())
            throw wrongType(key, "a list of texts");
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
        throw wrongType(key, "a yes/no value");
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
