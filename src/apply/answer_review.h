#pragma once

#include "anonymize/anonymization_rule.h"
#include "anonymize/restore_placeholders.h"
#include "apply/answer_blocks.h"
#include "apply/apply_refusals.h"
#include "prompt/answer_paths.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace tavrin {

class PathRules;

// The project an answer is applied to: its root and its files, as the answer-files tool
// indexes them.
struct ApplyProject
{
    QString root;
    ProjectFileIndex index;
    QHash<QString, int> filesNamed; // how many files have each name (folded as the index folds)
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
};

ApplyProject readApplyProject(const QString& root, const PathRules& rules, const std::atomic_bool* stop = nullptr);

// What an answer would do to one file.
struct FileChange
{
    enum class Kind { changed, created, unchanged, refused };
    Kind kind = Kind::refused;
    QString path; // relative to the root with "/"; as the answer writes it when refused before matching
    std::optional<ApplyRefusal> refusal;
    int failedHunk = 0; // for contextNotFound: which hunk of the file's diffs (1-based)
    QString failure; // for unreadable: what the system said
    QByteArray before; // the file's bytes at the review; empty for a new file
    QByteArray after; // the bytes the answer gives it
    QByteArray diff; // unified, "a/" and "b/" in front of the path
};

struct AnswerReview
{
    QList<FileChange> files; // one per file, in the order the answer first names them
    QList<AnswerBlock> snippets; // for the user to place by hand
    // The restore's warnings, as restorePlaceholders gives them.
    QStringList sharedPlaceholders;
    QList<RestoredAnswer::DigitReading> digitAmbiguities;
    QList<RestoredAnswer::DigitReading> unknownPlaceholders;
};

struct ReviewOptions
{
    // The prompt asked for key changes: code blocks are places to edit by hand, not files.
    bool codeBlocksAreSnippets = false;
};

// What `answer` would change in `project`: its placeholders restored first when `rules` are
// given, its whole files and diffs matched to files, read, checked and applied in memory.
// Nothing is written.
AnswerReview reviewAnswer(const QString& answer, const QList<AnonymizationRule>& rules, const ApplyProject& project,
                          ReviewOptions options = {});

} // namespace tavrin
