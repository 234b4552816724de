#pragma once

#include "anonymize/anonymization_rule.h"
#include "app/in_window_dialog.h"

#include <QCoro/QCoroTask>
#include <QHash>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {

class MyHomePageState;

// "配置脱敏规则": edits a working copy of the anonymisation rules. Nothing reaches the
// workspace until "保存规则"; "取消" drops the copy. Only those two buttons close it.
class RulesEditorDialog : public InWindowDialog
{
    Q_OBJECT
public:
    // Drawn over the window of `context`, its content sized after that window.
    RulesEditorDialog(MyHomePageState& state, QWidget* context);

    void addNewRule();
    // Removes every rule with this id: rules are told apart by id alone.
    void removeRule(const QString& id);
    void clearAllRules();

private:
    // A rule of the working copy. The key tells rows apart even when ids repeat, so that a
    // field stays with its own rule when rows above it go.
    struct WorkingRule
    {
        int key;
        AnonymizationRule rule;
    };

    void saveRules();
    // Draws the rows again after the working copy changed.
    void redraw();
    QWidget* makeRow(const WorkingRule& working);

    MyHomePageState& m_state;
    QList<WorkingRule> m_workingCopy;
    int m_nextPlaceholderNumber;
    int m_nextKey = 0;
    QHash<int, QWidget*> m_rows;
    QPushButton* m_clearButton;
    QLabel* m_emptyNotice;
    QScrollArea* m_rowScroller;
    QVBoxLayout* m_rowColumn;
};

// Opens the rules editor over the window of `context`; completes when it has closed.
QCoro::Task<> _showAnonymizationRulesDialog(MyHomePageState& state, QWidget* context);

} // namespace tavrin
