#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

namespace tavrin {

class MyHomePageState;
class PlatformServices;

// The prompts saved under the project's prompt folder: listing them, showing the chosen one
// and writing an edit made in the viewer back into its file.
class PromptHistoryOperations
{
public:
    // An edit is written back once typing has paused this long, whatever the focus does: under
    // some window managers a window gets no focus events any more after a native dialog.
    static constexpr std::chrono::milliseconds editPause{1000};

    PromptHistoryOperations(MyHomePageState& state, PlatformServices& platform);

    QCoro::Task<std::optional<QString>> getOrCreatePromptsSaveDirectory();
    QCoro::Task<> loadSavedPrompts(std::optional<QString> newlySavedFile);
    QCoro::Task<> loadSelectedPromptContent();
    QCoro::Task<> saveEditedPrompt();
    void handlePromptDisplayFocusChange();
    // Shows the saved prompt at `path`, once the edit on show is written back.
    void choosePromptFile(const QString& path);
    // Completes once every write-back started so far is on the disk (or has failed) and the
    // viewer knows of it.
    QCoro::Task<> writesLanded();
    // Writes the viewer's edit back now, before anything that could replace the text, and
    // waits for it. False while the viewer still holds an edit that no file has (the write
    // failed, and said so).
    QCoro::Task<bool> writeBackEdit();
    // The reason the last write-back failed.
    const QString& lastWriteFailure() const { return m_lastWriteFailure; }

private:
    void clearPromptHistory();
    QCoro::Task<> chooseAfterWriteBack(QString path);
    void keepEditBeside(const QString& path, const QString& beside);

    MyHomePageState& m_state;
    PlatformServices& m_platform;
    quint64 m_promptLoad = 0; // counts the loads; only the latest one shows what it read
    // Write-backs run on a worker, one at a time: each compares the file with the stamp the
    // one before it left. This is the one under way, if any.
    QFuture<void> m_lastWrite;
    bool m_writing = false;
    QString m_lastWriteFailure;
    QTimer m_editPause;
};

} // namespace tavrin
