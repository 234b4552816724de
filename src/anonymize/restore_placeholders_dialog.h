#pragma once

#include "anonymize/restore_placeholders.h"
#include "app/in_window_dialog.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrin {

class MyHomePageState;

// "还原占位符": the user pastes the model's answer and sees it with the placeholders of the
// rules in force put back, the restored strings marked; "复制结果" puts it on the clipboard.
class RestorePlaceholdersDialog : public InWindowDialog
{
    Q_OBJECT
public:
    // Drawn over the window of `context`, with the rules in force when it opens.
    RestorePlaceholdersDialog(MyHomePageState& state, QWidget* context);

private:
    void restore();
    void copyResult();

    MyHomePageState& m_state;
    const QList<AnonymizationRule> m_rules;
    RestoredAnswer m_restored;
    QPlainTextEdit* m_answerField;
    QPlainTextEdit* m_resultView;
    QLabel* m_sharedLabel;
    QPushButton* m_copyButton;
};

// Opens the dialog over the window of `context`; completes when it has closed.
QCoro::Task<> _showRestorePlaceholdersDialog(MyHomePageState& state, QWidget* context);

} // namespace tavrin
