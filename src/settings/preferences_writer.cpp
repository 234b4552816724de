/*
 * Saves preferences through a one-slot queue drained by at most one pool task. A request fills the
 * slot or overwrites the values waiting there, and the task takes the slot, writes the file with
 * the mutex released and reports through the shared promise. The mutex guards the slot, the
 * running flag and the count.
 */
#include "settings/preferences_writer.h"

#include "common/failure.h"
#include "settings/preferences_store.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <QWaitCondition>
#include <optional>

namespace tavrin {

struct PreferencesWriter::Queue
{
    struct Request
    {
        QString filePath;
        QJsonObject values;
        std::shared_ptr<QPromise<QString>> done; // shared by every request this one replaced
    };

    QMutex mutex;
    QWaitCondition idle;
    std::optional<Request> next;
    bool running = false;
    int writesDone = 0;

    // Runs on the worker until nothing is asked for any more.
    void drain()
    {
        for (;;) {
            std::optional<Request> request;
            {
                QMutexLocker lock(&mutex);
                if (!next) {
                    // Cleared under the same lock that found the slot empty, so a later request
                    // sees it and starts a new task instead of being stranded.
                    running = false;
                    idle.wakeAll();
                    return;
                }
                // Empties the slot, so requests made during this write get a new promise.
                request.swap(next);
            }
            QString failure;
            try {
                writePreferencesFile(request->filePath, request->values);
            } catch (const Failure& error) {
                failure = error.description();
            } catch (const std::exception& error) {
                failure = QString::fromLocal8Bit(error.what());
            }
            {
                QMutexLocker lock(&mutex);
                ++writesDone;
            }
            // Reported without the lock, so a continuation run here can call write() again.
            request->done->addResult(failure);
            request->done->finish();
        }
    }
};

PreferencesWriter::PreferencesWriter(QThreadPool* pool)
    : m_queue(std::make_shared<Queue>())
    , m_pool(pool ? pool : QThreadPool::globalInstance())
{
}

PreferencesWriter::~PreferencesWriter()
{
    waitUntilIdle(std::chrono::seconds(5));
}

QFuture<QString> PreferencesWriter::write(const QString& filePath, const QJsonObject& values)
{
    QMutexLocker lock(&m_queue->mutex);
    if (m_queue->next) {
        // The promise stays: if B, C and D arrive while A is written, one write of D finishes all
        // three futures.
        m_queue->next->filePath = filePath;
        m_queue->next->values = values;
    } else {
        auto done = std::make_shared<QPromise<QString>>();
        done->start();
        m_queue->next = Queue::Request{filePath, values, std::move(done)};
    }
    QFuture<QString> future = m_queue->next->done->future();
    if (!m_queue->running) {
        m_queue->running = true;
        m_pool->start([queue = m_queue] { queue->drain(); });
    }
    return future;
}

bool PreferencesWriter::waitUntilIdle(std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    QMutexLocker lock(&m_queue->mutex);
    while (m_queue->running) {
        // The worker may go idle just as time runs out, so the flag decides.
        if (!m_queue->idle.wait(&m_queue->mutex, deadline))
            return !m_queue->running;
    }
    return true;
}

int PreferencesWriter::writesDone() const
{
    QMutexLocker lock(&m_queue->mutex);
    return m_queue->writesDone;
}

} // namespace tavrin
