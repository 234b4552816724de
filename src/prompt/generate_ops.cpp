#include "workspace/my_home_page_state.h"

namespace tavrin {

QCoro::Task<> MyHomePageState::_generateAndSavePrompt()
{
    co_return;
}

} // namespace tavrin
