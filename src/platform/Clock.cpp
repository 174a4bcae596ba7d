/*
 * Serves time through one process-wide clock pointer, where null stands for the system clock.
 * SystemClock derives both ticks and counter from the same steady nanosecond source.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace Lume::Platform {

namespace {
SystemClock gSystemClock;
std::atomic<Clock*> gClock{nullptr};

uint64_t SteadyNanos()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

int64_t Clock::UnixTime()
{
    return int64_t(std::time(nullptr));
}

uint32_t SystemClock::Ticks()
{
    // The cast keeps the low 32 bits, so ticks wrap after about 49.7 days.
    return uint32_t(SteadyNanos() / 1000000);
}

uint64_t SystemClock::HighResCounter()
{
    return SteadyNanos();
}

uint64_t SystemClock::HighResFrequency()
{
    return 1000000000;
}

void SystemClock::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& GetClock()
{
    Clock* clock = gClock.load();
    return clock ? *clock : gSystemClock;
}

void SetClock(Clock* clock)
{
    gClock.store(clock);
}

// Nested scopes must end in reverse order, or an older pointer is put back.
ScopedClock::ScopedClock(Clock& clock) : mPrevious(gClock.exchange(&clock)) {}

ScopedClock::~ScopedClock()
{
    gClock.store(mPrevious);
}

} // namespace Lume::Platform
