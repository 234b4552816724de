#pragma once

#include "app/in_window_dialog.h"
#include "apply/answer_review.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <atomic>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tavrin {

class MyHomePageState;

// The review of a model's answer before it goes into the project: the user pastes the
// answer; one row per file says what would change (changed, new, refused and why), the
// selected row's diff is shown coloured, and "应用所选修改" writes the ticked files.
// Snippets are listed for placing by hand, each with a copy button. "撤销上次应用" puts
// the files of the last apply back. The project is read, and each answer reviewed, on a
// worker thread while the dialog is open.
class AnswerReviewDialog : public InWindowDialog
{
    Q_OBJECT
public:
    AnswerReviewDialog(MyHomePageState& state, QWidget* context);
    ~AnswerReviewDialog() override;

    // The project has been read and the newest text of the answer reviewed.
    bool isReady() const { return m_project && !m_reviewing; }

private:
    QCoro::Task<> readProject();
    void reviewLater();
    QCoro::Task<> reviewAnswers();
    void showReview();
    void showSelectedDiff();
    void applyTicked();
    void undoLastApply();
    void drawButtons();

    MyHomePageState& m_state;
    QString m_root;
    QList<AnonymizationRule> m_rules;
    ReviewOptions m_options;
    std::shared_ptr<std::atomic_bool> m_stopReading;
    std::shared_ptr<const ApplyProject> m_project;
    bool m_reviewing = false;
    bool m_answerChanged = false;
    QString m_newestAnswer;
    AnswerReview m_review;
    QSet<QString> m_unticked; // stay unticked while the answer is edited

    QPlainTextEdit* m_answerField;
    QLabel* m_statusLabel;
    QLabel* m_noteLabel;
    QListWidget* m_fileList;
    QPlainTextEdit* m_diffView;
    QLabel* m_snippetsLabel;
    QListWidget* m_snippetList;
    QPushButton* m_undoButton;
    QPushButton* m_applyButton;
};

// Opens the review over the window of `context`; completes when it has closed.
QCoro::Task<> _showAnswerReviewDialog(MyHomePageState& state, QWidget* context);

} // namespace tavrin
