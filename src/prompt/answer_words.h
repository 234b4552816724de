#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace tavrin {

// How a model's answer is cut into the pieces that may be paths, for findFilesInAnswer.

struct AnswerWord
{
    QStringView text;
    qsizetype start; // in the answer
    bool calledLikeAFunction; // "(" follows at once: code such as console.log(x)
};

// The answer cut at white space, quotes, brackets, Markdown marks, Chinese punctuation and
// the colon before a line number; in one pass.
QList<AnswerWord> wordsOf(QStringView answer);

struct AnswerSpan
{
    QStringView text; // between the marks, white space at the ends removed
    qsizetype start; // of the opening mark, in the answer
    qsizetype end; // after the closing mark
};

// Texts with white space inside between back-ticks or double quotes on one line: a path
// with spaces is written so ("`docs/user guide.md`"). Marks pair up in the order they come.
QList<AnswerSpan> spacedSpansOf(QStringView answer);

// A word without what follows a path without being part of it: sentence punctuation, and
// a line anchor ("#L40", "#L40-L52").
QStringView withoutTrailings(QStringView word);

// A word read as a path: its components, "." and ".." resolved as far as they go.
struct PathCandidate
{
    QStringList parts;
    bool absolute = false; // a leading separator or drive letter
    bool climbs = false; // ".." above its first component: relative to some folder inside
    bool separated() const { return parts.size() > 1 || absolute || climbs; }
};

// None for an address ("https://...") and for a word with no component left.
std::optional<PathCandidate> pathCandidateOf(QStringView word);

} // namespace tavrin
