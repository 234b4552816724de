#pragma once

#include "workspace/modes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace tavrin {

class MyHomePageState;
class PlatformServices;

// Choosing the project folder, moving through its folders and ticking the files that go into
// the prompt.
class BrowsingOperations
{
public:
    BrowsingOperations(MyHomePageState& state, PlatformServices& platform);

    QCoro::Task<> pickDirectory();
    // Reads the folder at once and applies the result in a deferred step; callers may drop
    // the task without waiting for it.
    QCoro::Task<> loadDirectoryContents(QString path, bool fromInit = false);
    void navigateBack();

    // Each of these stores the settings after the change.
    void setFileSelected(const QString& path, bool selected);
    void setFilesSelected(const QStringList& paths, bool selected);
    void clearSelection();
    void chooseDirectoryMode(DirectoryMode mode);

    // Paths dropped on the file list: files are ticked, and the first folder that lies in the
    // project is opened. A folder outside it is not opened, and a message says so.
    void openDroppedPaths(const QStringList& paths);

    // Reads the folder on show again on a worker thread, and the go-to-file index with it. The
    // list takes only the entries that came or went: the selection, the filter, the scroll
    // position and the current row stay, and nothing is emptied meanwhile. A refresh asked for
    // while one runs is done once more after it, however often it was asked. A failure is
    // logged, and shown too when the user asked for the refresh (`userAsked`).
    QCoro::Task<> refreshListing(bool userAsked);

private:
    QCoro::Task<> refreshOnce(bool userAsked);

    MyHomePageState& m_state;
    PlatformServices& m_platform;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_againUserAsked = false;
};

// Forgets the project: no folder, no selection, no prompt history. Called inside setState().
void resetToNoProject(MyHomePageState& state);

} // namespace tavrin
