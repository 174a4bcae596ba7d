// The scroll bar driven through a real widget manager: thumb geometry, clamping,
// the repeats of a held track and a held arrow, dragging, and the arrow faces.
#include "widgets/ScrollListener.h"
#include "widgets/ScrollbarWidget.h"

#include "graphics/Graphics.h"
#include "support/RecordingImage.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume {
namespace {

using TestSupport::RecordingImage;

// Keeps the notifications in order and without merging equal ones, so a test can tell one report
// of a value from two.
class ScrollLog : public ScrollListener {
public:
    void ScrollPosition(int id, double value) override { mCalls.push_back({id, value}); }
    std::vector<std::pair<int, double>> mCalls;
};

// Members are destroyed in reverse order, so mBar goes before the manager that may still hold it;
// TearDown therefore takes it out first. The listener is declared before the bar, which is given
// its address.
class ScrollbarTest : public ::testing::Test {
protected:
    // A vertical bar 20 wide: arrows of 20, a track of the given length.
    void Place(int track)
    {
        // The 40 extra are the two arrows: Place(200) makes a bar 240 high with the upper arrow at
        // y 0 to 19, the track at 20 to 219 and the lower arrow at 220 to 239.
        mBar.PlaceScrollbar(0, 0, 20, track + 40);
        mManager.AddWidget(&mBar);
    }
    void TearDown() override
    {
        // Tests that never call Place leave the bar without a parent, and then there is nothing to
        // remove.
        if (mBar.mParent != nullptr)
            mManager.RemoveWidget(&mBar);
    }
    void Press(int x, int y)
    {
        mManager.MouseMove(x, y);
        mManager.MouseDown(x, y, 1);
    }
    void Steps(int count)
    {
        // One UpdateFrame is one step of a held press, so the counts in the tests below are the
        // delays and repeat intervals in frames.
        for (int i = 0; i < count; ++i)
            mManager.UpdateFrame();
    }

    Testing::RecordingHost mHost;
    WidgetManager mManager{&mHost};
    ScrollLog mListener;
    ScrollbarWidget mBar{7, &mListener};
};

TEST_F(ScrollbarTest, ThumbGeometry)
{
    struct Case {
        double max, page, value;
        int track;
        int thumbLength, thumbOffset;
        bool atEnd, disabled;
        double clamped;
    };
    // The thumb takes the page's share of the track, 200 * 20 / 100 = 40, and its offset starts
    // after the upper arrow: 20 + 80 * (200 - 40) / (100 - 20) = 180. With max 1000 and page 1 the
    // share would be 0.1 pixel, so the minimum length of 8 applies. At 79.5 the bar already counts
    // as at its end, half a unit short of 80.
    const Case cases[] = {
        {100, 20, 80, 200, 40, 180, true, false, 80},
        {100, 20, 79.5, 200, 40, 179, true, false, 79.5},
        {100, 20, 0, 200, 40, 20, false, false, 0},
        {1000, 1, 0, 100, 8, 20, false, false, 0},
        // Nothing to scroll: value 0, thumb at the track's start.
        {10, 20, 5, 100, 0, 20, true, true, 0},
        {20, 20, 5, 100, 100, 20, true, true, 0},
        {0, 0, 0, 100, 100, 20, true, true, 0},
    };
    Place(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.page) + " " + std::to_string(c.value));
        mBar.PlaceScrollbar(0, 0, 20, c.track + 40);
        // The range goes in before the value because SetValue clamps against it: 5 with max 10 and
        // page 20 comes back as 0. The same bar serves every row, so each row must set all three.
        mBar.SetMaxValue(c.max);
        mBar.SetPageSize(c.page);
        mBar.SetValue(c.value);
        EXPECT_EQ(mBar.mValue, c.clamped);
        EXPECT_EQ(mBar.GetTrackLength(), c.track);
        EXPECT_EQ(mBar.GetThumbLength(), c.thumbLength);
        EXPECT_EQ(mBar.GetThumbOffset(), c.thumbOffset);
        EXPECT_EQ(mBar.IsAtEnd(), c.atEnd);
        EXPECT_EQ(mBar.mDisabled, c.disabled);
        EXPECT_EQ(mBar.mUpButton->mDisabled, c.disabled);
        EXPECT_EQ(mBar.mDownButton->mDisabled, c.disabled);
    }
}

// A value outside the range is reported twice, both times already clamped, while one inside it is
// reported once. The upper limit is max less page, here 100 - 20 = 80.
TEST_F(ScrollbarTest, ANewBarIsDisabledAndClampingTellsTwice)
{
    EXPECT_TRUE(mBar.mDisabled);
    EXPECT_TRUE(mBar.mUpButton->mDisabled);
    mBar.SetMaxValue(100);
    mBar.SetPageSize(20);
    EXPECT_FALSE(mBar.mDisabled);
    // Drops whatever the range setters reported, so that the comparison sees SetValue's calls
    // alone.
    mListener.mCalls.clear();
    mBar.SetValue(-5);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::pair<int, double>>{{7, 0.0}, {7, 0.0}}));
    mListener.mCalls.clear();
    mBar.SetValue(200);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::pair<int, double>>{{7, 80.0}, {7, 80.0}}));
    mListener.mCalls.clear();
    mBar.SetValue(30);
    mBar.ScrollToEnd();
    EXPECT_EQ(mListener.mCalls, (std::vector<std::pair<int, double>>{{7, 30.0}, {7, 80.0}}));
}

// Switching the option on acts at once, and a new bar has no range, so it hides together with its
// arrows. A page equal to the maximum, 30 of 30, also counts as nothing to scroll.
TEST_F(ScrollbarTest, HideWhenUnneededFollowsTheRange)
{
    mBar.SetHideWhenUnneeded(true);
    EXPECT_FALSE(mBar.mVisible);
    EXPECT_FALSE(mBar.mDownButton->mVisible);
    mBar.SetMaxValue(30);
    mBar.SetPageSize(20);
    EXPECT_TRUE(mBar.mVisible);
    EXPECT_TRUE(mBar.mUpButton->mVisible);
    mBar.SetPageSize(30);
    EXPECT_FALSE(mBar.mVisible);
    // Switching the option off does not show a hidden bar again.
    mBar.SetHideWhenUnneeded(false);
    EXPECT_FALSE(mBar.mVisible);
}

// The press itself scrolls one page, the first repeat comes on the 25th frame and the next ones
// every 5 frames. The same must hold for each of the three button codes.
TEST_F(ScrollbarTest, HoldingTheTrackPagesUntilTheThumbIsUnderTheMouse)
{
    Place(200);
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    // Thumb 20 long at 2 * value + 20; the mouse at 190 is reached at value 80.
    for (int button : {1, -1, 3}) {
        SCOPED_TRACE(button);
        mBar.SetValue(0);
        mManager.MouseMove(10, 190);
        mManager.MouseDown(10, 190, button);
        EXPECT_EQ(mBar.mValue, 10);
        EXPECT_EQ(mBar.mUpdateMode, 2);
        Steps(24);
        EXPECT_EQ(mBar.mValue, 10);
        Steps(1);
        EXPECT_EQ(mBar.mValue, 20);
        Steps(5);
        EXPECT_EQ(mBar.mValue, 30);
        // Five more pages lead from 30 to 80 within 25 of these frames. At 70 the thumb covers y
        // 160 to 179 and the mouse at 190 is still below it; at 80 it covers 180 to 199, so paging
        // stops and the remaining frames change nothing.
        Steps(70);
        EXPECT_EQ(mBar.mValue, 80);
        EXPECT_EQ(mBar.mUpdateMode, 0);
        mManager.MouseUp(10, 190, button);
    }
    // Above the thumb it pages back and the release stops it.
    Press(10, 25);
    EXPECT_EQ(mBar.mValue, 70);
    EXPECT_EQ(mBar.mUpdateMode, 1);
    mManager.MouseUp(10, 25, 1);
    EXPECT_EQ(mBar.mUpdateMode, 0);
    // Thirty frames would bring two more pages, on the 25th and the 30th, if the release had not
    // ended the hold.
    Steps(30);
    EXPECT_EQ(mBar.mValue, 70);
}

// An arrow waits for the 25th frame like the track, but then scrolls on every frame: the press
// gives 1, and frames 25 to 100 add 76, which makes 77.
TEST_F(ScrollbarTest, HoldingAnArrowScrollsOneThenOnePerStep)
{
    Place(200);
    mBar.SetMaxValue(1000);
    mBar.SetPageSize(10);
    Press(10, 230);
    EXPECT_EQ(mBar.mValue, 1);
    Steps(100);
    EXPECT_EQ(mBar.mValue, 77);
    mManager.MouseUp(10, 230, 1);
    Press(10, 5);
    EXPECT_EQ(mBar.mValue, 76);
    Steps(25);
    EXPECT_EQ(mBar.mValue, 75);
    mManager.MouseUp(10, 5, 1);
}

// The press at 30 grips the thumb 10 pixels below its top, and that distance is kept: the mouse at
// 110 puts the top at 100, and (100 - 20) / 2 = 40. At 239 the top would be 229, past its last
// place at 180, so the value stops at 80.
TEST_F(ScrollbarTest, DraggingTheThumbMapsTheOffset)
{
    Place(200);
    mBar.SetMaxValue(100);
    mBar.SetPageSize(20);
    // Thumb 40 long at 20 + 2 * value.
    Press(10, 30);
    EXPECT_TRUE(mBar.mPressedOnThumb);
    EXPECT_EQ(mBar.mValue, 0);
    mManager.MouseMove(10, 110);
    EXPECT_DOUBLE_EQ(mBar.mValue, 40);
    mManager.MouseMove(10, 239);
    EXPECT_DOUBLE_EQ(mBar.mValue, 80);
    mManager.MouseUp(10, 239, 1);
    EXPECT_FALSE(mBar.mPressedOnThumb);
    // After the release a move must no longer drag, though it returns to where the drag began.
    mManager.MouseMove(10, 30);
    EXPECT_DOUBLE_EQ(mBar.mValue, 80);
}

// The page's share of the track is 8 * 1 / 1.5, about 5.3, which the minimum raises to 8, the
// whole track. That leaves no travel from which an offset could be turned into a value, so both
// the direct call and the drag must keep 0.25.
TEST_F(ScrollbarTest, AThumbFillingItsTrackLeavesTheValue)
{
    Place(8);
    mBar.SetMaxValue(1.5);
    mBar.SetPageSize(1);
    mBar.SetValue(0.25);
    EXPECT_EQ(mBar.GetThumbLength(), 8);
    mBar.SetThumbOffset(25);
    EXPECT_EQ(mBar.mValue, 0.25);
    Press(10, 23);
    mManager.MouseMove(10, 40);
    EXPECT_EQ(mBar.mValue, 0.25);
    mManager.MouseUp(10, 40, 1);
}

TEST_F(ScrollbarTest, TheTrackAndThumbDrawing)
{
    Place(100);
    mBar.SetMaxValue(100);
    mBar.SetPageSize(20);
    RecordingImage image(100, 200);
    Graphics g(&image);
    mBar.Draw(&g);
    // The two track pieces also cover the squares of the arrows: 0 to 20 above the thumb and 40 to
    // 140 below it, in a bar 140 high. The arrow faces are missing from the list because Draw on
    // the bar paints only track and thumb.
    const std::vector<std::string> expected = {
        "FillRect(0,0,20,20 232,232,232,255 0)",   "FillRect(0,20,20,20 212,212,212,255 0)",
        "FillRect(1,21,18,1 255,255,255,255 0)",   "FillRect(1,21,1,18 255,255,255,255 0)",
        "FillRect(0,39,20,1 0,0,0,255 0)",         "FillRect(19,20,1,20 0,0,0,255 0)",
        "FillRect(1,38,18,1 132,132,132,255 0)",   "FillRect(18,21,1,18 132,132,132,255 0)",
        "FillRect(0,40,20,100 232,232,232,255 0)",
    };
    EXPECT_EQ(image.mCalls, expected);
    // Setting the mode by hand stands for a held press below the thumb, which darkens only that
    // piece, the last one drawn.
    mBar.mUpdateMode = 2;
    RecordingImage held(100, 200);
    Graphics h(&held);
    mBar.Draw(&h);
    EXPECT_EQ(held.mCalls.back(), "FillRect(0,40,20,100 48,48,48,255 0)");
}

// Each arrow is four strips 1, 3, 5 and 7 pixels long, listed from the tip. Kind 0 takes its
// direction from the id and mHorizontal; kinds 1, 3 and 4 set it themselves, so id 1 with kind 1
// points up although id 1 alone points down. A pressed button moves the strips one pixel right and
// down, from 4,6 to 5,7.
TEST(ScrollbuttonTest, ArrowStrips)
{
    struct Case {
        int id, kind;
        bool horizontal, pressed, disabled;
        std::vector<std::string> strips;
    };
    const std::string black = " 0,0,0,255 0)";
    const std::string grey = " 132,132,132,255 0)";
    auto strips = [](const std::vector<std::string>& rects, const std::string& colour) {
        std::vector<std::string> out;
        for (const std::string& rect : rects)
            out.push_back("FillRect(" + rect + colour);
        return out;
    };
    const Case cases[] = {
        {0, 0, false, false, false, strips({"4,3,1,1", "3,4,3,1", "2,5,5,1", "1,6,7,1"}, black)},
        {1, 0, false, false, false, strips({"4,6,1,1", "3,5,3,1", "2,4,5,1", "1,3,7,1"}, black)},
        {1, 1, false, false, false, strips({"4,3,1,1", "3,4,3,1", "2,5,5,1", "1,6,7,1"}, black)},
        {0, 0, true, false, false, strips({"3,4,1,1", "4,3,1,3", "5,2,1,5", "6,1,1,7"}, black)},
        {1, 0, true, false, false, strips({"6,4,1,1", "5,3,1,3", "4,2,1,5", "3,1,1,7"}, black)},
        {1, 3, false, false, false, strips({"3,4,1,1", "4,3,1,3", "5,2,1,5", "6,1,1,7"}, black)},
        {1, 4, false, false, false, strips({"6,4,1,1", "5,3,1,3", "4,2,1,5", "3,1,1,7"}, black)},
        {1, 0, false, true, false, strips({"5,7,1,1", "4,6,3,1", "3,5,5,1", "2,4,7,1"}, black)},
        {0, 0, false, false, true, strips({"4,3,1,1", "3,4,3,1", "2,5,5,1", "1,6,7,1"}, grey)},
        // Held but disabled keeps the raised look.
        {0, 0, false, true, true, strips({"4,3,1,1", "3,4,3,1", "2,5,5,1", "1,6,7,1"}, grey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " kind " + std::to_string(c.kind) + (c.horizontal ? " h" : " v") +
                     (c.pressed ? " pressed" : "") + (c.disabled ? " disabled" : ""));
        ScrollbuttonWidget button(c.id, nullptr, c.kind);
        button.ResizeButton(0, 0, 11, 11);
        button.mHorizontal = c.horizontal;
        button.mDisabled = c.disabled;
        button.mIsDown = c.pressed;
        button.mIsOver = c.pressed;
        RecordingImage image(20, 20);
        Graphics g(&image);
        button.Draw(&g);
        // Stops the test before end() - 4 below could reach in front of the first call.
        ASSERT_GE(image.mCalls.size(), 5u);
        EXPECT_EQ(image.mCalls.front(), "FillRect(0,0,11,11 212,212,212,255 0)");
        EXPECT_EQ(std::vector<std::string>(image.mCalls.end() - 4, image.mCalls.end()), c.strips);
        const bool pressedLook = c.pressed && !c.disabled;
        // The raised look is the face, six edge calls and four strips; the pressed look has a
        // single DrawRect in place of the edges.
        EXPECT_EQ(image.mCalls.size(), pressedLook ? 6u : 11u);
        if (pressedLook) {
            // rfind with position 0 can match only at the start, so this compares the prefix and
            // leaves the rest of the recorded call open.
            EXPECT_EQ(image.mCalls[1].rfind("DrawRect(0,0,10,10 132,132,132,255", 0), 0u) << image.mCalls[1];
        }
    }
}

} // namespace
} // namespace Lume
