/*
 * Draws image renderables into a destination that records each matrix blit, then compares the
 * recorded source, matrix, colour, mode and blend flag with hand-computed values. Time is
 * simulated: a draw moves a playing animation on by gFrameElapsedMs, which the fixture sets to 10
 * and a test may change before drawing. Some tests write fields directly to set up states that a
 * damaged save could leave. The last test leaves the recorder and compares real pixels from a
 * MemoryImage, because it is about how a palettized source is stored before a draw.
 */
#include "MatrixDestination.h"
#include "SavedCallsFixture.h"
#include "app/AppGlobals.h"
#include "graphics/FrameSource.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/TriangleFillTable.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace Lume {
namespace {

using SceneTest::SameRect;
using SceneTest::SheetImage;

class ImageExRenderableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFrameElapsedMs = 10;
        gStepMs = 10.0f;
    }
    // The timing values are globals shared by the whole test program, so they are put back for
    // whatever test runs next.
    void TearDown() override
    {
        gFrameElapsedMs = 0;
        gStepMs = 10.0f;
    }

    SceneTest::MatrixDestination mDestination;
    // Declared after mDestination because it is built from that member's address, and members are
    // initialised in declaration order.
    Graphics mGraphics{&mDestination};
};

TEST_F(ImageExRenderableTest, FaderAlphaDecidesWhetherAndHowTheImageIsTinted)
{
    SheetImage image(64, 64, 1, 1);
    struct Case {
        float alpha;
        bool useBaseColor;
        size_t blits;
        Color color;
    };
    // At 0.04 the image counts as invisible and gives no blit; at 0.96 it counts as opaque and the
    // set colour arrives unchanged. In between, the alpha is scaled and cut to an integer, 0.5 *
    // 255 = 127.5 giving 127, on white or, with the base colour switched on, on its red.
    const Case cases[] = {
        {0.04f, false, 0, Color()},
        {0.5f, false, 1, Color(255, 255, 255, 127)},
        {0.96f, false, 1, Color(10, 20, 30, 40)},
        {0.5f, true, 1, Color(255, 0, 0, 127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " base " << c.useBaseColor);
        // The destination outlives the loop, so blits of the previous case have to go before the
        // count is compared.
        mDestination.mBlits.clear();
        TImageExRenderable renderable(&image);
        renderable.SetColor(Color(10, 20, 30, 40));
        renderable.SetBaseColor(Color(255, 0, 0, 255));
        renderable.SetUseBaseColor(c.useBaseColor);
        renderable.GetFader()->SetAlpha(c.alpha);
        renderable.Draw(&mGraphics, LumeTransform2D());
        ASSERT_EQ(mDestination.mBlits.size(), c.blits);
        if (c.blits == 1) {
            EXPECT_EQ(mDestination.mBlits[0].color, c.color);
        }
    }
}

TEST_F(ImageExRenderableTest, ReversedAnimationCountsFromTheLastCell)
{
    // The loop has 10 animation cells of 10 ms each on a sheet of only 8, so the animation can run
    // past the last cell of the grid.
    SheetImage image(256, 128, 4, 2, 10);
    TImageExRenderable renderable(&image);
    renderable.SetReversed(true);
    renderable.Play();
    // The cell is chosen before this draw adds its 10 ms, so the time is still 0 and the reversed
    // cell is 7 - 0 = 7.
    renderable.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(renderable.miCurrentCell, 7);
    // 90 ms is animation cell 9, which wraps over the 8 cells to 1, and 7 - 1 = 6. In a grid of 64
    // px cells, cell 6 is column 2 of row 1, hence the source at (128, 64).
    renderable.miElapsed = 90;
    renderable.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(renderable.miCurrentCell, 6);
    ASSERT_EQ(mDestination.mBlits.size(), 2u);
    EXPECT_TRUE(SameRect(mDestination.mBlits[1].source, TRect<float>(128, 64, 64, 64)));
}

// A frame source whose frame number the test sets by hand through mFrame. It keeps a bare pointer,
// so the image must outlive it.
class FakeFrames : public FrameSource {
public:
    explicit FakeFrames(Image* image) : mImage(image) {}
    Image* GetImage() const override { return mImage; }
    int GetCurrentFrame() const override { return mFrame; }

    Image* mImage;
    int mFrame = 0;
};

TEST_F(ImageExRenderableTest, AnimationClock)
{
    SheetImage image(256, 128, 4, 2, 8);
    TImageExRenderable renderable(&image);
    renderable.Play();
    gFrameElapsedMs = 30;
    renderable.Draw(&mGraphics, LumeTransform2D());
    // The first draw showed cell 0 and moved the clock to 30. This one shows cell 30 / 10 = 3 and
    // moves it to 60.
    renderable.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(renderable.miElapsed, 60);
    EXPECT_EQ(renderable.miCurrentCell, 3);
    renderable.PauseAnim();
    // A paused draw still picks its cell from the clock, 60 / 10 = 6, but adds no time.
    renderable.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(renderable.miElapsed, 60);
    EXPECT_EQ(renderable.miCurrentCell, 6);

    FakeFrames frames(&image);
    TImageExRenderable driven(&frames);
    EXPECT_EQ(driven.GetImage(), &image);
    driven.miStartCell = 2;
    driven.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(driven.miCurrentCell, 0) << "frame 0 shows nothing new";
    // Frames of a source count from 1 relative to the start cell, so frame 4 gives 2 + 4 - 1 = 5.
    frames.mFrame = 4;
    driven.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(driven.miCurrentCell, 5);
}

TEST_F(ImageExRenderableTest, SourceRectangleAndDrawMode)
{
    SheetImage image(64, 64, 1, 1);
    TImageExRenderable renderable(&image);
    renderable.SetDrawMode(1);
    // Neither 2 nor the -1 below is an accepted mode, and the earlier 1 has to survive both calls.
    renderable.SetDrawMode(2);
    EXPECT_EQ(renderable.miDrawMode, 1);
    renderable.SetDrawMode(-1);
    EXPECT_EQ(renderable.miDrawMode, 1);

    // Negative positions and sizes are each raised to 0 rather than refused.
    renderable.SetSourceRect(-3, -4, -5, -6);
    EXPECT_TRUE(SameRect(renderable.GetSourceRect(), TRect<float>(0, 0, 0, 0)));
    renderable.SetSourceRect(16, 0, 32, 64);
    renderable.Draw(&mGraphics, LumeTransform2D());
    ASSERT_EQ(mDestination.mBlits.size(), 1u);
    const auto& blit = mDestination.mBlits[0];
    // The part starts at 16 and is half as wide as the image, which moves x to -16. Vertically it
    // starts at 0 and covers the full height, so y stays 0.
    EXPECT_EQ(blit.x, -16.0f);
    EXPECT_EQ(blit.y, 0.0f);
    EXPECT_TRUE(SameRect(blit.source, TRect<float>(16, 0, 32, 64)));
    EXPECT_EQ(blit.drawMode, 1);
}

// Draws one scrolled 100 x 50 image at (5, 6) and returns the recorded blits. The image is local,
// so the image pointer inside a returned blit must not be followed; the other values are copies.
std::vector<SceneTest::MatrixDestination::Blit> ScrolledBlits(float offsetU)
{
    SheetImage image(100, 50, 1, 1);
    TImageExRenderable renderable(&image);
    renderable.SetScrollOffset(offsetU, 0.0f);
    SceneTest::MatrixDestination destination;
    Graphics g(&destination);
    renderable.Draw(&g, MakeTranslationTransform(5, 6));
    return destination.mBlits;
}

TEST_F(ImageExRenderableTest, ScrollingWrapsTheCell)
{
    // On a cell 100 px wide an offset of -10 wraps to 90, so both calls must produce the same
    // pieces in the same order.
    const auto negative = ScrolledBlits(-10.0f);
    const auto positive = ScrolledBlits(90.0f);
    ASSERT_EQ(negative.size(), 4u);
    ASSERT_EQ(positive.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(SameRect(negative[i].source, positive[i].source)) << i;
        EXPECT_EQ(negative[i].matrix, positive[i].matrix) << i;
    }
    // Scrolled by 90: the right 10 columns come first, shifted right by 90 in the cell.
    EXPECT_TRUE(SameRect(positive[0].source, TRect<float>(0, 0, 10, 50)));
    // Read as the centre of the piece, this is 5 - 45 + 90 = 50, so its 10 columns cover 45 to 55,
    // the right end of a cell that spans -45 to 55.
    EXPECT_EQ(positive[0].matrix.m[0][2], 5.0f + (10.0f - 100.0f) * 0.5f + 90.0f);
    EXPECT_TRUE(SameRect(positive[1].source, TRect<float>(10, 0, 90, 50)));
    // The centre is 5 - 5 = 0, so the 90 columns cover -45 to 45 and meet the other piece without
    // a gap.
    EXPECT_EQ(positive[1].matrix.m[0][2], 5.0f + (90.0f - 100.0f) * 0.5f);

    SheetImage image(100, 50, 1, 1);
    TImageExRenderable renderable(&image);
    renderable.SetScrollSpeed(100.0f, 0.0f);
    renderable.Draw(&mGraphics, LumeTransform2D());
    renderable.Draw(&mGraphics, LumeTransform2D());
    EXPECT_FLOAT_EQ(renderable.mfOffsetU, 2.0f) << "100 px/s at 10 ms per update: 1 px per draw";

    mDestination.mBlits.clear();
    // Written straight to the field because SetSourceRect would raise the -20 to 0.
    renderable.mSourceRect = TRect<float>(-20, 0, 100, 50); // as a corrupt save might hold
    // With the speed at zero the draw leaves the offset at exactly 30.
    renderable.SetScrollSpeed(0.0f, 0.0f);
    renderable.SetScrollOffset(30.0f, 0.0f);
    renderable.Draw(&mGraphics, LumeTransform2D());
    // The split at offset 30 gives pieces 100 - 30 = 70 and 30 wide, starting at -20 and at -20 +
    // 70 = 50. Those at -20 are dropped in both rows, which leaves two of the four.
    ASSERT_EQ(mDestination.mBlits.size(), 2u) << "the parts starting left of the image are skipped";
    EXPECT_EQ(mDestination.mBlits[0].source.mX, 50.0f);
}

TEST_F(ImageExRenderableTest, DrawingStateIsRestored)
{
    SheetImage image(64, 64, 1, 1);
    TImageExRenderable renderable(&image);
    renderable.SetDrawMode(1);
    renderable.SetFiltering(false);
    renderable.SetColor(Color(1, 2, 3, 4));
    renderable.GetFader()->SetAlpha(0.5f);
    // These values differ from what the renderable uses while drawing, so a setting it failed to
    // put back would show. The fader at 0.5 makes the draw tint, which touches the colour and the
    // colorize flag as well.
    mGraphics.SetColor(Color(9, 8, 7, 6));
    mGraphics.SetColorizeImages(false);
    mGraphics.SetLinearBlend(true);
    renderable.Draw(&mGraphics, LumeTransform2D());
    ASSERT_EQ(mDestination.mBlits.size(), 1u);
    EXPECT_EQ(mDestination.mBlits[0].drawMode, 1);
    // The renderable's own filtering flag decides here, although the graphics had linear blending
    // on.
    EXPECT_FALSE(mDestination.mBlits[0].blend);
    EXPECT_EQ(mGraphics.GetColor(), Color(9, 8, 7, 6));
    EXPECT_FALSE(mGraphics.GetColorizeImages());
    EXPECT_TRUE(mGraphics.GetLinearBlend());
    EXPECT_EQ(mGraphics.GetDrawMode(), 0);
}

TEST_F(ImageExRenderableTest, BadValuesFromASaveDrawWithoutFaults)
{
    Testing::CapturedLog log;
    SheetImage image(64, 64, 4, 2, 8);
    TImageExRenderable renderable(&image);
    renderable.Play();
    renderable.miElapsed = -500;
    renderable.Draw(&mGraphics, LumeTransform2D());
    // A negative time restarts at 0 before the draw adds its 10 ms, so the clock ends at 10 and
    // not at -10. It is the second bad value on the same object, and the log must stay at one
    // line.
    renderable.miElapsed = -20;
    renderable.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(renderable.miElapsed, 10);
    EXPECT_EQ(mDestination.mBlits.size(), 2u);
    EXPECT_EQ(log.Lines().size(), 1u) << "logged once per object";

    // More cells than pixels: each such axis is one cell of the image's size.
    SheetImage tiny(3, 2, 8, 4);
    // Whole division gives 3 / 8 = 0 and 2 / 4 = 0 pixels per cell, so both axes fall back to a
    // single cell.
    TImageExRenderable thin(&tiny);
    EXPECT_EQ(thin.miColumns, 1);
    EXPECT_EQ(thin.miRows, 1);
    EXPECT_EQ(thin.miCellWidth, 3);
    EXPECT_EQ(thin.miCellHeight, 2);
    thin.Play();
    thin.Draw(&mGraphics, LumeTransform2D());
    // With a count of 0, reversed play would start from cell 0 - 1 = -1. The draw must still add a
    // blit, the fourth after two from the first image and one from this one.
    thin.miColumns = thin.miRows = thin.miCellCount = 0; // as a corrupt save might hold
    thin.SetReversed(true);
    thin.Draw(&mGraphics, LumeTransform2D());
    EXPECT_EQ(mDestination.mBlits.size(), 4u);
}

TEST_F(ImageExRenderableTest, ImageExRoundTripRestoresEverySavedField)
{
    SavedCallsGolden::Environment environment;
    auto saved = std::make_shared<TImageExRenderable>(environment.GetImage());
    // PlayAnim supplies the start cell 3 checked below. The numbers are mostly different from each
    // other, so two fields swapped between saving and loading would be noticed.
    saved->PlayAnim(3);
    saved->miCurrentCell = 5;
    saved->SetUseBaseColor(true);
    saved->PauseAnim();
    saved->SetReversed(true);
    saved->SetVisible(false);
    saved->SetSourceRect(1, 2, 3, 4);
    saved->miElapsed = 1234;
    saved->miColumns = 6;
    saved->miRows = 7;
    saved->miCellWidth = 8;
    saved->miCellHeight = 9;
    saved->miCellCount = 42;
    saved->SetScrollOffset(1.5f, 2.5f);
    saved->SetScrollSpeed(3.5f, 4.5f);
    saved->SetFiltering(false);
    saved->SetColor(Color(10, 20, 30, 40));
    saved->SetBaseColor(Color(50, 60, 70, 80));
    saved->SetDrawMode(1);
    saved->GetFader()->SetAlpha(0.25f);

    // Saved and loaded through a pointer to the base class, so the archive has to record the
    // concrete type and create it again; the cast after loading checks that.
    const std::shared_ptr<TClipContent> content = saved;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "image", [&](BinaryOArchive& ar) { ar << content; }));
    std::shared_ptr<TClipContent> fresh;
    ASSERT_TRUE(LoadFromBytes(bytes, "image.sav", [&](BinaryIArchive& ar) { ar >> fresh; }));
    const auto loaded = std::dynamic_pointer_cast<TImageExRenderable>(fresh);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->miCurrentCell, 5);
    EXPECT_TRUE(loaded->mbUseBaseColor);
    // Pausing does not end playing: both flags are set in the saved object and both must come
    // back.
    EXPECT_TRUE(loaded->mbPlaying);
    EXPECT_FALSE(loaded->mbVisible);
    EXPECT_TRUE(loaded->mbReversed);
    EXPECT_EQ(loaded->GetImage(), environment.GetImage());
    EXPECT_TRUE(SameRect(loaded->GetSourceRect(), TRect<float>(1, 2, 3, 4)));
    EXPECT_EQ(loaded->miElapsed, 1234);
    EXPECT_EQ(loaded->miColumns, 6);
    EXPECT_EQ(loaded->miRows, 7);
    EXPECT_EQ(loaded->miCellWidth, 8);
    EXPECT_EQ(loaded->miCellHeight, 9);
    EXPECT_EQ(loaded->miStartCell, 3);
    EXPECT_EQ(loaded->miCellCount, 42);
    EXPECT_EQ(loaded->mfOffsetU, 1.5f);
    EXPECT_EQ(loaded->mfOffsetV, 2.5f);
    EXPECT_EQ(loaded->mfSpeedU, 3.5f);
    EXPECT_EQ(loaded->mfSpeedV, 4.5f);
    EXPECT_TRUE(loaded->mbPaused);
    EXPECT_FALSE(loaded->mbFiltering);
    EXPECT_EQ(loaded->mBaseColor, Color(50, 60, 70, 80));
    EXPECT_EQ(loaded->mColor, Color(10, 20, 30, 40));
    // Compared with the saved object instead of a constant, since the test never sets this colour
    // itself.
    EXPECT_EQ(loaded->mDrawColor, saved->mDrawColor);
    EXPECT_EQ(loaded->miDrawMode, 1);
    ASSERT_TRUE(loaded->mFader);
    EXPECT_EQ(loaded->mFader->GetAlpha(), 0.25f);
    EXPECT_EQ(loaded->mFrameSource, nullptr);
}

TEST_F(ImageExRenderableTest, ImageExCloneSharesTheFader)
{
    SheetImage image(64, 64, 1, 1);
    TImageExRenderable renderable(&image);
    renderable.SetColor(Color(1, 2, 3, 4));
    // Asked for before cloning so that there is a fader to share. Clone copies the pointer, so a
    // later alpha change through either object affects both.
    const auto& fader = renderable.GetFader();
    const auto clone = std::dynamic_pointer_cast<TImageExRenderable>(renderable.Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->mFader, fader);
    EXPECT_EQ(clone->mColor, Color(1, 2, 3, 4));
}

// A palettized picture of a few colours, some translucent, with rows of odd length.
void MakePalettized(MemoryImage& image)
{
    const uint32_t colors[] = {0xFF102030, 0x80FF0000, 0x00000000, 0xFF00FF00, 0x4000A0FF};
    std::vector<uint32_t> pixels(13 * 7);
    // Each step along a row moves the colour index by 7 % 5 = 2, giving 0, 2, 4, 1, 3, so all five
    // colours occur within five pixels. The i / 13 term adds one more step per row.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = colors[(i * 7 + i / 13) % 5];
    image.SetBits(pixels.data(), 13, 7, true);
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a void
    // function, which is why the picture is handed back through a reference.
    ASSERT_TRUE(image.Palletize());
}

// PrepareToDraw widens a palettized image only for a filtered draw that draws something, and the
// picture then drawn is the one drawn without it.
TEST_F(ImageExRenderableTest, PrepareToDrawWidensOnlyForAFilteredDraw)
{
    struct Case {
        const char* name;
        bool visible;
        bool filtering;
        float faderAlpha; // below 0: no fader
        bool widened;
    };
    const Case cases[] = {
        {"filtered", true, true, -1.0f, true},
        {"filtered, fading", true, true, 0.5f, true},
        {"unfiltered", true, false, -1.0f, false},
        {"hidden", false, true, -1.0f, false},
        {"faded out", true, true, 0.04f, false},
    };
    InitSoftwareTriangleTable();
    // Draws onto a fresh opaque background, so translucent pixels show up as blended values. The
    // rotation and the fractional position make a filtered draw mix neighbouring source pixels.
    // The result is copied out because the screen dies with the call.
    const auto draw = [](TImageExRenderable& renderable) {
        MemoryImage screen(nullptr);
        screen.Create(40, 30);
        Graphics g(&screen);
        g.SetColor(Color(90, 60, 30, 255));
        g.FillRect(0, 0, 40, 30);
        LumeTransform2D placed(0.3f);
        placed.Translate(17.25f, 11.5f);
        renderable.Draw(&g, placed);
        const uint32_t* bits = screen.GetBits();
        return std::vector<uint32_t>(bits, bits + 40 * 30);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate images of equal content, so that widening one cannot change the other.
        MemoryImage image(nullptr), untouched(nullptr);
        MakePalettized(image);
        MakePalettized(untouched);
        TImageExRenderable prepared(&image), unprepared(&untouched);
        for (TImageExRenderable* renderable : {&prepared, &unprepared}) {
            renderable->SetVisible(c.visible);
            renderable->SetFiltering(c.filtering);
            // For -1 GetFader is left uncalled, which keeps the renderable without a fader.
            if (c.faderAlpha >= 0.0f)
                renderable->GetFader()->SetAlpha(c.faderAlpha);
        }
        prepared.PrepareToDraw();
        // A palettized image has a colour table and no 32-bit pixels, a widened one the reverse.
        // This is checked before drawing, so it shows the effect of PrepareToDraw alone.
        EXPECT_EQ(image.mColorTable == nullptr, c.widened);
        EXPECT_EQ(image.mBits != nullptr, c.widened);
        EXPECT_EQ(draw(prepared), draw(unprepared));
    }
}

} // namespace
} // namespace Lume
