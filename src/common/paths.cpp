/*
 * Works on path texts alone, without asking the file system. The style fixed at construction
 * decides which separators, roots and letter case count. Parent, base name and extension are cut
 * straight from the text behind its root, while isWithin, equals and relative first split both
 * paths into a root and collapsed parts and compare those. Links are therefore not resolved: ".."
 * simply cancels the part before it.
 */
#include "common/paths.h"

namespace tavrin {

const PathRules& PathRules::posix()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const PathRules rules(Style::Posix);
    return rules;
}

const PathRules& PathRules::windows()
{
    static const PathRules rules(Style::Windows);
    return rules;
}

const PathRules& PathRules::host()
{
#ifdef Q_OS_WIN
    return windows();
#else
    return posix();
#endif
}

QChar PathRules::separator() const
{
    return m_style == Style::Windows ? u'\\' : u'/';
}

bool PathRules::isSeparator(QChar c) const
{
    return c == u'/' || (m_style == Style::Windows && c == u'\\');
}

static bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

qsizetype PathRules::rootLength(const QString& path) const
{
    // For "//a" the root is still one character; split drops the second slash as an empty part.
    if (m_style == Style::Posix)
        return path.startsWith(u'/') ? 1 : 0;

    // Drive letter: "C:" optionally followed by a separator.
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':')
        return (path.size() >= 3 && isSeparator(path[2])) ? 3 : 2;
    // UNC: "\\server\share\".
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // Skips server and share, each with its one following separator: in "\\srv\share\x" i goes
        // from 2 to 6 to 12, so x is the first character behind the root. A path that ends early
        // is all root.
        qsizetype i = 2;
        for (int component = 0; component < 2 && i < path.size(); ++component) {
            while (i < path.size() && !isSeparator(path[i]))
                ++i;
            if (i < path.size())
                ++i;
        }
        return i;
    }
    // Root of the current drive.
    if (!path.isEmpty() && isSeparator(path[0]))
        return 1;
    return 0;
}

bool PathRules::isAbsolute(const QString& path) const
{
    const qsizetype length = rootLength(path);
    if (m_style == Style::Posix)
        return length > 0;
    // "C:" and "C:x" have a root of length 2 but depend on that drive's current folder, so they
    // are not absolute. A bare "\\" also has length 2, which is why the colon is checked.
    return length > 0 && !(length == 2 && path[1] == u':');
}

PathRules::Split PathRules::split(const QString& path) const
{
    Split result;
    const qsizetype length = rootLength(path);
    result.root = path.left(length);
    QString part;
    // Runs one step past the last character, so that a final part without a trailing separator is
    // stored too.
    for (qsizetype i = length; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            // Cancels the part before it, but not another kept "..": "a/../../b" becomes "..",
            // "b". Behind a root there is nothing above, so "/../a" becomes just "a".
            if (part == u"..") {
                if (!result.parts.isEmpty() && result.parts.last() != u"..")
                    result.parts.removeLast();
                else if (result.root.isEmpty())
                    result.parts.append(part);
            } else if (!part.isEmpty() && part != u".") {
                result.parts.append(part);
            }
            part.clear();
        } else {
            part.append(path[i]);
        }
    }
    return result;
}

bool PathRules::sameComponent(const QString& a, const QString& b) const
{
    if (m_style == Style::Posix)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i];
        QChar y = b[i];
        if (x == y)
            continue;
        // Only ASCII letters fold; everything else compares exactly.
        if (isAsciiLetter(x) && isAsciiLetter(y) && (x.unicode() | 0x20) == (y.unicode() | 0x20))
            continue;
        // Matters for roots only, since split leaves no separator inside a part: "C:/" equals
        // "c:\" this way.
        if (isSeparator(x) && isSeparator(y))
            continue;
        return false;
    }
    return true;
}

bool PathRules::sameRoot(const QString& a, const QString& b) const
{
    return sameComponent(a, b);
}

QString PathRules::join(const QString& base, const QString& part) const
{
    if (base.isEmpty() || isAbsolute(part))
        return part;
    if (part.isEmpty())
        return base;
    // A base that is a root, such as "/", already ends in a separator and must not get a second.
    if (isSeparator(base.back()))
        return base + part;
    return base + separator() + part;
}

QString PathRules::parent(const QString& path) const
{
    const qsizetype rootEnd = rootLength(path);
    qsizetype end = path.size();
    // Trailing separators go, but never those of the root, so "/" stays whole.
    while (end > rootEnd && isSeparator(path[end - 1]))
        --end;
    if (end <= rootEnd)
        return rootEnd > 0 ? path.left(rootEnd) : QStringLiteral(".");
    qsizetype cut = end;
    while (cut > rootEnd && !isSeparator(path[cut - 1]))
        --cut;
    if (cut <= rootEnd)
        return rootEnd > 0 ? path.left(rootEnd) : QStringLiteral(".");
    // Drops the whole run of separators before the last component: for "/a//b/" cut is 4 and keep
    // goes from 3 to 2, giving "/a".
    qsizetype keep = cut - 1;
    while (keep > rootEnd && isSeparator(path[keep - 1]))
        --keep;
    return path.left(keep > rootEnd ? keep : rootEnd);
}

QString PathRules::baseName(const QString& path) const
{
    const qsizetype rootEnd = rootLength(path);
    qsizetype end = path.size();
    while (end > rootEnd && isSeparator(path[end - 1]))
        --end;
    if (end <= rootEnd)
        return rootEnd > 0 ? path.left(rootEnd) : QString();
    qsizetype start = end;
    while (start > rootEnd && !isSeparator(path[start - 1]))
        --start;
    return path.mid(start, end - start);
}

QString PathRules::extension(const QString& path) const
{
    const QString name = baseName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading one (0): ".profile" has no extension, while "a.tar.gz"
    // gives ".gz".
    if (dot <= 0)
        return QString();
    return name.mid(dot);
}

bool PathRules::isWithin(const QString& parentPath, const QString& child) const
{
    const Split outer = split(parentPath);
    const Split inner = split(child);
    if (!sameRoot(outer.root, inner.root) || inner.parts.size() <= outer.parts.size())
        return false;
    // Whole parts are compared, not text prefixes, so "/ab" does not lie within "/a".
    for (qsizetype i = 0; i < outer.parts.size(); ++i) {
        if (!sameComponent(outer.parts[i], inner.parts[i]))
            return false;
    }
    return true;
}

bool PathRules::equals(const QString& a, const QString& b) const
{
    const Split left = split(a);
    const Split right = split(b);
    if (!sameRoot(left.root, right.root) || left.parts.size() != right.parts.size())
        return false;
    for (qsizetype i = 0; i < left.parts.size(); ++i) {
        if (!sameComponent(left.parts[i], right.parts[i]))
            return false;
    }
    return true;
}

QString PathRules::relative(const QString& path, const QString& from) const
{
    const Split target = split(path);
    const Split base = split(from);
    // No number of ".." steps leads from one root to another.
    if (!sameRoot(target.root, base.root))
        return path;
    qsizetype common = 0;
    while (common < target.parts.size() && common < base.parts.size()
           && sameComponent(target.parts[common], base.parts[common]))
        ++common;
    QStringList parts;
    // One step up for each part of the base that is not shared: "/a/b/c" from "/a/d" shares one
    // part and gives "../b/c".
    for (qsizetype i = common; i < base.parts.size(); ++i)
        parts.append(QStringLiteral(".."));
    for (qsizetype i = common; i < target.parts.size(); ++i)
        parts.append(target.parts[i]);
    if (parts.isEmpty())
        return QStringLiteral(".");
    return parts.join(separator());
}

} // namespace tavrin
