#include "prompt/answer_paths.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace tavrin {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr qsizetype mostCutsInAPath = 12;

bool isHan(QChar c)
{
    return c.script() == QChar::Script_Han;
}

// Characters that cannot be part of a path as an answer writes it: white space, quotes,
// brackets, Markdown marks and Chinese punctuation.
bool endsWord(QChar c)
{
    if (c.isSpace())
        return true;
    const char16_t u = c.unicode();
    switch (u) {
    case u'`':
    case u'"':
    case u'\'':
    case u'<':
    case u'>':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'|':
    case u',':
    case u';':
    case u'*':
    case u'!':
    case u'?':
    case u'=':
        return true;
    default:
        break;
    }
    return (u >= 0x2010 && u <= 0x2027) // dashes, curly quotes, the ellipsis
        || (u >= 0x3000 && u <= 0x303F) // 、。「」【】 and the ideographic space
        || (u >= 0xFF01 && u <= 0xFF0F) || (u >= 0xFF1A && u <= 0xFF20) || (u >= 0xFF3B && u <= 0xFF40)
        || (u >= 0xFF5B && u <= 0xFF65); // full-width punctuation: ，：；！？（）
}

// A colon ends a word ("src/a.cpp:12"), except the one after a drive letter and the one of
// an address ("https://"), which is then no path at all.
bool colonStaysInWord(QStringView text, qsizetype wordStart, qsizetype i)
{
    const bool driveLetter = i == wordStart + 1 && isAsciiLetter(text[wordStart]) && i + 1 < text.size()
        && (text[i + 1] == u'/' || text[i + 1] == u'\\');
    return driveLetter || text.sliced(i).startsWith(u"://");
}

QList<QStringView> wordsOf(QStringView text)
{
    QList<QStringView> words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsWord(text[i]) && !(text[i] == u':' && !colonStaysInWord(text, start, i)))
            continue;
        if (i > start)
            words.append(text.sliced(start, i - start));
        start = i + 1;
    }
    return words;
}

// Sentence punctuation after a path belongs to the sentence.
QStringView trimmed(QStringView word)
{
    while (!word.isEmpty() && (word.back() == u'.' || word.back() == u':'))
        word.chop(1);
    return word;
}

struct Candidate
{
    QStringList parts;
    bool absolute = false;
};

std::optional<Candidate> candidateOf(QStringView word)
{
    if (word.isEmpty() || word.contains(u"://"))
        return std::nullopt;
    QString text = word.toString();
    text.replace(u'\\', u'/');
    Candidate candidate;
    if (text.size() >= 3 && isAsciiLetter(text[0]) && text[1] == u':' && text[2] == u'/') {
        candidate.absolute = true;
        text.remove(0, 2);
    } else {
        candidate.absolute = text.startsWith(u'/');
    }
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (candidate.parts.isEmpty())
                return std::nullopt;
            candidate.parts.removeLast();
            continue;
        }
        candidate.parts.append(part);
    }
    if (candidate.parts.isEmpty())
        return std::nullopt;
    return candidate;
}

// A word of prose ("build", "plus", "说明") that happens to name a file is still prose: a
// name alone counts when it has an extension or reads as a file name ("Makefile", "run_all").
bool couldBeProse(const QString& name)
{
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c.unicode() > 0x7F && c.isLetter()); });
}

QString fileOf(const Candidate& candidate, const ProjectFileIndex& index)
{
    const QStringList& parts = candidate.parts;
    if (parts.size() == 1 && !candidate.absolute && couldBeProse(parts.front()))
        return {};
    if (QString file = index.file(parts.join(u'/')); !file.isEmpty())
        return file;
    if (parts.size() == 1)
        return index.fileNamed(parts.front());
    // Something in front of a project path: an absolute path, the root's own name, or a
    // folder outside the project. A single name left over is taken only after the first two,
    // since "lib/a.c" is not "a.c" at the root.
    for (qsizetype dropped = 1; dropped < parts.size(); ++dropped) {
        if (parts.size() - dropped < 2 && !candidate.absolute && !index.isRootName(parts[dropped - 1]))
            continue;
        if (QString file = index.file(parts.sliced(dropped).join(u'/')); !file.isEmpty())
            return file;
    }
    return {};
}

// A name with an extension: what is worth reporting when no file has it.
bool looksLikeFile(const Candidate& candidate)
{
    const QString& name = candidate.parts.back();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || name.size() - dot - 1 > 10)
        return false;
    bool letter = false;
    for (const QChar c : QStringView(name).sliced(dot + 1)) {
        if (!c.isLetterOrNumber() || c.unicode() > 0x7F)
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

struct Finder
{
    const ProjectFileIndex& index;
    FilesInAnswer result;
    QSet<QString> found;
    QSet<QString> notFound;

    QString fileOf(QStringView word) const
    {
        const std::optional<Candidate> candidate = candidateOf(trimmed(word));
        return candidate ? tavrin::fileOf(*candidate, index) : QString();
    }

    void add(const QString& file)
    {
        if (!found.contains(file)) {
            found.insert(file);
            result.found.append(file);
        }
    }

    void reportIfFileLike(QStringView word)
    {
        const QStringView shown = trimmed(word);
        const std::optional<Candidate> candidate = candidateOf(shown);
        if (candidate && looksLikeFile(*candidate) && !notFound.contains(shown.toString())) {
            notFound.insert(shown.toString());
            result.notFound.append(shown.toString());
        }
    }

    void word(QStringView word)
    {
        if (const QString file = fileOf(word); !file.isEmpty()) {
            add(file);
            return;
        }
        if (!std::any_of(word.begin(), word.end(), isHan)) {
            reportIfFileLike(word);
            return;
        }
        wordWithChinese(word);
    }

    // "请提供src/a.cpp和src/b.h": the paths are the longest pieces between changes from
    // Chinese to other characters that name files, taken from the left.
    void wordWithChinese(QStringView word)
    {
        QList<qsizetype> cuts{0};
        for (qsizetype i = 1; i < word.size(); ++i) {
            if (isHan(word[i]) != isHan(word[i - 1]))
                cuts.append(i);
        }
        cuts.append(word.size());
        bool any = false;
        for (qsizetype from = 0; from + 1 < cuts.size(); ++from) {
            // A path changes between Chinese and other characters a few times at most; the
            // bound keeps a long run of mixed text without spaces from costing its square.
            for (qsizetype to = std::min(cuts.size() - 1, from + mostCutsInAPath); to > from; --to) {
                const QString file = fileOf(word.sliced(cuts[from], cuts[to] - cuts[from]));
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
        for (qsizetype from = 0; from + 1 < cuts.size(); ++from) {
            const QStringView piece = word.sliced(cuts[from], cuts[from + 1] - cuts[from]);
            if (!isHan(piece.front()))
                reportIfFileLike(piece);
        }
    }
};

} // namespace

ProjectFileIndex::ProjectFileIndex(const QStringList& relativePaths, const QString& rootName,
                                   Qt::CaseSensitivity caseSensitivity)
    : m_caseSensitivity(caseSensitivity)
    , m_rootName(rootName)
{
    for (const QString& path : relativePaths) {
        m_byPath.insert(key(path), path);
        const QString name = key(path.sliced(path.lastIndexOf(u'/') + 1));
        const auto known = m_byName.constFind(name);
        m_byName.insert(name, known == m_byName.cend() ? path : QString());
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

FilesInAnswer findFilesInAnswer(const QString& answer, const ProjectFileIndex& index)
{
    Finder finder{index, {}, {}, {}};
    for (const QStringView word : wordsOf(answer))
        finder.word(word);
    return std::move(finder.result);
}

} // namespace tavrin
