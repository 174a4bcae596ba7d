// The scene progress bar: which part of which image goes where, for each
// direction of filling, and what odd values and missing images draw.
#include "graphics/Graphics.h"
#include "scene/ProgressBarWidget.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Lume {
namespace {

using TestSupport::RecordingImage;
using Calls = std::vector<std::string>;

// One stretched draw as the recording destination logs it, in a 640 x 480 clip, untinted.
std::string Stretch(const std::string& dest, const std::string& src)
{
    return "StretchBlt(" + dest + " " + src + " 0,0,640,480 255,255,255,255 0 0)";
}

class ProgressBarTest : public ::testing::Test {
protected:
    // Sizes tell the images apart in the log.
    RecordingImage mBackground{210, 30};
    RecordingImage mOverlay{220, 40};
    RecordingImage mDest{640, 480};
    Graphics mGraphics{&mDest};
};

TEST_F(ProgressBarTest, FillsFromTheLeftFromTheRightOrUpward)
{
    RecordingImage wide(200, 20);
    RecordingImage tall(30, 100);
    // Lengths follow from length * value / total. A third of 200 is 66.67: filled from the left,
    // the part is a whole 66 pixels; filled from the right, it keeps its width of 66.6667 while
    // its start is a whole 133, drawn at 10 + 133 = 143. Upward, a quarter of 100 is 25, so the
    // part starts at row 75 and lands at 5 + 75 = 80.
    struct Case {
        const char* what;
        Image* bar;
        bool horizontal, fromRight;
        float total, value;
        std::string bar_dest, bar_src; // empty: no bar part
        // Whole pixels, rounded down: 66 for a third of 200, even where the drawn part is 66.6667
        // wide.
        int filled;
    } cases[] = {
        {"left third", &wide, true, false, 3, 1, "10,5,66,20", "0,0,66,20", 66},
        {"right third", &wide, true, true, 3, 1, "143,5,66.6667,20", "133,0,66.6667,20", 66},
        {"upward quarter", &tall, false, false, 4, 1, "10,80,30,25", "0,75,30,25", 25},
        {"upward ignores from the right", &tall, false, true, 4, 1, "10,80,30,25", "0,75,30,25", 25},
        {"full", &wide, true, false, 3, 3, "10,5,200,20", "0,0,200,20", 200},
        {"empty", &wide, true, false, 3, 0, "", "", 0},
        {"empty from the right", &wide, true, true, 3, 0, "", "", 0},
        {"empty upward", &tall, false, false, 3, 0, "", "", 0},
        {"total 0", &wide, true, false, 0, 1, "", "", 0},
        {"total below 0", &tall, false, false, -2, 1, "", "", 0},
    };
    for (const Case& c : cases) {
        // All cases draw to the same destination, so the log of the case before has to go first.
        mDest.mCalls.clear();
        ProgressBarWidget bar(c.total, c.value, c.horizontal);
        bar.SetFromRight(c.fromRight);
        bar.SetBarImage(c.bar);
        bar.SetBackgroundImage(&mBackground);
        bar.SetOverlayImage(&mOverlay);
        bar.DrawAt(&mGraphics, 10, 5);
        // The bar image alone sets the area. Background and overlay are stretched over it whatever
        // their own sizes.
        const std::string area =
            "10,5," + std::to_string(c.bar->GetWidth()) + "," + std::to_string(c.bar->GetHeight());
        // The order of the log is the order of layers: background, filled part, overlay. An empty
        // bar still draws the first and the last.
        Calls expected = {Stretch(area, "0,0,210,30")};
        if (!c.bar_dest.empty())
            expected.push_back(Stretch(c.bar_dest, c.bar_src));
        expected.push_back(Stretch(area, "0,0,220,40"));
        EXPECT_EQ(mDest.mCalls, expected) << c.what;
        EXPECT_EQ(bar.GetFilledLength(), c.filled) << c.what;
        EXPECT_EQ(bar.GetBarLength(), c.horizontal ? c.bar->GetWidth() : c.bar->GetHeight()) << c.what;
    }
}

// Only the translation of the matrix counts; the scale of 3 leaves the size at 200 x 20. Half the
// size is taken off: 400 - 100 = 300 and 300 - 10 = 290. Fractions are cut toward zero: -0.5 - 100
// = -100.5 gives -100, and 10.5 - 10 = 0.5 gives 0.
TEST_F(ProgressBarTest, DrawCentresTheBarOnTheTranslation)
{
    RecordingImage image(200, 20);
    ProgressBarWidget bar(2, 2, true);
    bar.SetBarImage(&image);
    LumeTransform2D m = MakeScaleTransform(3, 3);
    m.SetTranslation(400, 300);
    bar.Draw(&mGraphics, m);
    m.SetTranslation(-0.5f, 10.5f);
    bar.Draw(&mGraphics, m);
    EXPECT_EQ(mDest.mCalls,
              (Calls{Stretch("300,290,200,20", "0,0,200,20"), Stretch("-100,0,200,20", "0,0,200,20")}));
}

TEST_F(ProgressBarTest, ValuesStayWithinZeroAndTheTotal)
{
    struct Case {
        float set, stored;
    } cases[] = {{5, 3}, {-1, 0}, {2.5f, 2.5f}, {0, 0}, {NAN, 0}};
    for (const Case& c : cases) {
        // Starts at 1, which no case sets, so an equal value never hides the limiting.
        ProgressBarWidget bar(3, 1, true);
        bar.SetValue(c.set);
        EXPECT_EQ(bar.mValue, c.stored) << c.set;
    }
    // An equal value changes nothing, even one beyond the total set directly.
    ProgressBarWidget bar(3, true);
    bar.mValue = 7;
    bar.SetValue(7);
    EXPECT_EQ(bar.mValue, 7);
    EXPECT_EQ(bar.GetTotal(), 3);
}

// The bar image gives the widget its size, so a background and an overlay alone draw nothing
// through either drawing call.
TEST_F(ProgressBarTest, WithoutABarImageNothingIsDrawnAndTheGettersAnswerZero)
{
    ProgressBarWidget bar(3, 1, true);
    bar.SetBackgroundImage(&mBackground);
    bar.SetOverlayImage(&mOverlay);
    bar.DrawAt(&mGraphics, 0, 0);
    bar.Draw(&mGraphics, MakeTranslationTransform(100, 100));
    EXPECT_TRUE(mDest.mCalls.empty());
    EXPECT_EQ(bar.GetBarWidth(), 0);
    EXPECT_EQ(bar.GetBarHeight(), 0);
    EXPECT_EQ(bar.GetBarLength(), 0);
    EXPECT_EQ(bar.GetFilledLength(), 0);
}

// The part is 200 * 1 / 4 = 50 wide, still at 0,0 and still logged with the untinted colour.
TEST_F(ProgressBarTest, TimeColourAndTransformChangeNothingAndItCannotBeCloned)
{
    RecordingImage image(200, 20);
    ProgressBarWidget bar(4, 1, true);
    bar.SetBarImage(&image);
    bar.Update(10);
    bar.SetColor(Color(1, 2, 3, 4));
    bar.SetTransform(MakeTranslationTransform(50, 50));
    bar.DrawAt(&mGraphics, 0, 0);
    EXPECT_EQ(mDest.mCalls, (Calls{Stretch("0,0,50,20", "0,0,50,20")}));
    EXPECT_EQ(bar.Clone(), nullptr);
}

} // namespace
} // namespace Lume
