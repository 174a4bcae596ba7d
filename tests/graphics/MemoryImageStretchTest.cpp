// The stretched blits on memory images: clipping back onto the source, the
// nearest-pixel form, the exact sums of the filtered form, a sweep that
// checks neither form reads past its source or writes past its clip, and the
// vector code of both forms against the scalar code.
#include "graphics/MemoryImage.h"
#include "graphics/PixelImages.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(MemoryImageStretch, FastTakesTheNearestPixelInWhiteOnly)
{
    const StretchCase cases[] = {
        {"2x", {0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFF000000, 0xFFFEFEFE, 0xFFFEFEFE}},
        {"clear pixels", {0x00FFFFFF, 0x80FFFFFF}, {0x40102030, 0x40102030, 0x9FCFD2D5}, 0x40102030},
        {"3 to 2", {0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, {0xFF0000FE, 0xFF00FE00}},
    };
    for (const StretchCase& c : cases)
        for (const bool palettized : {false, true})
            ExpectStretch(c, true, kWhite, 0, palettized);

    // Other colours leave the pixels alone, yet count as a change.
    const StretchCase untouched{"tinted", {0xFFFFFFFF}, {0xFF000000, 0xFF000000}};
    ExpectStretch(untouched, true, Color(255, 255, 255, 254), 0, false);
    ExpectStretch(untouched, true, Color(255, 0, 0, 255), 1, false);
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

TEST(MemoryImageStretch, FilteredSumsIgnoreColourAndMode)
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
    const std::pair<Color, int> looks[] = {{kWhite, 0}, {Color(255, 0, 0, 100), 0}, {Color(0, 0, 255, 255), 1}};
    for (const StretchCase& c : cases)
        for (const auto& [color, drawMode] : looks)
            for (const bool palettized : {false, true})
                ExpectStretch(c, false, color, drawMode, palettized);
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
// mixed, so that both orders of the filtered passes and every tail length are drawn, in both forms.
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

            for (const bool fast : {false, true}) {
                auto expected = MakeImage(destPixels, kDestSize);
                {
                    const BlitPathScope scalar(BlitPath::kScalar);
                    expected->StretchBlt(source.get(), destRect, srcRect, clip, kWhite, 0, fast);
                }
                auto vector = MakeImage(destPixels, kDestSize);
                vector->StretchBlt(source.get(), destRect, srcRect, clip, kWhite, 0, fast);
                ASSERT_EQ(PixelsOf(*vector), PixelsOf(*expected))
                    << target << (fast ? ", nearest" : ", filtered") << ", round " << round << ": "
                    << sourceWidth << "x" << sourceHeight << " from " << srcRect.mX << "," << srcRect.mY << " "
                    << srcRect.mWidth << "x" << srcRect.mHeight << " to " << destRect.mX << "," << destRect.mY
                    << " " << destRect.mWidth << "x" << destRect.mHeight;
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

} // namespace
} // namespace Lume
