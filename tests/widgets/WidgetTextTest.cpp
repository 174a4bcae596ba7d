/*
 * Checks the colour table, the text and number writers and the flag-driven layout of Widget
 * against values worked out by hand. The text tests share a fixture whose fake font stores each
 * drawn piece with its place and colour, so they need no pixels. The number test does read pixels,
 * drawing from a strip built in memory.
 */
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "support/FakeFont.h"
#include "widgets/Widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace Lume {
namespace {

const Color kRed(255, 0, 0, 255);
const Color kOpaqueBlack(0, 0, 0, 255);

bool Same(const Color& a, const Color& b)
{
    return a.mRed == b.mRed && a.mGreen == b.mGreen && a.mBlue == b.mBlue && a.mAlpha == b.mAlpha;
}

TEST(WidgetColors, TableGrowsWithBlackAndMissingEntriesReadBlack)
{
    Widget widget;
    widget.SetColor(5, kRed);
    ASSERT_EQ(widget.mColors.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Same(widget.GetColor(i), kOpaqueBlack)) << i;
    EXPECT_TRUE(Same(widget.GetColor(5), kRed));

    const int triples[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // SetColors replaces the table and can shrink it, here from six entries to three. Rows of
    // three numbers get alpha 255.
    widget.SetColors(triples, 3);
    ASSERT_EQ(widget.mColors.size(), 3u);
    EXPECT_TRUE(Same(widget.GetColor(1), Color(4, 5, 6, 255)));
    EXPECT_TRUE(Same(widget.GetColor(7), kOpaqueBlack));
    // The fallback counts only for a missing index: 7 lies past the end and gives red, while 2
    // exists and keeps its own colour.
    EXPECT_TRUE(Same(widget.GetColor(7, kRed), kRed));
    EXPECT_TRUE(Same(widget.GetColor(2, kRed), Color(7, 8, 9, 255)));

    const int quads[1][4] = {{1, 2, 3, 4}};
    widget.SetColors(quads, 1);
    EXPECT_TRUE(Same(widget.GetColor(0), Color(1, 2, 3, 4)));
    widget.SetColors(quads, 0);
    EXPECT_TRUE(widget.mColors.empty());
}

class CenteredLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWidget.mWidth = 100;
        mGraphics.SetFont(&mFont);
    }

    TestSupport::FakeFont mFont;
    Graphics mGraphics;
    Widget mWidget;
};

TEST_F(CenteredLine, CentresOnTheWidgetWidth)
{
    // The fake font makes four characters 40 wide, so x is (100 - 40) / 2 = 30. The y passed in is
    // the baseline: the box starts 10 above it and is 12 high.
    const TRect<int> box = mWidget.WriteCenteredLine(&mGraphics, 50, L"abcd");
    ASSERT_EQ(mFont.mDrawn.size(), 1u);
    EXPECT_EQ(mFont.mDrawn[0].x, 30);
    EXPECT_EQ(mFont.mDrawn[0].y, 50);
    EXPECT_EQ(box, TRect<int>(30, 40, 40, 12));
}

TEST_F(CenteredLine, ShadowComesFirstAndTheBoxCoversBoth)
{
    const Color text(10, 20, 30, 255);
    const Color shadow(0, 0, 0, 128);
    // The shadow is drawn first so that the text covers it. The box is the union of both: 40 x 12
    // grows by the offset to 42 x 14, and only the negative offset below moves its corner, from
    // (30, 40) to (28, 38).
    TRect<int> box = mWidget.WriteCenteredLine(&mGraphics, 50, L"abcd", text, shadow, TPoint<int>(2, 2));
    ASSERT_EQ(mFont.mDrawn.size(), 2u);
    EXPECT_EQ(mFont.mDrawn[0].x, 32);
    EXPECT_EQ(mFont.mDrawn[0].y, 52);
    EXPECT_TRUE(Same(mFont.mDrawn[0].color, shadow));
    EXPECT_EQ(mFont.mDrawn[1].x, 30);
    EXPECT_TRUE(Same(mFont.mDrawn[1].color, text));
    EXPECT_TRUE(Same(mGraphics.GetColor(), text));
    EXPECT_EQ(box, TRect<int>(30, 40, 42, 14));

    box = mWidget.WriteCenteredLine(&mGraphics, 50, L"abcd", text, shadow, TPoint<int>(-2, -2));
    EXPECT_EQ(box, TRect<int>(28, 38, 42, 14));
}

TEST_F(CenteredLine, WritersTurnColourCodesOnOnlyForTheCall)
{
    // Starts off, so a writer that left the flag on would be noticed; the red piece shows that it
    // was on during the call.
    mGraphics.mWriteColoredString = false;
    mWidget.WidgetWriteString(&mGraphics, L"^FF0000^ab", 0, 20, 100, -1);
    EXPECT_FALSE(mGraphics.mWriteColoredString);
    ASSERT_FALSE(mFont.mDrawn.empty());
    EXPECT_EQ(mFont.mDrawn.back().text, L"ab");
    EXPECT_TRUE(Same(mFont.mDrawn.back().color, kRed));
}

TEST(WidgetNumbers, DigitCounts)
{
    const std::pair<int, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {999, 3}, {1000, 4}, {-5, 1}};
    for (auto [value, digits] : cases)
        EXPECT_EQ(Widget::GetNumDigits(value), digits) << value;
}

TEST(WidgetNumbers, EachDigitIsItsOwnClippedCell)
{
    // Cell d of the strip is filled with the blue (d + 1) x 20.
    MemoryImage strip;
    strip.Create(100, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            strip.GetBits()[y * 100 + x] = 0xFF000000u | uint32_t(x / 10 + 1) * 20;
    strip.BitsChanged();
    MemoryImage target;
    target.Create(60, 10);
    std::fill(target.GetBits(), target.GetBits() + 600, 0xFF000000u);
    target.BitsChanged();

    Graphics g(&target);
    Widget widget;
    // Digit 4 takes cell 4, whose blue is 5 x 20, at x 3 to 12. A gap of 2 follows, then 0 at 15
    // to 24 and 7 at 27 to 36.
    widget.WriteNumberFromStrip(&g, 407, 3, 0, &strip, 2);
    const uint32_t expected[] = {0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0};
    for (int x = 0; x < int(std::size(expected)); ++x)
        EXPECT_NEAR(int(target.GetBits()[5 * 60 + x] & 0xFFFFFF), int(expected[x]) * 20, 2) << x;

    std::fill(target.GetBits(), target.GetBits() + 600, 0xFF000000u);
    target.BitsChanged();
    widget.WriteNumberFromStrip(&g, 0, 0, 0, &strip, 2);
    EXPECT_NEAR(int(target.GetBits()[0] & 0xFFFFFF), 20, 2);
    EXPECT_EQ(target.GetBits()[10] & 0xFFFFFF, 0u);
}

TEST(WidgetLayout, FlagsApplyInBitOrder)
{
    Widget parent;
    parent.mWidth = 400;
    parent.mHeight = 300;
    Widget widget, sibling;
    widget.Resize(7.0f, 8.0f, 30, 40);
    sibling.Resize(200.0f, 100.0f, 50, 60);
    Widget* w = &widget;
    Widget* s = &sibling;
    parent.AddWidget(w);
    parent.AddWidget(s);

    w->Layout((1 << 2) | (1 << 3) | (1 << 22) | (1 << 30), s, 1, 2, 3, 4);
    EXPECT_EQ(TRect<int>(int(w->mX), int(w->mY), w->mWidth, w->mHeight), TRect<int>(7, 8, 30, 40));

    // Bit 6 sets the width to 80 before bit 11 uses it to place the widget left of the sibling:
    // 200 - 80 + 5 = 125. The old width of 30 would give 175.
    w->Layout((1 << 6) | (1 << 11), s, 5, 0, 80, 0);
    EXPECT_EQ(int(w->mX), 125);
    EXPECT_EQ(w->mWidth, 80);

    w->Layout((1 << 6) | (1 << 7) | (1 << 20) | (1 << 21), &parent, 0, 0, 100, 50);
    EXPECT_EQ(TRect<int>(int(w->mX), int(w->mY), w->mWidth, w->mHeight), TRect<int>(150, 125, 100, 50));

    // Relative to the sibling: width 50 - 10 = 40, the same x, and y below it at 100 + 60 + 3 =
    // 163. The height stays 50 from the call before.
    w->Layout((1 << 9) | (1 << 12) | (1 << 16), s, 0, 3, -10, 0);
    EXPECT_EQ(TRect<int>(int(w->mX), int(w->mY), w->mWidth, w->mHeight), TRect<int>(200, 163, 40, 50));
    parent.RemoveWidget(w);
    parent.RemoveWidget(s);
}

} // namespace
} // namespace Lume
