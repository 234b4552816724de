#pragma once

#include "workspace/modes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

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
    explicit BudgetOperations(MyHomePageState& state);
    ~BudgetOperations() override;

private:
    // On every change of the workspace: looks whether the selection or the send mode moved.
    void workspaceChanged();
    void recomputeSelectionBudget();
    QCoro::Task<> measureWaitingFiles();
    QCoro::Task<> measureShownPrompt();

    MyHomePageState& m_state;
    QStringList m_seenSelection; // shares its data with the workspace's until the selection changes
    SendMode m_seenSendMode;
    QStringList m_waiting; // ticked paths to measure, oldest tick first
    QSet<QString> m_waitingSet;
    bool m_measuringFiles = false;
    bool m_measuringPrompt = false;
    bool m_promptChangedMeanwhile = false;
    QThreadPool m_pool; // last: its end waits for the measuring under way
};

} // namespace tavrin
