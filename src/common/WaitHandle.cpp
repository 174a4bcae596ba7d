/*
 * A flag under a mutex: Signal sets it and wakes all waiters, and Wait sleeps until it is set.
 */
#include "common/WaitHandle.h"

namespace Lume {

void WaitHandle::Signal()
{
    {
        const std::lock_guard<std::mutex> lock(mLock);
        mSignalled = true;
    }
    mChanged.notify_all();
}

bool WaitHandle::IsSignalled() const
{
    const std::lock_guard<std::mutex> lock(mLock);
    return mSignalled;
}

void WaitHandle::Wait() const
{
    std::unique_lock<std::mutex> lock(mLock);
    // The predicate covers a signal given before the wait and spurious wake-ups.
    mChanged.wait(lock, [this] { return mSignalled; });
}

} // namespace Lume
