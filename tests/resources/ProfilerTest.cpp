/*
 * Drives the profiler with clocks that move only as the test dictates, so every duration can be
 * checked exactly. Each test goes through Start, pairs of BeginSection and EndSection with clock
 * steps between them, and Stop, and then reads the sections, the total or the report text. The
 * profiler is static and its state outlives a test, so the fixture stops it if it is still active.
 */
#include "resources/Profiler.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

// A counter of 1000 ticks per second that moves one tick every time it is read,
// so that the time spent totalling events is visible.
class SteppingClock final : public Platform::Clock {
public:
    // Reading Ticks leaves the counter where it is; only HighResCounter steps it. One tick is a
    // millisecond here, so Sleep adds ms unchanged.
    uint32_t Ticks() override { return uint32_t(mCounter); }
    uint64_t HighResCounter() override { return mCounter++; }
    uint64_t HighResFrequency() override { return 1000; }
    void Sleep(uint32_t ms) override { mCounter += ms; }

    uint64_t mCounter = 0;
};

class ProfilerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so this Stop still reads the fake clock.
    void TearDown() override
    {
        if (Profiler::IsActive())
            Profiler::Stop();
    }

    // The clock is declared before the scope that refers to it, and so outlives it.
    Platform::FakeClock mClock;
    Platform::ScopedClock mScope{mClock};
};

// The shared section is open from 0 to 10 and entered twice. Kept apart, the two names would give
// 5 and 8.
TEST_F(ProfilerTest, NamesDifferingInCaseShareOneSection)
{
    Profiler::Start(false);
    Profiler::BeginSection("A");
    mClock.Advance(2);
    Profiler::BeginSection("a");
    mClock.Advance(3);
    Profiler::EndSection("A");
    mClock.Advance(5);
    Profiler::EndSection("a");
    Profiler::Stop();
    ASSERT_EQ(Profiler::Sections().size(), 1u);
    const ProfilerSection& section = Profiler::Sections().begin()->second;
    EXPECT_EQ(section.calls, 2);
    EXPECT_DOUBLE_EQ(section.totalMs, 10.0);
    EXPECT_DOUBLE_EQ(section.longest, 10.0);
    EXPECT_FALSE(Profiler::IsActive());
}

// Each round opens the section twice at the same moment, but only the outer run counts: 4 + 7 =
// 11, not 22. The total adds both pauses, 4 + 100 + 7 + 100 = 211, so the share is 5.21 percent,
// and the average is 11 over 4 calls. The unmatched end leaves no section behind.
TEST_F(ProfilerTest, NestedRunsAddOnlyTheOutermost)
{
    Profiler::Start(false);
    for (const uint32_t length : {4u, 7u}) {
        Profiler::BeginSection("draw");
        Profiler::BeginSection("draw");
        mClock.Advance(length);
        Profiler::EndSection("draw");
        Profiler::EndSection("draw");
        mClock.Advance(100);
    }
    Profiler::EndSection("never begun");
    Profiler::Stop();
    ASSERT_EQ(Profiler::Sections().size(), 1u);
    const ProfilerSection& section = Profiler::Sections().at("DRAW");
    EXPECT_EQ(section.calls, 4);
    EXPECT_EQ(section.depth, 0);
    EXPECT_DOUBLE_EQ(section.totalMs, 11.0);
    EXPECT_DOUBLE_EQ(section.longest, 7.0);
    EXPECT_EQ(Profiler::ResultsText(), "Total Time: 211.00\n"
                                       "draw (4 calls, %5.21 time): 11.00 (2.75 avg, 7.00 longest)\n");
}

TEST_F(ProfilerTest, StartThenStopMeasuresOnlyTheTotal)
{
    Profiler::Start(false);
    EXPECT_TRUE(Profiler::IsActive());
    mClock.Advance(25);
    Profiler::Stop();
    EXPECT_DOUBLE_EQ(Profiler::TotalMs(), 25.0);
    EXPECT_TRUE(Profiler::Sections().empty());

    Profiler::Start(true);
    EXPECT_FALSE(Profiler::IsActive()) << "keepInactive leaves the flag as it was";
}

TEST_F(ProfilerTest, EventsWhileInactiveAreNotRecorded)
{
    Profiler::BeginSection("idle");
    Profiler::EndSection("idle");
    Profiler::Start(true);
    Profiler::BeginSection("idle");
    Profiler::EndSection("idle");
    Profiler::Stop();
    EXPECT_TRUE(Profiler::Sections().empty());
}

// The second Start drops the begun "open", so its end has no partner and only "later" is left to
// total.
TEST_F(ProfilerTest, StartBetweenBeginAndEndDefersTotallingToStop)
{
    Profiler::Start(false);
    Profiler::BeginSection("open");
    Profiler::Start(false);
    Profiler::EndSection("open");
    Profiler::BeginSection("later");
    mClock.Advance(3);
    Profiler::EndSection("later");
    EXPECT_TRUE(Profiler::Sections().empty()) << "nothing is totalled before Stop";
    Profiler::Stop();
    ASSERT_EQ(Profiler::Sections().size(), 1u);
    EXPECT_DOUBLE_EQ(Profiler::Sections().at("later").totalMs, 3.0);
}

// The extra end of "s" arrives while "s" is closed and must not count against its next run, which
// still adds its full 6.
TEST_F(ProfilerTest, StrayEndDoesNotBreakLaterRuns)
{
    Profiler::Start(false);
    Profiler::BeginSection("s");
    Profiler::EndSection("s");
    Profiler::BeginSection("x");
    Profiler::EndSection("s");
    Profiler::EndSection("x");
    Profiler::BeginSection("s");
    mClock.Advance(6);
    Profiler::EndSection("s");
    Profiler::Stop();
    EXPECT_EQ(Profiler::Sections().at("s").calls, 2);
    EXPECT_DOUBLE_EQ(Profiler::Sections().at("s").totalMs, 6.0);
}

TEST_F(ProfilerTest, TotallingTimeIsTakenOutOfTheTotal)
{
    // This scope lies over the fixture's and ends first. The expected figures depend on the exact
    // number of counter reads, so one more or fewer in the profiler changes them.
    SteppingClock stepping;
    Platform::ScopedClock scope(stepping);
    Profiler::Start(false);         // reads 0
    Profiler::BeginSection("step"); // 1
    Profiler::EndSection("step");   // 2, then totalling reads 3 and 4
    Profiler::Stop();               // end at 5
    // 5 ticks from start to end, 1 of them spent totalling.
    EXPECT_DOUBLE_EQ(Profiler::TotalMs(), 4.0);
    EXPECT_DOUBLE_EQ(Profiler::Sections().at("step").totalMs, 1.0);
}

} // namespace
} // namespace Lume
