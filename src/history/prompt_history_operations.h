#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavrin {

class MyHomePageState;
class PlatformServices;

// The prompts saved under the project's prompt folder: listing them, showing the chosen one
// and writing an edit made in the viewer back into its file.
class PromptHistoryOperations
{
public:
    PromptHistoryOperations(MyHomePageState& state, PlatformServices& platform);

    QCoro::Task<std::optional<QString>> getOrCreatePromptsSaveDirectory();
    QCoro::Task<> loadSavedPrompts(std::optional<QString> newlySavedFile);
    QCoro::Task<> loadSelectedPromptContent();
    QCoro::Task<> saveEditedPrompt();
    void handlePromptDisplayFocusChange();
    // Shows the saved prompt at `path`.
    void choosePromptFile(const QString& path);
    // Completes once every write-back started so far is on the disk (or has failed) and the
    // viewer knows of it. The window waits for this before it goes.
    QCoro::Task<> writesLanded();

private:
    void clearPromptHistory();

    MyHomePageState& m_state;
    PlatformServices& m_platform;
    quint64 m_promptLoad = 0; // counts the loads; only the latest one shows what it read
    // Write-backs run on a worker one after another, each after the one asked for before it,
    // so a file ends up with the latest text. This is the last of them.
    QFuture<void> m_lastWrite;
    QList<std::pair<QString, quint64>> m_writing; // file and text revision of each write under way
};

} // namespace tavrin
