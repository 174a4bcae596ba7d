/*
 * Pins the arithmetic of a hand-driven clock, its 32-bit wrap, and the swapping of the global
 * clock for a scope, then checks the system clock across a real sleep.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace Lume::Platform {
namespace {

TEST(FakeClock, AdvancesOnlyWhenToldOrWhenSleeping)
{
    FakeClock clock(100);
    EXPECT_EQ(clock.Ticks(), 100u);
    clock.Advance(25);
    EXPECT_EQ(clock.Ticks(), 125u);
    clock.Sleep(10);
    EXPECT_EQ(clock.Ticks(), 135u);
    // 135 ticks are 135000 counts at 1000000 a second, so one tick is a millisecond.
    EXPECT_EQ(clock.HighResCounter(), 135000u);
    EXPECT_EQ(clock.HighResFrequency(), 1000000u);
}

TEST(FakeClock, TicksWrapAt32Bits)
{
    FakeClock clock(0xFFFFFFF0u);
    clock.Advance(0x20);
    EXPECT_EQ(clock.Ticks(), 0x10u);
    // Elapsed time across the wrap is still the plain unsigned difference.
    EXPECT_EQ(uint32_t(clock.Ticks() - 0xFFFFFFF0u), 0x20u);
}

TEST(Clock, ScopedClockInstallsAndRestores)
{
    Clock* before = &GetClock();
    {
        FakeClock fake(42);
        // Declared after the fake, so the old clock is back before the fake is destroyed.
        ScopedClock scope(fake);
        EXPECT_EQ(&GetClock(), &fake);
        GetClock().Sleep(8);
        EXPECT_EQ(fake.Ticks(), 50u);
    }
    EXPECT_EQ(&GetClock(), before);
}

TEST(SystemClock, MovesForward)
{
    SystemClock clock;
    const uint64_t start = clock.HighResCounter();
    clock.Sleep(2);
    EXPECT_GT(clock.HighResCounter(), start);
}

} // namespace
} // namespace Lume::Platform
