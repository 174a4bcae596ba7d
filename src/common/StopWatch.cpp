/*
 * Remembers the counter at Start and converts the ticks since then to milliseconds; Start must
 * come before Measure, which does not test mRunning.
 */
#include "common/StopWatch.h"

#include "platform/Clock.h"

namespace Lume {

void StopWatch::Start()
{
    mRunning = true;
    mStart = int64_t(Platform::GetClock().HighResCounter());
}

void StopWatch::Measure()
{
    Platform::Clock& clock = Platform::GetClock();
    const int64_t elapsed = int64_t(clock.HighResCounter()) - mStart;
    // 5,000 ticks at 10,000,000 per second give 0.5 ms.
    mDuration = double(elapsed * 1000) / double(clock.HighResFrequency());
}

void StopWatch::Stop()
{
    if (!mRunning)
        return;
    Measure();
    mRunning = false;
}

double StopWatch::GetDuration()
{
    if (mRunning)
        Measure();
    return mDuration;
}

} // namespace Lume
