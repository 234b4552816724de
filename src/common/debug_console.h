#pragma once

#include <QString>
#include <QStringList>

namespace tavrin::console {

// Writes one plain line (no level, no time stamp) to the debug console, which is the
// process's standard error, and to every capture that is open.
void writeLine(const QString& line);

// Records the lines written while it lives; tests read what the program said.
class Capture
{
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const QStringList& lines() const { return m_lines; }
    bool contains(const QString& line) const { return m_lines.contains(line); }
    bool anyStartsWith(const QString& prefix) const;
    void clear() { m_lines.clear(); }

private:
    friend void writeLine(const QString& line);
    QStringList m_lines;
};

// Stops the lines reaching standard error; captures still see them.
void setEchoToStandardError(bool echo);

} // namespace tavrin::console
