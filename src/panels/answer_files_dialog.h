#pragma once

#include "app/in_window_dialog.h"
#include "prompt/answer_paths.h"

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

// "勾选回答中的文件": the user pastes the model's answer; the project files it names are
// listed ticked, the names that match no file apart, and "勾选这些文件" adds the ticked ones
// to the selection. The project is read on a worker thread while the dialog is open.
class AnswerFilesDialog : public InWindowDialog
{
    Q_OBJECT
public:
    // Drawn over the window of `context`, for the project root of `state`.
    AnswerFilesDialog(MyHomePageState& state, QWidget* context);
    ~AnswerFilesDialog() override;

    // The project has been read and the newest text of the answer has been looked up.
    bool isReady() const { return m_index && !m_matching; }

private:
    QCoro::Task<> readProject();
    void findFiles();
    QCoro::Task<> matchAnswers();
    void showFiles(const QString& answer, const FilesInAnswer& files);
    void tickFiles();
    void drawTickButton();

    MyHomePageState& m_state;
    QString m_root;
    // Shared with the worker, which may outlive the dialog.
    std::shared_ptr<std::atomic_bool> m_stopReading;
    // Read by the worker that matches an answer, so never changed once made.
    std::shared_ptr<const ProjectFileIndex> m_index;
    // An answer is matched on a worker thread, one at a time; text typed or pasted meanwhile
    // is matched next, and only the newest text's files are shown.
    bool m_matching = false;
    bool m_answerChanged = false;
    QString m_newestAnswer;
    // Files the user unticked; they stay unticked while the answer is edited.
    QSet<QString> m_unticked;
    QPlainTextEdit* m_answerField;
    QLabel* m_statusLabel;
    QListWidget* m_foundList;
    QLabel* m_notFoundLabel;
    QPushButton* m_tickButton;
};

// Opens the dialog over the window of `context`; completes when it has closed.
QCoro::Task<> _showAnswerFilesDialog(MyHomePageState& state, QWidget* context);

} // namespace tavrin
