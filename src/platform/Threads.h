// The framework's locking primitives: a re-entrant critical section and a
// scope guard that releases it on every exit, exceptions included.
#pragma once

#include <mutex>

namespace Lume {

using CriticalSection = std::recursive_mutex;

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection* section) : mSection(section) { mSection->lock(); }
    explicit ScopedLock(CriticalSection& section) : ScopedLock(&section) {}
    ~ScopedLock() { mSection->unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* mSection;
};

} // namespace Lume
