#pragma once

#include "common/failure.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace tavrin::test {

// Lets the coroutines of a test double tell, after a wait, whether the double still exists.
// QCoro does not cancel a waiting coroutine when its task is dropped, so a double destroyed
// by one test would otherwise be touched on the next test's turn of the event loop.
class Lifetime
{
public:
    std::weak_ptr<const int> watch() const { return m_token; }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

// Returns on a later turn of the event loop, as a real service answers; throws Failure when
// the double watched by `owner` has gone meanwhile, so the caller never touches it.
QCoro::Task<> nextTurn(std::weak_ptr<const int> owner);

} // namespace tavrin::test
