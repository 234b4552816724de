#include "browser/path_matcher.h"

#include <algorithm>

namespace tavrin {

namespace {

// The kind of place where a character stands, for the score of a match there.
enum Boundary : char {
    inside = 0,
    wordStart = 1, // after "_", "-", ".", a space, or a lower-case letter before a capital
    componentStart = 2, // first in a folder's name
    nameStart = 3, // first in the file's own name
};

constexpr int matchScore = 16;
constexpr int runBonus = 10; // each further character of a run of matched ones
constexpr int nameBonus = 6; // each matched character in the file's own name
constexpr int gapStartPenalty = 3;
constexpr int gapPenalty = 1;

constexpr int boundaryBonus(char boundary)
{
    switch (boundary) {
    case wordStart:
        return 12;
    case componentStart:
        return 20;
    case nameStart:
        return 28;
    default:
        return 0;
    }
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

char16_t fold(QChar c)
{
    return isSeparator(c) ? u'/' : c.toCaseFolded().unicode();
}

// One bit for each kind of character; a path lacking a bit that the query has cannot match.
quint64 characterBit(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + c - u'0');
    switch (c) {
    case u'/':
        return quint64(1) << 36;
    case u'_':
        return quint64(1) << 37;
    case u'.':
        return quint64(1) << 38;
    case u'-':
        return quint64(1) << 39;
    default:
        return quint64(1) << (c < 128 ? 40 + c % 20 : 63);
    }
}

char boundaryAt(QStringView path, qsizetype at, qsizetype name)
{
    if (at == name)
        return Boundary::nameStart;
    if (at == 0 || isSeparator(path[at - 1]))
        return componentStart;
    const QChar before = path[at - 1];
    const QChar here = path[at];
    if (before == u'_' || before == u'-' || before == u'.' || before == u' ')
        return wordStart;
    if (before.isLower() && here.isUpper())
        return wordStart;
    return inside;
}

} // namespace

PathMatcher::PathMatcher(const QStringList& paths)
{
    qsizetype total = 0;
    for (const QString& path : paths)
        total += path.size();
    m_folded.reserve(total);
    m_boundaries.reserve(total);
    m_starts.reserve(static_cast<size_t>(paths.size()) + 1);
    m_nameStarts.reserve(static_cast<size_t>(paths.size()));
    m_characters.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths) {
        qsizetype name = path.size();
        while (name > 0 && !isSeparator(path[name - 1]))
            --name;
        m_nameStarts.push_back(m_folded.size() + name);
        quint64 characters = 0;
        for (qsizetype at = 0; at < path.size(); ++at) {
            const char16_t folded = fold(path[at]);
            m_folded.append(QChar(folded));
            m_boundaries.append(boundaryAt(path, at, name));
            characters |= characterBit(folded);
        }
        m_characters.push_back(characters);
        m_starts.push_back(m_folded.size());
    }
}

QString PathMatcher::foldQuery(QStringView query)
{
    QString folded;
    folded.reserve(query.size());
    for (QChar c : query) {
        if (!c.isSpace())
            folded.append(QChar(fold(c)));
    }
    return folded;
}

// Two passes per path. The first, from the end backwards, rejects a path that does not hold
// the query and finds the latest place each character can take with the rest still after it.
// The second places each character, from the front, inside its room: where it continues the
// characters just matched, else at the best start of a word or name in that room. This does
// not try every alignment, but it finds the ones a reader would point at, in one or two reads
// of the path, which keeps 100,000 paths well within a key press.
int PathMatcher::score(const char16_t* query, qsizetype queryLength, qsizetype path, qsizetype* latest) const
{
    const char16_t* text = reinterpret_cast<const char16_t*>(m_folded.constData());
    const qsizetype begin = m_starts[static_cast<size_t>(path)];
    const qsizetype end = m_starts[static_cast<size_t>(path) + 1];
    qsizetype q = queryLength - 1;
    qsizetype at = end - 1;
    for (; at >= begin; --at) {
        if (text[at] == query[q]) {
            latest[q] = at;
            if (q == 0)
                break;
            --q;
        }
    }
    if (at < begin)
        return -1;

    const qsizetype nameStart = m_nameStarts[static_cast<size_t>(path)];
    const auto placeBonus
        = [&](qsizetype place) { return boundaryBonus(m_boundaries[place]) + (place >= nameStart ? nameBonus : 0); };
    int score = 0;
    int run = 0;
    qsizetype previous = -1;
    qsizetype from = begin;
    for (q = 0; q < queryLength; ++q) {
        qsizetype place = -1;
        if (q > 0 && text[from] == query[q]) {
            place = from;
        } else {
            int best = -1;
            for (qsizetype candidate = from; candidate <= latest[q]; ++candidate) {
                if (text[candidate] == query[q] && placeBonus(candidate) > best) {
                    best = placeBonus(candidate);
                    place = candidate;
                }
            }
        }
        if (q > 0) {
            const qsizetype gap = place - previous - 1;
            run = gap == 0 ? run + 1 : 0;
            if (gap > 0)
                score -= gapStartPenalty + static_cast<int>(gap - 1) * gapPenalty;
        }
        score += matchScore + placeBonus(place) + run * runBonus;
        previous = place;
        from = place + 1;
    }
    return std::max(score, 0);
}

PathMatcher::Result PathMatcher::search(QStringView query, qsizetype limit, const std::vector<qsizetype>* among) const
{
    Result result;
    const QString folded = foldQuery(query);
    if (folded.isEmpty() || limit <= 0)
        return result;
    const auto* wanted = reinterpret_cast<const char16_t*>(folded.constData());
    quint64 wantedCharacters = 0;
    for (QChar c : folded)
        wantedCharacters |= characterBit(c.unicode());
    std::vector<Match> matches;
    std::vector<qsizetype> latest(static_cast<size_t>(folded.size()));
    const auto consider = [&](qsizetype path) {
        if ((m_characters[static_cast<size_t>(path)] & wantedCharacters) != wantedCharacters)
            return;
        const int found = score(wanted, folded.size(), path, latest.data());
        if (found >= 0) {
            matches.push_back({path, found});
            result.matched.push_back(path);
        }
    };
    if (among) {
        for (qsizetype path : *among)
            consider(path);
    } else {
        for (qsizetype path = 0; path < size(); ++path)
            consider(path);
    }
    const auto length = [this](qsizetype path) {
        return m_starts[static_cast<size_t>(path) + 1] - m_starts[static_cast<size_t>(path)];
    };
    const auto better = [&](const Match& a, const Match& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (length(a.index) != length(b.index))
            return length(a.index) < length(b.index);
        return a.index < b.index;
    };
    const auto kept = std::min(static_cast<qsizetype>(matches.size()), limit);
    std::partial_sort(matches.begin(), matches.begin() + kept, matches.end(), better);
    result.best = QList<Match>(matches.begin(), matches.begin() + kept);
    return result;
}

} // namespace tavrin
