#include "common/debug_console.h"
#include "common/failure.h"
#include "history/prompt_history_operations.h"
#include "settings/settings_operations.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

using namespace std::chrono_literals;

namespace tavrin {

QCoro::Task<> MyHomePageState::_handleWindowClose()
{
    return endsWithOwner(saveAndCloseWindow());
}

QCoro::Task<> MyHomePageState::saveAndCloseWindow()
{
    console::writeLine(u"Window close requested. Saving state..."_qs);

    if (promptDisplayFocusNode->hasFocus()) {
        // Its focus listener writes the edit back.
        promptDisplayFocusNode->unfocus();
    } else {
        co_await guarded(this, _saveEditedPrompt());
    }
    co_await guarded(this, m_platform.pause(50ms));
    // The edit is written on a worker: it must be on the disk before the window goes. When it
    // cannot be, the window stays with the failure on show, once: a second close goes, or a
    // full disk would keep the user from ever closing.
    const quint64 revision = promptDisplayController->revision();
    if (!co_await guarded(this, m_history->writeBackEdit()) && m_closeKeptOpenFor != revision) {
        m_closeKeptOpenFor = revision;
        console::writeLine(u"Unsaved prompt edit: the window stays open."_qs);
        m_platform.showMessage(u"保存改动失败: "_qs + m_history->lastWriteFailure()
                                   + u"。窗口没有关闭，再次关闭将放弃这些改动。",
                               MessageTone::error, 8s);
        co_return;
    }

    if (m_platform.isClosePreventionOn()) {
        console::writeLine(u"Close event already prevented. Skipping save or force closing might be needed."_qs);
        co_return;
    }
    try {
        m_platform.setClosePrevention(true);
        co_await guarded(this, m_settings->storeSettings());
        console::writeLine(u"State saved successfully on close."_qs);
    } catch (const Failure& failure) {
        console::writeLine(u"Error saving state on window close: "_qs + failure.description());
    }
    // A failed save never keeps the user from closing. The window takes the state with it, and
    // nothing of the state is touched after this.
    co_await m_platform.destroyWindow();
}

} // namespace tavrin
