// Surface fills, lines and blits in 8888, 565 and 555, on surfaces whose rows are
// padded so that a pitch mistake shows.
#include "DisplayFixture.h"

#include <gtest/gtest.h>

#include <ios>
#include <set>
#include <utility>

namespace Lume::Test {
namespace {

// Same order as Index and as the three-entry tables of expected values in the tests; change them
// together.
constexpr Format kFormats[] = {Format::F8888, Format::F565, Format::F555};
constexpr int kPad = 6;

// Position of the format in those tables. Anything other than 8888 and 565 is taken as 555.
int Index(Format format)
{
    return format == Format::F8888 ? 0 : format == Format::F565 ? 1 : 2;
}

class SurfaceDraw : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override { ASSERT_EQ(fixture.InitWindowed(GetParam(), kPad), DDInterface::RESULT_OK); }

    // An opaque image of one colour with its surface built.
    std::unique_ptr<DDImage> Surface(int width, int height, uint32_t pixel = 0xFF000000)
    {
        auto image = fixture.MakeFilledImage(width, height, pixel);
        EXPECT_TRUE(image->EnsureSurface());
        // Makes sure that the padding is really there. With a pitch equal to the packed row size,
        // code that steps rows by width would pass unnoticed.
        EXPECT_NE(image->mSurface->Pitch(), width * image->mSurface->Format().bitCount / 8);
        return image;
    }
    uint32_t Pixel(const DDImage& image, int x, int y) const
    {
        return DisplayFixture::SurfacePixel(*image.mSurface, x, y);
    }
    // Every pixel that differs from the given value.
    std::set<std::pair<int, int>> Touched(const DDImage& image, uint32_t background) const
    {
        // Compares native surface values, so the background must be given in the surface's own
        // format. Comparing the whole set finds missing pixels as well as spilled ones.
        std::set<std::pair<int, int>> touched;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (Pixel(image, x, y) != background)
                    touched.insert({x, y});
        return touched;
    }
    uint32_t Native(uint32_t argb)
    {
        return DDImage::ToSurfaceValue(argb, *fixture.display, fixture.display->mSurfaceFormat);
    }

    DisplayFixture fixture;
};

TEST_P(SurfaceDraw, Fills)
{
    const int f = Index(GetParam());
    auto image = Surface(5, 3);
    image->FillRect(TRect<float>(0, 0, 5, 1), Color::White, DrawMode_Normal);
    // The values agree with channel x alpha >> 8, cut down to the field: 255 x 255 >> 8 is 254, or
    // 0xFE. The top 5 or 6 bits of 254 are all ones, so the 16-bit formats still show full white.
    const uint32_t white[] = {0x00FEFEFE, 0xFFFF, 0x7FFF};
    EXPECT_EQ(Pixel(*image, 4, 0), white[f]);
    EXPECT_EQ(Pixel(*image, 0, 1), 0u) << "only the rectangle";

    image->FillRect(TRect<float>(0, 1, 5, 1), Color(255, 255, 255, 128), DrawMode_Normal);
    // 255 x 128 >> 8 is 127, or 0x7F, over black. Its top bits are 15 for a 5-bit field and 31 for
    // a 6-bit one, which pack to 0x7BEF and 0x3DEF.
    const uint32_t half[] = {0x007F7F7F, 0x7BEF, 0x3DEF};
    EXPECT_EQ(Pixel(*image, 2, 1), half[f]);

    image->FillRect(TRect<float>(0, 2, 5, 1), Color(200, 200, 200), DrawMode_Normal);
    image->FillRect(TRect<float>(0, 2, 5, 1), Color(100, 100, 100), DrawMode_Additive);
    // The first fill leaves 199 and the second adds 99. The sum of 298 must stop at 255 and not
    // wrap into the next channel; in a 5-bit field 24 + 12 stops at 31.
    const uint32_t saturated[] = {0x00FFFFFF, 0xFFFF, 0x7FFF};
    EXPECT_EQ(Pixel(*image, 3, 2), saturated[f]);

    // An opaque rectangle inside a larger surface, some rows of it wider than a word.
    auto inner = Surface(7, 5);
    // The margin of one pixel on each side shows any write past either end of a row.
    inner->FillRect(TRect<float>(1, 1, 5, 3), Color(200, 100, 50), DrawMode_Normal);
    std::set<std::pair<int, int>> rectangle;
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 6; ++x)
            rectangle.insert({x, y});
    EXPECT_EQ(Touched(*inner, 0), rectangle);
    // 200, 100 and 50 become 199, 99 and 49 (0xC7, 0x63, 0x31). In 565 they are cut to 24, 24 and
    // 6, which pack to 0xC306; in 555 green is 12.
    const uint32_t colour[] = {0x00C76331, 0xC306, 0x6186};
    for (const auto& [x, y] : rectangle)
        EXPECT_EQ(Pixel(*inner, x, y), colour[f]) << x << "," << y;
}

TEST_P(SurfaceDraw, LineWalk)
{
    auto image = Surface(5, 3);
    image->DrawLine(0, 0, 4, 2, Color::White, DrawMode_Normal);
    // The line rises half a pixel per column. At x = 1 and x = 3 it lies midway between two rows
    // and stays on the earlier one.
    EXPECT_EQ(Touched(*image, 0), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
    // Conversion H: (M x 255 + M / 2) >> 8 falls one step short of the full field.
    const uint32_t white[] = {0x00FEFEFE, 0xF7DE, 0x7BDE};
    // For a 5-bit field (31 x 255 + 15) >> 8 is 30, and for green (63 x 255 + 31) >> 8 is 62.
    // White is therefore 0xF7DE in 565, where FillRect gives 0xFFFF.
    EXPECT_EQ(Pixel(*image, 2, 1), white[Index(GetParam())]);
}

TEST_P(SurfaceDraw, AntiAliasedLine)
{
    auto image = Surface(5, 2);
    image->DrawLineAA(0.5, 0.5, 3.5, 1.5, Color::White, DrawMode_Normal);
    // Both end points touch a single pixel; the columns between them share their weight between
    // two rows.
    EXPECT_EQ(Touched(*image, 0),
              (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}, {3, 1}}));
    // Weight 191 of white over black.
    const uint32_t first[] = {0x00BDBDBD, 0xAD95, 0x56B5};
    // In 8888 white is already 254 per channel, and 254 x 191 >> 8 is 189, or 0xBD.
    EXPECT_EQ(Pixel(*image, 0, 0), first[Index(GetParam())]);

    // A one-row image: the neighbour below would be outside.
    auto row = Surface(4, 1);
    row->DrawLineAA(0.5, 0.2, 3.5, 0.8, Color::White, DrawMode_Normal);
    // Exactly the four pixels of the row: the share meant for the row below is dropped.
    EXPECT_EQ(Touched(*row, 0).size(), 4u);

    // Walking leftwards along y, the neighbour stops at the row's start.
    auto column = Surface(2, 4);
    column->DrawLineAA(0.9, 0.5, 0.1, 3.5, Color::White, DrawMode_Normal);
    // Asks just that something was drawn; which pixels and how strongly is left open.
    EXPECT_FALSE(Touched(*column, 0).empty());
}

TEST_P(SurfaceDraw, CoverageWeightStopsShortOfFull)
{
    auto image = Surface(3, 1);
    const Span span{0, 0, 2};
    const uint8_t coverage[] = {255, 0, 0};
    image->FillScanLinesWithCoverage(&span, 1, Color::White, DrawMode_Normal, coverage, 0, 0, 3, 1);
    // Coverage 255 still scales the colour: 254 x 255 >> 8 is 253, or 0xFD, one less than a plain
    // fill leaves in 8888.
    const uint32_t almost[] = {0x00FDFDFD, 0xEFBD, 0x77BD};
    EXPECT_EQ(Pixel(*image, 0, 0), almost[Index(GetParam())]);
    EXPECT_EQ(Pixel(*image, 1, 0), 0u) << "coverage 0 gives weight 0";
}

TEST_P(SurfaceDraw, OpaqueAndKeyedBlits)
{
    const int f = Index(GetParam());
    auto dest = Surface(4, 3, 0xFF0000FF);
    MemoryImage source(&fixture.host);
    // The third pixel is bright red with alpha 0, so drawing it by mistake would show against the
    // blue destination.
    const uint32_t pixels[] = {0xFF123456, 0xFFFFFFFF, 0x00FF0000, 0xFF808080};
    source.SetBits(pixels, 2, 2, true);
    dest->Blt(&source, 1, 1, TRect<float>(0, 0, 2, 2), Color::White, DrawMode_Normal);
    const uint32_t* native = source.GetNativeBits(*fixture.display);
    // In the 16-bit formats a surface pixel is compared with the low half of the 32-bit native
    // word. In 8888 the whole word counts, alpha byte included.
    const uint32_t mask = f == 0 ? 0xFFFFFFFF : 0xFFFF;
    EXPECT_EQ(Pixel(*dest, 1, 1), native[0] & mask);
    EXPECT_EQ(Pixel(*dest, 2, 1), native[1] & mask);
    EXPECT_EQ(Pixel(*dest, 1, 2), Native(0xFF0000FF)) << "alpha-0 pixel left out";
    EXPECT_EQ(Pixel(*dest, 2, 2), native[3] & mask);
    // A pixel outside the 2 x 2 area placed at (1, 1), which must keep its colour.
    EXPECT_EQ(Pixel(*dest, 0, 0), Native(0xFF0000FF));
}

TEST_P(SurfaceDraw, MirroredBlit)
{
    auto dest = Surface(5, 1);
    MemoryImage source(&fixture.host);
    const uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    source.SetBits(pixels, 3, 1, true);
    // Source column c lands on 1 + 2 - c, so column 0 goes to 3 and column 2 to 1. Three different
    // colours tell a mirrored row from a straight one.
    dest->BltMirror(&source, 1, 0, TRect<float>(0, 0, 3, 1), Color::White, DrawMode_Normal);
    const uint32_t* native = source.GetNativeBits(*fixture.display);
    const uint32_t mask = GetParam() == Format::F8888 ? 0xFFFFFFFF : 0xFFFF;
    EXPECT_EQ(Pixel(*dest, 3, 0), native[0] & mask);
    EXPECT_EQ(Pixel(*dest, 1, 0), native[2] & mask);
}

// Runs each TEST_P above once per format and puts the format's name into the test's name, so a
// failure tells which one broke.
INSTANTIATE_TEST_SUITE_P(Formats, SurfaceDraw, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string("F") + FormatName(info.param); });

TEST(SurfaceBlit, HalfAlphaOn565FollowsThePackedRule)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F565, kPad), DDInterface::RESULT_OK);
    auto dest = fixture.MakeFilledImage(1, 1, 0xFFFFFFFF);
    ASSERT_TRUE(dest->EnsureSurface());
    MemoryImage source(&fixture.host);
    const uint32_t pixel = 0x80FFFFFF;
    source.SetBits(&pixel, 1, 1, true);
    dest->Blt(&source, 0, 0, TRect<float>(0, 0, 1, 1), Color::White, DrawMode_Normal);
    // White scaled by 16/32 on the packed form (0x7BEF), plus the premultiplied source 0x8410.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), 0xFFFFu);

    auto black = fixture.MakeFilledImage(1, 1, 0xFF000000);
    ASSERT_TRUE(black->EnsureSurface());
    black->Blt(&source, 0, 0, TRect<float>(0, 0, 1, 1), Color::White, DrawMode_Normal);
    // Over black the destination's share is 0, which leaves the premultiplied source alone: 16, 32
    // and 16 in the three fields.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*black->mSurface, 0, 0), 0x8410u);
}

TEST(SurfaceBlit, GreyTintScalesTheNativeWord)
{
    struct Case {
        Format format;
        uint32_t source;
        uint32_t expected;
    };
    // A tint of 128 halves each channel: 0xC8, 0x64 and 0x32 become 0x64, 0x32 and 0x19. In 565
    // red goes from 31 to 15, and 15 << 11 is 0x7800.
    const Case cases[] = {
        {Format::F8888, 0xFFC86432, 0x00643219u},
        // Red halved; the alpha byte stays out of the 16-bit spread, so green stays 0.
        {Format::F565, 0xFFFF0000, 0x7800u},
    };
    for (const Case& c : cases) {
        // The format is chosen when the display is initialised, so each case gets a display of its
        // own.
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(c.format, kPad), DDInterface::RESULT_OK);
        auto dest = fixture.MakeFilledImage(1, 1, 0xFF000000);
        ASSERT_TRUE(dest->EnsureSurface());
        MemoryImage source(&fixture.host);
        source.SetBits(&c.source, 1, 1, true);
        dest->Blt(&source, 0, 0, TRect<float>(0, 0, 1, 1), Color(128, 128, 128, 255), DrawMode_Normal);
        EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), c.expected) << std::hex << c.source;
    }
}

TEST(SurfaceBlit, VolatileSourceBlendsEveryPixel)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888, kPad), DDInterface::RESULT_OK);
    auto dest = fixture.MakeImage(2, 1, {0xFF000000, 0xFF123456});
    ASSERT_TRUE(dest->EnsureSurface());
    MemoryImage source(&fixture.host);
    const uint32_t pixels[] = {0x80FF0000, 0x00FF0000};
    source.SetBits(pixels, 2, 1, true);
    // Set before the blit, which is then expected to give the right result for translucent and
    // fully transparent pixels alike.
    source.SetVolatile(true);
    dest->Blt(&source, 0, 0, TRect<float>(0, 0, 2, 1), Color::White, DrawMode_Normal);
    // Half-transparent red over black gives 255 x 128 >> 8 = 127, or 0x7F.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), 0x007F0000u);
    // A pixel of alpha 0 must leave the destination exactly as it was, without losing a step to
    // rounding.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 1, 0), 0x00123456u);
}

TEST(SurfaceBlit, VideoSourceOntoSystemDestinationIsCopiedNatively)
{
    DisplayFixture fixture;
    ASSERT_EQ(fixture.InitWindowed(Format::F8888, kPad), DDInterface::RESULT_OK);
    auto dest = fixture.MakeFilledImage(2, 1, 0xFF000000);
    ASSERT_TRUE(dest->EnsureSurface());
    for (const bool video : {true, false}) {
        auto source = fixture.MakeFilledImage(1, 1, 0xFF336699);
        // Chosen before EnsureSurface, so that the setting is in place when the surface is asked
        // for. The video source goes to column 0 and the other to column 1, so one destination
        // shows both results.
        source->SetVideoMemory(video);
        ASSERT_TRUE(source->EnsureSurface());
        dest->Blt(source.get(), video ? 0 : 1, 0, TRect<float>(0, 0, 1, 1), Color::White, DrawMode_Normal);
    }
    // The native copy writes the source's alpha byte; the surface blit copies surface values.
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), 0xFF336699u);
    EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 1, 0), 0x00336699u);
}

TEST(SurfaceBlit, AdditiveBlitSaturates)
{
    for (const Format format : kFormats) {
        DisplayFixture fixture;
        ASSERT_EQ(fixture.InitWindowed(format, kPad), DDInterface::RESULT_OK);
        auto dest = fixture.MakeFilledImage(2, 1, 0xFFC0C0C0);
        ASSERT_TRUE(dest->EnsureSurface());
        MemoryImage source(&fixture.host);
        // 0xC0 + 0xA0 is 0x160, past the top of a channel in every format; in a 5-bit field it is
        // 24 + 20 against 31. The opaque black pixel adds nothing.
        const uint32_t pixels[] = {0xFFA0A0A0, 0xFF000000};
        source.SetBits(pixels, 2, 1, true);
        dest->Blt(&source, 0, 0, TRect<float>(0, 0, 2, 1), Color::White, DrawMode_Additive);
        const uint32_t white[] = {0x00FFFFFF, 0xFFFF, 0x7FFF};
        EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 0, 0), white[Index(format)])
            << FormatName(format);
        // Compared with the plain converted colour, so even a rewrite of the pixel that lost one
        // step would fail.
        EXPECT_EQ(DisplayFixture::SurfacePixel(*dest->mSurface, 1, 0),
                  DDImage::ToSurfaceValue(0xFFC0C0C0, *fixture.display, fixture.display->mSurfaceFormat))
            << "black source runs are skipped";
    }
}

} // namespace
} // namespace Lume::Test
