#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <stop_token>
#include <vector>

namespace tavrin {

struct FileIndex;
class MyHomePageState;

// The filter box above the file list and the go-to-file search behind it: the text typed,
// whether it searches the whole project, and the index of every file under the root that the
// search runs on. The index is built, and each search run, on a worker thread, so neither a
// large project nor a fast typist holds up the window.
class FileSearchOperations
{
public:
    explicit FileSearchOperations(MyHomePageState& state);
    // Tells a running index build to stop; its result is never applied.
    ~FileSearchOperations();

    // Reads every file under the root again. The index in use keeps serving until the new one
    // is there; a build for a root that is no longer the project's is dropped, and a newer
    // refresh replaces an older one still running.
    QCoro::Task<> refreshFileIndex();

    void setFileFilter(const QString& text);
    // The box searches the whole project, with the text typed so far.
    void openFileSearch();
    // Back to the folder's rows, with an empty box.
    void closeFileSearch();

private:
    QCoro::Task<> searchUntilCurrent();
    std::shared_ptr<const FileIndex> rootIndex() const;
    void forgetLastSearch();

    MyHomePageState& m_state;
    std::stop_source m_build;
    quint64 m_buildNumber = 0;
    bool m_searching = false;
    bool m_searchAgain = false;
    // The last search, for the next one to look only among its matches when it extends it.
    std::shared_ptr<const FileIndex> m_lastIndex;
    QString m_lastQuery; // as the matcher compares it
    std::shared_ptr<const std::vector<qsizetype>> m_lastMatches;
};

// How many go-to-file matches are shown.
inline constexpr qsizetype shownFileMatches = 200;

} // namespace tavrin
