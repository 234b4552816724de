#include "apply/patch_hunks.h"

#include "apply/file_lines.h"

#include <QRegularExpression>

namespace tavrin {

namespace {

std::optional<qsizetype> hunkStart(const QString& header)
{
    static const QRegularExpression numbers(u"^@@+\\s*-(\\d+)"_qs);
    const QRegularExpressionMatch match = numbers.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    return match.capturedView(1).toLongLong();
}

// "a/src/x.c\t2024-01-01 10:00" -> "a/src/x.c"; a quoted name loses its quotes.
QString headerPath(QStringView rest)
{
    QStringView path = rest;
    if (const qsizetype tab = path.indexOf(u'\t'); tab >= 0)
        path = path.first(tab);
    path = path.trimmed();
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.sliced(1, path.size() - 2);
    return path.toString();
}

bool isDevNull(const QString& path)
{
    return path == u"/dev/null";
}

} // namespace

QList<FilePatch> parseDiffBlock(const QString& body)
{
    const QStringList lines = linesOfText(body);
    QList<FilePatch> patches;
    bool inHunk = false;
    // A header starts a new patch unless the one under way has no hunks yet ("diff --git"
    // followed by its "---"/"+++").
    const auto patchForHeader = [&]() -> FilePatch& {
        if (patches.isEmpty() || !patches.back().hunks.isEmpty())
            patches.append(FilePatch{});
        inHunk = false;
        return patches.back();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(u"diff --git ")) {
            patches.append(FilePatch{});
            inHunk = false;
            continue;
        }
        if (line.startsWith(u"--- ") && i + 1 < lines.size() && lines[i + 1].startsWith(u"+++ ")) {
            FilePatch& patch = patchForHeader();
            patch.oldPath = headerPath(QStringView(line).sliced(4));
            patch.newPath = headerPath(QStringView(lines[i + 1]).sliced(4));
            patch.createsFile = isDevNull(patch.oldPath);
            patch.deletesFile = isDevNull(patch.newPath);
            ++i;
            continue;
        }
        if (line.startsWith(u"@@")) {
            if (patches.isEmpty())
                patches.append(FilePatch{});
            patches.back().hunks.append(PatchHunk{hunkStart(line).value_or(-1), {}});
            inHunk = true;
            continue;
        }
        if (!inHunk)
            continue; // "index ...", "new file mode ...", prose
        if (line.startsWith(u'\\'))
            continue; // "\ No newline at end of file": the file keeps its own ending
        PatchHunk& hunk = patches.back().hunks.back();
        if (!line.isEmpty() && (line[0] == u' ' || line[0] == u'-' || line[0] == u'+'))
            hunk.lines.append({static_cast<char>(line[0].unicode()), line.sliced(1)});
        else // a blank context line that lost its space, or a line that lost its mark
            hunk.lines.append({' ', line});
    }
    // Blank lines after the last hunk are the block's end, not context.
    for (FilePatch& patch : patches) {
        for (PatchHunk& hunk : patch.hunks) {
            while (!hunk.lines.isEmpty() && hunk.lines.back().op == ' ' && hunk.lines.back().text.trimmed().isEmpty())
                hunk.lines.removeLast();
        }
    }
    return patches;
}

namespace {

enum class Match { exact, endSpaceIgnored };

bool sameLine(QStringView fileLine, QStringView hunkLine, Match match)
{
    if (match == Match::exact)
        return fileLine == hunkLine;
    const auto trimEnd = [](QStringView text) {
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    };
    return trimEnd(fileLine) == trimEnd(hunkLine);
}

bool matchesAt(const QStringList& lines, qsizetype at, const QList<PatchHunk::Line>& old, Match match)
{
    if (at < 0 || at + old.size() > lines.size())
        return false;
    for (qsizetype i = 0; i < old.size(); ++i) {
        if (!sameLine(lineText(lines[at + i]), old[i].text, match))
            return false;
    }
    return true;
}

// The place nearest to `expected`, at or after `earliest`, where `old` stands in the file.
std::optional<qsizetype> findNear(const QStringList& lines, const QList<PatchHunk::Line>& old, qsizetype expected,
                                  qsizetype earliest, Match match)
{
    expected = std::clamp<qsizetype>(expected, earliest, lines.size());
    for (qsizetype distance = 0;; ++distance) {
        const qsizetype after = expected + distance;
        const qsizetype before = expected - distance;
        if (after > lines.size() && before < earliest)
            return std::nullopt;
        if (matchesAt(lines, after, old, match))
            return after;
        if (distance > 0 && before >= earliest && matchesAt(lines, before, old, match))
            return before;
    }
}

} // namespace

HunkOutcome applyHunks(const FileLines& file, const QList<PatchHunk>& hunks)
{
    const QString ending = file.usualEnding();
    QStringList lines = file.lines;
    qsizetype drift = 0; // lines added minus lines removed by the hunks so far
    qsizetype earliest = 0; // hunks apply in order, each after the one before
    for (qsizetype index = 0; index < hunks.size(); ++index) {
        const PatchHunk& hunk = hunks[index];
        std::optional<qsizetype> at;
        QList<PatchHunk::Line> used;
        // Fuzz: outer context lines may be dropped, never removed lines.
        for (int fuzz = 0; fuzz <= 2 && !at; ++fuzz) {
            qsizetype first = 0;
            qsizetype last = hunk.lines.size();
            for (int dropped = 0; dropped < fuzz && first < last && hunk.lines[first].op == ' '; ++dropped)
                ++first;
            for (int dropped = 0; dropped < fuzz && last > first && hunk.lines[last - 1].op == ' '; ++dropped)
                --last;
            if (fuzz > 0 && first == 0 && last == hunk.lines.size())
                break;
            used = hunk.lines.sliced(first, last - first);
            QList<PatchHunk::Line> old;
            for (const PatchHunk::Line& line : std::as_const(used)) {
                if (line.op != '+')
                    old.append(line);
            }
            const qsizetype expected
                = hunk.oldStart >= 0 ? std::max<qsizetype>(hunk.oldStart - 1, 0) + drift + first : earliest;
            if (old.isEmpty()) {
                // Only added lines: they go where the header says, or at the end without one.
                at = hunk.oldStart >= 0 ? std::clamp<qsizetype>(hunk.oldStart + drift, earliest, lines.size())
                                        : lines.size();
                break;
            }
            for (const Match match : {Match::exact, Match::endSpaceIgnored}) {
                if ((at = findNear(lines, old, expected, earliest, match)))
                    break;
            }
        }
        if (!at)
            return {{}, static_cast<int>(index)};

        QStringList replacement;
        qsizetype cursor = *at;
        for (const PatchHunk::Line& line : std::as_const(used)) {
            if (line.op == ' ')
                replacement.append(lines[cursor++]); // the file's own bytes
            else if (line.op == '-')
                ++cursor;
            else
                replacement.append(line.text + ending);
        }
        const qsizetype replaced = cursor - *at;
        lines.remove(*at, replaced);
        for (qsizetype i = 0; i < replacement.size(); ++i)
            lines.insert(*at + i, replacement[i]);
        drift += replacement.size() - replaced;
        earliest = *at + replacement.size();
    }
    return {lines, -1};
}

} // namespace tavrin
