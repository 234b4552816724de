#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

namespace tavrin {

void MyHomePageState::_showFullScreenPromptEditor()
{
    if (isFullScreenEditorVisible || isGenerating)
        return;
    // Once neither request field has the focus, the focus rule stores the question.
    if (promptTextFocusNode->hasFocus())
        promptTextFocusNode->unfocus();
    setState([this] {
        isFullScreenEditorVisible = true;
        fullScreenEditorOverlay = new OverlayHandle(this);
    });
}

void MyHomePageState::_hideFullScreenPromptEditor()
{
    if (!isFullScreenEditorVisible)
        return;
    if (fullScreenEditorOverlay) {
        fullScreenEditorOverlay->remove();
        fullScreenEditorOverlay->deleteLater();
    }
    // The small field turns editable in the redraw below; the focus moves there after it.
    // Tied to this object, the step is dropped when the workspace goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isGenerating) {
                promptTextFocusNode->requestFocus();
                return;
            }
            // The editor's field gave the focus up when it went; neither question field keeps it.
            promptTextFocusNode->unfocus();
            fullScreenEditorFocusNode->unfocus();
        },
        Qt::QueuedConnection);
    setState([this] {
        fullScreenEditorOverlay = nullptr;
        isFullScreenEditorVisible = false;
    });
}

} // namespace tavrin
