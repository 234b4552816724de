#pragma once

#include "workspace/modes.h"

#include <QIcon>
#include <QMap>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTextDocument;
class QToolButton;
class QVariantAnimation;

namespace tavrin {

class BoundTextEdit;
class CompactRadioOption;
class MyHomePageState;
class SendModeOption;

// The middle panel: the generate and web-site buttons, the send mode and its rules button,
// the generation method, the project introduction and the question with its enlarge/shrink
// button. It draws every control from the workspace on each change and keeps nothing.
class RequestPanel : public QWidget
{
    Q_OBJECT
public:
    RequestPanel(MyHomePageState& state, QWidget* parent);

private:
    using ModeHandler = std::function<void(CodeGenerationMode)>;

    // Brings every control in line with the workspace.
    void _buildRightPanel();
    // The generation-method option for `mode`, made on the first call and brought in line
    // with the workspace on every call. Without a handler the option ignores the user.
    CompactRadioOption* _buildCompactRadioOption(CodeGenerationMode current, const ModeHandler& onChanged,
                                                 const QString& label, CodeGenerationMode mode, bool isDisabled = false,
                                                 const std::optional<QString>& tooltip = std::nullopt);

    // One option per send mode, made in the constructor's list so that they take the focus
    // in their place between the big buttons and the rules button.
    std::array<SendModeOption*, modeCount<SendMode>> makeSendOptions();
    void chooseSendMode(SendMode mode);
    void chooseCodeGenerationMode(CodeGenerationMode mode);
    void openWebSite();
    void toggleFullScreenEditor();
    void drawGenerateButton();
    void drawSelectionBudget();
    void drawSkippedFilesLink();
    void drawQuestionField();
    void mirrorQuestion();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void placeCornerButton();

    MyHomePageState& m_state;
    QPushButton* m_generateButton;
    QVariantAnimation* m_spinner;
    QPushButton* m_webSiteButton;
    QLabel* m_selectionBudgetLabel;
    QPushButton* m_skippedFilesLink;
    std::array<SendModeOption*, modeCount<SendMode>> m_sendOptions;
    QToolButton* m_rulesButton;
    QMap<CodeGenerationMode, CompactRadioOption*> m_methodOptions;
    BoundTextEdit* m_introField;
    BoundTextEdit* m_questionField;
    // While the full-screen editor edits the question, the small field shows this read-only
    // copy of it: one document cannot be laid out at two widths and type sizes at once.
    QTextDocument* m_questionMirror;
    QToolButton* m_cornerButton;
    QIcon m_playIcon;
    QIcon m_enlargeIcon;
    QIcon m_shrinkIcon;
};

} // namespace tavrin
