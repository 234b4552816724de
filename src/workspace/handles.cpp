/*
 * Keeps one focus flag and emits focusChanged only when it flips, so repeated calls stay silent.
 */
#include "workspace/handles.h"

namespace tavrin {

void FocusHandle::setHasFocus(bool hasFocus)
{
    if (hasFocus == m_hasFocus)
        return;
    m_hasFocus = hasFocus;
    Q_EMIT focusChanged(m_hasFocus);
}

void FocusHandle::unfocus()
{
    Q_EMIT unfocusRequested();
    setHasFocus(false);
}

} // namespace tavrin
