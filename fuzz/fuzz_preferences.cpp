#include "common/failure.h"
#include "fuzz_input.h"
#include "settings/preferences_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// The input is written as the preferences file; reload and the typed reads may throw
// Failure but nothing else. Every key of a file that loads is read as each type.
TAVRIN_FUZZ_ENTRY(preferences)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(tavrin::fuzz::bytes(data, size));
    }
    tavrin::PreferencesStore store(path);
    try {
        store.reload();
    } catch (const tavrin::Failure&) {
        return 0;
    }
    const QJsonObject object = QJsonDocument::fromJson(tavrin::fuzz::bytes(data, size)).object();
    for (const QString& key : object.keys()) {
        try {
            (void)store.readText(key);
        } catch (const tavrin::Failure&) {
        }
        try {
            (void)store.readTextList(key);
        } catch (const tavrin::Failure&) {
        }
        try {
            (void)store.readBool(key);
        } catch (const tavrin::Failure&) {
        }
    }
    return 0;
}
