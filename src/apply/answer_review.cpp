/*
 * Turns the text of a model's answer into the list of file changes it would make, wholly in
 * memory. reviewAnswer() restores placeholders, cuts the text into blocks and hands whole files
 * and diffs to a Reviewer, while snippets go straight to the result. The Reviewer keeps one
 * Planned per file, so several blocks for the same file build on each other in the order of the
 * answer. A refusal is final for its file. Only at the end does changes() compare the planned
 * bytes with those read from disk, choose the kind of each change and make its diff.
 */
#include "apply/answer_review.h"

#include "anonymize/restore_placeholders.h"
#include "apply/file_lines.h"
#include "apply/line_diff.h"
#include "apply/patch_hunks.h"
#include "apply/safe_target.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/regular_file.h"
#include "prompt/project_files.h"

namespace tavrin {

namespace {

// Lowers A to Z and nothing else, so "README.Md" becomes "readme.md" while "Ä" stays as it is. The
// name counts and the row keys both go through here and must keep folding alike, or lookups miss.
QString folded(const QString& text, Qt::CaseSensitivity caseSensitivity)
{
    if (caseSensitivity == Qt::CaseSensitive)
        return text;
    QString result = text;
    for (QChar& c : result) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return result;
}

// One file while the answer's blocks are gone through.
struct Planned
{
    FileChange change;
    // Tells what was on disk, not what the answer has planned: it stays false for a file that an
    // earlier block creates.
    bool existed = false;
    FileLines manner; // of the file as it was
    QByteArray current; // with the blocks so far
    // Lets a failed hunk be numbered across all diffs of the file, not just within its own block.
    int hunksBefore = 0; // of the diffs applied so far
};

// Holds a reference to the project, which must outlive it. Feed it the blocks in the answer's
// order, then call changes() once.
class Reviewer
{
public:
    Reviewer(const ApplyProject& project)
        : m_project(project)
    {
    }

    void wholeFile(const AnswerBlock& block, QList<AnswerBlock>& snippets)
    {
        // A block for a file that is already refused ends here and is not listed as a snippet
        // either; the file's row carries the reason.
        Planned* file = fileFor(block.path);
        if (!file)
            return;
        // Writing such code would delete the parts it leaves out. The file is refused, even if
        // earlier blocks for it went well, and the block is kept for placing by hand.
        if (codeLeavesPartsOut(block.code)) {
            refuse(*file, ApplyRefusal::elidedCode);
            snippets.append(block);
            return;
        }
        // Replaces whatever earlier blocks planned for the file; a later diff then applies on top
        // of this text. The block does not show how the file on disk is written, so its lines take
        // over the manner read from there.
        file->current = bytesInManner(linesOfText(block.code), file->existed ? file->manner : newFileManner());
    }

    void diff(const AnswerBlock& block, QList<AnswerBlock>& snippets)
    {
        // One block may hold patches for several files. Each is judged by itself, so a refusal of
        // one leaves the others standing.
        for (const FilePatch& patch : parseDiffBlock(block.code))
            filePatch(patch, block, snippets);
    }

    // Moves the changes out of m_files, so the Reviewer has nothing sensible left to give
    // afterwards.
    QList<FileChange> changes()
    {
        QList<FileChange> changes;
        for (Planned& file : m_files) {
            FileChange& change = file.change;
            if (change.kind != FileChange::Kind::refused) {
                change.after = file.current;
                // The test of existed matters for a new file without content: before and after are
                // both empty, yet it still has to be created.
                if (file.existed && change.after == change.before)
                    change.kind = FileChange::Kind::unchanged;
                else
                    change.kind = file.existed ? FileChange::Kind::changed : FileChange::Kind::created;
                change.diff = unifiedDiff(change.path, change.before, change.after, !file.existed);
            }
            changes.append(std::move(change));
        }
        return changes;
    }

private:
    void filePatch(const FilePatch& patch, const AnswerBlock& block, QList<AnswerBlock>& snippets)
    {
        // A deletion is known by its old path, everything else by its new one, with the old path
        // as a fallback.
        QString path = patch.deletesFile ? patch.oldPath : patch.newPath;
        if (path.isEmpty())
            path = patch.oldPath;
        // git's "a/" and "b/" in front of both sides
        const bool gitStyle = (patch.oldPath.startsWith(u"a/") || patch.createsFile)
            && (patch.newPath.startsWith(u"b/") || patch.deletesFile);
        // Both sides must have the prefix before it is cut: "a/src/x.c" and "b/src/x.c" give
        // "src/x.c", but "a/x.c" on both sides keeps its real folder "a".
        if (gitStyle && (path.startsWith(u"a/") || path.startsWith(u"b/")))
            path = path.sliced(2);
        if (path.isEmpty())
            path = block.path;
        if (path.isEmpty() || patch.hunks.isEmpty()) {
            snippets.append(block);
            return;
        }
        Planned* file = fileFor(path);
        if (!file)
            return;
        if (patch.deletesFile) {
            refuse(*file, ApplyRefusal::deletesFile);
            return;
        }
        // Only a file found on disk counts here. One planned by an earlier block of the same
        // answer may be patched further.
        if (patch.createsFile && file->existed) {
            refuse(*file, ApplyRefusal::alreadyExists);
            return;
        }
        // The dereference relies on read() having refused files that fileLinesOf() cannot take.
        // Starting from current, not before, is what stacks several diffs of one file.
        const FileLines lines = *fileLinesOf(file->current);
        const HunkOutcome outcome = applyHunks(lines, patch.hunks);
        if (outcome.failedHunk >= 0) {
            refuse(*file, ApplyRefusal::contextNotFound);
            // Counts on from the diffs applied before: after one with 2 hunks, a failure at index
            // 0 of the next is reported as hunk 3.
            file->change.failedHunk = file->hunksBefore + outcome.failedHunk + 1;
            return;
        }
        file->hunksBefore += static_cast<int>(patch.hunks.size());
        file->current = bytesInManner(outcome.lines, file->existed ? file->manner : newFileManner());
    }

    void refuse(Planned& file, ApplyRefusal refusal)
    {
        // Edits already planned for the file are dropped with this, since changes() gives a
        // refused file neither after nor diff.
        file.change.kind = FileChange::Kind::refused;
        file.change.refusal = refusal;
    }

    // The planned file for a path as the answer writes it, or null when it has been refused
    // already (the row says why).
    Planned* fileFor(const QString& written)
    {
        // The pointer returned below points into m_files and holds only until the next call, which
        // may add a row and move the list.
        QString relative = relativePathOf(written.trimmed());
        std::optional<ApplyRefusal> refusal = refusalForPathText(relative);
        if (!refusal) {
            // A single match replaces the written path with the project's own. Several matches are
            // refused, and so is a bare name without a match that more than one file carries, such
            // as "main.c" in both src and test.
            const FilesInAnswer found = findFilesInAnswer(written, m_project.index);
            if (found.found.size() == 1)
                relative = found.found.front();
            else if (found.found.size() > 1
                     || (!relative.contains(u'/')
                         && m_project.filesNamed.value(folded(relative, m_project.caseSensitivity)) > 1))
                refusal = ApplyRefusal::nameNotUnique;
        }
        // With case-insensitive paths "Src/A.c" and "src/a.c" must share one row, or two plans for
        // the same file would compete.
        const QString key = folded(relative, m_project.caseSensitivity);
        if (const auto known = m_rows.constFind(key); known != m_rows.cend()) {
            Planned& file = m_files[*known];
            return file.change.kind == FileChange::Kind::refused ? nullptr : &file;
        }
        m_rows.insert(key, m_files.size());
        Planned& file = m_files.emplace_back();
        file.change.path = relative;
        // A FileChange starts out as refused, which would make the next block for this file be
        // turned away. This value is provisional; changes() sets the final one.
        file.change.kind = FileChange::Kind::changed;
        if (!refusal)
            refusal = refusalOnDisk(m_project.root, relative, file.existed);
        if (!refusal && file.existed)
            refusal = read(file);
        if (refusal) {
            refuse(file, *refusal);
            return nullptr;
        }
        return &file;
    }

    // Returns the reason to refuse the file, or nothing when it can be planned.
    std::optional<ApplyRefusal> read(Planned& file)
    {
        std::optional<QByteArray> bytes;
        try {
            bytes = readRegularFile(targetPath(m_project.root, file.change.path));
        } catch (const Failure& failure) {
            file.change.failure = failure.description();
            return ApplyRefusal::unreadable;
        }
        if (!bytes) { // gone since the look: made anew
            file.existed = false;
            return std::nullopt;
        }
        std::optional<FileLines> lines = fileLinesOf(*bytes);
        if (!lines)
            return ApplyRefusal::notUtf8;
        file.manner = *std::move(lines);
        // Kept untouched as the base of the diff, while current moves on with each block.
        file.change.before = *bytes;
        file.current = *bytes;
        return std::nullopt;
    }

    const ApplyProject& m_project;
    QList<Planned> m_files;
    // From the folded path to the index in m_files. Indexes stay right when the list grows;
    // pointers would not.
    QHash<QString, qsizetype> m_rows;
};

} // namespace

ApplyProject readApplyProject(const QString& root, const PathRules& rules, const std::atomic_bool* stop)
{
    const Qt::CaseSensitivity caseSensitivity
        = rules.style() == PathRules::Style::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QStringList files = listProjectFiles(root, stop);
    QHash<QString, int> named;
    // Without a slash lastIndexOf() gives -1, so the slice starts at 0 and takes the whole name;
    // "src/main.c" is cut at 4 to "main.c".
    for (const QString& file : files)
        ++named[folded(file.sliced(file.lastIndexOf(u'/') + 1), caseSensitivity)];
    return ApplyProject{root, ProjectFileIndex(files, rules.baseName(root), caseSensitivity), named, caseSensitivity};
}

AnswerReview reviewAnswer(const QString& answer, const QList<AnonymizationRule>& rules, const ApplyProject& project,
                          ReviewOptions options)
{
    AnswerReview review;
    QString text = answer;
    // Must come before the cutting into blocks, because paths and diff context may hold
    // placeholders too and would not match the project otherwise.
    if (!rules.isEmpty()) {
        RestoredAnswer restored = restorePlaceholders(answer, rules);
        text = std::move(restored.text);
        review.sharedPlaceholders = std::move(restored.sharedPlaceholders);
        review.digitAmbiguities = std::move(restored.digitAmbiguities);
        review.unknownPlaceholders = std::move(restored.unknownPlaceholders);
    }
    Reviewer reviewer(project);
    for (const AnswerBlock& block : answerBlocksOf(text)) {
        switch (block.kind) {
        case AnswerBlock::Kind::snippet:
            review.snippets.append(block);
            break;
        case AnswerBlock::Kind::wholeFile:
            // Only whole files are turned into snippets by this option; diffs say exactly where
            // they belong and are still applied.
            if (options.codeBlocksAreSnippets)
                review.snippets.append(block);
            else
                reviewer.wholeFile(block, review.snippets);
            break;
        case AnswerBlock::Kind::diff:
            reviewer.diff(block, review.snippets);
            break;
        }
    }
    review.files = reviewer.changes();
    return review;
}

} // namespace tavrin
