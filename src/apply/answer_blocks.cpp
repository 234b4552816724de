/*
 * Pulls the fenced code blocks out of a Markdown answer and decides for each what it stands for: a
 * diff, a whole file with its path, or neither. answerBlocksOf walks the lines once; fenceOf finds
 * an opening fence, closes finds its end, and the lines between become the block's code. The path
 * comes from the fence's info string through infoOf, or else from a nearby line above through
 * pathOfLine. codeLeavesPartsOut is a separate check on a piece of code and takes no part in the
 * walk.
 */
#include "apply/answer_blocks.h"

#include "apply/file_lines.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavrin {

namespace {

struct Fence
{
    QChar mark;
    qsizetype length = 0;
    qsizetype indent = 0;
    QString info;
};

// Reads a line as an opening fence, or gives nullopt. The line "  ```python src/a.py" gives a
// back-tick mark, length 3, indent 2 and info "python src/a.py"; a tab before the fence rules it
// out.
std::optional<Fence> fenceOf(const QString& line)
{
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == u' ')
        ++indent;
    if (indent >= line.size() || (line[indent] != u'`' && line[indent] != u'~'))
        return std::nullopt;
    Fence fence{line[indent], 0, indent, {}};
    while (indent + fence.length < line.size() && line[indent + fence.length] == fence.mark)
        ++fence.length;
    if (fence.length < 3)
        return std::nullopt;
    fence.info = line.sliced(indent + fence.length).trimmed();
    // A back-tick after the opening run means inline code such as ```x``` on one line, not a
    // fence. Tildes have no such limit.
    if (fence.mark == u'`' && fence.info.contains(u'`'))
        return std::nullopt;
    return fence;
}

// The closing run may be longer than the opening one but not shorter, so a block opened with four
// back-ticks can hold lines of three. A blank line never closes, as the opening length is at least
// 3.
bool closes(const QString& line, const Fence& open)
{
    const QString trimmed = line.trimmed();
    return trimmed.size() >= open.length
        && std::all_of(trimmed.begin(), trimmed.end(), [&](QChar c) { return c == open.mark; });
}

// A slash or backslash is enough; otherwise a dot must stand inside the word, so app.py passes
// while .gitignore and a sentence's last word with its full stop do not.
bool looksLikePath(const QString& word)
{
    if (word.isEmpty() || word.size() > 400)
        return false;
    if (word.contains(u'/') || word.contains(u'\\'))
        return true;
    const qsizetype dot = word.lastIndexOf(u'.');
    return dot > 0 && dot + 1 < word.size();
}

// Words around a path on its line that say only that a file follows.
bool isFrameWord(const QString& word)
{
    static const QStringList words{
        u"新文件"_qs,   u"新建文件"_qs, u"新增文件"_qs, u"文件"_qs,     u"文件名"_qs, u"文件路径"_qs, u"路径"_qs,
        u"修改后的"_qs, u"修改后"_qs,   u"修改"_qs,     u"更新后的"_qs, u"更新"_qs,   u"完整代码"_qs, u"完整文件"_qs,
        u"完整内容"_qs, u"代码"_qs,     u"内容"_qs,     u"如下"_qs,     u"新建"_qs,   u"新增"_qs,     u"创建"_qs,
        u"的"_qs,       u"file"_qs,     u"new"_qs,      u"filename"_qs, u"path"_qs,   u"updated"_qs,  u"modified"_qs,
        u"full"_qs,     u"complete"_qs, u"code"_qs,     u"create"_qs,   u"in"_qs,     u"for"_qs};
    return words.contains(word, Qt::CaseInsensitive);
}

bool saysNew(const QString& line)
{
    return line.contains(u"新文件") || line.contains(u"新建") || line.contains(u"新增") || line.contains(u"创建")
        || line.contains(u"new file", Qt::CaseInsensitive);
}

// The path that a line above a block names alone, or empty.
QString pathOfLine(const QString& line)
{
    QString text = line.trimmed();
    if (text.isEmpty() || text.size() > 400)
        return {};
    bool framed = false; // a heading, bold, back-ticks, a colon at the end, "新文件"
    static const QRegularExpression listMark(u"^(?:[-*+]|\\d+[.)])\\s+"_qs);
    text.remove(listMark);
    if (text.startsWith(u'#')) {
        framed = true;
        while (text.startsWith(u'#'))
            text.remove(0, 1);
    }
    if (text.contains(u"**") || text.contains(u"__")) {
        framed = true;
        text.replace(u"**"_qs, u" "_qs);
        // Double underscores go only when the line starts or ends with them, as with bold marks;
        // pkg/__init__.py keeps its name.
        if (text.startsWith(u"__") || text.endsWith(u"__"))
            text.replace(u"__"_qs, u" "_qs);
    }
    text = text.trimmed();
    if (text.endsWith(u':') || text.endsWith(u'：')) {
        framed = true;
        text.chop(1);
    }
    // Back-ticked texts keep their spaces; everything else is split at white space and
    // punctuation that no path of a project holds.
    QStringList quoted;
    static const QRegularExpression backTicked(u"`([^`]+)`"_qs);
    QString rest;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : backTicked.globalMatch(text)) {
        rest += text.sliced(from, match.capturedStart() - from) + u' ';
        quoted.append(match.captured(1).trimmed());
        from = match.capturedEnd();
    }
    rest += text.sliced(from);
    framed = framed || !quoted.isEmpty();
    // A colon before a separator is a drive's ("C:\\work"), kept for the path checks.
    static const QRegularExpression separators(u"[\\s：（）()\\[\\]，,—]+|:(?![\\\\/])"_qs);
    // For "**新文件：src/app.py**" the split gives 新文件, a frame word, and src/app.py, the one word
    // kept, so that is the path. A bare src/app.py has no frame and gives nothing.
    QStringList words;
    for (const QString& word : rest.split(separators, Qt::SkipEmptyParts)) {
        if (isFrameWord(word)) {
            framed = true;
            continue;
        }
        words.append(word);
    }
    // A note in brackets after the path ("(新文件)", "（修改后）") was split into frame words.
    if (!framed)
        return {};
    // A second candidate or any other leftover word means that the line is a sentence mentioning a
    // file, not a label, so it gives no path.
    if (quoted.size() == 1 && words.isEmpty())
        return looksLikePath(quoted.front()) ? quoted.front() : QString();
    if (quoted.isEmpty() && words.size() == 1)
        return looksLikePath(words.front()) ? words.front() : QString();
    return {};
}

struct Info
{
    QString language;
    QString path;
};

Info infoOf(const QString& info)
{
    const QStringList words = info.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString& first = words.front();
    const auto valueOf = [](QString word) {
        // title="src/a.c", file=src/a.c
        if (const qsizetype equals = word.indexOf(u'='); equals > 0)
            word = word.sliced(equals + 1);
        if (word.size() >= 2 && (word.startsWith(u'"') || word.startsWith(u'\'')) && word.back() == word.front())
            word = word.sliced(1, word.size() - 2);
        return word;
    };
    if (words.size() >= 2) {
        const QString path = valueOf(words[1]);
        return {first, looksLikePath(path) ? path : QString()};
    }
    // "python:app.py", but not the drive of "C:\x.c"
    if (const qsizetype colon = first.indexOf(u':'); colon > 1 && colon + 1 < first.size())
        return {first.first(colon), first.sliced(colon + 1)};
    // A lone word with a slash is a path without a language; a lone app.py is taken as the
    // language, and the line above may still name the path.
    if (first.contains(u'/') || first.contains(u'\\'))
        return {QString(), first};
    return {first, QString()};
}

// The two header lines must follow each other, with a hunk line somewhere after them, so a lone
// "--- " line in ordinary code is not enough.
bool readsAsDiff(const QStringList& lines)
{
    bool headers = false;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(u"--- ") && lines[i + 1].startsWith(u"+++ "))
            headers = true;
        else if (headers && lines[i + 1].startsWith(u"@@"))
            return true;
    }
    return false;
}

} // namespace

QList<AnswerBlock> answerBlocksOf(const QString& answer)
{
    const QStringList lines = linesOfText(answer);
    QList<AnswerBlock> blocks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<Fence> fence = fenceOf(lines[i]);
        if (!fence)
            continue;
        AnswerBlock block;
        block.line = i + 1;
        QStringList code;
        qsizetype end = i + 1;
        // An unclosed block, as in an answer cut short, runs to the last line.
        for (; end < lines.size() && !closes(lines[end], *fence); ++end) {
            QString line = lines[end];
            qsizetype strip = 0;
            // At most the fence's own indent is removed, so a block inside a list item loses the
            // list's indent and keeps the code's.
            while (strip < fence->indent && strip < line.size() && line[strip] == u' ')
                ++strip;
            code.append(line.sliced(strip));
        }
        // The path line: the nearest line above with text, one blank line allowed between.
        QString above;
        for (qsizetype back = i - 1; back >= 0 && back >= i - 2; --back) {
            if (!lines[back].trimmed().isEmpty()) {
                above = lines[back];
                break;
            }
        }
        const Info info = infoOf(fence->info);
        block.language = info.language;
        block.code = code.join(u'\n');
        const QString language = info.language.toLower();
        // The content counts as well as the label: a block marked cpp whose lines read as a diff
        // is a diff, not a whole file.
        if (language == u"diff" || language == u"patch" || (language.isEmpty() && readsAsDiff(code))
            || readsAsDiff(code)) {
            block.kind = AnswerBlock::Kind::diff;
            block.path = info.path.isEmpty() ? pathOfLine(above) : info.path;
        } else if (!info.path.isEmpty()) {
            block.kind = AnswerBlock::Kind::wholeFile;
            block.path = info.path;
            block.saidNew = saysNew(above);
        } else if (const QString path = pathOfLine(above); !path.isEmpty()) {
            block.kind = AnswerBlock::Kind::wholeFile;
            block.path = path;
            block.saidNew = saysNew(above);
        }
        blocks.append(block);
        i = end; // past the closing fence, or the end of an unclosed block
    }
    return blocks;
}

bool codeLeavesPartsOut(const QString& code)
{
    // A line of an ellipsis alone, perhaps as a comment; or a comment that says code was left
    // out. The spread "...args" and Python's "..." inside code are not alone on their line.
    static const QRegularExpression alone(
        u"^\\s*(?:(?://|#|--|/\\*|<!--|;)\\s*)?(?:\\.{3}|…)\\s*(?:\\*/|-->)?\\s*$"_qs);
    static const QRegularExpression comment(u"^\\s*(?://|#|--|/\\*|\\*|<!--|;)"_qs);
    static const QRegularExpression saysLeftOut(
        u"省略|保持不变|其余代码|其他代码|其它代码|原有代码|代码不变|existing code|rest of the|remains? the same|"
        u"unchanged|same as before|(?:\\.{3}|…).*(?:其余|其他|原有|不变)"_qs,
        QRegularExpression::CaseInsensitiveOption);
    // A phrase such as "unchanged" counts only on a line that begins as a comment: "// rest of the
    // file" matches, "return unchanged;" does not.
    for (const QString& line : linesOfText(code)) {
        if (alone.match(line).hasMatch() || (comment.match(line).hasMatch() && saysLeftOut.match(line).hasMatch()))
            return true;
    }
    return false;
}

} // namespace tavrin
