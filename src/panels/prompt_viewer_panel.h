#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;

namespace tavrin {

class FocusHandle;
class MyHomePageState;
class PromptEditor;

// The right panel: the selected prompt, editable in place (written back when it loses the
// focus), copied to the clipboard with one click, and the history of saved prompts in a
// drop-down list. Drawn from the workspace state on every change.
class PromptViewerPanel : public QWidget
{
    Q_OBJECT
public:
    // Redraws itself on every changed() of `state`, which must outlive the panel. The text
    // area shows the state's prompt document, and the user's edits go straight into it.
    explicit PromptViewerPanel(MyHomePageState& state, QWidget* parent = nullptr);

    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCutNote();
    QWidget* buildHistoryLine();
    // What depends on the text itself: the copy button, the error colour and the note on a
    // cut view. Runs on every edit too, so it only looks at the first characters.
    void redrawTextLook();
    void redrawHistory();
    void redrawPromptBudget();

    bool isEditable() const;
    QString hint() const;

    void copyPrompt();
    void openInSystemEditor();
    void chooseHistoryEntry(int index);

    MyHomePageState& m_state;
    QPointer<FocusHandle> m_focus;
    QToolButton* m_copyButton;
    QLabel* m_promptBudgetLabel;
    PromptEditor* m_editor;
    QWidget* m_cutNote;
    QWidget* m_historyLine;
    QLabel* m_historyLabel;
    QComboBox* m_historyComboBox;
    QLabel* m_emptyHistoryLabel;
    QStringList m_listedPrompts; // the files the drop-down list was last filled with
    bool m_dimmed = false; // the background to show: dimmed while the text cannot be edited
};

} // namespace tavrin
