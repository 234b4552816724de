#pragma once

#include "prompt/file_budget.h"
#include "workspace/modes.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <chrono>

namespace tavrin {

class MyHomePageState;

// Keeps the sizes and token estimates of the ticked files and of the prompt on show up to
// date: files are measured on a worker thread, a few at a time, and the results reach the
// workspace in state changes, so a selection of thousands never holds up a repaint. Budgets
// stay in the workspace's cache by path, size and modification time.
class BudgetOperations : public QObject
{
    Q_OBJECT
public:
    // The prompt on show is measured again once typing into it has paused this long: a
    // measure of 20 MB takes a worker about a second, and the figure of a text typed on
    // meanwhile would be out of date when it came.
    static constexpr std::chrono::milliseconds promptEditPause{300};

    explicit BudgetOperations(MyHomePageState& state);
    ~BudgetOperations() override;

    // Looks at every ticked file again, on the worker: the ticked-files list learns from this
    // which of them are gone or have become folders. Only what changed reaches the workspace.
    void lookAgainAtSelection();

private:
    // On every change of the workspace: looks whether the selection or the send mode moved.
    void workspaceChanged();
    void recomputeSelectionBudget();
    void queue(const QString& path);
    QCoro::Task<> measureWaitingFiles();
    // `atOnce` for a text shown anew; an edit waits for the pause.
    void shownPromptChanged(bool atOnce);
    // Takes the results that came back since the last frame into the workspace in one change.
    void applyArrived();
    QCoro::Task<> measureShownPrompt();

    MyHomePageState& m_state;
    QStringList m_seenSelection; // shares its data with the workspace's until the selection changes
    SendMode m_seenSendMode;
    QStringList m_waiting; // ticked paths to measure, oldest tick first
    QSet<QString> m_waitingSet;
    bool m_measuringFiles = false;
    bool m_measuringPrompt = false;
    bool m_measurePromptAgain = false;
    quint64 m_promptChanges = 0; // a figure measured before the latest change is not shown
    QTimer m_promptPause;
    // Results wait here for the next frame: however fast the rounds come back, the ticked-files
    // list and the totals are drawn again at most once a frame.
    QList<std::pair<QString, MeasuredFile>> m_arrived;
    QTimer m_applyTimer;
    QElapsedTimer m_sinceApplied;
    // The last two: their end waits for the measuring under way. The prompt has a worker of
    // its own, so that it never waits behind the files while holding a share of the viewer's text.
    QThreadPool m_pool;
    QThreadPool m_promptPool;
};

} // namespace tavrin
