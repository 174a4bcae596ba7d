/*
 * Checks the small debug images for frame rate, mouse position and demo time: their text, when
 * they are redrawn and where they sit on the screen. The overlays get fonts and images from
 * factories passed to the constructor; the fixture's font factory keeps a pointer to each font so
 * that tests can read what was drawn. Time comes from a fake clock, which makes redraw moments
 * exact.
 */
#include "app/DebugOverlays.h"

#include "graphics/MemoryImage.h"
#include "platform/Clock.h"

#include "support/FakeFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Lume {
namespace {

class DebugOverlaysTest : public ::testing::Test {
protected:
    DebugOverlaysTest()
        : mOverlays(
              [this] {
                  auto font = std::make_unique<TestSupport::FakeFont>();
                  // Only an observing pointer is kept, since ownership goes to the overlays.
                  // mFonts is declared before mOverlays so that it exists whenever this factory
                  // runs.
                  mFonts.push_back(font.get());
                  return font;
              },
              [](int width, int height) {
                  auto image = std::make_unique<MemoryImage>(nullptr);
                  image->Create(width, height);
                  return image;
              })
    {
    }

    // The text last drawn into an image, from the font that drew it.
    std::wstring LastText(size_t font) const
    {
        return mFonts.at(font)->mDrawn.empty() ? L"" : mFonts.at(font)->mDrawn.back().text;
    }

    Platform::FakeClock mClock{50000};
    Platform::ScopedClock mClockScope{mClock};
    std::vector<TestSupport::FakeFont*> mFonts;
    DebugOverlays mOverlays;
};

TEST_F(DebugOverlaysTest, FrameRateIsFramesOverTheSecondThatPassed)
{
    struct Case {
        int frames;
        const wchar_t* shown;
    };
    for (const Case& c : {Case{60, L"FPS: 60"}, Case{59, L"FPS: 59"}}) {
        SCOPED_TRACE(c.frames);
        // Restarting makes the next draw show 0 at once and begins a new second for each case.
        mOverlays.RestartFrameRate();
        mOverlays.DrawFrameRate();
        EXPECT_EQ(LastText(0), L"FPS: 0");
        const size_t drawsAtStart = mFonts[0]->mDrawn.size();
        // All frames but the last inside the second; the last lands on 1000.0 ms.
        for (int frame = 1; frame < c.frames; ++frame) {
            mClock.AdvanceMicros(1000000 / c.frames);
            mOverlays.DrawFrameRate();
        }
        EXPECT_EQ(mFonts[0]->mDrawn.size(), drawsAtStart);
        // Adds what integer division dropped. For 60 frames, 59 steps of 16666 make 983294
        // microseconds, and the last step of 16706 completes exactly 1000000.
        mClock.AdvanceMicros(1000000 - uint64_t(1000000 / c.frames) * uint64_t(c.frames - 1));
        mOverlays.DrawFrameRate();
        EXPECT_EQ(LastText(0), c.shown);
        EXPECT_EQ(mOverlays.GetShownFrameRate(), c.frames);
    }
}

TEST_F(DebugOverlaysTest, EachRedrawFillsBlackWritesWhiteAndCountsAChange)
{
    mOverlays.DrawMousePosition(12, 345);
    MemoryImage* image = mOverlays.GetOverlayImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, 50);
    EXPECT_EQ(image->mHeight, 12 + 4);
    ASSERT_EQ(mFonts[0]->mDrawn.size(), 1u);
    const TestSupport::FakeFont::Drawn& call = mFonts[0]->mDrawn[0];
    EXPECT_EQ(call.text, L"12,345");
    EXPECT_EQ(call.x, 2);
    EXPECT_EQ(call.y, 10);
    EXPECT_EQ(call.color.ToARGB(), 0xFFFFFFFFu);
    const uint32_t* pixels = image->GetBits();
    EXPECT_EQ(pixels[0], 0xFF000000u);
    // The last pixel of the 50 x 16 image, so the fill is checked at both ends.
    EXPECT_EQ(pixels[15 * 50 + 49], 0xFF000000u);
    const int changes = image->mBitsChangedCount;

    mOverlays.DrawMousePosition(12, 345);
    EXPECT_EQ(mFonts[0]->mDrawn.size(), 2u) << "the mouse position is redrawn on every call";
    EXPECT_GT(image->mBitsChangedCount, changes);
    EXPECT_EQ(mOverlays.GetOverlayImage(), image);
}

TEST_F(DebugOverlaysTest, DemoTimeRedrawsOncePerSecondOfPlay)
{
    // One demo update counts as 10 ms: 372300 remaining updates are 3723 seconds, or 01:02:03. The
    // speed of 2.0 does not change the text, but halves the redraw interval to 500 ms, hence the
    // new draws at 500 and 1000 ms.
    mOverlays.DrawDemoTime(372300 + 50, 50, 10, 2.0);
    EXPECT_EQ(LastText(0), L"01:02:03");
    const std::vector<std::pair<uint32_t, size_t>> steps = {{499, 1}, {1, 2}, {250, 2}, {250, 3}};
    for (const auto& [advance, draws] : steps) {
        mClock.Advance(advance);
        mOverlays.DrawDemoTime(1000, 10, 10, 2.0);
        EXPECT_EQ(mFonts[0]->mDrawn.size(), draws) << "after " << advance << " ms";
    }
    EXPECT_EQ(LastText(0), L"00:00:09");
}

TEST_F(DebugOverlaysTest, ImagesSitInTheLowerRightCornerDemoTimeAbove)
{
    mOverlays.DrawMousePosition(0, 0);
    mOverlays.DrawDemoTime(0, 0, 10, 1.0);
    int x = 0;
    int y = 0;
    mOverlays.OverlayPosition(800, 600, x, y);
    EXPECT_EQ(x, 800 - 50 - 10);
    EXPECT_EQ(y, 600 - 16 - 10);
    mOverlays.DemoTimePosition(800, 600, x, y);
    EXPECT_EQ(x, 800 - 50 - 10);
    // The demo time ends 5 pixels above the other image: 553 + 16 = 569, against 574.
    EXPECT_EQ(y, 600 - 16 - 16 - 15);
}

TEST(DebugOverlaysNoFontTest, WithoutAFontTheImageIsABlackBar)
{
    DebugOverlays overlays(nullptr, [](int width, int height) {
        auto image = std::make_unique<MemoryImage>(nullptr);
        image->Create(width, height);
        return image;
    });
    overlays.DrawMousePosition(1, 2);
    ASSERT_NE(overlays.GetOverlayImage(), nullptr);
    // Without a font the text height is zero, leaving just the 4 pixels of padding.
    EXPECT_EQ(overlays.GetOverlayImage()->mHeight, 4);
    EXPECT_EQ(overlays.GetOverlayImage()->GetBits()[0], 0xFF000000u);
}

} // namespace
} // namespace Lume
