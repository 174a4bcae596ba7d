// The drawing context against a recording destination: what reaches the image,
// translated and clipped, for each kind of draw; and the nine-part box in pixels.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/TransformBuilder2D.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <limits>

namespace Lume {
namespace {

using TestSupport::RecordingImage;
using Calls = std::vector<std::string>;

// Draws through a context onto an image that records the calls it receives, then compares the
// recorded text with the expected calls, so translation, clipping, colour and draw mode are
// checked as arguments and not as pixels. State changes such as translation, clip and scale stay
// in force until changed again, which makes the order of statements inside a test matter. The
// fractional line test and the nine-part box tests use real memory images instead, because there
// the pixels themselves, or the word behind them, are the result. The fixture is built anew for
// each test, so no recorded call or state carries over.
class GraphicsTest : public ::testing::Test {
protected:
    // Must be declared before mGraphics, which is built from its address and takes its first clip,
    // 100 x 80, from its size.
    RecordingImage mDest{100, 80};
    RecordingImage mSource{20, 10};
    Graphics mGraphics{&mDest};
};

TEST_F(GraphicsTest, NullDestinationHasEmptyClipAndDrawsNowhere)
{
    // Given null, the context still ends up with a destination image, so draws need no null check;
    // the empty clip goes with it.
    Graphics graphics(nullptr);
    EXPECT_EQ(graphics.mClipRect, TRect<float>(0, 0, 0, 0));
    EXPECT_NE(graphics.mDestImage, nullptr);
    graphics.FillRect(0, 0, 10, 10);
    graphics.DrawImage(&mSource, 0, 0);
    EXPECT_TRUE(mDest.mCalls.empty());
}

TEST_F(GraphicsTest, ConstructionDefaults)
{
    EXPECT_EQ(mGraphics.mClipRect, TRect<float>(0, 0, 100, 80));
    EXPECT_EQ(mGraphics.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(mGraphics.GetFont(), nullptr);
    EXPECT_EQ(mGraphics.GetDrawMode(), 0);
    EXPECT_TRUE(mGraphics.mWriteColoredString);
    EXPECT_FALSE(mGraphics.GetColorizeImages() || mGraphics.GetFastStretch() || mGraphics.GetLinearBlend());
    EXPECT_FALSE(mGraphics.mIs3D);
}

TEST_F(GraphicsTest, FillRectIsTranslatedAndSkipsClearColour)
{
    mGraphics.Translate(10, 5);
    mGraphics.SetColor(Color(1, 2, 3, 200));
    mGraphics.FillRect(0, 0, 4, 4);
    // Fractions are dropped, not rounded: 1.9 + 10 gives 11, 0.5 + 5 gives 5, and the size 2.7 x
    // 3.2 becomes 2 x 3.
    mGraphics.FillRect(TRect<float>(1.9f, 0.5f, 2.7f, 3.2f));
    // With alpha 0 the fill stops in the context, so the expected list holds two calls for three
    // fills.
    mGraphics.SetColor(Color(1, 2, 3, 0));
    mGraphics.FillRect(0, 0, 4, 4);
    EXPECT_EQ(mDest.mCalls, (Calls{"FillRect(10,5,4,4 1,2,3,200 0)", "FillRect(11,5,2,3 1,2,3,200 0)"}));
}

TEST_F(GraphicsTest, DrawRectInsideClipIsOneOutlineElseFourClippedFills)
{
    mGraphics.DrawRect(0, 0, 10, 10);
    EXPECT_EQ(mDest.mCalls, (Calls{"DrawRect(0,0,10,10 0,0,0,255 0)"}));

    mDest.mCalls.clear();
    mGraphics.SetClipRect(0, 0, 8, 100);
    // The outline covers width + 1 pixels, here 2 to 12. Top and bottom are cut to the 6 columns
    // left of x 8. The left side runs from y 3 for 9 rows, so no corner is filled twice. The right
    // side at x 12 lies outside the clip and still arrives, as an empty fill.
    mGraphics.DrawRect(2, 2, 10, 10);
    EXPECT_EQ(mDest.mCalls, (Calls{"FillRect(2,2,6,1 0,0,0,255 0)", "FillRect(2,12,6,1 0,0,0,255 0)",
                                   "FillRect(2,3,1,9 0,0,0,255 0)", "FillRect(0,0,0,0 0,0,0,255 0)"}));
}

TEST_F(GraphicsTest, ClipOperations)
{
    mGraphics.Translate(5, 5);
    // ClipRect moves its rectangle by the translation and intersects it with the current clip, so
    // successive calls can only narrow it.
    mGraphics.ClipRect(0, 0, 50, 50);
    EXPECT_EQ(mGraphics.mClipRect, TRect<float>(5, 5, 50, 50));
    // The corner 45.9, 45.2 truncates to 45, 45; the earlier clip ends at 55, which leaves 10 x
    // 10.
    mGraphics.ClipRect(TRect<float>(40.9f, 40.2f, 100, 100));
    EXPECT_EQ(mGraphics.mClipRect, TRect<float>(45, 45, 10, 10));
    // SetClipRect replaces the clip instead of narrowing it, bounded by the image: -10 + 5 = -5,
    // and 30 wide from there ends at 25.
    mGraphics.SetClipRect(-10, -10, 30, 30);
    EXPECT_EQ(mGraphics.mClipRect, TRect<float>(0, 0, 25, 25));
    mGraphics.ClearClipRect();
    EXPECT_EQ(mGraphics.mClipRect, TRect<float>(0, 0, 100, 80));
    // A clip with nothing in common with the image becomes all zeros, rather than keeping an
    // outside position or a negative size.
    mGraphics.ClipRect(200, 0, 10, 10);
    EXPECT_EQ(mGraphics.mClipRect, TRect<float>(0, 0, 0, 0));
}

TEST_F(GraphicsTest, ClipLine)
{
    struct Case {
        double x1, y1, x2, y2;
        bool visible;
        double cx1, cy1, cx2, cy2;
    };
    // The clip is 8 x 8, so the last pixel on either axis is 7, and a line starting at row 8 is
    // already outside. The second case is the first one reversed and still comes back left to
    // right: the end points may be swapped.
    const Case cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 7, 5}, {10, 5, -10, 5, true, 0, 5, 7, 5},
        {4, -4, 4, 20, true, 4, 0, 4, 7},  {-4, -4, 12, 12, true, 0, 0, 7, 7},
        {-5, 1, -1, 3, false, 0, 0, 0, 0}, {9, 1, 20, 3, false, 0, 0, 0, 0},
        {1, 8, 3, 12, false, 0, 0, 0, 0},
    };
    mGraphics.SetClipRect(0, 0, 8, 8);
    for (const Case& c : cases) {
        // ClipLine changes its arguments in place, so it gets copies and the table keeps the
        // original line for the failure message.
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(mGraphics.ClipLine(x1, y1, x2, y2), c.visible) << c.x1 << "," << c.y1;
        if (c.visible) {
            EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}),
                      (std::vector<double>{c.cx1, c.cy1, c.cx2, c.cy2}));
        }
    }
}

// With a fractional translation the clip's edges and the end points fall between
// pixels; pulling an end point back onto the last row or column must not carry it
// past the other end and out of the clip.
TEST(GraphicsLineClip, FractionalTranslationKeepsEndPointsInside)
{
    struct Case {
        float tx, ty;
        int x1, y1, x2, y2;
    };
    // Several of these start on the last pixel and run off at a shallow slope. In the first, y 79
    // + 0.5 lies half a row past row 79; the line falls 6 rows over 999 columns, so following it
    // back half a row would move x by about 83, from 99 to 182, far outside the image.
    const Case cases[] = {
        {0, 0.5f, 99, 79, -900, 85},  {0, 0.5f, 0, 79, 1000, 85},    {0.5f, 0, 99, 0, 105, 1000},
        {0.5f, 0, 99, 79, 120, -900}, {0.5f, 0.5f, 99, 79, 300, 81}, {0.25f, 0.75f, 0, 79, 99, 200},
    };
    for (const Case& c : cases) {
        MemoryImage image(nullptr);
        image.Create(100, 80);
        Graphics graphics(&image);
        graphics.TranslateF(c.tx, c.ty);
        graphics.SetClipRect(0, 0, 100, 80);
        // Read back from the context, because the clip in force is the requested one after
        // translation and limiting to the image.
        const TRect<float> clip = graphics.mClipRect;
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        // ClipLine works in destination coordinates, so the translation is added here; DrawLine
        // and DrawLineAA below take the untranslated points and add it themselves.
        double p[4] = {c.x1 + c.tx, c.y1 + c.ty, c.x2 + c.tx, c.y2 + c.ty};
        // Rejecting the line is accepted as well; the bounds apply when it is reported visible.
        if (graphics.ClipLine(p[0], p[1], p[2], p[3])) {
            // 0 and 2 are the indices of the two x values, each followed by its y.
            for (const int i : {0, 2}) {
                EXPECT_GE(p[i], clip.mX);
                EXPECT_LE(p[i], clip.mX + clip.mWidth - 1);
                EXPECT_GE(p[i + 1], clip.mY);
                EXPECT_LE(p[i + 1], clip.mY + clip.mHeight - 1);
            }
        }
        graphics.SetColor(Color(255, 255, 255, 128));
        for (const int mode : {0, 1}) {
            graphics.SetDrawMode(mode);
            graphics.DrawLine(c.x1, c.y1, c.x2, c.y2);
            graphics.DrawLineAA(c.x1, c.y1, c.x2, c.y2);
        }
        // Index 8000 is the word just after the last pixel; a write running past the end of the
        // last row would replace the sentinel there.
        EXPECT_EQ(image.GetBits()[100 * 80], kBitsSentinel);
    }
}

TEST_F(GraphicsTest, LinesAreTranslatedAndClipped)
{
    mGraphics.SetClipRect(0, 0, 8, 8);
    mGraphics.DrawLine(-10, 5, 10, 5);
    // The clip was set before this and stays at 0,0 to 8,8 in destination coordinates; a later
    // translation moves the drawing, not the clip.
    mGraphics.Translate(1, 1);
    mGraphics.DrawLineAA(0, 0, 3, 2);
    mGraphics.DrawLine(20, 20, 30, 30);
    EXPECT_EQ(mDest.mCalls, (Calls{"DrawLine(0 5 7 5 0,0,0,255 0)", "DrawLineAA(1 1 4 3 0,0,0,255 0)"}));
}

TEST_F(GraphicsTest, StateStack)
{
    TestSupport::FakeFont font;
    const GraphicsState before = mGraphics;
    // Popping with nothing pushed must leave the state as it is.
    mGraphics.PopState();
    EXPECT_EQ(mGraphics.GetColor(), before.mColor);
    EXPECT_EQ(mGraphics.mClipRect, before.mClipRect);

    mGraphics.PushState();
    mGraphics.SetColor(Color(255, 0, 0));
    mGraphics.SetFont(&font);
    mGraphics.Translate(3, 4);
    // Besides colour and translation this restores the null font, so the fixture's context, which
    // outlives the local font, keeps no pointer to it.
    mGraphics.PopState();
    EXPECT_EQ(mGraphics.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(mGraphics.GetFont(), nullptr);
    EXPECT_EQ(mGraphics.mTransX, 0);

    mGraphics.SetDrawMode(1);
    // The new context takes over the current state and draws to the same image; its pop finds
    // nothing saved, so draw mode 1 remains.
    const std::unique_ptr<Graphics> copy = mGraphics.Create();
    EXPECT_EQ(copy->GetDrawMode(), 1);
    EXPECT_EQ(copy->mDestImage, &mDest);
    copy->PopState();
    EXPECT_EQ(copy->GetDrawMode(), 1);
}

TEST_F(GraphicsTest, DrawImageTruncatesAndClips)
{
    mGraphics.TranslateF(3.7f, 0);
    mGraphics.DrawImage(&mSource, 0, 0);
    mGraphics.TranslateF(-3.7f, 0);
    mGraphics.SetClipRect(0, 0, 10, 100);
    // Columns -5 to 14 meet the clip 0 to 9, so 5 source columns are skipped and 10 are drawn.
    mGraphics.DrawImage(&mSource, -5, 2);
    mGraphics.DrawImage(nullptr, 0, 0);
    mGraphics.DrawImage(&mSource, 50, 0);
    EXPECT_EQ(mDest.mCalls,
              (Calls{"Blt(3 0 0,0,20,10 255,255,255,255 0)", "Blt(0 2 5,0,10,10 255,255,255,255 0)"}));
}

TEST_F(GraphicsTest, DrawImageSrcRejectsSourcesOutsideTheImage)
{
    // A source rectangle reaching outside the 20 x 10 image is refused whole, not trimmed: 15 + 6
    // passes the width, 5 + 6 passes the height, and -1 starts before the image. Ending exactly on
    // the edge, 15 + 5 = 20 below, is allowed.
    mGraphics.DrawImageSrc(&mSource, 0, 0, TRect<float>(15, 0, 6, 10));
    mGraphics.DrawImageSrc(&mSource, 0, 0, TRect<float>(0, 5, 5, 6));
    mGraphics.DrawImageSrc(&mSource, 0, 0, TRect<float>(-1, 0, 5, 5));
    EXPECT_TRUE(mDest.mCalls.empty());
    mGraphics.DrawImageSrc(&mSource, 1, 2, TRect<float>(15, 0, 5, 10));
    EXPECT_EQ(mDest.mCalls, (Calls{"Blt(1 2 15,0,5,10 255,255,255,255 0)"}));
}

TEST_F(GraphicsTest, ColorizeImagesPassesTheColour)
{
    mGraphics.SetColor(Color(10, 20, 30, 40));
    // Until colourising is switched on, images are sent in opaque white whatever the current
    // colour, alpha included.
    mGraphics.DrawImage(&mSource, 0, 0);
    mGraphics.SetColorizeImages(true);
    mGraphics.SetDrawMode(1);
    mGraphics.DrawImage(&mSource, 0, 0);
    EXPECT_EQ(mDest.mCalls,
              (Calls{"Blt(0 0 0,0,20,10 255,255,255,255 0)", "Blt(0 0 0,0,20,10 10,20,30,40 1)"}));
}

TEST_F(GraphicsTest, ScaledDrawImageStretches)
{
    mGraphics.Translate(3, 0);
    mGraphics.SetScale(2, 2, 0, 0);
    // Position scales before the translation is added: 3 + 2 x 2 = 7 and 1 x 2 = 2.
    mGraphics.DrawImage(&mSource, 2, 1);
    // The scale's origin moves with the translation, to 4, 1. The draw position 3, 0 then becomes
    // 4 - 1.5 = 2.5 and 1 - 0.5 = 0.5, truncated to 2, 0.
    mGraphics.SetScale(1.5f, 0.5f, 1, 1);
    mGraphics.DrawImage(&mSource, 0, 0);
    EXPECT_EQ(mDest.mCalls, (Calls{"StretchBlt(7,2,40,20 0,0,20,10 0,0,100,80 255,255,255,255 0 0)",
                                   "StretchBlt(2,0,30,5 0,0,20,10 0,0,100,80 255,255,255,255 0 0)"}));
}

TEST_F(GraphicsTest, MirroredDrawTakesClippedColumnsFromTheOtherSide)
{
    // Three columns are cut off the left of the destination. Mirrored, those show the right end of
    // the source, so columns 0 to 16 remain; an unmirrored draw would keep 3 to 19.
    mGraphics.DrawImageMirror(&mSource, -3, 0);
    mGraphics.DrawImageMirror(&mSource, 0, 0, false);
    mGraphics.DrawImageMirror(&mSource, TRect<float>(1, 2, 3, 4), TRect<float>(0, 0, 5, 5));
    EXPECT_EQ(mDest.mCalls,
              (Calls{"BltMirror(0 0 0,0,17,10 255,255,255,255 0)", "Blt(0 0 0,0,20,10 255,255,255,255 0)",
                     "StretchBltMirror(1,2,3,4 0,0,5,5 0,0,100,80 255,255,255,255 0 0)"}));
}

TEST_F(GraphicsTest, ForwardedImageDraws)
{
    mGraphics.Translate(1, 2);
    // With both switches on, the StretchBlt and BltMatrix records end in 1, where tests that leave
    // them off expect 0.
    mGraphics.SetFastStretch(true);
    mGraphics.SetLinearBlend(true);
    mGraphics.DrawImageF(&mSource, 0.5f, 0.25f);
    mGraphics.DrawImageStretch(&mSource, 0, 0, 40, 5);
    mGraphics.DrawImageRotatedF(&mSource, 1, 1, 0.5);
    // Without a given centre the rotation turns about half the source size in whole pixels: 2, 2
    // for 5 x 5, and 10, 5 for the full image above.
    mGraphics.DrawImageRotated(&mSource, 1, 1, 0.5, TRect<float>(0, 0, 5, 5));
    mGraphics.DrawImageMatrix(&mSource, LumeTransform2D(), 4, 4);
    mGraphics.DrawTriangleTex(&mSource, TriVertex{}, TriVertex{}, TriVertex{});
    EXPECT_EQ(mDest.mCalls, (Calls{
                                "BltF(1.5 2.25 0,0,20,10 0,0,100,80 255,255,255,255 0)",
                                "StretchBlt(1,2,40,5 0,0,20,10 0,0,100,80 255,255,255,255 0 1)",
                                "BltRotated(2 3 0,0,20,10 0,0,100,80 255,255,255,255 0 0.5 10 5)",
                                "BltRotated(2 3 0,0,5,5 0,0,100,80 255,255,255,255 0 0.5 2 2)",
                                "BltMatrix(5 6 0,0,100,80 255,255,255,255 0 0,0,20,10 1)",
                                "BltTrianglesTex(1 0,0,100,80 255,255,255,255 0 1 2 1)",
                            }));
}

// A run of stretched sprites reaches the image as one call, translated by the context; with
// images not colourised it is each sprite's StretchBlt in white.
TEST_F(GraphicsTest, StretchedSpritesAreOneRunInTheirColoursOrWhiteStretches)
{
    const StretchSprite sprites[] = {{0, 0, 40, 5, Color(10, 20, 30, 40)}, {-3, 2, 8, 8, Color(1, 2, 3, 4)}};
    mGraphics.Translate(1, 2);
    mGraphics.SetFastStretch(true);
    mGraphics.SetDrawMode(1);
    mGraphics.SetColor(Color(50, 60, 70, 80));
    // The context's own colour is used in neither form: white here, each sprite's colour once
    // colourising is on. The second sprite goes out at -2, 4 uncut, with the clip passed
    // alongside.
    mGraphics.DrawImageStretchSprites(&mSource, sprites, 2);
    mGraphics.SetColorizeImages(true);
    mGraphics.DrawImageStretchSprites(&mSource, sprites, 2);
    mGraphics.DrawImageStretchSprites(&mSource, sprites, 0);
    mGraphics.DrawImageStretchSprites(nullptr, sprites, 2);
    EXPECT_EQ(mGraphics.GetColor(), Color(50, 60, 70, 80));
    EXPECT_EQ(mDest.mCalls, (Calls{
                                "StretchBlt(1,2,40,5 0,0,20,10 0,0,100,80 255,255,255,255 1 1)",
                                "StretchBlt(-2,4,8,8 0,0,20,10 0,0,100,80 255,255,255,255 1 1)",
                                "StretchBlt(1,2,40,5 0,0,20,10 0,0,100,80 10,20,30,40 1 1)",
                                "StretchBlt(-2,4,8,8 0,0,20,10 0,0,100,80 1,2,3,4 1 1)",
                            }));
}

TEST_F(GraphicsTest, CelDraws)
{
    // 4 columns and 2 rows make each cel of the 20 x 10 image 5 x 5.
    mSource.mNumCols = 4;
    mSource.mNumRows = 2;
    mGraphics.DrawImageCel(&mSource, 0, 0, 1, 1);
    // A single index counts along the rows: 6 is column 6 % 4 = 2 of row 6 / 4 = 1, so the source
    // starts at 10, 5.
    mGraphics.DrawImageCel(&mSource, 0, 0, 6);
    mGraphics.DrawImageCel(&mSource, TRect<float>(0, 0, 10, 10), 3, 0);
    // Column 4, index -1 and index 8 are each just outside the grid and draw nothing.
    mGraphics.DrawImageCel(&mSource, 0, 0, 4, 0);
    mGraphics.DrawImageCel(&mSource, 0, 0, -1);
    mGraphics.DrawImageCel(&mSource, 0, 0, 8);
    EXPECT_EQ(mDest.mCalls,
              (Calls{"Blt(0 0 5,5,5,5 255,255,255,255 0)", "Blt(0 0 10,5,5,5 255,255,255,255 0)",
                     "StretchBlt(0,0,10,10 15,0,5,5 0,0,100,80 255,255,255,255 0 0)"}));
}

TEST_F(GraphicsTest, DrawImageTransformPicksTheDrawForTheTransform)
{
    struct Case {
        const char* name;
        void (*build)(TransformBuilder2D&);
        bool subPixel;
        const char* expected;
    };
    // The given point 30, 40 is where the image's centre goes, so an unscaled draw starts from 20,
    // 35 and the 40 x 30 one from 10, 25. The matrix draw receives the point itself. The sub-pixel
    // BltF and BltRotated add half a pixel, giving 21.5 where the whole-pixel form has 21.
    const Case cases[] = {
        {"complex", [](TransformBuilder2D& t) { t.Bake(); }, false,
         "BltMatrix(30 40 0,0,100,80 255,255,255,255 0 0,0,20,10 0)"},
        {"rotation",
         [](TransformBuilder2D& t) {
             // A move made before the turn shifts the rotation centre: 10 - 2 = 8 and 5 - 1 = 4.
             // The one after it shifts the picture: 30 + 5 - 8 = 27 and 40 + 6 - 4 = 42, each plus
             // the half pixel.
             t.Translate(2, 1);
             t.RotateRadians(0.25f);
             t.Translate(5, 6);
         },
         true, "BltRotated(27.5 42.5 0,0,20,10 0,0,100,80 255,255,255,255 0 0.25 8 4)"},
        {"rotation, whole pixels",
         [](TransformBuilder2D& t) {
             t.Translate(2, 1);
             t.RotateRadians(0.25f);
         },
         false, "BltRotated(22 36 0,0,20,10 0,0,100,80 255,255,255,255 0 0.25 8 4)"},
        {"mirror", [](TransformBuilder2D& t) { t.Scale(-1, 1); }, false,
         "BltMirror(20 35 0,0,20,10 255,255,255,255 0)"},
        {"scale", [](TransformBuilder2D& t) { t.Scale(2, 3); }, true,
         "StretchBlt(10,25,40,30 0,0,20,10 0,0,100,80 255,255,255,255 0 0)"},
        {"none", [](TransformBuilder2D& t) { t.Translate(1, 2); }, true,
         "BltF(21.5 37.5 0,0,20,10 0,0,100,80 255,255,255,255 0)"},
        {"none, whole pixels", [](TransformBuilder2D& t) { t.Translate(1, 2); }, false,
         "Blt(21 37 0,0,20,10 255,255,255,255 0)"},
    };
    for (const Case& c : cases) {
        TransformBuilder2D transform;
        c.build(transform);
        // Cleared per case, since the comparison expects exactly one call.
        mDest.mCalls.clear();
        if (c.subPixel)
            mGraphics.DrawImageTransformF(&mSource, transform, 30, 40);
        else
            mGraphics.DrawImageTransform(&mSource, transform, 30, 40);
        EXPECT_EQ(mDest.mCalls, (Calls{c.expected})) << c.name;
    }
}

TEST_F(GraphicsTest, BoxWithSourceTooSmallToSplitDrawsNothing)
{
    // Half a pixel of width cannot give three whole-pixel columns, and is treated like the zero
    // width below.
    mGraphics.DrawImageBoxSrc(TRect<float>(0, 0, 0.5f, 9), TRect<float>(0, 0, 50, 50), &mSource);
    mGraphics.DrawImageBoxSrc(TRect<float>(0, 0, 0, 9), TRect<float>(0, 0, 50, 50), &mSource);
    EXPECT_TRUE(mDest.mCalls.empty());
}

// Numbers that are no place draw nothing; a size past any screen saturates,
// and only the tiles that show are drawn (an infinite box once never ended).
TEST_F(GraphicsTest, BoxesOfAbsurdGeometryDrawOnlyWhatShows)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        TRect<float> source;
        TRect<float> dest;
        bool draws;
    } cases[] = {
        {"infinite size", {0, 0, 20, 10}, {0, 0, inf, inf}, true},
        {"a thousand million wide", {0, 0, 20, 10}, {-5e8f, 0, 1e9f, 1e9f}, true},
        {"far beyond any screen", {0, 0, 20, 10}, {1e30f, 0, 50, 50}, false},
        {"place not a number", {0, 0, 20, 10}, {nan, 0, 50, 50}, false},
        {"size not a number", {0, 0, 20, 10}, {0, 0, nan, 50}, false},
        {"infinite place", {0, 0, 20, 10}, {-inf, 0, 50, 50}, false},
        {"source not a number", {0, nan, 20, 10}, {0, 0, 50, 50}, false},
        {"infinite source", {0, 0, inf, inf}, {0, 0, 50, 50}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const float scale : {1.0f, 0.25f, -1.0f}) {
            mDest.mCalls.clear();
            mGraphics.SetScale(scale, scale, 0, 0);
            mGraphics.DrawImageBoxSrc(c.source, c.dest, &mSource);
            // The draws column holds for the unscaled box; the other scales are checked for the
            // number of calls alone.
            if (scale == 1.0f)
                EXPECT_EQ(!mDest.mCalls.empty(), c.draws);
            // The 100 x 80 canvas holds at most some 4000 of the box's 8 x 4 centre
            // tiles (at a quarter of their size), not the millions of the box.
            EXPECT_LT(mDest.mCalls.size(), 6000u) << "scale " << scale;
        }
    }
}

// The rotated draw of a source rectangle that is no rectangle draws nothing
// (its centre was once taken as int(NaN)).
TEST_F(GraphicsTest, RotatedDrawsOfAbsurdGeometryDrawNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last entry is finite but far too large, so a test for infinity and NaN alone would let
    // it through.
    const TRect<float> sources[] = {{0, 0, nan, nan}, {0, 0, inf, 10}, {nan, 0, 10, 10}, {0, 0, 1e30f, 10}};
    for (const TRect<float>& source : sources) {
        mGraphics.DrawImageRotated(&mSource, 10, 10, 0.5, source);
        mGraphics.DrawImageRotatedF(&mSource, 10.0f, 10.0f, 0.5, source);
    }
    // Position, angle and an explicit centre are each made unusable in turn, with the rest valid.
    mGraphics.DrawImageRotatedF(&mSource, nan, 10.0f, 0.5, 1.0f, 1.0f);
    mGraphics.DrawImageRotatedF(&mSource, 10.0f, 10.0f, double(nan), 1.0f, 1.0f);
    mGraphics.DrawImageRotatedF(&mSource, 10.0f, 10.0f, 0.5, inf, 1.0f);
    EXPECT_EQ(mDest.mCalls, Calls{});
}

// A 30 x 30 image of nine 10 x 10 parts, each its own colour.
uint32_t PartColor(int column, int row)
{
    // Red numbers the parts from 0x10 to 0x90, green holds the row and blue the column: the centre
    // is 0xFF502101, so a wrong pixel tells which part it came from.
    return 0xFF000000u | uint32_t(0x10 * (row * 3 + column + 1)) << 16 | uint32_t(0x20 + row) << 8 |
           uint32_t(column);
}

TEST(NinePartBox, CornersStayEdgesAndCentreTile)
{
    MemoryImage box(nullptr);
    box.Create(30, 30);
    uint32_t* const boxBits = box.GetBits();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            boxBits[y * 30 + x] = PartColor(x / 10, y / 10);
    // The pixels were written straight through the pointer, so the image is told of the change
    // before it is drawn from.
    box.BitsChanged();
    box.CommitBits();

    // Its red, 0x12, matches no part, so an undrawn pixel cannot pass for a drawn one.
    constexpr uint32_t kBackground = 0xFF123456;
    MemoryImage dest(nullptr);
    dest.Create(60, 50);
    std::fill_n(dest.GetBits(), 60 * 50, kBackground);
    dest.BitsChanged();
    dest.CommitBits();

    // With 10-pixel corners a 50 x 40 box has 30 x 20 left in the middle, filled by three tiles
    // across and two down.
    dest.GetGraphics()->DrawImageBox(TRect<float>(0, 0, 50, 40), &box);

    const uint32_t* const bits = dest.GetBits();
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 60; ++x) {
            uint32_t expected = kBackground;
            if (x < 50 && y < 40) {
                // The same limits as the box: 10 pixels of corner at either end, the tiled run
                // between.
                const int column = x < 10 ? 0 : x < 40 ? 1 : 2;
                const int row = y < 10 ? 0 : y < 30 ? 1 : 2;
                expected = PartColor(column, row);
            }
            ASSERT_EQ(bits[y * 60 + x], expected) << x << "," << y;
        }
    }
}

// A box far larger than the canvas, its corners off it, draws what a box just
// past the canvas draws, whatever the scale: no tile that shows is skipped.
// Unscaled, that is the centre part everywhere.
TEST(NinePartBox, AHugeBoxDrawsWhatShowsOfIt)
{
    MemoryImage box(nullptr);
    box.Create(30, 30);
    uint32_t* const boxBits = box.GetBits();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            boxBits[y * 30 + x] = PartColor(x / 10, y / 10);
    box.BitsChanged();
    box.CommitBits();

    const auto draw = [&box](float scale, float size) {
        MemoryImage dest(nullptr);
        dest.Create(60, 50);
        std::fill_n(dest.GetBits(), 60 * 50, 0xFF123456u);
        dest.BitsChanged();
        dest.CommitBits();
        const std::unique_ptr<Graphics> g = dest.GetGraphics();
        // The box now starts at -996, -1002, so after its corner the canvas edge falls 6 columns
        // and 2 rows into a tile; a mistake in skipping hidden tiles would shift the pattern.
        g->Translate(7, 3);
        g->SetScale(scale, scale, 20, 20);
        g->DrawImageBox(TRect<float>(-1003, -1005, size, size), &box);
        // The pixels are copied out because dest is destroyed on return.
        return std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 60 * 50);
    };
    EXPECT_EQ(draw(1.0f, 1e9f), std::vector<uint32_t>(60 * 50, PartColor(1, 1)));
    // A size of 3000 still reaches past the canvas at half scale, its right edge near 1015, so
    // both boxes must show the same pixels.
    for (const float scale : {1.0f, 2.0f, 0.5f})
        EXPECT_EQ(draw(scale, 1e9f), draw(scale, 3000.0f)) << "scale " << scale;
}

} // namespace
} // namespace Lume
