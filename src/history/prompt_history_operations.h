#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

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

private:
    void clearPromptHistory();

    MyHomePageState& m_state;
    PlatformServices& m_platform;
    quint64 m_promptLoad = 0; // counts the loads; only the latest one shows what it read
};

} // namespace tavrin
