#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

namespace tavrin {

void MyHomePageState::_showFullScreenPromptEditor()
{
    if (isFullScreenEditorVisible)
        return;
    setState([this] {
        fullScreenEditorOverlay = new OverlayHandle(this);
        isFullScreenEditorVisible = true;
    });
}

void MyHomePageState::_hideFullScreenPromptEditor()
{
    if (!isFullScreenEditorVisible)
        return;
    setState([this] {
        if (fullScreenEditorOverlay) {
            fullScreenEditorOverlay->remove();
            fullScreenEditorOverlay->deleteLater();
        }
        fullScreenEditorOverlay = nullptr;
        isFullScreenEditorVisible = false;
    });
}

} // namespace tavrin
