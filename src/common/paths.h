#pragma once

#include <QString>
#include <QStringList>

namespace tavrin {

// Path operations on absolute path texts, for one family of path rules. The host's rules
// are what the program uses; the POSIX and Windows rules are both available so either can
// be exercised on any machine. Windows rules accept both separators, ignore ASCII letter
// case when comparing, and produce backslashes.
class PathRules
{
public:
    enum class Style { Posix, Windows };

    static const PathRules& host();
    static const PathRules& posix();
    static const PathRules& windows();

    Style style() const { return m_style; }
    QChar separator() const;
    bool isSeparator(QChar c) const;

    // The second path wins when it is absolute; otherwise the two are joined with one separator.
    QString join(const QString& base, const QString& part) const;
    // The path without its last component; the parent of a root is the root.
    QString parent(const QString& path) const;
    // The last component, trailing separators ignored.
    QString baseName(const QString& path) const;
    // The last "." of the base name and what follows it, or empty; a leading dot does not count.
    QString extension(const QString& path) const;
    // Strictly below: a path never lies within itself.
    bool isWithin(const QString& parent, const QString& child) const;
    // Equal as paths by these rules (after collapsing "." and ".." and duplicate separators).
    bool equals(const QString& a, const QString& b) const;
    // `path` relative to `from`, with this family's separator. A path on another root is
    // returned unchanged; "." when both are the same.
    QString relative(const QString& path, const QString& from) const;
    bool isAbsolute(const QString& path) const;

private:
    explicit PathRules(Style style)
        : m_style(style)
    {
    }

    struct Split
    {
        QString root; // "/", "C:\", "\\server\share\", or empty for a relative path
        QStringList parts;
    };
    qsizetype rootLength(const QString& path) const;
    Split split(const QString& path) const;
    bool sameComponent(const QString& a, const QString& b) const;
    bool sameRoot(const QString& a, const QString& b) const;

    Style m_style;
};

} // namespace tavrin
