#pragma once

#include <QDateTime>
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

    // Reads the file again. A missing file is an empty store. A file that is not a JSON
    // object, one far larger than settings ever are (not read at all), or anything at the path
    // that is not a regular file, throws Failure and leaves the store empty, so the next commit
    // writes a good file.
    void reload();

    // A file that failed to load, or that holds a value of the wrong type, is damaged: the
    // user's settings are still in it, so it is kept aside before a commit replaces it.
    bool holdsDamagedFile() const { return m_damaged; }
    void markDamaged() { m_damaged = true; }
    // Renames a damaged file to "<file>.damaged-yyyyMMdd_HHmmss" beside it (local time `now`)
    // and returns the new path; a link's target is copied there instead, the link staying in
    // place. Nothing when there was no regular file to keep. Either way the file counts as
    // kept. Throws Failure when it cannot be kept.
    std::optional<QString> keepDamagedFile(const QDateTime& now);

    std::optional<QString> readText(QStringView key) const;
    std::optional<QStringList> readTextList(QStringView key) const;
    std::optional<bool> readBool(QStringView key) const;
    bool contains(QStringView key) const { return m_values.contains(key); }

    void writeText(QStringView key, const QString& value);
    void writeTextList(QStringView key, const QStringList& value);
    void writeBool(QStringView key, bool value);
    void remove(QStringView key);

    // Writes the whole store to its file; throws Failure when that is not possible. Through a
    // link only to a regular file, and never over anything at the path that is not one.
    void commit();
    // Everything the store holds, as commit() writes it: for a write on another thread.
    const QJsonObject& values() const { return m_values; }

    // Where the program keeps its preferences on this platform.
    static QString defaultFilePath();

private:
    QString m_filePath;
    QJsonObject m_values;
    // Set by a typed read too, which is why it is mutable.
    mutable bool m_damaged = false;
};

// What commit() does, on values taken from a store: safe on any thread.
void writePreferencesFile(const QString& filePath, const QJsonObject& values);

} // namespace tavrin
