#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <optional>
#include <type_traits>

namespace tavrin {

// Thrown out of a wait whose owner was destroyed meanwhile. It unwinds the waiting operation
// and every operation of the same owner that waits on it, so none of them touches what is
// gone; the outermost one ends quietly (endsWithOwner). Deliberately not a std::exception and
// not a Failure: no handler that reports a failure to the user may catch it on the way out.
struct OwnerGone
{
};

// Waits for `task` and gives its result, or throws OwnerGone when `owner` no longer exists by
// then, whether the task returned or threw. QCoro does not cancel a waiting task when its
// owner goes, so every wait of an operation passes through here rather than a check written
// after it.
template <typename T>
QCoro::Task<T> guarded(QObject* owner, QCoro::Task<T> task)
{
    const QPointer<QObject> alive(owner);
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!alive)
                throw OwnerGone();
            throw;
        }
        if (!alive)
            throw OwnerGone();
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            if (!alive)
                throw OwnerGone();
            throw;
        }
        if (!alive)
            throw OwnerGone();
        co_return std::move(*result);
    }
}

namespace detail {
template <typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>)
        co_await future;
    else
        co_return co_await future;
}
} // namespace detail

// The same for work on another thread: the result arrives on the owner's thread.
template <typename T>
QCoro::Task<T> guarded(QObject* owner, QFuture<T> future)
{
    return guarded(owner, detail::awaitFuture(std::move(future)));
}

// Runs an operation of `owner` to its end for a caller outside it: when the owner went away
// during the operation, the caller gets `whenGone` instead of an exception it cannot know.
template <typename T>
QCoro::Task<T> endsWithOwner(QCoro::Task<T> operation, T whenGone)
{
    try {
        co_return co_await std::move(operation);
    } catch (const OwnerGone&) {
    }
    co_return whenGone;
}

inline QCoro::Task<> endsWithOwner(QCoro::Task<> operation)
{
    try {
        co_await std::move(operation);
    } catch (const OwnerGone&) {
    }
}

} // namespace tavrin
