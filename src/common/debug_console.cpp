#include "common/debug_console.h"

#include <QList>
#include <cstdio>

namespace tavrin::console {

namespace {
QList<Capture*>& captures()
{
    static QList<Capture*> list;
    return list;
}
bool g_echo = true;
} // namespace

void writeLine(const QString& line)
{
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
    g_echo = echo;
}

Capture::Capture()
{
    captures().append(this);
}

Capture::~Capture()
{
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
