#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace tavrin {

// Finds paths by a few typed characters: a path matches when it holds every character of the
// query in order, not necessarily side by side ("flp" finds "file_list_panel.cpp"). Letter
// case and the kind of separator are ignored, and so are spaces in the query. Matches that
// start words and path components, run together and lie in the file's own name come first.
// The paths are prepared once, so that each query is one pass over them.
class PathMatcher
{
public:
    struct Match
    {
        qsizetype index; // into the paths given
        int score;
    };
    struct Result
    {
        QList<Match> best; // best first: higher score, then the shorter path, then the earlier one
        std::vector<qsizetype> matched; // every path that matched, in the order given
    };

    PathMatcher() = default;
    explicit PathMatcher(const QStringList& paths);

    // At most `limit` matches; an empty query matches nothing. With `among`, only those paths
    // are tried: the matches of a query that this one extends (a path that lacks "ab" lacks
    // "abc" too), so each key typed searches what the one before it found.
    Result search(QStringView query, qsizetype limit, const std::vector<qsizetype>* among = nullptr) const;
    qsizetype size() const { return static_cast<qsizetype>(m_starts.size()) - 1; }

    // The query as it is compared: folded, without spaces.
    static QString foldQuery(QStringView query);

private:
    // The score of `path` for the folded query, or -1 when it does not match; `latest` has room
    // for one place per character of the query.
    int score(const char16_t* query, qsizetype queryLength, qsizetype path, qsizetype* latest) const;

    QString m_folded; // every path folded, one after the other
    QByteArray m_boundaries; // for each character of m_folded, the kind of place it starts
    std::vector<qsizetype> m_starts{0}; // where each path begins in m_folded, and the end
    std::vector<qsizetype> m_nameStarts; // where each path's last component begins
    std::vector<quint64> m_characters; // for each path, a bit for each kind of character in it
};

} // namespace tavrin
