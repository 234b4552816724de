/*
 * Cuts text into pieces that may be paths and reads a piece as path components. Two independent
 * scans yield the pieces: one splits at separators, the other picks quoted text with white space
 * inside, which the first would break apart. The pieces and their trimmed forms are views into the
 * caller's text, which must outlive them; only the final path candidate owns its strings. No state
 * is kept between calls.
 */
#include "prompt/answer_words.h"

#include "common/white_space.h"

namespace tavrin {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Characters that cannot be part of a path as an answer writes it: white space, quotes,
// brackets, Markdown marks and Chinese punctuation.
bool endsWord(QChar c)
{
    if (isWhiteSpace(c))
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
    // The gaps between the full-width ranges hold the full-width digits and letters, which stay in
    // a word.
    return (u >= 0x2010 && u <= 0x2027) // dashes, curly quotes, the ellipsis
        || (u >= 0x3000 && u <= 0x303F) // 、。「」【】 and the ideographic space
        || (u >= 0xFF01 && u <= 0xFF0F) || (u >= 0xFF1A && u <= 0xFF20) || (u >= 0xFF3B && u <= 0xFF40)
        || (u >= 0xFF5B && u <= 0xFF65); // full-width punctuation: ，：；！？（）
}

// A colon ends a word ("src/a.cpp:12"), except the one after a drive letter and the one of
// an address ("https://"), which is then no path at all.
bool colonStaysInWord(QStringView text, qsizetype wordStart, qsizetype i)
{
    // The index test comes first, so `text[wordStart]` is read only when a character precedes the
    // colon.
    const bool driveLetter = i == wordStart + 1 && isAsciiLetter(text[wordStart]) && i + 1 < text.size()
        && (text[i + 1] == u'/' || text[i + 1] == u'\\');
    return driveLetter || text.sliced(i).startsWith(u"://");
}

// "L40", "L40-L52", "L40C3-L41C9", "40": what GitHub and editors put after "#".
bool isLineAnchor(QStringView text)
{
    // Both lambdas advance this one index. For "L40-L52" it goes to 3, past the dash to 4, then to
    // 7, the length, so the whole text matched.
    qsizetype i = 0;
    const auto number = [&] {
        const qsizetype first = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        return i > first;
    };
    const auto position = [&] {
        if (i < text.size() && text[i] == u'L')
            ++i;
        if (!number())
            return false;
        if (i < text.size() && text[i] == u'C') {
            ++i;
            return number();
        }
        return true;
    };
    if (!position())
        return false;
    if (i < text.size() && text[i] == u'-') {
        ++i;
        if (!position())
            return false;
    }
    return i == text.size();
}

void addSpan(QList<AnswerSpan>& spans, QStringView answer, qsizetype open, qsizetype close)
{
    QStringView inside = answer.sliced(open + 1, close - open - 1);
    while (!inside.isEmpty() && isWhiteSpace(inside.front()))
        inside = inside.sliced(1);
    while (!inside.isEmpty() && isWhiteSpace(inside.back()))
        inside.chop(1);
    // The offsets include the marks, so `start` is not where the trimmed text begins. Text without
    // inner white space is dropped.
    if (!inside.isEmpty() && std::any_of(inside.begin(), inside.end(), isWhiteSpace))
        spans.append({inside, open, close + 1});
}

} // namespace

QList<AnswerWord> wordsOf(QStringView text)
{
    QList<AnswerWord> words;
    qsizetype start = 0;
    // Runs one step past the last character, so that the end of the text closes the last word too.
    // "see src/a.cpp:12" gives "see" at 0, "src/a.cpp" at 4 and "12" at 14.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsWord(text[i]) && !(text[i] == u':' && !colonStaysInWord(text, start, i)))
            continue;
        // Neighbouring separators leave nothing between them and add no word.
        if (i > start)
            words.append({text.sliced(start, i - start), start, i < text.size() && text[i] == u'('});
        start = i + 1;
    }
    return words;
}

QList<AnswerSpan> spacedSpansOf(QStringView answer)
{
    QList<AnswerSpan> spans;
    // The open mark of each kind on the current line, or -1; "“" closes with "”".
    qsizetype backTick = -1, quote = -1, curlyQuote = -1;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        const QChar c = answer[i];
        if (c == u'\n') {
            // A mark left open on one line must not pair with one on a later line.
            backTick = quote = curlyQuote = -1;
        } else if (c == u'`') {
            // A fence or a double back-tick is no plain span: its marks are skipped whole.
            qsizetype run = 1;
            while (i + run < answer.size() && answer[i + run] == u'`')
                ++run;
            if (run > 1) {
                // Stops on the run's last back-tick; the loop's own step then leaves it.
                i += run - 1;
                backTick = -1;
            } else if (backTick < 0) {
                backTick = i;
            } else {
                addSpan(spans, answer, backTick, i);
                // Forgetting quotes opened before the code span keeps spans from overlapping.
                backTick = quote = curlyQuote = -1;
            }
        } else if (backTick >= 0) {
            continue; // quotes inside a code span are code
        } else if (c == u'"') {
            if (quote < 0) {
                quote = i;
            } else {
                addSpan(spans, answer, quote, i);
                quote = curlyQuote = -1;
            }
        } else if (c == u'\u201C') {
            curlyQuote = i;
        } else if (c == u'\u201D' && curlyQuote >= 0) {
            addSpan(spans, answer, curlyQuote, i);
            quote = curlyQuote = -1;
        }
    }
    return spans;
}

QStringView withoutTrailings(QStringView word)
{
    // A "#" at the very front is kept, as cutting there would leave nothing. "C#" stays whole,
    // because an empty anchor does not match.
    if (const qsizetype hash = word.lastIndexOf(u'#'); hash > 0 && isLineAnchor(word.sliced(hash + 1)))
        word.truncate(hash);
    while (!word.isEmpty() && (word.back() == u'.' || word.back() == u':'))
        word.chop(1);
    return word;
}

std::optional<PathCandidate> pathCandidateOf(QStringView word)
{
    if (word.isEmpty() || word.contains(u"://"))
        return std::nullopt;
    QString text = word.toString();
    text.replace(u'\\', u'/');
    PathCandidate candidate;
    if (text.size() >= 3 && isAsciiLetter(text[0]) && text[1] == u':' && text[2] == u'/') {
        candidate.absolute = true;
        // Keeps the slash: "C:/src/a.cpp" becomes "/src/a.cpp", and the drive letter is lost.
        text.remove(0, 2);
    } else {
        candidate.absolute = text.startsWith(u'/');
    }
    // Skipping empty parts makes "src//a.cpp" and "src/a.cpp/" read like "src/a.cpp".
    for (const QStringView part : QStringView(text).tokenize(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        // "src/../a.cpp" leaves just "a.cpp", while "../a.cpp" leaves the same part with `climbs`
        // set.
        if (part == u"..") {
            if (candidate.parts.isEmpty())
                candidate.climbs = true;
            else
                candidate.parts.removeLast();
            continue;
        }
        candidate.parts.append(part.toString());
    }
    if (candidate.parts.isEmpty())
        return std::nullopt;
    return candidate;
}

} // namespace tavrin
