#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

// The key-value preferences store: one JSON object in one file. Values are typed (text,
// list of texts, yes/no); reading a key that holds another type fails. Changes are made in
// memory and reach the disk with commit(), which replaces the whole file in one durable
// step, so a crash leaves the old or the new file and never a mix.
class PreferencesStore
{
public:
    explicit PreferencesStore(QString filePath);

    const QString& filePath() const { return m_filePath; }

    // Reads the file again. A missing file is an empty store; a file that is not a JSON
    // object throws Failure and leaves the store empty, so the next commit writes a good file.
    void reload();

    std::optional<QString> readText(QStringView key) const;
    std::optional<QStringList> readTextList(QStringView key) const;
    std::optional<bool> readBool(QStringView key) const;
    bool contains(QStringView key) const { return m_values.contains(key); }

    void writeText(QStringView key, const QString& value);
    void writeTextList(QStringView key, const QStringList& value);
    void writeBool(QStringView key, bool value);
    void remove(QStringView key);

    // Writes the whole store to its file; throws Failure when that is not possible.
    void commit();

    // Where the program keeps its preferences on this platform.
    static QString defaultFilePath();

private:
    QString m_filePath;
    QJsonObject m_values;
};

} // namespace tavrin
