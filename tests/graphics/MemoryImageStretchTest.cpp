// The stretched blits on memory images: clipping back onto the source, the
// nearest-pixel form, the exact sums of the filtered form, colours and draw
// modes drawn as the unscaled blit draws them, a sweep that checks neither
// form reads past its source or writes past its clip, and the vector code of
// both forms, the reduction by exactly 2 and sprite-sized stretches among them,
// against the scalar code.
#include "graphics/MemoryImage.h"
#include "graphics/PixelImages.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Lume {
namespace {

using TestSupport::BlitPathScope;
using TestSupport::ForEachVectorTarget;
using TestSupport::MakeImage;
using TestSupport::MarkedArea;
using TestSupport::Pixels;
using TestSupport::PixelsOf;
using TestSupport::RandomPixel;
using TestSupport::StayedInside;

const Color kWhite(255, 255, 255, 255);

// Colours and draw modes: white and normal first.
struct Look {
    Color color;
    int drawMode;
};
const Look kLooks[] = {
    {kWhite, 0},
    {Color(128, 128, 128, 255), 0},
    {Color(255, 200, 40, 180), 0},
    {Color(255, 255, 255, 64), 0},
    {Color(0, 0, 0, 0), 0},
    {kWhite, 1},
    {Color(255, 200, 40, 180), 1},
    {Color(90, 90, 90, 255), 1},
    {Color(300, -5, 128, 255), 1},
};

// What a stretch draws over destPixels (width pixels a row) through the scalar
// reference and through the routines in use.
struct DrawnBothWays {
    Pixels expected;
    Pixels vector;
};
DrawnBothWays StretchBothWays(const Pixels& destPixels, int width, MemoryImage* source, const TRect<float>& destRect,
                              const TRect<float>& srcRect, const TRect<float>& clip, const Look& look, bool fast)
{
    auto expected = MakeImage(destPixels, width);
    {
        const BlitPathScope scalar(BlitPath::kScalar);
        expected->StretchBlt(source, destRect, srcRect, clip, look.color, look.drawMode, fast);
    }
    auto vector = MakeImage(destPixels, width);
    vector->StretchBlt(source, destRect, srcRect, clip, look.color, look.drawMode, fast);
    return {PixelsOf(*expected), PixelsOf(*vector)};
}

TEST(ClipStretchRects, MapsTheClippedDestinationBackOntoTheSource)
{
    struct Case {
        TRect<float> dest, source, clip;
        bool drawn;
        TRect<float> expectedDest;
        TRect<double> expectedSource;
    };
    const Case cases[] = {
        {{0, 0, 8, 8}, {0, 0, 4, 4}, {2, 0, 8, 8}, true, {2, 0, 6, 8}, {1, 0, 3, 4}},
        {{-2, 1, 4, 2}, {1, 2, 8, 1}, {0, 0, 10, 10}, true, {0, 1, 2, 2}, {5, 2, 4, 1}},
        {{0, 0, 8, 8}, {0, 0, 4, 4}, {8, 0, 8, 8}, false, {}, {}},
        {{0, 0, 8, 8}, {0, 0, 0, 4}, {0, 0, 8, 8}, false, {}, {}},
        {{0, 0, 0, 8}, {0, 0, 4, 4}, {0, 0, 8, 8}, false, {}, {}},
    };
    for (const Case& c : cases) {
        TRect<double> source;
        TRect<float> dest;
        ASSERT_EQ(MemoryImage::ClipStretchRects(c.source, c.clip, c.dest, source, dest), c.drawn) << c.dest.mX;
        if (c.drawn) {
            EXPECT_EQ(dest, c.expectedDest);
            EXPECT_EQ(source, c.expectedSource);
        }
    }
}

TEST(MemoryImageStretch, NothingDrawnOrCounted)
{
    auto source = MakeImage({0xFFFFFFFF, 0xFFFFFFFF});
    auto dest = MakeImage(Pixels(8, 0xFF000000));
    const int changes = dest->mBitsChangedCount;
    struct Case {
        const char* name;
        TRect<float> destRect, srcRect;
    };
    const Case cases[] = {
        {"clipped away", {8, 0, 4, 1}, {0, 0, 2, 1}},
        {"source past the right edge", {0, 0, 4, 1}, {0.5f, 0, 2, 1}},
        {"source to the left", {0, 0, 4, 1}, {-0.5f, 0, 2, 1}},
        {"source below", {0, 0, 4, 1}, {0, 0.5f, 2, 1}},
    };
    for (const Case& c : cases) {
        for (const bool fast : {false, true}) {
            source->mDrawn = false;
            dest->StretchBlt(source.get(), c.destRect, c.srcRect, TRect<float>(0, 0, 8, 1), kWhite, 0, fast);
            EXPECT_EQ(PixelsOf(*dest), Pixels(8, 0xFF000000)) << c.name;
            EXPECT_EQ(dest->mBitsChangedCount, changes) << c.name;
            EXPECT_TRUE(source->mDrawn) << c.name;
        }
    }
}

// Over FF000000 unless said otherwise; the destination is as wide as the result.
struct StretchCase {
    const char* name;
    Pixels source;
    Pixels expected;
    uint32_t dest = 0xFF000000;
};

void ExpectStretch(const StretchCase& c, bool fast, const Color& color, int drawMode, bool palettized)
{
    auto source = MakeImage(c.source);
    if (palettized) {
        ASSERT_TRUE(source->Palletize());
    }
    const float width = float(c.expected.size());
    auto dest = MakeImage(Pixels(c.expected.size(), c.dest));
    const int changes = dest->mBitsChangedCount;
    dest->StretchBlt(source.get(), TRect<float>(0, 0, width, 1), TRect<float>(0, 0, float(c.source.size()), 1),
                     TRect<float>(0, 0, width, 1), color, drawMode, fast);
    EXPECT_EQ(PixelsOf(*dest), c.expected) << c.name << (palettized ? ", palettized" : "") << ", mode " << drawMode;
    EXPECT_EQ(dest->mBitsChangedCount, changes + 1) << c.name;
}

TEST(MemoryImageStretch, FastTakesTheNearestPixel)
{
    const StretchCase cases[] = {
        {"2x", {0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFF000000, 0xFFFEFEFE, 0xFFFEFEFE}},
        {"clear pixels", {0x00FFFFFF, 0x80FFFFFF}, {0x40102030, 0x40102030, 0x9FCFD2D5}, 0x40102030},
        {"3 to 2", {0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, {0xFF0000FE, 0xFF00FE00}},
    };
    for (const StretchCase& c : cases)
        for (const bool palettized : {false, true})
            ExpectStretch(c, true, kWhite, 0, palettized);

    // A colour and the additive mode are drawn, as the unscaled blit draws them.
    ExpectStretch({"red, 2x", {0xFFFFFFFF}, {0xFFFD0000, 0xFFFD0000}}, true, Color(255, 0, 0, 255), 0, false);
    ExpectStretch({"additive red, 2x", {0xFFFFFFFF}, {0xFF7F0000, 0xFF7F0000}}, true, Color(255, 0, 0, 128), 1,
                  false);
}

// Stretches of one size in turn, from other origins, steps and sources, each take their own
// columns and rows (the index tables of a size are kept between stretches). Additive white onto
// black copies an opaque source's pixels, whose blue is the column and red the row.
TEST(MemoryImageStretch, FastTakesEachStretchsOwnColumnsAndRows)
{
    const auto sourceOf = [](int width, int height) {
        Pixels pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(0xFF000000u | uint32_t(y) << 16 | uint32_t(x));
        return MakeImage(pixels, width);
    };
    auto wide = sourceOf(8, 4);
    auto narrow = sourceOf(5, 3);
    struct Case {
        const char* name;
        MemoryImage* source;
        TRect<float> srcRect;
        int columns[3];
        int rows[2];
    };
    const Case cases[] = {
        {"by 2", wide.get(), {0, 0, 6, 4}, {0, 2, 4}, {0, 2}},
        {"by 2 from column 1", wide.get(), {1, 0, 6, 4}, {1, 3, 5}, {0, 2}},
        {"by 2 across from row 1", wide.get(), {0, 1, 6, 2}, {0, 2, 4}, {1, 2}},
        {"by 1 across", wide.get(), {0, 0, 3, 4}, {0, 1, 2}, {0, 2}},
        {"by 5/3 from another source", narrow.get(), {0, 0, 5, 3}, {0, 1, 3}, {0, 1}},
        {"by 2 again", wide.get(), {0, 0, 6, 4}, {0, 2, 4}, {0, 2}},
    };
    for (const BlitPath path : {BlitPath::kScalar, BlitPath::kFastest}) {
        const BlitPathScope scope(path);
        for (const Case& c : cases) {
            auto dest = MakeImage(Pixels(6, 0xFF000000), 3);
            dest->StretchBlt(c.source, TRect<float>(0, 0, 3, 2), c.srcRect, TRect<float>(0, 0, 3, 2), kWhite, 1,
                             true);
            Pixels expected;
            for (const int row : c.rows)
                for (const int column : c.columns)
                    expected.push_back(0xFF000000u | uint32_t(row) << 16 | uint32_t(column));
            EXPECT_EQ(PixelsOf(*dest), expected) << c.name << (path == BlitPath::kScalar ? ", scalar" : ", vector");
        }
    }
}

// The same past the lengths whose tables are kept each (a screen reduced every frame): only the
// last long table is kept, and it is made again for another origin, step or source.
TEST(MemoryImageStretch, FastTakesEachLongStretchsOwnColumnsAndRows)
{
    constexpr int kWidth = 70;
    const auto sourceOf = [](int width, int height) {
        Pixels pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(0xFF000000u | uint32_t(y) << 16 | uint32_t(x));
        return MakeImage(pixels, width);
    };
    auto wide = sourceOf(150, 4);
    auto narrow = sourceOf(110, 3);
    struct Case {
        const char* name;
        MemoryImage* source;
        TRect<float> srcRect;
        int firstColumn;
        float across; // source columns a destination column
        int rows[2];
    };
    const Case cases[] = {
        {"by 2", wide.get(), {0, 0, 2 * kWidth, 4}, 0, 2, {0, 2}},
        {"by 2 from column 1", wide.get(), {1, 0, 2 * kWidth, 4}, 1, 2, {0, 2}},
        {"by 1.5 from another source", narrow.get(), {0, 0, 1.5f * kWidth, 3}, 0, 1.5f, {0, 1}},
        {"by 2 again", wide.get(), {0, 0, 2 * kWidth, 4}, 0, 2, {0, 2}},
    };
    for (const BlitPath path : {BlitPath::kScalar, BlitPath::kFastest}) {
        const BlitPathScope scope(path);
        for (const Case& c : cases) {
            auto dest = MakeImage(Pixels(2 * kWidth, 0xFF000000), kWidth);
            dest->StretchBlt(c.source, TRect<float>(0, 0, kWidth, 2), c.srcRect,
                             TRect<float>(0, 0, kWidth, 2), kWhite, 1, true);
            Pixels expected;
            for (const int row : c.rows)
                for (int j = 0; j < kWidth; ++j)
                    expected.push_back(0xFF000000u | uint32_t(row) << 16 |
                                       uint32_t(c.firstColumn + int(j * c.across)));
            EXPECT_EQ(PixelsOf(*dest), expected)
                << c.name << (path == BlitPath::kScalar ? ", scalar" : ", vector");
        }
    }
}

TEST(MemoryImageStretch, FastTurnsAPalettizedSourceInto32Bits)
{
    auto source = MakeImage({0xFF000000, 0xFFFFFFFF});
    ASSERT_TRUE(source->Palletize());
    auto dest = MakeImage(Pixels(4, 0xFF000000));
    dest->StretchBlt(source.get(), TRect<float>(0, 0, 4, 1), TRect<float>(0, 0, 2, 1), TRect<float>(0, 0, 4, 1),
                     kWhite, 0, true);
    EXPECT_TRUE(source->mBits);
    EXPECT_FALSE(source->mColorTable);
}

TEST(MemoryImageStretch, FilteredSumsInWhite)
{
    const StretchCase cases[] = {
        {"identity",
         {0xFFFFFFFF, 0xFF808080, 0xFF000000, 0xFF102030},
         {0xFFFEFEFE, 0xFF7F7F7F, 0xFF000000, 0xFF0F1F2F}},
        {"2x", {0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFF545454, 0xFFAAAAAA, 0xFFFEFEFE}},
        {"4 to 2", {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, {0xFF7E7E7E, 0xFFFEFEFE}},
        {"translucent over translucent", {0x80FFFFFF}, {0xBF7F7F7F}, 0x80000000},
        {"clear source", {0x00FFFFFF}, {0x80102030}, 0x80102030},
    };
    for (const StretchCase& c : cases)
        for (const bool palettized : {false, true})
            ExpectStretch(c, false, kWhite, 0, palettized);

    // Other colours and the additive mode draw the filtered pixel as the unscaled blit draws a
    // source pixel: the 2x enlargement's pixels are 00, 55, AB and FF.
    ExpectStretch({"red, 2x", {0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFF540000, 0xFFA90000, 0xFFFD0000}}, false,
                  Color(255, 0, 0, 255), 0, false);
    ExpectStretch({"additive, 2x", {0xFF000000, 0xFFFFFFFF}, {0xFF101010, 0xFF656565, 0xFFBBBBBB, 0xFFFFFFFF}, 0xFF101010},
                  false, kWhite, 1, false);
}

// Normal and additive, white, grey, coloured and translucent, sources with and without alpha,
// 32-bit and palettized: a stretch by 1 draws what the unscaled blit draws, in both forms (the
// filtered form in white and normal mode composites by its own rule and is left out), on the
// scalar path and the vector one.
TEST(MemoryImageStretch, ByOneDrawsAsTheUnscaledBlit)
{
    std::mt19937 random(2118);
    constexpr int kWidth = 37;
    constexpr int kHeight = 3;
    for (const bool withAlpha : {false, true}) {
        // Few enough colours for a palette.
        Pixels colors(40);
        for (uint32_t& p : colors)
            p = withAlpha ? RandomPixel(random) : (0xFF000000 | (random() & 0xFFFFFF));
        Pixels sourcePixels(kWidth * kHeight);
        for (uint32_t& p : sourcePixels)
            p = colors[random() % colors.size()];
        Pixels destPixels(kWidth * kHeight);
        for (uint32_t& p : destPixels)
            p = RandomPixel(random);
        // The nearest form turns a palettized source into 32 bits: each draw has its own source.
        const auto makeSource = [&](bool palettized) {
            auto source = MakeImage(sourcePixels, kWidth);
            if (palettized) {
                EXPECT_TRUE(source->Palletize());
            }
            return source;
        };
        const TRect<float> whole(0, 0, kWidth, kHeight);
        // The whole source, and a window of it drawn elsewhere.
        const TRect<float> windows[] = {whole, TRect<float>(5, 1, kWidth - 9, kHeight - 1)};
        for (const auto& [window, palettized] : {std::pair{windows[0], false}, std::pair{windows[0], true},
                                                 std::pair{windows[1], false}}) {
            const TRect<float> destRect(whole.mWidth - window.mWidth, whole.mHeight - window.mHeight,
                                        window.mWidth, window.mHeight);
            for (const Look& look : kLooks) {
                auto expected = MakeImage(destPixels, kWidth);
                expected->Blt(makeSource(palettized).get(), int(destRect.mX), int(destRect.mY), window, look.color,
                              look.drawMode);
                for (const bool fast : {false, true}) {
                    if (!fast && look.drawMode == 0 && look.color == kWhite)
                        continue;
                    for (const BlitPath path : {BlitPath::kScalar, BlitPath::kFastest}) {
                        const BlitPathScope scope(path);
                        auto dest = MakeImage(destPixels, kWidth);
                        dest->StretchBlt(makeSource(palettized).get(), destRect, window, whole, look.color,
                                         look.drawMode, fast);
                        EXPECT_EQ(PixelsOf(*dest), PixelsOf(*expected))
                            << "colour " << look.color.mRed << "," << look.color.mGreen << "," << look.color.mBlue
                            << "," << look.color.mAlpha << " mode " << look.drawMode
                            << (fast ? " nearest" : " filtered") << (withAlpha ? ", source with alpha" : "")
                            << (palettized ? ", palettized" : "") << (window.mX > 0 ? ", window" : "")
                            << (path == BlitPath::kScalar ? ", scalar" : ", vector");
                    }
                }
            }
        }
    }
}

TEST(MemoryImageStretch, FilteredOnePixelDestinationFromASubPixelSource)
{
    // Black, white, black: a quarter-pixel wide cut in the white pixel stays white.
    // Its right neighbour would be the black column past the source window.
    auto source = MakeImage({0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000}, 3);
    auto dest = MakeImage({0xFF000000});
    dest->StretchBlt(source.get(), TRect<float>(0, 0, 1, 1), TRect<float>(1.25f, 0.25f, 0.5f, 0.5f),
                     TRect<float>(0, 0, 1, 1), kWhite, 0, false);
    EXPECT_EQ(PixelsOf(*dest), Pixels{0xFFFEFEFE});

    // One destination row from two source rows, one column from two columns.
    auto square = MakeImage({0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}, 2);
    auto column = MakeImage(Pixels(3, 0xFF000000), 1);
    column->StretchBlt(square.get(), TRect<float>(0, 0, 1, 3), TRect<float>(0, 0, 2, 2), TRect<float>(0, 0, 1, 3),
                       kWhite, 0, false);
    EXPECT_EQ(PixelsOf(*column), (Pixels{0xFF000000, 0xFF7E7E7E, 0xFFFEFEFE}));
}

// A source narrower than a pixel, enlarged, steps backwards across its one-column or one-row
// window: every sample stays on the window (its neighbours are red, so a read outside would
// show) with weights of 0 or more, on the scalar path and on every vector one.
TEST(MemoryImageStretch, FilteredSubPixelSourceEnlargedStaysInItsWindow)
{
    auto source = MakeImage({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, //
                             0xFFFF0000, 0xFF00FF00, 0xFFFF0000, //
                             0xFFFF0000, 0xFFFF0000, 0xFFFF0000},
                            3);
    struct Case {
        const char* name;
        TRect<float> source;
        TRect<float> dest;
    };
    const Case cases[] = {
        {"columns", {1.25f, 1, 0.5f, 1}, {0, 0, 6, 1}},
        {"rows", {1, 1.25f, 1, 0.5f}, {0, 0, 1, 6}},
        {"both", {1.1f, 1.05f, 0.3f, 0.3f}, {0, 0, 5, 5}},
    };
    const auto check = [&](const std::string& path) {
        for (const Case& c : cases) {
            auto dest = MakeImage(Pixels(size_t(c.dest.mWidth * c.dest.mHeight), 0xFF000000), int(c.dest.mWidth));
            dest->StretchBlt(source.get(), c.dest, c.source, c.dest, kWhite, 0, false);
            EXPECT_EQ(PixelsOf(*dest), Pixels(size_t(c.dest.mWidth * c.dest.mHeight), 0xFF00FE00))
                << c.name << ", " << path;
        }
    };
    {
        const BlitPathScope scalar(BlitPath::kScalar);
        check("scalar");
    }
    ForEachVectorTarget(check);
}

// Random sub-pixel source rectangles and destinations that enlarge, reduce or
// come to a single pixel. The source is opaque green and the word after its
// pixels red, so reading past them shows; the destination is clear outside the
// clip, so writing there shows. ASan watches the rest.
TEST(MemoryImageStretch, SweepStaysInsideSourceAndClip)
{
    std::mt19937 random(2116);
    const auto uniform = [&](double low, double high) { return low + (high - low) * (random() / 4294967296.0); };
    int drawnRounds = 0;
    for (int round = 0; round < 600; ++round) {
        const int sourceWidth = 1 + int(random() % 9);
        const int sourceHeight = 1 + int(random() % 9);
        auto source = MakeImage(Pixels(size_t(sourceWidth * sourceHeight), 0xFF00FF00), sourceWidth);
        source->mBits[size_t(sourceWidth * sourceHeight)] = 0xFFFF0000;
        const float sx = float(uniform(0, sourceWidth));
        const float sy = float(uniform(0, sourceHeight));
        const TRect<float> srcRect(sx, sy, float(uniform(0, sourceWidth - sx)), float(uniform(0, sourceHeight - sy)));

        const TRect<float> clip(float(random() % 6), float(random() % 6), float(1 + random() % 10),
                                float(1 + random() % 10));
        const int scale = int(random() % 3);
        const float destWidth = float(scale == 0 ? uniform(0, 1.5) : scale == 1 ? uniform(0, 4) : uniform(4, 24));
        const float destHeight = float(scale == 0 ? uniform(0, 1.5) : scale == 1 ? uniform(0, 4) : uniform(4, 24));
        const TRect<float> destRect(clip.mX + float(uniform(-destWidth, clip.mWidth)),
                                    clip.mY + float(uniform(-destHeight, clip.mHeight)), destWidth, destHeight);

        const Pixels destPixels = MarkedArea(16, 16, clip, 0xFF000000, 0);
        for (const bool fast : {false, true}) {
            auto dest = MakeImage(destPixels, 16);
            dest->StretchBlt(source.get(), destRect, srcRect, clip, kWhite, 0, fast);
            const Pixels result = PixelsOf(*dest);
            drawnRounds += result != destPixels;
            ASSERT_TRUE(StayedInside(destPixels, result)) << "round " << round << (fast ? " fast" : " filtered");
            EXPECT_EQ(dest->GetBits()[256], kBitsSentinel);
        }
    }
    EXPECT_GT(drawnRounds, 300);
}

// Random pixels of every alpha over random destinations, through random sub-pixel source
// rectangles onto destinations from one pixel to past the widest vector, enlarged, reduced and
// mixed, so that both orders of the filtered passes and every tail length are drawn, in both forms,
// in white and in one other look of the table each time.
TEST(MemoryImageStretch, VectorFormsMatchScalar)
{
    std::mt19937 random(2117);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * (random() / 4294967296.0);
    };
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (int round = 0; round < 160; ++round) {
            const int sourceWidth = 1 + int(random() % 70);
            const int sourceHeight = 1 + int(random() % 40);
            Pixels sourcePixels(size_t(sourceWidth * sourceHeight));
            for (uint32_t& p : sourcePixels)
                p = RandomPixel(random);
            auto source = MakeImage(sourcePixels, sourceWidth);
            const float sx = float(uniform(0, sourceWidth - 0.01));
            const float sy = float(uniform(0, sourceHeight - 0.01));
            const TRect<float> srcRect(sx, sy, float(uniform(0.01, sourceWidth - sx)),
                                       float(uniform(0.01, sourceHeight - sy)));
            constexpr int kDestSize = 90;
            const TRect<float> destRect(float(uniform(-4, 8)), float(uniform(-4, 8)), float(uniform(0.5, 80)),
                                        float(uniform(0.5, 80)));
            const TRect<float> clip(0, 0, kDestSize, kDestSize);
            Pixels destPixels(size_t(kDestSize * kDestSize));
            for (uint32_t& p : destPixels)
                p = RandomPixel(random);

            // White and normal, and one other look of the table.
            const Look& other = kLooks[1 + random() % (std::size(kLooks) - 1)];
            for (const auto& [fast, look] : {std::pair{false, kLooks[0]}, std::pair{true, kLooks[0]},
                                             std::pair{false, other}, std::pair{true, other}}) {
                const DrawnBothWays drawn =
                    StretchBothWays(destPixels, kDestSize, source.get(), destRect, srcRect, clip, look, fast);
                ASSERT_EQ(drawn.vector, drawn.expected)
                    << target << (fast ? ", nearest" : ", filtered") << ", round " << round << ", colour "
                    << look.color.mRed << "," << look.color.mGreen << "," << look.color.mBlue << ","
                    << look.color.mAlpha << " mode " << look.drawMode << ": "
                    << sourceWidth << "x" << sourceHeight << " from " << srcRect.mX << "," << srcRect.mY << " "
                    << srcRect.mWidth << "x" << srcRect.mHeight << " to " << destRect.mX << "," << destRect.mY
                    << " " << destRect.mWidth << "x" << destRect.mHeight;
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// Whole-number reductions, by 2 the commonest, where the columns of neighbouring destination
// pixels follow one another in the source: every vector form against the scalar one, with tails
// of every length up to the widest vector.
TEST(MemoryImageStretch, VectorReductionsMatchScalar)
{
    std::mt19937 random(2119);
    struct Ratio {
        int across, down;
    };
    const Ratio ratios[] = {{2, 2}, {2, 1}, {3, 2}, {4, 4}, {1, 2}, {2, 3}};
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Ratio& ratio : ratios) {
            for (int destWidth = 1; destWidth <= 35; destWidth += 2) {
                const int sourceWidth = destWidth * ratio.across + 1;
                const int sourceHeight = 3 * ratio.down + 1;
                Pixels sourcePixels(size_t(sourceWidth * sourceHeight));
                for (uint32_t& p : sourcePixels)
                    p = RandomPixel(random);
                auto source = MakeImage(sourcePixels, sourceWidth);
                Pixels destPixels(size_t(destWidth * 3));
                for (uint32_t& p : destPixels)
                    p = RandomPixel(random);
                const TRect<float> destRect(0, 0, float(destWidth), 3);
                const float offset = destWidth % 4 == 1 ? 0.5f : 0.0f;
                const TRect<float> srcRect(offset, offset, float(destWidth * ratio.across),
                                           float(3 * ratio.down));
                for (const Look& look : {kLooks[0], kLooks[6]}) {
                    const DrawnBothWays drawn =
                        StretchBothWays(destPixels, destWidth, source.get(), destRect, srcRect, destRect, look, false);
                    ASSERT_EQ(drawn.vector, drawn.expected)
                        << target << ", " << ratio.across << ":1 across, " << ratio.down << ":1 down, " << destWidth
                        << " wide, mode " << look.drawMode;
                }
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// The nearest-pixel form takes a vector's texels from one load (enlargements), from two (reductions
// by up to 2, and a row of its own for every other texel when by exactly 2 across) or gathers them
// (larger ones), draws the rows that take one source row from one fetch,
// skips vectors of clear texels and blends over opaque destinations in a form of its own: each
// geometry of the table, on rows wide enough for all three and at every tail length, over opaque,
// mixed and clear destinations, must draw as the scalar code.
TEST(MemoryImageStretch, NearestVectorRowsMatchScalar)
{
    struct Case {
        const char* name;
        float across, down; // source pixels a destination pixel
        float sourceX, sourceY;
        float destX, destY;
        bool clipped;
    };
    const Case cases[] = {
        {"by 1", 1, 1, 0, 0, 0, 0, false},
        {"enlarged 4 times", 0.25f, 0.25f, 0, 0, 0, 0, false},
        {"enlarged 4 times, clipped through a run of rows", 0.25f, 0.25f, 0.5f, 0, -1.5f, -2, true},
        {"enlarged 1.5 times", 2 / 3.0f, 0.5f, 1.3f, 0.7f, 0.5f, 0.25f, false},
        {"enlarged 10 times down", 1, 0.1f, 0, 0.3f, 0, 0, false},
        {"reduced by 2", 2, 2, 0, 0, 0, 0, false},
        {"reduced by 2 from an odd column", 2, 1, 3, 1, 0, 0, false},
        {"reduced by 2 across from half a pixel", 2, 1.5f, 1.5f, 0.2f, 0, 0, false},
        {"reduced by 2 across, enlarged down", 2, 0.5f, 0, 0, 0, 0, false},
        {"reduced by 1.7", 1.7f, 1.3f, 0.4f, 0, 0, 0, false},
        {"reduced by 2.5", 2.5f, 2, 0, 0, 0, 0, false},
        {"reduced by 3", 3, 1, 1, 0, 0, 0, false},
        {"reduced by 2, clipped", 2, 2, 0, 0, -9.5f, -3, true},
    };
    enum class Dest { kOpaque, kMostlyOpaque, kRandom };
    constexpr int kDestWidth = 75;
    constexpr int kDestHeight = 12;
    const TRect<float> clip(0, 0, 61, 9);
    std::mt19937 random(2123);
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Case& c : cases) {
            const int sourceWidth = int(std::ceil(c.sourceX + kDestWidth * c.across)) + 1;
            const int sourceHeight = int(std::ceil(c.sourceY + kDestHeight * c.down)) + 1;
            Pixels sourcePixels(size_t(sourceWidth * sourceHeight));
            // Runs of clear columns, long enough to fill vectors, among pixels of every alpha.
            for (size_t i = 0; i < sourcePixels.size(); ++i) {
                const size_t x = i % size_t(sourceWidth);
                sourcePixels[i] = x % 80 >= 8 && x % 80 < 72 ? uint32_t(random() & 0xFFFFFF)
                                                                            : RandomPixel(random);
            }
            auto source = MakeImage(sourcePixels, sourceWidth);
            for (const Dest dest : {Dest::kOpaque, Dest::kMostlyOpaque, Dest::kRandom}) {
                Pixels destPixels(size_t(kDestWidth * kDestHeight));
                for (uint32_t& p : destPixels) {
                    p = RandomPixel(random);
                    if (dest == Dest::kOpaque || (dest == Dest::kMostlyOpaque && random() % 19 != 0))
                        p |= 0xFF000000u;
                }
                for (int width = kDestWidth; width > kDestWidth - 18; --width) {
                    const TRect<float> destRect(c.destX, c.destY, float(width), kDestHeight);
                    const TRect<float> srcRect(c.sourceX, c.sourceY, width * c.across, kDestHeight * c.down);
                    const TRect<float> within = c.clipped ? clip : TRect<float>(0, 0, kDestWidth, kDestHeight);
                    const DrawnBothWays drawn = StretchBothWays(destPixels, kDestWidth, source.get(), destRect,
                                                                srcRect, within, kLooks[0], true);
                    ASSERT_EQ(drawn.vector, drawn.expected)
                        << target << ", " << c.name << ", destination " << int(dest) << ", " << width << " wide";
                    ASSERT_NE(drawn.vector, destPixels) << c.name << " draws something";
                }
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// Reductions by exactly 2 both ways have a row routine of their own for 2 x 2 blocks; these
// geometries take it (whole-pixel origins, destinations of every width up to past two of the
// widest vectors, clipped or not) or just miss it (half-pixel origins, one more source column or
// row, a fractional destination), and each is drawn by every vector form as by the scalar one,
// in the composited look and two that draw filtered pixels as the unscaled blit does.
TEST(MemoryImageStretch, HalvingMatchesScalar)
{
    std::mt19937 random(2120);
    struct Geometry {
        const char* name;
        float x, y;          // source origin
        float extraWidth;    // source columns past twice the destination width
        float extraHeight;   // source rows past twice the destination height
        float destFraction;  // added to the destination's size
        bool clipped;        // the clip cuts a column and a row off each side
    };
    const Geometry geometries[] = {
        {"from 0,0", 0, 0, 0, 0, 0, false},     {"from 1,0", 1, 0, 0, 0, 0, false},
        {"from 0,1", 0, 1, 0, 0, 0, false},     {"from 3,2", 3, 2, 0, 0, 0, false},
        {"clipped", 1, 1, 0, 0, 0, true},       {"half-pixel origin", 0.5f, 0.5f, 0, 0, 0, false},
        {"one more column", 0, 0, 1, 0, 0, false}, {"one more row", 0, 0, 0, 1, 0, false},
        {"fractional destination", 0, 0, 0, 0, 0.5f, false},
    };
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Geometry& g : geometries) {
            for (int destWidth = 1; destWidth <= 40; ++destWidth) {
                const int destHeight = 2 + destWidth % 3;
                const float sourceWidth = 2.0f * float(destWidth) + g.extraWidth;
                const float sourceHeight = 2.0f * float(destHeight) + g.extraHeight;
                const int imageWidth = int(std::ceil(g.x + sourceWidth)) + 1;
                const int imageHeight = int(std::ceil(g.y + sourceHeight)) + 1;
                Pixels sourcePixels(size_t(imageWidth * imageHeight));
                for (uint32_t& p : sourcePixels)
                    p = RandomPixel(random);
                auto source = MakeImage(sourcePixels, imageWidth);
                const int destImageWidth = destWidth + 3;
                Pixels destPixels(size_t(destImageWidth * (destHeight + 3)));
                for (uint32_t& p : destPixels)
                    p = RandomPixel(random);
                const TRect<float> srcRect(g.x, g.y, sourceWidth, sourceHeight);
                const TRect<float> destRect(1, 2, float(destWidth) + g.destFraction,
                                            float(destHeight) + g.destFraction);
                const TRect<float> clip = g.clipped ? TRect<float>(2, 3, float(destWidth) - 2, float(destHeight) - 2)
                                                    : TRect<float>(0, 0, float(destImageWidth), float(destHeight + 3));
                for (const Look& look : {kLooks[0], kLooks[2], kLooks[6]}) {
                    const DrawnBothWays drawn =
                        StretchBothWays(destPixels, destImageWidth, source.get(), destRect, srcRect, clip, look, false);
                    ASSERT_EQ(drawn.vector, drawn.expected)
                        << target << ", " << g.name << ", " << destWidth << "x" << destHeight << ", colour "
                        << look.color.mRed << "," << look.color.mGreen << "," << look.color.mBlue << ","
                        << look.color.mAlpha << " mode " << look.drawMode;
                }
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// Filtered pixels of alpha 255 are composited without reading the destination, and pixels over
// opaque destinations without working out the alpha: opaque pictures (channels at 0, 1 and 255
// among random ones), opaque ones with a few soft or clear pixels, opaque middles with clear
// edges and pixels of every alpha, halved, reduced by other factors and enlarged, over opaque,
// mixed and clear destinations and at every tail length of the vectors, by every vector form as
// by the scalar one.
TEST(MemoryImageStretch, OpaquePixelsMatchScalar)
{
    struct Scale {
        const char* name;
        float across, down; // source pixels a destination pixel
        float x, y;         // source origin
    };
    const Scale scales[] = {
        {"halved", 2, 2, 0, 0},           {"halved from 1,1", 2, 2, 1, 1}, {"reduced by 1.5", 1.5f, 1.5f, 0, 0},
        {"reduced by 3 and 2", 3, 2, 0.5f, 0}, {"enlarged 4 times", 0.25f, 0.25f, 0, 0},
        {"enlarged 1.5 times", 2 / 3.0f, 2 / 3.0f, 0.25f, 0.5f},
    };
    enum class Source { kOpaque, kFewSoft, kClearEdges, kRandom };
    std::mt19937 random(2125);
    const auto channel = [&]() {
        const uint32_t extremes[] = {0, 1, 255, uint32_t(random() & 0xFF)};
        return extremes[random() % 4];
    };
    constexpr int kDestHeight = 3;
    constexpr int kMostWidth = 40;
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Scale& scale : scales) {
            const int sourceWidth = int(std::ceil(scale.x + kMostWidth * scale.across)) + 1;
            const int sourceHeight = int(std::ceil(scale.y + kDestHeight * scale.down)) + 1;
            for (const Source kind : {Source::kOpaque, Source::kFewSoft, Source::kClearEdges, Source::kRandom}) {
                Pixels sourcePixels(size_t(sourceWidth * sourceHeight));
                for (size_t i = 0; i < sourcePixels.size(); ++i) {
                    const int x = int(i % size_t(sourceWidth));
                    uint32_t alpha = 255;
                    if (kind == Source::kFewSoft && random() % 29 == 0)
                        alpha = uint32_t(random() % 255);
                    else if (kind == Source::kClearEdges && (x < sourceWidth / 8 || x >= sourceWidth - sourceWidth / 8))
                        alpha = 0;
                    sourcePixels[i] = kind == Source::kRandom ? RandomPixel(random)
                                                              : alpha << 24 | channel() << 16 | channel() << 8 | channel();
                }
                auto source = MakeImage(sourcePixels, sourceWidth);
                // An opaque row, a row of every alpha and a clear row.
                Pixels destPixels(size_t(kMostWidth * kDestHeight));
                for (size_t i = 0; i < destPixels.size(); ++i) {
                    const size_t row = i / kMostWidth;
                    const uint32_t p = RandomPixel(random);
                    destPixels[i] = row == 0 ? p | 0xFF000000u : row == 2 ? p & 0xFFFFFF : p;
                }
                for (int width = kMostWidth; width > kMostWidth - 17; --width) {
                    const TRect<float> destRect(0, 0, float(width), kDestHeight);
                    const TRect<float> srcRect(scale.x, scale.y, width * scale.across, kDestHeight * scale.down);
                    const DrawnBothWays drawn = StretchBothWays(destPixels, kMostWidth, source.get(), destRect,
                                                                srcRect, destRect, kLooks[0], false);
                    ASSERT_EQ(drawn.vector, drawn.expected)
                        << target << ", " << scale.name << ", source " << int(kind) << ", " << width << " wide";
                    ASSERT_NE(drawn.vector, destPixels) << scale.name << " draws something";
                }
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// Enlargements draw the destination rows that lie between the same two source rows together,
// two vectors of pixels at a time, and pass over the vectors that are clear in both source rows.
// Sources in bands by destination column (clear, soft, opaque, then pixels of every alpha), whose
// every third row has pixels of every alpha, enlarged by whole and fractional factors from whole
// and sub-pixel origins, clipped or not, onto rows of every width up to past three of the widest
// vectors and of a few widths below one, over opaque, mixed and clear destination rows: every
// vector form must draw as the scalar one.
TEST(MemoryImageStretch, EnlargedRowPairsMatchScalar)
{
    struct Scale {
        const char* name;
        float across, down; // source pixels a destination pixel
        float x, y;         // source origin
        bool clipped;       // the clip cuts a column and a row off each side
    };
    const Scale scales[] = {
        {"4 times", 0.25f, 0.25f, 0, 0, false},
        {"3 times across, 5 times down", 1 / 3.0f, 0.2f, 1, 2, false},
        {"1.5 times", 2 / 3.0f, 2 / 3.0f, 0.25f, 0.5f, false},
        {"2 times down only", 1, 0.5f, 0, 0, false},
        {"4 times, clipped", 0.25f, 0.25f, 0.5f, 0.25f, true},
    };
    constexpr int kDestHeight = 9;
    constexpr int kMostWidth = 52;
    std::mt19937 random(2131);
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Scale& scale : scales) {
            const int sourceWidth = int(std::ceil(scale.x + kMostWidth * scale.across)) + 2;
            const int sourceHeight = int(std::ceil(scale.y + kDestHeight * scale.down)) + 2;
            Pixels sourcePixels(size_t(sourceWidth * sourceHeight));
            for (size_t i = 0; i < sourcePixels.size(); ++i) {
                const int y = int(i / size_t(sourceWidth));
                const int band = int((float(i % size_t(sourceWidth)) - scale.x) / scale.across);
                uint32_t alpha = 0;
                if (band >= 18 && band < 22)
                    alpha = 1 + uint32_t(random() % 254);
                else if (band >= 22 && band < 60)
                    alpha = 255;
                const uint32_t rgb = random() & 0xFFFFFF;
                sourcePixels[i] = y % 3 == 2 || band >= 60 ? RandomPixel(random) : alpha << 24 | rgb;
            }
            auto source = MakeImage(sourcePixels, sourceWidth);
            // Opaque, mixed and clear rows in turn.
            Pixels destPixels(size_t((kMostWidth + 2) * (kDestHeight + 2)));
            for (size_t i = 0; i < destPixels.size(); ++i) {
                const size_t row = i / size_t(kMostWidth + 2);
                const uint32_t p = RandomPixel(random);
                destPixels[i] = row % 3 == 0 ? p | 0xFF000000u : row % 3 == 2 ? p & 0xFFFFFF : p;
            }
            for (int width = 1; width <= kMostWidth; width = width == 8 ? kMostWidth - 17 : width + 1) {
                const TRect<float> destRect(1, 1, float(width), kDestHeight);
                const TRect<float> srcRect(scale.x, scale.y, width * scale.across, kDestHeight * scale.down);
                const TRect<float> clip = scale.clipped
                                              ? TRect<float>(2, 2, float(width) - 2, kDestHeight - 2)
                                              : TRect<float>(0, 0, kMostWidth + 2, kDestHeight + 2);
                const DrawnBothWays drawn = StretchBothWays(destPixels, kMostWidth + 2, source.get(),
                                                            destRect, srcRect, clip, kLooks[0], false);
                ASSERT_EQ(drawn.vector, drawn.expected)
                    << target << ", " << scale.name << ", " << width << " wide";
                // The narrow ones lie in the clear band.
                if (width > 8)
                    ASSERT_NE(drawn.vector, destPixels) << scale.name << " draws something";
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// Opaque texels over opaque pixels take a form of their own in the nearest-pixel rows, a byte a
// channel: opaque sources and destinations whose channels are 0, 1, 2, 127, 128, 254 or 255 (so
// that every channel meets destination channels below, equal to and above it), with a translucent
// or clear texel in some vectors and a translucent destination pixel under others, reduced by 2
// across (every other texel), kept, enlarged and reduced by 3, at every tail length of the
// vectors and a few widths below one, by every vector form as by the scalar one.
TEST(MemoryImageStretch, NearestOpaqueOverOpaqueMatchesScalar)
{
    struct Case {
        const char* name;
        float across, down; // source pixels a destination pixel
        float x, y;         // source origin
    };
    const Case cases[] = {
        {"reduced by 2", 2, 2, 0, 0}, {"reduced by 2 from an odd column", 2, 1, 3, 1},
        {"by 1", 1, 1, 0, 0},         {"enlarged 3 times", 1 / 3.0f, 1 / 3.0f, 0, 0},
        {"reduced by 3", 3, 1, 1, 0},
    };
    constexpr int kDestHeight = 4;
    constexpr int kMostWidth = 52;
    std::mt19937 random(2133);
    const auto opaquePixel = [&]() {
        const uint32_t levels[] = {0, 1, 2, 127, 128, 254, 255};
        const auto channel = [&]() { return levels[random() % std::size(levels)]; };
        return 0xFF000000u | channel() << 16 | channel() << 8 | channel();
    };
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Case& c : cases) {
            const int sourceWidth = int(std::ceil(c.x + kMostWidth * c.across)) + 1;
            const int sourceHeight = int(std::ceil(c.y + kDestHeight * c.down)) + 1;
            Pixels sourcePixels(size_t(sourceWidth * sourceHeight));
            for (size_t i = 0; i < sourcePixels.size(); ++i)
                sourcePixels[i] = i % 53 == 7 ? RandomPixel(random) & 0xFEFFFFFFu : opaquePixel();
            auto source = MakeImage(sourcePixels, sourceWidth);
            Pixels destPixels(size_t(kMostWidth * kDestHeight));
            for (size_t i = 0; i < destPixels.size(); ++i)
                destPixels[i] = i % 47 == 5 ? RandomPixel(random) & 0xFEFFFFFFu : opaquePixel();
            for (int width = 1; width <= kMostWidth; width = width == 8 ? kMostWidth - 17 : width + 1) {
                const TRect<float> destRect(0, 0, float(width), kDestHeight);
                const TRect<float> srcRect(c.x, c.y, width * c.across, kDestHeight * c.down);
                const DrawnBothWays drawn = StretchBothWays(destPixels, kMostWidth, source.get(), destRect,
                                                            srcRect, destRect, kLooks[0], true);
                ASSERT_EQ(drawn.vector, drawn.expected)
                    << target << ", " << c.name << ", " << width << " wide";
                ASSERT_NE(drawn.vector, destPixels) << c.name << " draws something";
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// A reduction by exactly 2 across over opaque pixels draws two vectors a step where all of both
// are opaque, and a pair that holds a texel or pixel that is not (in its first vector or its
// second) a vector at a time, the pairs after it two at a time again. Rows of several pairs of
// the widest vectors, with one column of a translucent or clear texel or of a translucent pixel
// among opaque ones (channels around the levels where a texel and a pixel compare), are drawn
// from whole- and half-pixel origins, a sub-rectangle, onto an odd pixel and through a clip that
// starts on one, at odd and even widths, by every vector form as by the scalar one.
TEST(MemoryImageStretch, NearestHalvingPairsMatchScalar)
{
    struct Case {
        const char* name;
        float sourceX, sourceY;
        float down; // source rows a destination row
        float destX;
        float clipX;
    };
    const Case cases[] = {
        {"from the corner", 0, 0, 2, 0, 0},
        {"from an odd column", 3, 1, 2, 0, 0},
        {"from half a pixel", 1.5f, 0, 2, 0, 0},
        {"a sub-rectangle, rows kept", 7, 5, 1, 0, 0},
        {"onto an odd pixel", 0, 0, 2, 3, 0},
        {"clipped from an odd pixel", 0, 0, 2, -4, 5},
    };
    enum class Mark { kNone, kTranslucentTexel, kClearTexel, kTranslucentPixel };
    // Columns of the stretch (from its first pixel) for the mark: in the first and in the second
    // vector of a pair, of each width of vector, and the last pixel of the widest row.
    const int markColumns[] = {3, 17, 40, 63, 130};
    constexpr int kDestWidth = 140;
    constexpr int kDestHeight = 5;
    constexpr int kSourceWidth = 2 * kDestWidth + 8;
    constexpr int kSourceHeight = 2 * kDestHeight + 6;
    std::mt19937 random(2141);
    const auto opaquePixel = [&]() {
        const uint32_t levels[] = {0, 1, 2, 127, 128, 254, 255};
        const auto channel = [&]() { return levels[random() % std::size(levels)]; };
        return 0xFF000000u | channel() << 16 | channel() << 8 | channel();
    };
    Pixels sourcePixels(size_t(kSourceWidth * kSourceHeight));
    for (uint32_t& p : sourcePixels)
        p = opaquePixel();
    Pixels destPixels(size_t(kDestWidth * kDestHeight));
    for (uint32_t& p : destPixels)
        p = opaquePixel();
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Case& c : cases) {
            for (const Mark mark : {Mark::kNone, Mark::kTranslucentTexel, Mark::kClearTexel, Mark::kTranslucentPixel}) {
                for (const int column : markColumns) {
                    Pixels texels = sourcePixels;
                    Pixels under = destPixels;
                    const int texelColumn = int(c.sourceX) + 2 * column;
                    const int destColumn = int(c.destX) + column;
                    for (int y = 0; y < kSourceHeight && mark != Mark::kNone && mark != Mark::kTranslucentPixel; ++y) {
                        uint32_t& texel = texels[size_t(y * kSourceWidth + texelColumn)];
                        texel = mark == Mark::kClearTexel ? texel & 0xFFFFFF : (texel & 0xFFFFFF) | 0x80000000u;
                    }
                    for (int y = 0; y < kDestHeight && mark == Mark::kTranslucentPixel && destColumn >= 0 &&
                                    destColumn < kDestWidth;
                         ++y) {
                        uint32_t& pixel = under[size_t(y * kDestWidth + destColumn)];
                        pixel = (pixel & 0xFFFFFF) | 0x80000000u;
                    }
                    auto source = MakeImage(texels, kSourceWidth);
                    for (const int width : {131, 128, 97, 64, 33}) {
                        const TRect<float> destRect(c.destX, 0, float(width), kDestHeight);
                        const TRect<float> srcRect(c.sourceX, c.sourceY, 2.0f * width, kDestHeight * c.down);
                        const TRect<float> clip(c.clipX, 0, kDestWidth - c.clipX, kDestHeight);
                        const DrawnBothWays drawn =
                            StretchBothWays(under, kDestWidth, source.get(), destRect, srcRect, clip, kLooks[0], true);
                        ASSERT_EQ(drawn.vector, drawn.expected) << target << ", " << c.name << ", mark " << int(mark)
                                                                << " at " << column << ", " << width << " wide";
                        ASSERT_NE(drawn.vector, under) << c.name << " draws something";
                    }
                }
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// Sprite-sized filtered stretches, as particles draw them: small sources shrunk, kept and
// enlarged by whole and fractional factors (one way across and another down among them, so
// that both orders of the passes meet both kinds of column run) from whole and sub-pixel
// origins, in a look of the table each, by every vector form as by the scalar one. Each is
// drawn a second time from other pixels and a source 1/8 pixel to the right (the same size and
// window), so that tables kept from one stretch to the next are seen to serve only their own
// geometry.
TEST(MemoryImageStretch, SpriteSizedStretchesMatchScalar)
{
    std::mt19937 random(2121);
    struct Sprite {
        int width, height;
    };
    const Sprite sprites[] = {{16, 16}, {32, 32}, {7, 9}, {64, 24}};
    struct Scale {
        double across, down;
    };
    const Scale scales[] = {{0.3, 0.3},  {0.5, 0.5}, {0.55, 0.55}, {0.75, 0.75}, {15.0 / 16.0, 15.0 / 16.0},
                            {1.0, 1.0},  {1.25, 1.25}, {2.0, 2.0}, {3.5, 3.5},   {0.9, 1.5},
                            {0.5, 2.0},  {2.0, 0.5}};
    const float origins[] = {0.0f, 0.25f, 0.5f};
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Sprite& sprite : sprites) {
            for (const Scale& scale : scales) {
                for (const float origin : origins) {
                    const int destWidth = std::max(1, int(sprite.width * scale.across));
                    const int destHeight = std::max(1, int(sprite.height * scale.down));
                    const TRect<float> destRect(3, 2, float(destWidth), float(destHeight));
                    const int destImageWidth = destWidth + 6;
                    const TRect<float> clip(0, 0, float(destImageWidth), float(destHeight + 4));
                    const Look& look = kLooks[random() % std::size(kLooks)];
                    for (int drawing = 0; drawing < 2; ++drawing) {
                        const float x = origin + 0.125f * float(drawing);
                        const TRect<float> srcRect(x, origin, float(sprite.width) - origin - 0.125f,
                                                   float(sprite.height) - origin);
                        Pixels sourcePixels(size_t(sprite.width * sprite.height));
                        for (uint32_t& p : sourcePixels)
                            p = RandomPixel(random);
                        auto source = MakeImage(sourcePixels, sprite.width);
                        Pixels destPixels(size_t(destImageWidth * (destHeight + 4)));
                        for (uint32_t& p : destPixels)
                            p = RandomPixel(random);
                        const DrawnBothWays drawn = StretchBothWays(destPixels, destImageWidth, source.get(),
                                                                    destRect, srcRect, clip, look, false);
                        ASSERT_EQ(drawn.vector, drawn.expected)
                            << target << ", " << sprite.width << "x" << sprite.height << " from " << origin
                            << (drawing ? " and 1/8 right" : "") << " to " << destWidth << "x" << destHeight << ", colour "
                            << look.color.mRed << "," << look.color.mGreen << "," << look.color.mBlue << ","
                            << look.color.mAlpha << " mode " << look.drawMode;
                    }
                }
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// The nearest-pixel form in a colour or the additive mode fetches and blends every row in one
// routine: sprite-sized destinations of every width from 1 to 40 (tails of every length up to past
// two of the widest vectors) and a few heights, from a 16 x 16 source shrunk and enlarged, from
// whole and sub-pixel origins, cut by each edge of the clip, over opaque and mixed destinations,
// in each coloured look of the table, from sources with alpha and without it (the additive mode
// weighs only the first by its alpha), must be drawn by every vector form as by the scalar one.
TEST(MemoryImageStretch, NearestTintedSpritesMatchScalar)
{
    enum class Format { kAlpha, kOpaque };
    struct Place {
        const char* name;
        float x, y;    // destination origin in a 48 x 48 picture
        float source;  // source origin, both ways
    };
    const Place places[] = {
        {"inside", 4, 3, 0},        {"sub-pixel source", 4, 3, 0.6f}, {"cut on the left", -5, 3, 0},
        {"cut at the top", 4, -3, 0}, {"cut on the right", 30, 3, 0.3f}, {"cut at the bottom", 4, 31, 0},
    };
    constexpr int kDest = 48;
    const TRect<float> clip(1, 1, kDest - 2, kDest - 2);
    std::mt19937 random(2131);
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Format format : {Format::kAlpha, Format::kOpaque}) {
            Pixels sourcePixels(16 * 16);
            for (uint32_t& p : sourcePixels) {
                p = RandomPixel(random);
                if (format == Format::kOpaque)
                    p |= 0xFF000000u;
            }
            auto source = MakeImage(sourcePixels, 16);
            ASSERT_EQ(source->mHasAlpha, format == Format::kAlpha);
            for (int width = 1; width <= 40; ++width) {
                const int height = 1 + (width * 7) % 19;
                const Place& place = places[size_t(width) % std::size(places)];
                const TRect<float> destRect(place.x, place.y, float(width), float(height));
                const TRect<float> srcRect(place.source, place.source, 16 - place.source, 16 - place.source);
                for (const bool opaque : {true, false}) {
                    Pixels destPixels(size_t(kDest * kDest));
                    for (uint32_t& p : destPixels)
                        p = RandomPixel(random) | (opaque ? 0xFF000000u : 0);
                    // A normal and an additive look of the table, each in turn.
                    const size_t turn = size_t(width + (opaque ? 0 : 1));
                    for (const Look& look : {kLooks[1 + turn % 4], kLooks[5 + turn % 4]}) {
                        const DrawnBothWays drawn =
                            StretchBothWays(destPixels, kDest, source.get(), destRect, srcRect, clip, look, true);
                        ASSERT_EQ(drawn.vector, drawn.expected)
                            << target << ", format " << int(format) << ", " << width << "x" << height << ", "
                            << place.name << (opaque ? ", opaque" : ", mixed") << " destination, colour "
                            << look.color.mRed << "," << look.color.mGreen << "," << look.color.mBlue << ","
                            << look.color.mAlpha << " mode " << look.drawMode;
                    }
                }
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// Sources narrower than a vector, or than two, fetch their texels by loads that stop at the row's
// end: drawn at their size, enlarged and shrunk, from windows that reach the right edge of the
// source (so that a vector's columns run past it), cut by the clip, in a coloured and an additive
// look, each vector form must draw them as the scalar one does; so must sources reduced by more
// than two, whose texels are gathered.
TEST(MemoryImageStretch, NarrowSourceSpritesMatchScalar)
{
    struct Case {
        int sourceWidth;
        float windowX;  // the source window runs from here to the source's right edge
        float destX;
        int destWidth;
    };
    const Case cases[] = {
        {3, 0, 4, 3},    {8, 0, 4, 8},     {8, 2, 4, 6},     {8, 0, 4, 16},    {8, 5.5f, 4, 5},
        {12, 0, 4, 12},  {12, 4, 4, 8},    {12, 0, 4, 6},    {12, 0, 4, 24},   {15, 1, 4, 14},
        {16, 9, 4, 7},   {20, 0, 4, 20},   {20, 3, 4, 34},   {24, 0, 4, 12},   {24, 17, 4, 7},
        {30, 2, 4, 28},  {40, 15, 4, 25},  {12, 0, -3, 12},  {12, 0, 38, 12},  {20, 2, 40, 18},
        // Reduced by more than two: a vector's columns reach past two vectors of texels.
        {60, 0, 4, 12},  {48, 5, 4, 17},   {64, 0, 4, 3},
    };
    constexpr int kDest = 48;
    const TRect<float> clip(1, 1, kDest - 2, kDest - 2);
    std::mt19937 random(2151);
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Case& c : cases) {
            Pixels sourcePixels(size_t(c.sourceWidth * 6));
            for (uint32_t& p : sourcePixels)
                p = RandomPixel(random);
            auto source = MakeImage(sourcePixels, c.sourceWidth);
            const TRect<float> destRect(c.destX, 3, float(c.destWidth), 5);
            const TRect<float> srcRect(c.windowX, 0, float(c.sourceWidth) - c.windowX, 6);
            Pixels destPixels(size_t(kDest * kDest));
            for (uint32_t& p : destPixels)
                p = RandomPixel(random);
            for (const Look& look : {kLooks[2], kLooks[5], kLooks[6]}) {
                const DrawnBothWays drawn =
                    StretchBothWays(destPixels, kDest, source.get(), destRect, srcRect, clip, look, true);
                ASSERT_EQ(drawn.vector, drawn.expected)
                    << target << ", source " << c.sourceWidth << " wide from " << c.windowX << " to "
                    << c.destWidth << " at " << c.destX << ", mode " << look.drawMode;
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// A run of stretched sprites draws what a StretchBlt a sprite draws, in the same order: runs of
// sprites that overlap one another, cut by each edge of the clip or wholly outside it, empty and
// negative, in every look of the table, moved by whole and fractional offsets, fast and filtered,
// from sources with alpha, opaque, palettized and not memory images at all, through the scalar
// code and each vector form; the pictures, the change counts and the source's drawn flag agree.
TEST(MemoryImageStretch, SpriteRunsDrawAsAStretchASprite)
{
    enum class Source { kAlpha, kOpaque, kPalettized, kNotMemory };
    struct Offset {
        float x, y;
    };
    const Offset offsets[] = {{0, 0}, {0.5f, -0.25f}, {-3, 7.75f}};
    constexpr int kDestWidth = 40;
    constexpr int kDestHeight = 30;
    const TRect<float> clip(2, 3, 34, 24);
    std::mt19937 random(2141);
    const auto source = [&](Source kind, const Pixels& pixels) -> std::unique_ptr<Image> {
        if (kind == Source::kNotMemory) {
            auto plain = std::make_unique<Image>();
            plain->mWidth = 16;
            plain->mHeight = 16;
            return plain;
        }
        auto image = MakeImage(pixels, 16);
        if (kind == Source::kPalettized)
            EXPECT_TRUE(image->Palletize());
        return image;
    };
    const auto runs = [&](const std::string& path) {
        for (const Source kind : {Source::kAlpha, Source::kOpaque, Source::kPalettized, Source::kNotMemory}) {
            Pixels sourcePixels(16 * 16);
            for (uint32_t& p : sourcePixels) {
                p = RandomPixel(random);
                if (kind == Source::kOpaque)
                    p |= 0xFF000000u;
                if (kind == Source::kPalettized)
                    p = uint32_t(random() % 3) * 0x7F800000u | (p & 0xF0u);
            }
            for (const bool fast : {true, false}) {
                for (const int drawMode : {0, 1}) {
                    for (const Offset& offset : offsets) {
                        std::vector<StretchSprite> sprites(24);
                        for (StretchSprite& sprite : sprites) {
                            sprite.x = int(random() % 52) - 10;
                            sprite.y = int(random() % 42) - 10;
                            sprite.width = int(random() % 23) - 2;
                            sprite.height = int(random() % 23) - 2;
                            sprite.color = kLooks[random() % std::size(kLooks)].color;
                        }
                        Pixels destPixels(size_t(kDestWidth * kDestHeight));
                        for (uint32_t& p : destPixels)
                            p = RandomPixel(random);
                        auto oneByOne = MakeImage(destPixels, kDestWidth);
                        auto inARun = MakeImage(destPixels, kDestWidth);
                        const std::unique_ptr<Image> firstSource = source(kind, sourcePixels);
                        const std::unique_ptr<Image> runSource = source(kind, sourcePixels);
                        for (const StretchSprite& sprite : sprites) {
                            const TRect<float> destRect(offset.x + float(sprite.x),
                                                        offset.y + float(sprite.y), float(sprite.width),
                                                        float(sprite.height));
                            oneByOne->StretchBlt(firstSource.get(), destRect, TRect<float>(0, 0, 16, 16),
                                                 clip, sprite.color, drawMode, fast);
                        }
                        inARun->StretchBltSprites(runSource.get(), sprites.data(), sprites.size(), offset.x,
                                                  offset.y, clip, drawMode, fast);
                        const std::string what = path + ", source " + std::to_string(int(kind)) +
                                                 (fast ? ", fast" : ", filtered") + ", mode " +
                                                 std::to_string(drawMode) + ", offset " +
                                                 std::to_string(offset.x) + "," + std::to_string(offset.y);
                        ASSERT_EQ(PixelsOf(*inARun), PixelsOf(*oneByOne)) << what;
                        EXPECT_EQ(inARun->mBitsChangedCount, oneByOne->mBitsChangedCount) << what;
                        EXPECT_EQ(runSource->mDrawn, firstSource->mDrawn) << what;
                    }
                }
            }
        }
    };
    {
        const BlitPathScope scalar(BlitPath::kScalar);
        runs("scalar");
    }
    ForEachVectorTarget(runs);
}

// Sprites moved by whole pixels and lying wholly inside the clip are drawn from the steps of their
// size, kept through the run: on each edge of the clip and one past it, the same size again after
// a cut one of that size, sizes on both sides of those kept (64), in a run moved by whole offsets
// of either sign and by a fractional one, through the scalar code and each vector form, a run must
// draw what a StretchBlt a sprite draws.
TEST(MemoryImageStretch, WholePixelSpritesInsideTheClipDrawAsAStretchASprite)
{
    struct Offset {
        float x, y;
    };
    const Offset offsets[] = {{0, 0}, {-4, 3}, {5, -2}, {1, 0.5f}};
    constexpr int kDestWidth = 120;
    constexpr int kDestHeight = 100;
    const TRect<float> clip(3, 2, 110, 92);
    // Before the offset; the clip's edges are at x 3 and 113, y 2 and 94.
    const StretchSprite placed[] = {
        {3, 2, 12, 9, {}},    {101, 85, 12, 9, {}},  {2, 40, 12, 9, {}},   {102, 40, 12, 9, {}},
        {40, 1, 7, 7, {}},    {40, 86, 7, 9, {}},    {20, 20, 12, 9, {}},  {10, 10, 64, 64, {}},
        {12, 12, 65, 65, {}}, {4, 3, 109, 90, {}},   {30, 30, 1, 1, {}},   {50, 20, 16, 16, {}},
        {60, 50, 19, 17, {}}, {60, 52, 19, 17, {}},  {113, 40, 3, 3, {}},  {-2, -3, 6, 6, {}},
    };
    std::mt19937 random(2161);
    const auto runs = [&](const std::string& path) {
        for (const bool withAlpha : {true, false}) {
            Pixels sourcePixels(16 * 16);
            for (uint32_t& p : sourcePixels)
                p = RandomPixel(random) | (withAlpha ? 0 : 0xFF000000u);
            for (const int drawMode : {0, 1}) {
                for (const Offset& offset : offsets) {
                    // Each case once as it is and once moved back by the offset, so that it lies
                    // where the table puts it after the move; each in a colour of the table.
                    std::vector<StretchSprite> sprites(std::begin(placed), std::end(placed));
                    for (StretchSprite& sprite : sprites)
                        sprite.color = kLooks[random() % std::size(kLooks)].color;
                    for (const StretchSprite& sprite : placed) {
                        StretchSprite moved = sprite;
                        moved.x -= int(offset.x);
                        moved.y -= int(offset.y);
                        moved.color = kLooks[random() % std::size(kLooks)].color;
                        sprites.push_back(moved);
                    }
                    Pixels destPixels(size_t(kDestWidth * kDestHeight));
                    for (uint32_t& p : destPixels)
                        p = RandomPixel(random) | 0xFF000000u;
                    auto oneByOne = MakeImage(destPixels, kDestWidth);
                    auto inARun = MakeImage(destPixels, kDestWidth);
                    auto firstSource = MakeImage(sourcePixels, 16);
                    auto runSource = MakeImage(sourcePixels, 16);
                    for (const StretchSprite& sprite : sprites) {
                        const TRect<float> destRect(offset.x + float(sprite.x), offset.y + float(sprite.y),
                                                    float(sprite.width), float(sprite.height));
                        oneByOne->StretchBlt(firstSource.get(), destRect, TRect<float>(0, 0, 16, 16), clip,
                                             sprite.color, drawMode, true);
                    }
                    inARun->StretchBltSprites(runSource.get(), sprites.data(), sprites.size(), offset.x, offset.y,
                                              clip, drawMode, true);
                    const std::string what = path + (withAlpha ? ", source with alpha" : ", opaque source") +
                                             ", mode " + std::to_string(drawMode) + ", offset " +
                                             std::to_string(offset.x) + "," + std::to_string(offset.y);
                    ASSERT_EQ(PixelsOf(*inARun), PixelsOf(*oneByOne)) << what;
                    EXPECT_EQ(inARun->mBitsChangedCount, oneByOne->mBitsChangedCount) << what;
                }
            }
        }
    };
    {
        const BlitPathScope scalar(BlitPath::kScalar);
        runs("scalar");
    }
    ForEachVectorTarget(runs);
}

} // namespace
} // namespace Lume
