#include "common/CpuTicks.h"

#include "platform/Clock.h"
#include "platform/TimeStampCounter.h"

#include <atomic>

namespace Lume {

namespace {
std::atomic<int64_t> gTicksPerSecond{0};

int64_t MeasureTicksPerSecond()
{
    // The real counter, not the installed clock: a fake clock would never let
    // the spin end, and the rate belongs to the hardware.
    Platform::SystemClock realClock;
    const uint64_t frequency = realClock.HighResFrequency();
    if (frequency == 0)
        return 0;
    const uint64_t target = realClock.HighResCounter() + frequency / 100;
    const uint64_t firstStamp = Platform::ReadTimeStampCounter();
    while (realClock.HighResCounter() < target) {
    }
    const uint64_t secondStamp = Platform::ReadTimeStampCounter();
    return int64_t(secondStamp - firstStamp) * 100;
}
} // namespace

int64_t GetCPUTicksPerSecond()
{
    int64_t rate = gTicksPerSecond.load();
    if (rate == 0) {
        rate = MeasureTicksPerSecond();
        if (rate <= 0)
            rate = 1;
        gTicksPerSecond.store(rate);
    }
    return rate;
}

int64_t GetCPUTicksPerMicrosecond()
{
    return gTicksPerSecond.load() / 1000000;
}

} // namespace Lume
