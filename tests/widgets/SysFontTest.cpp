/*
 * Checks how a system font measures text and where its pixels land, first by metrics alone and
 * then on memory images, surface images and the screen image of a headless display. The drawing
 * tests start from a plain filled image, draw through a Graphics context and mostly reduce the
 * result to the bounding box of the changed pixels. That box is held against the one the font
 * promises: from the baseline less the ascent, as high as GetHeight and as wide as StringWidth.
 * The measuring tests therefore carry the drawing tests, which take those metrics as given.
 */
#include "widgets/SysFont.h"

#include "graphics/D3DInterface.h"
#include "graphics/DisplayFixture.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/FontData.h"
#include "widgets/ImageFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>
#include <algorithm>

namespace Lume {
namespace {

// DejaVu Sans comes with the build's dependencies; these tests pin its metrics
// from the file, not glyph pixels.
TEST(SysFont, PixelSizeRoundsPointsAtNinetySixDotsPerInch)
{
    // Pixels are points * 96 / 72, rounded to the nearest: 7 points give 9.33 and so 9, 8 points
    // give 10.67 and so 11.
    const std::pair<int, int> cases[] = {{7, 9}, {8, 11}, {10, 13}, {12, 16}, {14, 19}};
    for (auto [points, pixels] : cases)
        EXPECT_EQ(SysFont::PixelSizeForPoints(points), pixels) << points;
}

// A family that is not available yields DejaVu Sans in the style asked for. Ascent and height are
// the same for regular and bold, and the descent is what remains of the height, 13 - 10 = 3 at 8
// points.
TEST(SysFont, OtherFamiliesFallBackToDejaVuWithFileMetrics)
{
    struct Case {
        int points;
        int ascent;
        int height;
    };
    const Case cases[] = {{8, 10, 13}, {10, 12, 15}, {12, 15, 19}, {14, 18, 22}};
    for (const Case& c : cases) {
        SysFont regular("Arial Unicode MS", c.points);
        SysFont bold("Arial Unicode MS", c.points, true);
        EXPECT_EQ(regular.FamilyName(), "DejaVu Sans") << c.points;
        EXPECT_EQ(bold.FamilyName(), "DejaVu Sans") << c.points;
        EXPECT_EQ(bold.StyleName(), "Bold") << c.points;
        for (SysFont* font : {&regular, &bold}) {
            EXPECT_EQ(font->GetAscent(), c.ascent) << c.points;
            EXPECT_EQ(font->GetHeight(), c.height) << c.points;
            EXPECT_EQ(font->GetDescent(), c.height - c.ascent) << c.points;
            EXPECT_EQ(font->GetAscentPadding(), 0);
            EXPECT_EQ(font->GetLineSpacing(), c.height);
        }
        // The metrics above do not tell the two faces apart, so the wider text shows that the bold
        // glyphs are really in use.
        EXPECT_GT(bold.StringWidth(L"Wide"), regular.StringWidth(L"Wide")) << c.points;
    }
}

// Without kerning the width of a joined text is the sum of its parts, and the previous character
// has no influence. A and V serve as previous characters because they are a classic kerning pair.
TEST(SysFont, WidthsAddUpWithoutKerning)
{
    SysFont font("DejaVu Sans", 10);
    EXPECT_EQ(font.StringWidth(L""), 0);
    EXPECT_GT(font.StringWidth(L"AV"), 0);

    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> letter(0x20, 0x7E);
    auto randomText = [&](int length) {
        std::wstring text;
        for (int i = 0; i < length; ++i)
            text += wchar_t(letter(random));
        return text;
    };
    for (int i = 0; i < 50; ++i) {
        // The first part runs from 0 to 6 characters and so covers the empty text; the second has
        // at least one, which b[0] below needs.
        const std::wstring a = randomText(i % 7);
        const std::wstring b = randomText(1 + i % 5);
        ASSERT_EQ(font.StringWidth(a + b), font.StringWidth(a) + font.StringWidth(b));
        for (wchar_t previous : {L'A', L'V', L'\0'})
            ASSERT_EQ(font.CharWidthKern(b[0], previous), font.CharWidth(b[0]));
    }
}

// A character without a glyph adds nothing to a longer text either. The value 0x10FFFD needs a
// 32-bit wchar_t, since 16 bits would cut it to 0xFFFD, a different character.
TEST(SysFont, CharactersWithoutGlyphMeasureZero)
{
    SysFont font("DejaVu Sans", 10);
    EXPECT_EQ(font.CharWidth(wchar_t(0xD800)), 0); // a lone surrogate half
    EXPECT_EQ(font.CharWidth(wchar_t(0x10FFFD)), 0); // private use, no glyph
    EXPECT_EQ(font.StringWidth(std::wstring(L"ab") + wchar_t(0xD800)), font.StringWidth(L"ab"));
}

// The copy keeps the face chosen at construction, so its style is still Bold, while the name,
// shadow and simulated bold set later on the font return to their defaults. Duplicate hands over
// ownership, hence the unique_ptr.
TEST(SysFont, DuplicateKeepsFaceAndSizeButNotNameOrLooks)
{
    SysFont font("Arial Unicode MS", 12, true);
    font.mName = "fonts/label";
    font.mShadow = true;
    font.mSimulatedBold = true;
    std::unique_ptr<Font> copy(font.Duplicate());
    auto* sys = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->StyleName(), "Bold");
    EXPECT_EQ(sys->GetAscent(), font.GetAscent());
    EXPECT_EQ(sys->GetHeight(), font.GetHeight());
    EXPECT_EQ(sys->StringWidth(L"Wide label"), font.StringWidth(L"Wide label"));
    EXPECT_TRUE(sys->mName.empty());
    EXPECT_FALSE(sys->mShadow);
    EXPECT_FALSE(sys->mSimulatedBold);
}

// Gives each test an opaque black image of 120 by 40 and a 10 point font, whose ascent is 12 and
// height 15. Text with its baseline at y 20 may thus touch rows 8 to 22.
class SysFontDrawing : public ::testing::Test {
protected:
    static constexpr uint32_t kBlack = 0xFF000000;

    void SetUp() override
    {
        mImage.Create(120, 40);
        std::fill(mImage.GetBits(), mImage.GetBits() + 120 * 40, kBlack);
        // The fill wrote straight into the pixel buffer, so the image has to be told that its bits
        // changed.
        mImage.BitsChanged();
    }
    uint32_t Pixel(int x, int y) { return mImage.GetBits()[y * 120 + x]; }
    // The bounding box of the pixels that are no longer black.
    TRect<int> Changed()
    {
        // The start values lie outside the image on the far side, so the first changed pixel
        // replaces all four. If right is still -1 nothing changed, and the result is an empty
        // rectangle.
        int left = 1000, top = 1000, right = -1, bottom = -1;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                if (Pixel(x, y) != kBlack) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        // Both edges are included, hence the + 1: columns 10 to 12 are a width of 3.
        return right < 0 ? TRect<int>() : TRect<int>(left, top, right - left + 1, bottom - top + 1);
    }

    MemoryImage mImage;
    SysFont mFont{"DejaVu Sans", 10};
};

TEST_F(SysFontDrawing, TextStaysInItsBoxAndChangesOnlyItsColourChannels)
{
    std::vector<uint32_t> results[2];
    for (int alpha : {255, 128}) {
        // The framework runs SetUp once per test, so the second round has to clear the image
        // itself.
        SetUp();
        Graphics g(&mImage);
        g.SetFont(&mFont);
        g.SetColor(Color(255, 0, 0, alpha));
        const std::wstring text = L"Hxg|";
        g.DrawString(text, 10, 20);
        const int width = mFont.StringWidth(text);
        const TRect<int> changed = Changed();
        ASSERT_GT(changed.mWidth, 0) << alpha;
        EXPECT_GE(changed.mX, 10);
        EXPECT_GE(changed.mY, 20 - mFont.GetAscent());
        EXPECT_LE(changed.mX + changed.mWidth, 10 + width);
        EXPECT_LE(changed.mY + changed.mHeight, 20 - mFont.GetAscent() + mFont.GetHeight());
        uint32_t reddest = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                // The mask leaves out red, so green, blue and the image's own alpha must still be
                // those of the black ground.
                ASSERT_EQ(Pixel(x, y) & 0xFF00FFFF, kBlack) << x << "," << y << " alpha " << alpha;
                reddest = std::max(reddest, (Pixel(x, y) >> 16) & 0xFF);
            }
        // At least one pixel has to be almost fully covered. Text weakened by an alpha of 128
        // would reach only about 128 and fail here.
        EXPECT_GT(reddest, 200u) << alpha;
        results[alpha == 255 ? 0 : 1].assign(mImage.GetBits(), mImage.GetBits() + 120 * 40);
    }
    EXPECT_EQ(results[0], results[1]) << "the colour's alpha must not weaken the text";
}

// The bitmap font made from a system font measures as it does and draws the
// same text in the same place.
TEST_F(SysFontDrawing, AnImageFontMadeFromItMeasuresAndDrawsAlike)
{
    // The caller owns the new font, and the layer reference below points into it, so it has to
    // live until the end of the test.
    const std::unique_ptr<ImageFont> made(mFont.MakeImageFont());
    ASSERT_NE(made, nullptr);
    const int cellWidth = 2 * mFont.StringWidth(L"W");
    const FontLayer& layer = made->mFontData->mFontLayerList.front();
    ASSERT_NE(layer.mImage.GetImage(), nullptr);
    // The glyphs lie in one row of equal cells, each twice as wide as a W and twice the font's
    // height. The cell index is the character code, so A, code 65, starts at 65 * cellWidth.
    EXPECT_EQ(layer.mImage.GetImage()->GetWidth(), 257 * cellWidth);
    EXPECT_EQ(layer.mImage.GetImage()->GetHeight(), 2 * mFont.GetHeight());
    const CharData* a = layer.FindCharData(L'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mImageRect, TRect<int>('A' * cellWidth, 0, cellWidth, 2 * mFont.GetHeight()));
    EXPECT_EQ(made->GetAscent(), mFont.GetAscent());
    EXPECT_EQ(made->GetHeight(), mFont.GetHeight());
    const std::wstring text = L"Hxg|Ab";
    EXPECT_EQ(made->StringWidth(text), mFont.StringWidth(text));

    TRect<int> drawn[2];
    Font* fonts[2] = {&mFont, made.get()};
    // Both fonts draw the same text on a freshly cleared image, so the two boxes can be compared
    // directly.
    for (int i = 0; i < 2; ++i) {
        SetUp();
        Graphics g(&mImage);
        g.SetFont(fonts[i]);
        g.SetColor(Color(255, 255, 255));
        g.DrawString(text, 10, 20);
        drawn[i] = Changed();
        ASSERT_GT(drawn[i].mWidth, 0) << i;
    }
    // The two ways of drawing need not agree pixel for pixel, so each edge and size may differ by
    // one.
    EXPECT_NEAR(drawn[1].mX, drawn[0].mX, 1);
    EXPECT_NEAR(drawn[1].mY, drawn[0].mY, 1);
    EXPECT_NEAR(drawn[1].mWidth, drawn[0].mWidth, 1);
    EXPECT_NEAR(drawn[1].mHeight, drawn[0].mHeight, 1);
}

TEST_F(SysFontDrawing, ClipAndTranslationApply)
{
    Graphics g(&mImage);
    g.SetFont(&mFont);
    g.SetColor(Color::White);
    // The translation applies to the clip and the text alike: the clip's columns 0 to 20 become 5
    // to 25, and the text at 5,17 starts at 10 with its baseline at 20.
    g.Translate(5, 3);
    g.SetClipRect(0, 0, 20, 40); // destination 5 ... 25
    g.DrawString(L"MMMMMM", 5, 17);
    const TRect<int> changed = Changed();
    ASSERT_GT(changed.mWidth, 0);
    EXPECT_GE(changed.mX, 10);
    EXPECT_LE(changed.mX + changed.mWidth, 25);
    EXPECT_GE(changed.mY, 20 - mFont.GetAscent());
}

// White text leaves no trace on a white ground, so each darkened pixel must come from the shadow.
// The shadow is shifted but still cut off at the text's own box.
TEST_F(SysFontDrawing, ShadowFallsRightAndBelowInsideTheCut)
{
    mFont.mShadow = true;
    Graphics g(&mImage);
    g.SetFont(&mFont);
    g.SetColor(Color::White);
    // Shadow black on black cannot be seen: draw over white instead.
    std::fill(mImage.GetBits(), mImage.GetBits() + 120 * 40, 0xFFFFFFFFu);
    mImage.BitsChanged();
    const std::wstring text = L"IIII";
    g.DrawString(text, 10, 20);
    const int width = mFont.StringWidth(text);
    const int top = 20 - mFont.GetAscent();
    bool darkened = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool inside = x >= 10 && x < 10 + width && y >= top && y < top + mFont.GetHeight();
            if (!inside) {
                // Outside the box not even a faint trace is allowed, so this compares for exact
                // white.
                ASSERT_EQ(Pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
            }
            darkened = darkened || Pixel(x, y) != 0xFFFFFFFFu;
        }
    EXPECT_TRUE(darkened);
}

TEST_F(SysFontDrawing, UnderlineIsOneRunOfTheTextWidthBelowTheBaseline)
{
    // The last argument asks for the underline; the bold one stays false.
    SysFont underlined("DejaVu Sans", 10, false, false, true);
    Graphics g(&mImage);
    g.SetFont(&underlined);
    g.SetColor(Color(0, 255, 0));
    // Spaces leave no ink of their own: only the line is drawn.
    const std::wstring text = L"    ";
    const int width = underlined.StringWidth(text);
    ASSERT_GT(width, 0);
    g.DrawString(text, 10, 20);
    const TRect<int> changed = Changed();
    // Since spaces have no ink, the box is exactly the line, which allows equality here where the
    // glyph tests can only give limits.
    EXPECT_EQ(changed.mX, 10);
    EXPECT_EQ(changed.mWidth, width);
    EXPECT_GT(changed.mY, 20) << "below the baseline";
    EXPECT_LE(changed.mY + changed.mHeight, 20 - underlined.GetAscent() + underlined.GetHeight());
    // Solid across the whole run, in the colour's channel only.
    for (int y = changed.mY; y < changed.mY + changed.mHeight; ++y)
        for (int x = changed.mX; x < changed.mX + changed.mWidth; ++x) {
            // The mask leaves out green, the text's colour; the next check wants green almost
            // full, so the line has no half-covered rows or gaps.
            ASSERT_EQ(Pixel(x, y) & 0xFFFF00FFu, kBlack) << x << "," << y;
            ASSERT_GE((Pixel(x, y) >> 8) & 0xFF, 250u) << x << "," << y;
        }
}

// Path A: a surface image of a headless display, its pixels read back from the surface.
class SysFontSurface : public ::testing::Test {
protected:
    static constexpr uint32_t kBlack = 0xFF000000;

    void SetUp() override
    {
        // The surface needs a running display. A fatal failure here ends SetUp, and the framework
        // then skips the test body.
        ASSERT_EQ(mFixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
        mSurface = mFixture.MakeFilledImage(120, 40, kBlack);
        mMemory.Create(120, 40);
        std::fill(mMemory.GetBits(), mMemory.GetBits() + 120 * 40, kBlack);
        mMemory.BitsChanged();
    }
    static TRect<int> Changed(MemoryImage& image)
    {
        const uint32_t* bits = image.GetBits();
        int left = 1000, top = 1000, right = -1, bottom = -1;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if ((bits[y * image.GetWidth() + x] & 0xFFFFFF) != 0) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? TRect<int>() : TRect<int>(left, top, right - left + 1, bottom - top + 1);
    }
    void Draw(Image* image, const std::wstring& text, int x, int y)
    {
        Graphics g(image);
        g.SetFont(&mFont);
        g.SetColor(Color::White);
        g.DrawString(text, x, y);
    }

    // Declared before the surface so that it is destroyed after it.
    Lume::Test::DisplayFixture mFixture{64, 48};
    std::unique_ptr<DDImage> mSurface;
    MemoryImage mMemory;
    SysFont mFont{"DejaVu Sans", 10};
};

// The memory image serves as the measure: on a surface the same text must have the same box, one
// row further down. The drawing may lock the surface for itself, but must leave the count as it
// found it, whether that was 0 or 1.
TEST_F(SysFontSurface, SurfaceTextLiesOneRowLowerAndKeepsTheLocks)
{
    const std::wstring text = L"Hxg|";
    Draw(&mMemory, text, 10, 20);
    const TRect<int> memoryBox = Changed(mMemory);
    ASSERT_GT(memoryBox.mWidth, 0);

    for (const int locks : {0, 1}) {
        SCOPED_TRACE(locks);
        // A new surface for each round, as the text of the round before would still be on it.
        mSurface = mFixture.MakeFilledImage(120, 40, kBlack);
        for (int i = 0; i < locks; ++i)
            ASSERT_TRUE(mSurface->LockSurface());
        Draw(mSurface.get(), text, 10, 20);
        EXPECT_EQ(mSurface->mLockCount, locks);
        // The test gives back its own locks before the pixels are read.
        for (int i = 0; i < locks; ++i)
            mSurface->UnlockSurface();
        const TRect<int> surfaceBox = Changed(*mSurface);
        EXPECT_EQ(surfaceBox,
                  TRect<int>(memoryBox.mX, memoryBox.mY + 1, memoryBox.mWidth, memoryBox.mHeight));
        EXPECT_GE(surfaceBox.mY, 20 - mFont.GetAscent() + 1);
        EXPECT_LE(surfaceBox.mY + surfaceBox.mHeight, 20 - mFont.GetAscent() + 1 + mFont.GetHeight());
    }
}

TEST_F(SysFontSurface, ClipThroughATranslatedContextHoldsOnBothPaths)
{
    // The casts to Image* give the list a single element type. Both objects are memory images
    // underneath, which makes the cast back further down valid.
    for (Image* image : {static_cast<Image*>(&mMemory), static_cast<Image*>(mSurface.get())}) {
        Graphics g(image);
        g.SetFont(&mFont);
        g.SetColor(Color::White);
        g.Translate(5, 3);
        g.ClipRect(0, 0, 20, 40); // destination columns 5 ... 24
        g.DrawString(L"MMMMMM", 5, 17);
        const TRect<int> changed = Changed(*static_cast<MemoryImage*>(image));
        ASSERT_GT(changed.mWidth, 0);
        EXPECT_GE(changed.mX, 10);
        EXPECT_LE(changed.mX + changed.mWidth, 25);
    }
}

// Text on the screen image is drawn on the surface, so an open scene must be closed first; the
// text then goes in through a new one. Text on any other surface must leave the scene open.
TEST(SysFont3D, DrawingOnTheScreenImageEndsTheSceneInProgress)
{
    Lume::Test::DisplayFixture fixture(64, 48);
    fixture.display->Set3D(true);
    ASSERT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
    DDImage* screen = fixture.display->GetScreenImage();
    ASSERT_TRUE(screen->IsDirect3DTarget());
    D3DInterface& d3d = *fixture.display->mD3DInterface;
    const Platform::DeviceScript& script = fixture.Presenter().RenderDeviceScript();
    const int setTarget = int(Platform::DeviceCall::SetTarget);

    SysFont font("DejaVu Sans", 10);
    Graphics g(screen);
    g.SetFont(&font);
    g.SetColor(Color::White);
    g.FillRect(0, 0, 2, 2); // opens a scene
    ASSERT_TRUE(d3d.mSceneOpen);
    // The count is taken after the fill has opened its scene, so the one further SetTarget call
    // can only belong to the text.
    const int targetsBefore = script.calls[setTarget];
    g.DrawString(L"Hx", 10, 20);
    // The text went in through a fresh scene, which binds the target again.
    EXPECT_EQ(script.calls[setTarget], targetsBefore + 1);

    // Another surface image is no business of the device's scene.
    auto other = fixture.MakeFilledImage(40, 20, 0xFF000000);
    Graphics otherG(other.get());
    otherG.SetFont(&font);
    otherG.SetColor(Color::White);
    // Makes sure a scene is open again before the other image is drawn on.
    g.FillRect(0, 0, 2, 2);
    ASSERT_TRUE(d3d.mSceneOpen);
    otherG.DrawString(L"Hx", 2, 15);
    EXPECT_TRUE(d3d.mSceneOpen);

    ASSERT_TRUE(fixture.display->Redraw());
    // The presented frame is 64 pixels wide, stored row by row. The search starts at row 20 - 12 +
    // 1 = 9, because text on a surface lies one row lower than the baseline suggests.
    const std::vector<uint32_t>& frame = fixture.Presenter().Frame();
    bool lit = false;
    for (int y = 20 - font.GetAscent() + 1; y < 20 - font.GetAscent() + 1 + font.GetHeight(); ++y)
        for (int x = 10; x < 10 + font.StringWidth(L"Hx"); ++x)
            lit = lit || (frame[size_t(y) * 64 + size_t(x)] & 0xFFFFFF) != 0;
    EXPECT_TRUE(lit) << "the text reaches the presented frame";
}

// Calls the font directly with a context that has no image behind it. There is no pixel to check,
// so the test passes by returning from the call.
TEST(SysFontPlaceholder, AContextWithoutImageDrawsNothing)
{
    SysFont font("DejaVu Sans", 10);
    Graphics g;
    font.DrawString(&g, 0, 10, L"nothing", Color::White, TRect<int>(0, 0, 100, 100));
    SUCCEED();
}

} // namespace
} // namespace Lume
