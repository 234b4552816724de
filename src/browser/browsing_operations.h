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

private:
    MyHomePageState& m_state;
    PlatformServices& m_platform;
};

// Forgets the project: no folder, no selection, no prompt history. Called inside setState().
void resetToNoProject(MyHomePageState& state);

} // namespace tavrin
