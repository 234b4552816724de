/*
 * Suspends a test double's coroutine on a zero-length timer, then throws if the owner's token has
 * expired.
 */
#include "support/lifetime.h"

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace tavrin::test {

QCoro::Task<> nextTurn(std::weak_ptr<const int> owner)
{
    co_await QCoro::sleepFor(0ms);
    if (owner.expired())
        throw Failure(u"the test double was destroyed while it waited"_qs);
}

} // namespace tavrin::test
