#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <memory>

class QThreadPool;

namespace tavrin {

// Writes the preferences file on a worker thread, one write at a time, so that neither the
// encoding nor the flush to disk holds up the window. Writes asked for while one runs are taken
// together: the next write carries the newest values only, and every request it stands for
// learns its outcome. Each write is the store's whole-file durable write (writePreferencesFile).
class PreferencesWriter
{
public:
    // The writes run on `pool`'s threads: the program's global pool unless a test names one.
    explicit PreferencesWriter(QThreadPool* pool = nullptr);
    // Waits a bounded time for the writes asked for, so they are not cut off with the program.
    ~PreferencesWriter();
    PreferencesWriter(const PreferencesWriter&) = delete;
    PreferencesWriter& operator=(const PreferencesWriter&) = delete;

    // Asks for `values` to be written to `filePath`. The future finishes once a write carrying
    // these values or newer ones is done; its result is the failure's description, or empty.
    QFuture<QString> write(const QString& filePath, const QJsonObject& values);

    // Waits until no write is asked for or running, for at most `limit`; false when time ran out.
    bool waitUntilIdle(std::chrono::milliseconds limit);

    // The number of writes that reached the file system since the start.
    int writesDone() const;

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue; // shared with the worker, which may outlive this object
    QThreadPool* m_pool;
};

} // namespace tavrin
