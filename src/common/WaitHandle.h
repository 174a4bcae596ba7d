// A handle that one thread signals and others test or wait for, such as the
// end of a background job whose completion a demo records.
#pragma once

#include <condition_variable>
#include <mutex>

namespace Lume {

class WaitHandle {
public:
    WaitHandle() = default;
    WaitHandle(const WaitHandle&) = delete;
    WaitHandle& operator=(const WaitHandle&) = delete;

    // Stays signalled once set.
    void Signal();
    bool IsSignalled() const;
    // Returns once the handle is signalled; no time limit.
    void Wait() const;

private:
    mutable std::mutex mLock;
    mutable std::condition_variable mChanged;
    bool mSignalled = false;
};

} // namespace Lume
