/*
 * Tests how ScopedLock takes and releases a CriticalSection, within one thread and between two.
 * Two of the tests ask from a helper thread whether the section is free, since the owning thread
 * could simply enter it again. The third holds the section while a second thread waits, and
 * watches a flag which that thread sets after getting in.
 */
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace Lume {
namespace {

bool OtherThreadCanTake(CriticalSection& section)
{
    bool taken = false;
    std::thread other([&] {
        taken = section.try_lock();
        // The thread that took the section gives it back before it ends, so the probe leaves the
        // section as it found it.
        if (taken)
            section.unlock();
    });
    other.join();
    return taken;
}

TEST(ScopedLock, IsReentrantForItsThread)
{
    CriticalSection section;
    {
        ScopedLock outer(section);
        ScopedLock inner(&section);
        EXPECT_FALSE(OtherThreadCanTake(section));
    }
    EXPECT_TRUE(OtherThreadCanTake(section)) << "both levels must be released";
}

TEST(ScopedLock, IsReleasedByAnException)
{
    CriticalSection section;
    EXPECT_THROW(
        {
            ScopedLock lock(section);
            throw std::runtime_error("leaving the scope");
        },
        std::runtime_error);
    EXPECT_TRUE(OtherThreadCanTake(section));
}

TEST(ScopedLock, BlocksASecondThreadUntilReleased)
{
    CriticalSection section;
    std::atomic<bool> entered{false};
    // Declared outside the locked block because the join has to come after the release; joining
    // inside it would deadlock.
    std::thread other;
    {
        ScopedLock lock(section);
        other = std::thread([&] {
            ScopedLock otherLock(section);
            entered = true;
        });
        // Give the other thread every chance to get in; it must not.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered.load());
    }
    other.join();
    EXPECT_TRUE(entered.load());
}

} // namespace
} // namespace Lume
