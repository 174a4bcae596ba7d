/*
 * Checks how a listener's default methods hand a press down from the three-argument form to the
 * two-argument one and then to the one with the id alone, and that an override on the way ends the
 * chain. Calls go through the base type, as a button would make them, and the overrides record
 * what arrives.
 */
#include "widgets/ButtonListener.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
namespace {

// Overriding one form of ButtonPress hides the other overloads of that name, so the using
// declaration brings them back into view.
class RecordingListener : public ButtonListener {
public:
    void ButtonPress(int id) override { mCalls.push_back("press " + std::to_string(id)); }
    void ButtonDepress(int id, int button) override
    {
        mCalls.push_back("depress " + std::to_string(id) + " " + std::to_string(button));
    }
    using ButtonListener::ButtonPress;
    std::vector<std::string> mCalls;
};

// Overrides the middle form without passing the call on, so the inherited "press" entry must not
// appear.
class ClickCountingListener : public RecordingListener {
public:
    void ButtonPress(int id, int clicks) override
    {
        mCalls.push_back("clicks " + std::to_string(id) + " " + std::to_string(clicks));
    }
    using RecordingListener::ButtonPress;
};

TEST(ButtonListener, PressesReachTheShorterFormsThroughTheDefaults)
{
    RecordingListener listener;
    ButtonListener& asListener = listener;
    asListener.ButtonPress(7, 1, 2);
    asListener.ButtonPress(8, 1);
    asListener.ButtonDepress(9, 0);
    // Nothing overrides these five, so they run the defaults and must leave no entry.
    asListener.ButtonDownTick(1);
    asListener.ButtonMouseEnter(1);
    asListener.ButtonMouseLeave(1);
    asListener.ButtonMouseMove(1, 2, 3);
    asListener.ButtonMouseDrag(1, 2, 3);
    EXPECT_EQ(listener.mCalls, (std::vector<std::string>{"press 7", "press 8", "depress 9 0"}));

    ClickCountingListener counting;
    static_cast<ButtonListener&>(counting).ButtonPress(5, 2, 2);
    EXPECT_EQ(counting.mCalls, std::vector<std::string>{"clicks 5 2"}) << "an override stops the chain";
}

} // namespace
} // namespace Lume
