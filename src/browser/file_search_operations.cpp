/*
 * Keeps an index of the project's files in the shared state and turns the filter text into result
 * rows, with the build and the matching on worker threads. A finished refresh starts a search, as
 * typing or opening the box does. After a wait the code checks the state again, because the root,
 * the text or the box's visibility may have changed meanwhile.
 */
#include "browser/file_search_operations.h"

#include "browser/file_index.h"
#include "common/debug_console.h"
#include "common/paths.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

FileSearchOperations::FileSearchOperations(MyHomePageState& state)
    : m_state(state)
{
}

FileSearchOperations::~FileSearchOperations()
{
    m_build.request_stop();
}

// An index counts only while its root equals the project's; with no project open the comparison
// fails too, so callers get null in both cases.
std::shared_ptr<const FileIndex> FileSearchOperations::rootIndex() const
{
    const std::shared_ptr<const FileIndex>& index = m_state.fileIndex;
    if (!index || index->root != m_state.initialDirectoryPath)
        return {};
    return index;
}

QCoro::Task<> FileSearchOperations::refreshFileIndex()
{
    if (!m_state.initialDirectoryPath)
        co_return;
    const QString root = *m_state.initialDirectoryPath;
    m_build.request_stop();
    // A stopped source stays stopped, so the new build needs its own; with the old one its token
    // would ask it to stop at once.
    m_build = std::stop_source();
    const quint64 buildNumber = ++m_buildNumber;
    try {
        m_state.setState([&] {
            // An index of the same root stays usable during the rebuild; one of another root goes,
            // along with the rows found in it.
            if (!rootIndex()) {
                m_state.fileIndex.reset();
                m_state.fileSearchResults.clear();
            }
            m_state.isIndexingFiles = true;
        });

        QFuture<std::shared_ptr<const FileIndex>> building
            = QtConcurrent::run([root, stop = m_build.get_token()]() -> std::shared_ptr<const FileIndex> {
                  return std::make_shared<const FileIndex>(buildFileIndex(root, stop));
              });
        const std::shared_ptr<const FileIndex> built = co_await guarded(&m_state, std::move(building));
        // If refresh 1 waits while refresh 2 starts, m_buildNumber is 2 and refresh 1 leaves here,
        // with the indexing flag still up for refresh 2.
        if (buildNumber != m_buildNumber)
            co_return; // a newer refresh is under way and will say when it is done
        m_state.setState([&] {
            m_state.isIndexingFiles = false;
            if (m_state.initialDirectoryPath == root)
                m_state.fileIndex = built;
        });
    } catch (const std::exception& error) {
        // Whatever went wrong, the flag must come down, or the list shows a search that never ends.
        console::writeLine(u"Building the file index failed: "_qs + QString::fromLocal8Bit(error.what()));
        if (buildNumber == m_buildNumber && m_state.isIndexingFiles)
            m_state.setState([this] { m_state.isIndexingFiles = false; });
        co_return;
    }
    forgetLastSearch();
    if (m_state.isFileSearchVisible)
        endsWithOwner(searchUntilCurrent());
}

void FileSearchOperations::setFileFilter(const QString& text)
{
    if (text == m_state.fileFilterText)
        return;
    m_state.setState([&] { m_state.fileFilterText = text; });
    if (m_state.isFileSearchVisible)
        endsWithOwner(searchUntilCurrent());
}

void FileSearchOperations::openFileSearch()
{
    if (!m_state.initialDirectoryPath)
        return;
    if (!m_state.isFileSearchVisible)
        m_state.setState([this] { m_state.isFileSearchVisible = true; });
    // A root whose listing failed was never indexed.
    if (!rootIndex() && !m_state.isIndexingFiles)
        refreshFileIndex();
    endsWithOwner(searchUntilCurrent());
}

void FileSearchOperations::closeFileSearch()
{
    if (!m_state.isFileSearchVisible && m_state.fileFilterText.isEmpty())
        return;
    m_state.setState([this] {
        m_state.isFileSearchVisible = false;
        m_state.fileFilterText.clear();
        m_state.fileSearchResults.clear();
    });
    forgetLastSearch();
}

// The index it ran on may be gone from the workspace: its memory goes with it.
void FileSearchOperations::forgetLastSearch()
{
    m_lastIndex.reset();
    m_lastQuery.clear();
    m_lastMatches.reset();
}

// One search at a time: keys typed while one runs are taken together by the next, so the
// results never lag behind a fast typist by more than one search.
QCoro::Task<> FileSearchOperations::searchUntilCurrent()
{
    if (m_searching) {
        m_searchAgain = true;
        co_return;
    }
    m_searching = true;
    do {
        // Lowered before the inputs are read, so a change during the wait below raises it again
        // and brings another round.
        m_searchAgain = false;
        const std::shared_ptr<const FileIndex> index = rootIndex();
        const QString query = m_state.fileFilterText;
        const QString folded = PathMatcher::foldQuery(query);
        if (!m_state.isFileSearchVisible || !index || folded.isEmpty()) {
            if (!m_state.fileSearchResults.isEmpty())
                m_state.setState([this] { m_state.fileSearchResults.clear(); });
            // Jumps to the loop's condition, not to its top: the loop ends unless another search
            // was asked for.
            continue;
        }
        std::shared_ptr<const std::vector<qsizetype>> among;
        // After "fl", typing "flp" tries only the paths that matched "fl"; going back from "flp"
        // to "fl" fails the prefix test and tries the whole index. The matches are positions in
        // one index, so it must be the same object.
        if (index == m_lastIndex && m_lastMatches && folded.startsWith(m_lastQuery))
            among = m_lastMatches;
        QFuture<PathMatcher::Result> searching = QtConcurrent::run(
            [index, query, among] { return index->matcher.search(query, shownFileMatches, among.get()); });
        PathMatcher::Result found = co_await guarded(&m_state, std::move(searching));
        m_lastIndex = index;
        m_lastQuery = folded;
        // Every match is kept, not just the rows shown: a path outside the best 200 for this query
        // can be among the best for a longer one.
        m_lastMatches = std::make_shared<const std::vector<qsizetype>>(std::move(found.matched));
        if (m_searchAgain || !m_state.isFileSearchVisible)
            continue;
        QList<DirectoryEntry> rows;
        rows.reserve(found.best.size());
        for (const PathMatcher::Match& match : found.best)
            rows.append({PathRules::host().join(index->root, index->relativePaths.at(match.index)), false});
        m_state.setState([&] { m_state.fileSearchResults = std::move(rows); });
    } while (m_searchAgain);
    m_searching = false;
}

} // namespace tavrin
