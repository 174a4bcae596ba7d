/*
 * Checks the timing helpers and the text of the performance report. The stopwatch test installs a
 * fake clock for its scope and moves it by hand, so durations can be compared exactly, while the
 * tick rate has to come out right although such a clock stands still. The report test needs no
 * clock, as it formats numbers given to it.
 */
#include "common/CpuTicks.h"
#include "common/PerfResults.h"
#include "common/StopWatch.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

TEST(StopWatch, MeasuresWhileRunningAndKeepsTheDurationOnceStopped)
{
    Platform::FakeClock clock(1000);
    Platform::ScopedClock scope(clock);
    StopWatch watch;
    EXPECT_EQ(watch.GetDuration(), 0.0);

    watch.Start();
    clock.Advance(25);
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 25.0);
    // Durations are in milliseconds with a fraction, so 500 microseconds add 0.5.
    clock.AdvanceMicros(500);
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 25.5);

    watch.Stop();
    clock.Advance(10);
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 25.5);
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 25.5) << "stopping a stopped watch changes nothing";

    // A restart begins from zero: the result is 3.0, not 25.5 + 3.
    watch.Start();
    clock.Advance(3);
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.GetDuration(), 3.0);
}

TEST(CpuTicks, RateIsPositiveStableAndIgnoresAnInstalledClock)
{
    // A fake clock never moves on its own; the measurement must not spin on it.
    Platform::FakeClock clock;
    Platform::ScopedClock scope(clock);
    const int64_t rate = GetCPUTicksPerSecond();
    EXPECT_GE(rate, 1);
    EXPECT_EQ(GetCPUTicksPerSecond(), rate);
    // Whole-number division, so the fraction is dropped.
    EXPECT_EQ(GetCPUTicksPerMicrosecond(), rate / 1000000);
}

TEST(GetPerfResults, FormatsTotalAndSections)
{
    struct Case {
        const char* label;
        PerfResults results;
        std::string expected;
    };
    // Long enough that a name cut to a fixed size would show.
    const std::string longName(600, 'n');
    // The share is the section's time over the total, 50 / 200 = 25 %, and the average is time
    // over calls, 50 / 3 = 16.67. The percent sign stands before the number. A zero total or call
    // count gives 0.00 instead of a division by zero.
    const Case cases[] = {
        {"no sections", {200.0, {}}, "Total Time: 200.00\n"},
        {"one section",
         {200.0, {{"Draw", 3, 50.0, 20.0}}},
         "Total Time: 200.00\nDraw (3 calls, %25.00 time): 50.00 (16.67 avg, 20.00 longest)\n"},
        {"sections in given order",
         {10.0, {{"b", 1, 1.0, 1.0}, {"a", 2, 4.0, 3.0}}},
         "Total Time: 10.00\nb (1 calls, %10.00 time): 1.00 (1.00 avg, 1.00 longest)\n"
         "a (2 calls, %40.00 time): 4.00 (2.00 avg, 3.00 longest)\n"},
        {"zero total and zero calls give zero shares",
         {0.0, {{"Idle", 0, 0.0, 0.0}}},
         "Total Time: 0.00\nIdle (0 calls, %0.00 time): 0.00 (0.00 avg, 0.00 longest)\n"},
        {"long names are kept whole",
         {1.0, {{longName, 1, 1.0, 1.0}}},
         "Total Time: 1.00\n" + longName + " (1 calls, %100.00 time): 1.00 (1.00 avg, 1.00 longest)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPerfResults(c.results), c.expected) << c.label;
}

} // namespace
} // namespace Lume
