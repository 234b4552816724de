/*
 * Sends each line to the open captures and, while the echo is on, to standard error. One mutex
 * guards the list of captures, the echo flag and the writing, so lines from different threads do
 * not mix.
 */
#include "common/debug_console.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace tavrin::console {

namespace {
QList<Capture*>& captures()
{
    // Built on first use, so a capture created during static initialisation finds it ready.
    static QList<Capture*> list;
    return list;
}
bool g_echo = true;
// Composition writes its lines from a worker thread while the UI thread writes its own.
QMutex g_mutex;
} // namespace

void writeLine(const QString& line)
{
    const QMutexLocker lock(&g_mutex);
    for (Capture* capture : captures())
        capture->m_lines.append(line);
    if (g_echo) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
}

void setEchoToStandardError(bool echo)
{
    const QMutexLocker lock(&g_mutex);
    g_echo = echo;
}

Capture::Capture()
{
    const QMutexLocker lock(&g_mutex);
    captures().append(this);
}

Capture::~Capture()
{
    // Waits for a line being written, so that none is appended to a capture already gone.
    const QMutexLocker lock(&g_mutex);
    captures().removeOne(this);
}

bool Capture::anyStartsWith(const QString& prefix) const
{
    for (const QString& line : m_lines) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace tavrin::console
