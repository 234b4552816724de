#include "prompt/answer_paths.h"

#include "common/white_space.h"
#include "prompt/answer_words.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace tavrin {

namespace {

bool isHan(QChar c)
{
    return c.script() == QChar::Script_Han;
}

// Longer than any path that a file system takes: no file of the project is named so.
constexpr qsizetype longestPathAnywhere = 4096;
// How many places where a path may start or end inside one word without white space are
// tried from each such place: a path changes between Chinese and other characters a few
// times at most, and the bound keeps a long run of mixed text from costing its square.
constexpr qsizetype mostPlacesInAPath = 24;

// Names of libraries and runtimes that are written like file names.
bool isProductName(const QString& name)
{
    static const QSet<QString> names{u"Node.js"_qs,  u"Vue.js"_qs,   u"Next.js"_qs,     u"Nuxt.js"_qs,
                                     u"React.js"_qs, u"Three.js"_qs, u"Express.js"_qs,  u"Chart.js"_qs,
                                     u"D3.js"_qs,    u"Ember.js"_qs, u"Backbone.js"_qs, u"Angular.js"_qs,
                                     u"Deno.js"_qs,  u"Bun.js"_qs,   u"Socket.io"_qs,   u"ASP.NET"_qs};
    return names.contains(name);
}

// The extension of a file name without its dot, when it reads as one: a few ASCII letters
// and digits with a letter among them ("cpp", "h", "mp4"; not "0" of "v2.0").
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot + 1 == name.size() || name.size() - dot - 1 > 10)
        return {};
    bool letter = false;
    for (const QChar c : QStringView(name).sliced(dot + 1)) {
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return {};
        letter = letter || c.isLetter();
    }
    return letter ? name.sliced(dot + 1) : QString();
}

// A word of prose ("build", "plus", "说明") that happens to name a file is still prose: a
// name alone counts when it has an extension or reads as a file name ("Makefile", "run_all").
bool couldBeProse(const QString& name)
{
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c.unicode() > 0x7F && c.isLetter()); });
}

QString fileOf(const PathCandidate& candidate, const ProjectFileIndex& index)
{
    const QStringList& parts = candidate.parts;
    if (parts.size() == 1 && !candidate.separated() && couldBeProse(parts.front()))
        return {};
    qsizetype length = parts.size() - 1;
    for (const QString& part : parts)
        length += part.size();
    if (length <= index.longest()) {
        if (QString file = index.file(parts.join(u'/')); !file.isEmpty())
            return file;
    }
    if (parts.size() == 1)
        return index.fileNamed(parts.front());
    // Something in front of a project path: an absolute path, the root's own name, "..", or
    // a folder outside the project. A single name left over is taken only after the first
    // three, since "lib/a.c" is not "a.c" at the root. Only the last components can name a
    // file, as many as the deepest path has, so a long word costs no more than a short one.
    const qsizetype firstDropped = std::max<qsizetype>(1, parts.size() - index.deepest());
    for (qsizetype dropped = 1; dropped < firstDropped; ++dropped)
        length -= parts[dropped - 1].size() + 1;
    for (qsizetype dropped = firstDropped; dropped < parts.size(); ++dropped) {
        length -= parts[dropped - 1].size() + 1;
        if (length > index.longest())
            continue;
        if (parts.size() - dropped < 2 && !candidate.absolute && !candidate.climbs
            && !index.isRootName(parts[dropped - 1]))
            continue;
        if (QString file = index.file(parts.sliced(dropped).join(u'/')); !file.isEmpty())
            return file;
    }
    return {};
}

// What is worth reporting when it names no file: a path with a separator whose name has an
// extension or that runs through a folder of the project, or a name alone with an extension
// that files of the project have. "items.length", "e.g.", "example.com" and "and/or" are not.
bool looksLikeProjectPath(const PathCandidate& candidate, const ProjectFileIndex& index, bool calledLikeAFunction)
{
    const QString& name = candidate.parts.back();
    const QString extension = extensionOf(name);
    if (candidate.separated()) {
        return !extension.isEmpty()
            || std::any_of(candidate.parts.begin(), candidate.parts.end() - 1,
                           [&](const QString& part) { return index.hasFolderNamed(part); });
    }
    return !extension.isEmpty() && index.hasExtension(extension) && !calledLikeAFunction && !isProductName(name);
}

// A Markdown link may write spaces as "%20".
QString withSpacesDecoded(QStringView word)
{
    return word.toString().replace(u"%20"_qs, u" "_qs);
}

struct Finder
{
    const ProjectFileIndex& index;
    FilesInAnswer result;
    QSet<QString> found;
    QSet<QString> notFound;

    QString fileOf(QStringView word) const
    {
        // Of a word longer than any path, only the end can name a file: it is read from the
        // separator where a path of the project can begin at the earliest, as an absolute path.
        if (const qsizetype keep = index.longest() + longestPathAnywhere; word.size() > keep) {
            const QStringView end = word.last(keep);
            const auto separator
                = std::find_if(end.begin(), end.end(), [](QChar c) { return c == u'/' || c == u'\\'; });
            if (separator == end.end())
                return {};
            word = end.sliced(separator - end.begin());
        }
        const QStringView path = withoutTrailings(word);
        std::optional<PathCandidate> candidate = pathCandidateOf(path);
        if (!candidate)
            return {};
        if (QString file = tavrin::fileOf(*candidate, index); !file.isEmpty())
            return file;
        if (path.contains(u"%20")) {
            if (candidate = pathCandidateOf(withSpacesDecoded(path)); candidate)
                return tavrin::fileOf(*candidate, index);
        }
        return {};
    }

    void add(const QString& file)
    {
        if (!found.contains(file)) {
            found.insert(file);
            result.found.append(file);
        }
    }

    void reportIfProjectPath(QStringView word, bool calledLikeAFunction)
    {
        if (word.size() > longestPathAnywhere)
            return;
        const QStringView shown = withoutTrailings(word);
        const std::optional<PathCandidate> candidate = pathCandidateOf(shown);
        if (candidate && looksLikeProjectPath(*candidate, index, calledLikeAFunction)
            && !notFound.contains(shown.toString())) {
            notFound.insert(shown.toString());
            result.notFound.append(shown.toString());
        }
    }

    // A text with spaces between back-ticks or quotes that reads as one path of the project:
    // a separator in its first word, no command-line option, and a name with an extension or
    // a project folder on the way ("docs/old guide.md", not "rm -rf build/out.txt").
    bool reportIfSpacedPath(QStringView text)
    {
        const qsizetype firstSpace = std::find_if(text.begin(), text.end(), isWhiteSpace) - text.begin();
        const QStringView firstWord = text.first(firstSpace);
        if (!firstWord.contains(u'/') && !firstWord.contains(u'\\'))
            return false;
        for (const QStringView piece : text.tokenize(u' ')) {
            if (piece.startsWith(u'-'))
                return false;
        }
        const QStringView shown = withoutTrailings(text);
        const std::optional<PathCandidate> candidate = pathCandidateOf(shown);
        if (!candidate || !looksLikeProjectPath(*candidate, index, false) || text.size() > longestPathAnywhere)
            return false;
        if (!notFound.contains(shown.toString())) {
            notFound.insert(shown.toString());
            result.notFound.append(shown.toString());
        }
        return true;
    }

    void word(const AnswerWord& word)
    {
        if (const QString file = fileOf(word.text); !file.isEmpty()) {
            add(file);
            return;
        }
        if (!std::any_of(word.text.begin(), word.text.end(), isHan)) {
            reportIfProjectPath(word.text, word.calledLikeAFunction);
            return;
        }
        wordWithChinese(word.text);
    }

    // Where a path may start or end in a word that mixes Chinese and other characters: at
    // every change between the two, and inside a run of Chinese as far from its end as a
    // project path's own Chinese reaches ("请查看说明.md文件" holds "说明.md").
    QList<qsizetype> placesIn(QStringView word) const
    {
        QList<qsizetype> places{0};
        qsizetype runStart = isHan(word[0]) ? 0 : -1;
        for (qsizetype i = 1; i <= word.size(); ++i) {
            const bool han = i < word.size() && isHan(word[i]);
            if (i < word.size() && han == isHan(word[i - 1]))
                continue;
            if (runStart >= 0) { // a run of Chinese ends at i
                const qsizetype length = i - runStart;
                if (runStart > 0) {
                    for (const qsizetype inside : index.trailingChineseLengths()) {
                        if (inside < length)
                            places.append(runStart + inside);
                    }
                }
                if (i < word.size()) {
                    for (const qsizetype inside : index.leadingChineseLengths()) {
                        if (inside < length)
                            places.append(i - inside);
                    }
                }
            }
            places.append(i);
            runStart = han ? i : -1;
        }
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        return places;
    }

    // "请提供src/a.cpp和src/b.h": the paths are the longest pieces between those places that
    // name files, taken from the left.
    void wordWithChinese(QStringView word)
    {
        const QList<qsizetype> places = placesIn(word);
        bool any = false;
        for (qsizetype from = 0; from + 1 < places.size(); ++from) {
            for (qsizetype to = std::min(places.size() - 1, from + mostPlacesInAPath); to > from; --to) {
                const QString file = fileOf(word.sliced(places[from], places[to] - places[from]));
                if (file.isEmpty())
                    continue;
                add(file);
                any = true;
                from = to - 1;
                break;
            }
        }
        if (any)
            return;
        qsizetype pieceStart = 0;
        for (qsizetype i = 1; i <= word.size(); ++i) {
            if (i < word.size() && isHan(word[i]) == isHan(word[i - 1]))
                continue;
            if (!isHan(word[pieceStart]))
                reportIfProjectPath(word.sliced(pieceStart, i - pieceStart), false);
            pieceStart = i;
        }
    }
};

qsizetype leadingHan(QStringView text)
{
    return std::find_if_not(text.begin(), text.end(), isHan) - text.begin();
}

qsizetype trailingHan(QStringView text)
{
    return std::find_if_not(text.rbegin(), text.rend(), isHan) - text.rbegin();
}

void addLength(QList<qsizetype>& lengths, qsizetype length)
{
    if (length > 0 && !lengths.contains(length))
        lengths.append(length);
}

} // namespace

ProjectFileIndex::ProjectFileIndex(const QStringList& relativePaths, const QString& rootName,
                                   Qt::CaseSensitivity caseSensitivity)
    : m_caseSensitivity(caseSensitivity)
    , m_rootName(rootName)
{
    for (const QString& path : relativePaths) {
        m_byPath.insert(key(path), path);
        const qsizetype lastSeparator = path.lastIndexOf(u'/');
        const QString name = path.sliced(lastSeparator + 1);
        const auto known = m_byName.constFind(key(name));
        m_byName.insert(key(name), known == m_byName.cend() ? path : QString());
        if (const QString extension = extensionOf(name); !extension.isEmpty())
            m_extensions.insert(key(extension));
        qsizetype depth = 1;
        for (const QStringView folder : QStringView(path).first(std::max<qsizetype>(lastSeparator, 0)).tokenize(u'/')) {
            m_folderNames.insert(key(folder.toString()));
            ++depth;
        }
        m_deepest = std::max(m_deepest, depth);
        m_longest = std::max(m_longest, path.size());
        // A path may begin in an answer with its own first component or with its name alone.
        addLength(m_leadingChinese, leadingHan(path));
        addLength(m_leadingChinese, leadingHan(name));
        addLength(m_trailingChinese, trailingHan(path));
    }
}

QString ProjectFileIndex::key(const QString& text) const
{
    if (m_caseSensitivity == Qt::CaseSensitive)
        return text;
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

QString ProjectFileIndex::file(const QString& relative) const
{
    return m_byPath.value(key(relative));
}

QString ProjectFileIndex::fileNamed(const QString& name) const
{
    return m_byName.value(key(name));
}

bool ProjectFileIndex::isRootName(const QString& name) const
{
    return !m_rootName.isEmpty() && key(name) == key(m_rootName);
}

bool ProjectFileIndex::hasExtension(const QString& extension) const
{
    return m_extensions.contains(key(extension));
}

bool ProjectFileIndex::hasFolderNamed(const QString& name) const
{
    return m_folderNames.contains(key(name));
}

FilesInAnswer findFilesInAnswer(const QString& answer, const ProjectFileIndex& index)
{
    Finder finder{index, {}, {}, {}};
    const QList<AnswerSpan> spans = spacedSpansOf(answer);
    auto span = spans.cbegin();
    qsizetype skipUntil = 0; // words inside a span that named a file are that file
    for (const AnswerWord& word : wordsOf(answer)) {
        for (; span != spans.cend() && span->start <= word.start; ++span) {
            if (const QString file = finder.fileOf(span->text); !file.isEmpty()) {
                finder.add(file);
                skipUntil = span->end;
            } else if (finder.reportIfSpacedPath(span->text)) {
                skipUntil = span->end;
            }
        }
        if (word.start >= skipUntil)
            finder.word(word);
    }
    return std::move(finder.result);
}

} // namespace tavrin
