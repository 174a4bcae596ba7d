/*
 * Feeds window messages to the screen saver filter and checks after every step whether the message
 * was handled and how many close requests the host has received. A table of sequences runs through
 * one loop, and each sequence gets its own clock, host and filter, so move counts and remembered
 * positions do not carry over. The fake host answers from fixed values and records closes instead
 * of posting them. A second test covers what window creation does to the remembered cursor
 * position.
 */
#include "app/ScreenSaverFilter.h"

#include "platform/Clock.h"
#include "platform/Message.h"

#include <gtest/gtest.h>

#include <vector>

namespace Lume {
namespace {

// The fake host just compares these made-up addresses, so no window objects are needed.
const Platform::Window* const kMainWindow = reinterpret_cast<const Platform::Window*>(0x1000);
const Platform::Window* const kOtherWindow = reinterpret_cast<const Platform::Window*>(0x2000);

class FakeHost : public ScreenSaverHost {
public:
    bool IsMainWindow(const Platform::Window* window) override { return window == kMainWindow; }
    bool CursorScreenPosition(int& x, int& y) override
    {
        x = 5;
        y = 6;
        return true;
    }
    void PostClose(const Platform::Window* window) override { closes.push_back(window); }
    uint32_t LastMonitorPowerTick() override { return monitorPowerTick; }

    std::vector<const Platform::Window*> closes;
    uint32_t monitorPowerTick = 0;
};

// One injected message, the time it arrives and what the filter must answer.
struct Step {
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    bool handled;
    // A running total for the whole sequence, not the closes caused by this step alone.
    int closesAfter;
    const Platform::Window* window = kMainWindow;
    // Applied before the message is delivered, so the filter sees the later time.
    uint32_t advanceMs = 0;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    uint32_t monitorPowerTick = 0;
};

Step Move(int x, int y, bool handled, int closes)
{
    // The window and the time advance keep their defaults: the main window, with no time passing.
    return {WM_MOUSEMOVE, 0, MakeLParam(x, y), handled, closes};
}

TEST(ScreenSaverFilterTest, InjectedSequences)
{
    // In the second sequence creation remembers (5, 6) from the host, so the move to that point
    // does not count. The moves to x = 20, 21 and 22 are the three counted ones, their repeats are
    // swallowed without counting, and x = 23 closes.
    const std::vector<Sequence> sequences = {
        {"three moves are swallowed, the fourth ends the saver",
         {{WM_CREATE, 0, 0, false, 0},
          Move(10, 10, true, 0),
          Move(11, 10, true, 0),
          Move(12, 10, true, 0),
          Move(13, 10, false, 1),
          {WM_SYSCOMMAND, SC_CLOSE, 0, false, 1},
          Move(14, 10, false, 1)}},
        {"moves to the same position are swallowed and not counted",
         {{WM_CREATE, 0, 0, false, 0},
          Move(5, 6, true, 0),
          Move(20, 20, true, 0),
          Move(20, 20, true, 0),
          Move(20, 20, true, 0),
          Move(21, 20, true, 0),
          Move(21, 20, true, 0),
          Move(22, 20, true, 0),
          Move(23, 20, false, 1)},
         5000},
        {"the four system commands are swallowed",
         {{WM_SYSCOMMAND, SC_SCREENSAVE, 0, true, 0},
          {WM_SYSCOMMAND, SC_CLOSE, 0, true, 0},
          {WM_SYSCOMMAND, SC_NEXTWINDOW, 0, true, 0},
          {WM_SYSCOMMAND, SC_PREVWINDOW, 0, true, 0},
          {WM_SYSCOMMAND, SC_CLOSE + 1, 0, false, 0},
          {WM_SYSCOMMAND, SC_MONITORPOWER, 2, false, 0}}},
        {"an activation passes, a deactivation ends the saver",
         {{WM_ACTIVATEAPP, 1, 0, false, 0},
          {WM_ACTIVATE, 1, 0, false, 0},
          {WM_NCACTIVATE, 1, 0, false, 0},
          {WM_NCACTIVATE, 0, 0, false, 1}}},
        {"a key press right after a monitor-power command ends the saver, a move does not",
         {Move(1, 1, true, 0),
          Move(2, 1, true, 0),
          Move(3, 1, true, 0),
          Move(4, 1, false, 0),
          {WM_ACTIVATEAPP, 0, 0, false, 0},
          {WM_CLOSE, 0, 0, false, 0},
          {WM_KEYDOWN, 'A', 0, false, 1}},
         9500},
        {"the grace second after a monitor-power command runs out",
         {Move(1, 1, true, 0), Move(2, 1, true, 0), Move(3, 1, true, 0), Move(4, 1, false, 0),
          {WM_MOUSEMOVE, 0, MakeLParam(5, 1), false, 1, kMainWindow, 600}},
         9500},
        {"messages for another window pass",
         {{WM_KEYDOWN, 'A', 0, false, 0, kOtherWindow},
          {WM_LBUTTONDOWN, 0, 0, false, 0, kOtherWindow},
          {WM_RBUTTONDOWN, 0, 0, false, 1}}},
        {"button presses end the saver",
         {{WM_KEYUP, 'A', 0, false, 0}, {WM_MBUTTONDOWN, 0, 0, false, 1}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // The start value gives the monitor-power ticks their age: 9500 is 500 ms old, inside the
        // grace second, while 0 and 5000 are long past it. The step that advances 600 ms makes the
        // age 1100 ms, so its move closes the saver.
        Platform::FakeClock clock(10000);
        Platform::ScopedClock useClock(clock);
        FakeHost host;
        ScreenSaverFilter filter(host);
        host.monitorPowerTick = sequence.monitorPowerTick;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE(i);
            clock.Advance(step.advanceMs);
            // Starting at -1 proves that the 0 expected for a handled message was written by the
            // filter.
            int32_t result = -1;
            EXPECT_EQ(filter.Filter(step.message, step.wParam, step.lParam, result, step.window), step.handled);
            if (step.handled) {
                EXPECT_EQ(result, 0);
            }
            EXPECT_EQ(int(host.closes.size()), step.closesAfter);
        }
        // The counts alone would not reveal a close posted to the wrong window.
        for (const Platform::Window* closed : host.closes)
            EXPECT_EQ(closed, kMainWindow);
    }
}

TEST(ScreenSaverFilterTest, CreationRemembersTheCursorOnce)
{
    FakeHost host;
    ScreenSaverFilter filter(host);
    int32_t result = 0;
    filter.Filter(WM_CREATE, 0, 0, result, kMainWindow);
    EXPECT_EQ(filter.miLastMouseX, 5);
    EXPECT_EQ(filter.miLastMouseY, 6);
    // Moves the remembered position away from the host's 5, so a second creation that asked for
    // the cursor again would show up as 5 instead of 40.
    filter.miLastMouseX = 40;
    filter.Filter(WM_CREATE, 0, 0, result, kMainWindow);
    EXPECT_EQ(filter.miLastMouseX, 40);
}

} // namespace
} // namespace Lume
