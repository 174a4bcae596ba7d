// The rotated and float-positioned blit on memory images: the exact bilinear
// pixel rules, which pixels a blit reaches, and that it never samples outside
// its source rectangle nor writes outside its clip.
#include "graphics/MemoryImage.h"
#include "graphics/PixelImages.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <cmath>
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

constexpr double kPi = 3.14159265358979323846;
// Covers the whole 20 x 20 destination that the small tests draw into, so with this clip only the
// image's own edges limit a blit.
const TRect<float> kClip20(0, 0, 20, 20);
const TRect<float> kSource4(0, 0, 4, 4);

// The pixel count is multiplied in size_t, so both factors are widened before the product is
// formed. MakeImage takes only the width, and the height follows from the number of pixels.
std::unique_ptr<MemoryImage> Filled(int width, int height, uint32_t pixel)
{
    return MakeImage(Pixels(size_t(width) * size_t(height), pixel), width);
}

// The 20 x 20 destination's pixels that differ from the fill it started with.
std::vector<std::tuple<int, int, uint32_t>> Changes(MemoryImage& image, uint32_t fill)
{
    // Pixels are collected row by row, left to right, so an expected list must be written in that
    // order to compare equal. A pixel that was written with exactly the fill colour does not show
    // up here.
    std::vector<std::tuple<int, int, uint32_t>> changes;
    const Pixels pixels = PixelsOf(image);
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            if (pixels[size_t(y * image.mWidth + x)] != fill)
                changes.emplace_back(x, y, pixels[size_t(y * image.mWidth + x)]);
    return changes;
}

// Checks the bounds calculation by itself, with no pixels involved: the rectangle's corners are
// turned about the centre, moved to the position and cut to the clip.
TEST(RotatedBltBounds, CornersMappedAndClipped)
{
    struct Case {
        float x, y;
        TRect<float> source;
        TRect<float> clip;
        double angle;
        float centerX, centerY;
        bool drawn;
        TRect<double> expected;
    };
    // The second row shows that source sizes lose their fraction (4.9 becomes 4) while the
    // position keeps its own (10.5). In the third, the clip counts as 0, 0, 19, 19: the image
    // spans x 18 to 22 and y -2 to 2, which leaves x 18 to 19 and y 0 to 2, so 1 x 2. A half turn
    // of a 4 x 2 rectangle about its middle (2, 1) lands on itself. The last two rows only touch
    // the clip's edge, at 20 and at -4 + 4 = 0, and that counts as not drawn.
    const Case cases[] = {
        {10, 10, kSource4, kClip20, 0, 0, 0, true, {10, 10, 4, 4}},
        {10.5f, 10, TRect<float>(1, 1, 4.9f, 4.9f), kClip20, 0, 0, 0, true, {10.5, 10, 4, 4}},
        {18, -2, kSource4, TRect<float>(0.9f, 0.9f, 19.9f, 19.9f), 0, 0, 0, true, {18, 0, 1, 2}},
        {10, 10, TRect<float>(0, 0, 4, 2), kClip20, kPi, 2, 1, true, {10, 10, 4, 2}},
        {20, 5, kSource4, kClip20, 0, 0, 0, false, {}},
        {-4, 5, kSource4, kClip20, 0, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        TRect<double> bounds;
        EXPECT_EQ(MemoryImage::RotatedBltBounds(c.x, c.y, c.source, c.clip, c.angle, c.centerX, c.centerY, bounds),
                  c.drawn)
            << c.x << "," << c.y;
        // The bounds are compared only when something is drawn, so their content after a false
        // result is left open. The tolerance absorbs the rounding of the sine and cosine, since
        // kPi is not exactly a half turn.
        if (c.drawn) {
            EXPECT_NEAR(bounds.mX, c.expected.mX, 1e-5);
            EXPECT_NEAR(bounds.mY, c.expected.mY, 1e-5);
            EXPECT_NEAR(bounds.mWidth, c.expected.mWidth, 1e-5);
            EXPECT_NEAR(bounds.mHeight, c.expected.mHeight, 1e-5);
        }
    }
}

// Pins the footprint of the simplest blit. A 4 x 4 source at (10, 10) could cover columns 10 to 13
// and rows 10 to 13, but only columns 11 and 12 and rows 10 to 12 change.
TEST(MemoryImageRotated, WholePixelBlitDropsTheBorderColumnsAndLastRow)
{
    auto source = Filled(4, 4, 0xFFFFFFFF);
    auto dest = Filled(20, 20, 0xFF000000);
    // After the colour come the draw mode, the angle and the centre's x and y. At angle 0 the
    // centre has no influence.
    dest->BltRotated(source.get(), 10, 10, kSource4, kClip20, Color::White, 0, 0, 0, 0);
    using Change = std::tuple<int, int, uint32_t>;
    // Listed in the row-by-row order that Changes produces. Full white arrives as 0xFD per colour
    // channel, not 0xFF, so these exact values also pin the rounding of the blend.
    const std::vector<Change> expected = {{11, 10, 0xFFFDFDFD}, {12, 10, 0xFFFDFDFD}, {11, 11, 0xFFFDFDFD},
                                          {12, 11, 0xFFFDFDFD}, {11, 12, 0xFFFDFDFD}, {12, 12, 0xFFFDFDFD}};
    EXPECT_EQ(Changes(*dest, 0xFF000000), expected);
    EXPECT_TRUE(source->mDrawn);
}

// Each row is one blend of a uniform source over a uniform destination, so every bilinear sample
// sees four equal texels and only the blend arithmetic decides the result. The same table runs for
// a plain source and a palettized one, which must agree to the bit.
TEST(MemoryImageRotated, PixelRulesAndPalettizedTwin)
{
    struct Case {
        const char* name;
        uint32_t source;
        uint32_t dest;
        Color color;
        int drawMode;
        uint32_t expected;
    };
    // Mode 0 blends and mode 1 adds. For translucent over translucent, source alpha 0x80 arrives
    // as 126, and 126 + 128 * 129 / 255 is about 191, or 0xBF. Adding keeps the destination's
    // alpha: in the first additive row each channel gains 0x3F, from 0x10 to 0x4F, and alpha stays
    // 0x40. In the saturating row 0xF0 + 0xFD and 0x10 + 0xFD both stop at 0xFF, while 0x00 + 0xFD
    // stays 0xFD.
    const Case cases[] = {
        {"opaque white", 0xFFFFFFFF, 0xFF000000, Color(255, 255, 255, 255), 0, 0xFFFDFDFD},
        {"translucent over clear", 0x80FFFFFF, 0x00000000, Color(255, 255, 255, 255), 0, 0x7EFDFDFD},
        {"translucent over translucent", 0x80FFFFFF, 0x80000000, Color(255, 255, 255, 255), 0, 0xBFA8A8A8},
        {"clear source", 0x00FFFFFF, 0x80123456, Color(255, 255, 255, 255), 0, 0x80123456},
        {"red tint", 0xFFFFFFFF, 0xFF000000, Color(255, 0, 0, 255), 0, 0xFFFC0000},
        {"white at half", 0xFFFFFFFF, 0xFF000000, Color(255, 255, 255, 128), 0, 0xFF7E7E7E},
        {"additive white", 0x80808080, 0x40101010, Color(255, 255, 255, 255), 1, 0x404F4F4F},
        {"additive saturates", 0xFFFFFFFF, 0x80F00010, Color(255, 255, 255, 255), 1, 0x80FFFDFF},
        {"additive red at half", 0xFFFFFFFF, 0xFF000000, Color(255, 0, 0, 128), 1, 0xFF7E0000},
    };
    for (const Case& c : cases) {
        for (const bool palettized : {false, true}) {
            auto source = Filled(4, 4, c.source);
            // The conversion has to succeed, otherwise the second pass would silently repeat the
            // plain one.
            if (palettized) {
                ASSERT_TRUE(source->Palletize());
            }
            auto dest = Filled(20, 20, c.dest);
            dest->BltRotated(source.get(), 10, 10, kSource4, kClip20, c.color, c.drawMode, 0, 0, 0);
            // Reads x 11, y 10, the first pixel such a blit reaches; column 10 is dropped and
            // would still hold the destination colour.
            EXPECT_EQ(dest->GetBits()[10 * 20 + 11], c.expected)
                << c.name << (palettized ? ", palettized" : "") << std::hex << " got " << dest->GetBits()[10 * 20 + 11];
            // After the blit the palettized source must still have no 32-bit pixels of its own,
            // which shows that drawing did not expand it. For the plain source the condition is
            // false from the start.
            EXPECT_FALSE(palettized && source->mBits) << "a palettized source is read through its table";
        }
    }
}

// Uses colour columns green, green, red, red so that the weights can be read directly from the
// channels of the result.
TEST(MemoryImageRotated, HalfPixelOffsetMixesNeighbours)
{
    const uint32_t green = 0xFF00FF00;
    const uint32_t red = 0xFFFF0000;
    Pixels columns;
    for (int row = 0; row < 4; ++row)
        columns.insert(columns.end(), {green, green, red, red});
    auto source = MakeImage(columns, 4);
    auto dest = Filled(20, 20, 0xFF000000);
    // At x 10.5, destination pixel 11 samples source position 0.5, between two green columns.
    // Pixel 12 samples 1.5, halfway between green and red, and pixel 13 samples 2.5, between two
    // reds.
    dest->BltRotated(source.get(), 10.5f, 10, kSource4, kClip20, Color::White, 0, 0, 0, 0);
    const uint32_t* row = dest->GetBits() + 10 * 20;
    // Pixel 10 would sample at -0.5 and pixel 14 at 3.5, where one of the two columns needed lies
    // outside the source, so both keep the black they started with.
    EXPECT_EQ(row[10], 0xFF000000u);
    EXPECT_EQ(row[11], 0xFF00FD00u);
    EXPECT_EQ(row[12], 0xFF7E7E00u);
    EXPECT_EQ(row[13], 0xFFFD0000u);
    EXPECT_EQ(row[14], 0xFF000000u);
}

// Compares the two entry points with each other instead of with fixed values, so a change to the
// sampling or blending has to reach both of them alike.
TEST(MemoryImageRotated, FloatPositionedBlitIsTheRotatedOneAtAngleZero)
{
    Pixels pixels(36);
    // Gives all 36 pixels a different value, with alpha rising from 0 to 245 in steps of 7. The
    // largest colour channel is 35 * 7 = 245, so no channel carries into the next, and a sample
    // from the wrong texel is visible.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i * 7) << 24 | uint32_t(i * 0x030507);
    auto source = MakeImage(pixels, 6);
    // Covers a whole position, two fractions and a start left of the clip. The y derived from x is
    // 3.5, 3.625, 5.875 and 1.25, so the rows are fractional in every round.
    for (const float x : {3.0f, 3.25f, 7.75f, -1.5f}) {
        auto viaF = Filled(20, 20, 0x40102030);
        auto viaRotated = Filled(20, 20, 0x40102030);
        // Starts at column 1 and ends exactly at the image's right edge, so an ignored source
        // offset would change the picture.
        const TRect<float> srcRect(1, 0, 5, 6);
        viaF->BltF(source.get(), x, x * 0.5f + 2, srcRect, kClip20, Color(200, 100, 50, 200), 0);
        viaRotated->BltRotated(source.get(), x, x * 0.5f + 2, srcRect, kClip20, Color(200, 100, 50, 200), 0, 0, 0, 0);
        EXPECT_EQ(PixelsOf(*viaF), PixelsOf(*viaRotated)) << x;
    }
}

// The top half of the source is red and the bottom half white. Seen on screen, with y pointing
// down, a positive angle carries the top to the left.
TEST(MemoryImageRotated, QuarterTurnIsCounterClockwise)
{
    Pixels pixels(64, 0xFFFFFFFF);
    std::fill(pixels.begin(), pixels.begin() + 32, 0xFFFF0000);
    auto source = MakeImage(pixels, 8);
    auto dest = Filled(20, 20, 0xFF000000);
    // The centre is relative to the placed rectangle, so (4, 4) in an 8 x 8 source at (10, 10)
    // turns about (14, 14) and the image keeps its 10 to 18 square.
    dest->BltRotated(source.get(), 10, 10, TRect<float>(0, 0, 8, 8), kClip20, Color::White, 0, kPi / 2, 4, 4);
    std::vector<std::tuple<int, int, uint32_t>> expected;
    // Of that square, columns 10 and 17 and rows 10 and 11 are not drawn. The red half ends at x
    // 13 with no mixed column, because the samples still fall on whole texels after a quarter
    // turn.
    for (int y = 12; y <= 17; ++y)
        for (int x = 11; x <= 16; ++x)
            expected.emplace_back(x, y, x <= 13 ? 0xFFFD0000 : 0xFFFDFDFD);
    EXPECT_EQ(Changes(*dest, 0xFF000000), expected);
}

// A rejected blit must leave the pixels and the destination's change count alone, yet the source
// image is still marked as drawn.
TEST(MemoryImageRotated, NothingDrawnOrCounted)
{
    // Has the same 4 x 4 size as the real source, so only its type can be the reason that nothing
    // is drawn.
    TestSupport::RecordingImage notMemory(4, 4);
    auto source = Filled(4, 4, 0xFFFFFFFF);
    auto dest = Filled(20, 20, 0xFF000000);
    const int changes = dest->mBitsChangedCount;
    struct Case {
        const char* name;
        Image* image;
        float x;
        TRect<float> srcRect;
    };
    // The first row is outside even after the turn: the centre lies at x 23 and a 4 x 4 square
    // turned by 0.3 reaches about 2.5 to its left, to 20.5, beyond the clip's edge at 20. The
    // third row ends at column 1 + 4 = 5 of an image 4 wide.
    const Case cases[] = {
        {"outside the clip", source.get(), 21, kSource4},
        {"not a memory image", &notMemory, 10, kSource4},
        {"source rectangle past the right edge", source.get(), 10, TRect<float>(1, 0, 4, 4)},
        {"source rectangle above the image", source.get(), 10, TRect<float>(0, -1, 4, 4)},
        {"negative source width", source.get(), 10, TRect<float>(3, 0, -2, 4)},
    };
    for (const Case& c : cases) {
        // The same source serves several rows, so the mark is cleared first; otherwise an earlier
        // row's mark would satisfy the check below.
        c.image->mDrawn = false;
        dest->BltRotated(c.image, c.x, 10, c.srcRect, kClip20, Color::White, 0, 0.3, 2, 2);
        EXPECT_EQ(Changes(*dest, 0xFF000000).size(), 0u) << c.name;
        EXPECT_EQ(dest->mBitsChangedCount, changes) << c.name;
        EXPECT_TRUE(c.image->mDrawn) << c.name;
    }
    // The same call with valid arguments must raise the count by exactly one, which proves that
    // the unchanged counts above were not due to a counter that never moves.
    dest->BltRotated(source.get(), 10, 10, kSource4, kClip20, Color::White, 0, 0.3, 2, 2);
    EXPECT_EQ(dest->mBitsChangedCount, changes + 1);
}

// Random angles, centres, positions and rectangles. The source rectangle is opaque
// green in an image of opaque red, so any sample that reaches outside it shows red;
// the destination is opaque black inside the clip and clear outside it.
TEST(MemoryImageRotated, SweepStaysInsideSourceRectangleAndClip)
{
    std::mt19937 random(1116);
    // Dividing by 2 to the 32nd maps the generator's output to 0 up to but not including 1, so the
    // result stays below the upper limit until it is narrowed to float.
    const auto uniform = [&](double low, double high) { return low + (high - low) * (random() / 4294967296.0); };
    int drawnRounds = 0;
    for (int round = 0; round < 400; ++round) {
        const int sourceWidth = 3 + int(random() % 14);
        const int sourceHeight = 3 + int(random() % 14);
        // Leaves at least three columns to the right of the left edge; the top edge works the same
        // way.
        const int left = int(random() % uint32_t(sourceWidth - 2));
        const int top = int(random() % uint32_t(sourceHeight - 2));
        // The extra fractions are meant to be cut off. With a source 10 wide and left at 2, the
        // width lies between 3 and 9 and becomes at most 8 whole columns, which ends exactly at
        // column 10. Without that limit the blit would be rejected as reaching outside the image.
        const TRect<float> srcRect(float(left + uniform(0, 1)), float(top + uniform(0, 1)),
                                   float(uniform(3, sourceWidth - left + 1)), float(uniform(3, sourceHeight - top + 1)));
        const TRect<int> inside = FloatRectToIntRect(srcRect);
        const Pixels sourcePixels = MarkedArea(sourceWidth, sourceHeight, srcRect, 0xFF00FF00, 0xFFFF0000);
        auto source = MakeImage(sourcePixels, sourceWidth);

        const int clipX = int(random() % 8);
        const int clipY = int(random() % 8);
        // The clip's right and bottom edges are at most 19, for example 7 + 4 + 8, so at least one
        // column and one row of the destination always lie outside and can reveal a stray write.
        const TRect<float> clip(float(clipX), float(clipY), float(4 + random() % (16 - clipX)),
                                float(4 + random() % (16 - clipY)));
        const Pixels destPixels = MarkedArea(20, 20, clip, 0xFF000000, 0);
        auto dest = MakeImage(destPixels, 20);

        const double angle = uniform(-2 * kPi, 2 * kPi);
        // The position runs from 6 pixels before the clip to its far edge, and the centre may lie
        // up to 2 pixels outside the source, so blits cross every side of the clip and some miss
        // it.
        dest->BltRotated(source.get(), float(clipX + uniform(-6, clip.mWidth)), float(clipY + uniform(-6, clip.mHeight)),
                         srcRect, clip, Color::White, int(random() % 2), angle, float(uniform(-2, inside.mWidth + 2)),
                         float(uniform(-2, inside.mHeight + 2)));
        const Pixels result = PixelsOf(*dest);
        // Counts the rounds in which at least one pixel changed.
        drawnRounds += result != destPixels;
        ASSERT_TRUE(StayedInside(destPixels, result)) << "round " << round;
    }
    // Blits that draw nothing pass the check trivially, so the sweep counts only if enough rounds
    // really drew.
    EXPECT_GT(drawnRounds, 100);
}

// Random pixels of every alpha over random destinations, turned by random angles about random
// centres, and placed at float positions, on rows long and short enough for every tail length
// of the vector code; each blit drawn again by the scalar code must come out the same.
TEST(MemoryImageRotated, VectorRowsMatchScalar)
{
    // Seeded once, outside the callback, so each vector target goes on with the sequence and gets
    // different pictures from the one before.
    std::mt19937 random(1117);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * (random() / 4294967296.0);
    };
    constexpr int kDestSize = 72;
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (int round = 0; round < 160; ++round) {
            const int sourceWidth = 2 + int(random() % 60);
            const int sourceHeight = 2 + int(random() % 40);
            Pixels sourcePixels(size_t(sourceWidth * sourceHeight));
            for (uint32_t& p : sourcePixels)
                p = RandomPixel(random);
            auto source = MakeImage(sourcePixels, sourceWidth);
            // Keeps at least two columns from the left edge on, and the width is chosen from what
            // remains, so the rectangle is whole-numbered and never leaves the image.
            const int left = int(random() % uint32_t(sourceWidth - 1));
            const int top = int(random() % uint32_t(sourceHeight - 1));
            const TRect<float> srcRect(float(left), float(top),
                                       float(1 + random() % uint32_t(sourceWidth - left)),
                                       float(1 + random() % uint32_t(sourceHeight - top)));
            Pixels destPixels(size_t(kDestSize * kDestSize));
            for (uint32_t& p : destPixels)
                p = RandomPixel(random);
            const TRect<float> clip(0, 0, kDestSize, kDestSize);
            const float x = float(uniform(-10, 50));
            const float y = float(uniform(-10, 50));
            // Every fourth round takes the float-positioned call instead. The angle and centre are
            // drawn from the generator in either case.
            const bool turned = round % 4 != 0;
            const double angle = uniform(-2 * kPi, 2 * kPi);
            const float centerX = float(uniform(-5, srcRect.mWidth + 5));
            const float centerY = float(uniform(-5, srcRect.mHeight + 5));
            // Both images are drawn through this one function, so their arguments cannot differ;
            // only the code path does.
            const auto draw = [&](MemoryImage& dest) {
                if (turned)
                    dest.BltRotated(source.get(), x, y, srcRect, clip, Color::White, 0, angle, centerX,
                                    centerY);
                else
                    dest.BltF(source.get(), x, y, srcRect, clip, Color::White, 0);
            };
            auto expected = MakeImage(destPixels, kDestSize);
            {
                // Forces the scalar path for the lifetime of this object. The enclosing braces end
                // it before the second draw, which then runs on the target under test.
                const BlitPathScope scalar(BlitPath::kScalar);
                draw(*expected);
            }
            auto vector = MakeImage(destPixels, kDestSize);
            draw(*vector);
            ASSERT_EQ(PixelsOf(*vector), PixelsOf(*expected)) << target << ", round " << round;
        }
    });
    // With no target the callback never ran and nothing was compared, so the test reports a skip
    // instead of a pass.
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

// An unturned blit (a float position, or a turn by a whole circle) loads each row's texels and
// draws over opaque destinations without dividing: each case's vector drawing must come out as
// the scalar code's, over opaque, mixed and clear destinations, for sources of clear, opaque and
// soft pixels, at whole, half and odd fractions, clipped at every side, and on rows of every tail
// length.
TEST(MemoryImageRotated, UnturnedVectorRowsMatchScalar)
{
    // The kinds of picture a case can ask for; the two lambdas below turn each kind into pixels.
    enum class Dest { kOpaque, kMostlyOpaque, kRandom, kClear };
    enum class Source { kRandom, kOpaqueMiddle, kClearRows };
    struct Case {
        const char* name;
        Source source;
        Dest dest;
        int width, height;
        float x, y;
        TRect<float> clip;
        double angle; // 0 is the float-positioned blit
    };
    const TRect<float> whole(0, 0, 80, 40);
    // The destination is 80 x 40. In the row clipped right and bottom, the image starts at 40.75
    // and is still at least 41 wide, so it always passes x 80. The clip inside spans x 13 to 50
    // and y 4 to 23, smaller than the image on all four sides.
    const Case cases[] = {
        {"quarter fractions over opaque", Source::kRandom, Dest::kOpaque, 61, 9, 3.25f, 2.75f, whole, 0},
        {"half fractions over opaque", Source::kOpaqueMiddle, Dest::kOpaque, 70, 12, 1.5f, 0.5f, whole, 0},
        {"whole position over opaque", Source::kOpaqueMiddle, Dest::kOpaque, 33, 7, 4, 5, whole, 0},
        {"tiny fractions", Source::kRandom, Dest::kOpaque, 47, 6, 10.0001f, 3.9999f, whole, 0},
        {"some destination pixels not opaque", Source::kRandom, Dest::kMostlyOpaque, 75, 10, 0.3f, 1.7f, whole,
         0},
        {"random destination", Source::kOpaqueMiddle, Dest::kRandom, 66, 8, 2.6f, 0.1f, whole, 0},
        {"clear destination", Source::kRandom, Dest::kClear, 40, 8, 5.9f, 6.2f, whole, 0},
        {"clear source rows", Source::kClearRows, Dest::kOpaque, 77, 12, 0.5f, 0.25f, whole, 0},
        {"clipped left and top", Source::kRandom, Dest::kMostlyOpaque, 50, 20, -7.25f, -5.5f, whole, 0},
        {"clipped right and bottom", Source::kOpaqueMiddle, Dest::kOpaque, 60, 30, 40.75f, 25.5f, whole, 0},
        {"clip inside", Source::kRandom, Dest::kOpaque, 70, 30, 1.5f, 1.5f, TRect<float>(13, 4, 37, 19), 0},
        {"whole turn about a centre", Source::kRandom, Dest::kMostlyOpaque, 58, 11, 6.4f, 3.3f, whole, 2 * kPi},
    };
    const auto sourcePixel = [](Source kind, int x, int y, std::mt19937& random) -> uint32_t {
        switch (kind) {
        case Source::kOpaqueMiddle:
            // Columns 9 to 39 are opaque with random pixels on both sides, so a row passes from
            // mixed alpha to an opaque run and back.
            return x > 8 && x < 40 ? 0xFF000000u | (random() & 0xFFFFFF) : RandomPixel(random);
        case Source::kClearRows:
            // Rows 0, 3, 6 and so on have alpha 0 but random colour bits, so colour leaking from a
            // clear texel would show in the comparison.
            return y % 3 == 0 ? uint32_t(random() & 0xFFFFFF) : RandomPixel(random);
        case Source::kRandom:
            break;
        }
        return RandomPixel(random);
    };
    const auto destPixel = [](Dest kind, std::mt19937& random) -> uint32_t {
        const uint32_t color = random() & 0xFFFFFF;
        switch (kind) {
        case Dest::kOpaque:
            return 0xFF000000u | color;
        case Dest::kMostlyOpaque:
            // About one pixel in 23 gets an alpha from 0 to 254 and the others get 255, which
            // scatters single non-opaque pixels among opaque runs.
            return (random() % 23 == 0 ? uint32_t(random() % 255) : 255u) << 24 | color;
        case Dest::kClear:
            return color;
        case Dest::kRandom:
            break;
        }
        return RandomPixel(random);
    };
    const int targets = ForEachVectorTarget([&](const std::string& target) {
        for (const Case& c : cases) {
            // Seeded anew for each case, so a case has the same pictures on every target and does
            // not depend on the cases before it.
            std::mt19937 random(4242);
            Pixels sourcePixels(size_t(c.width * c.height));
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    sourcePixels[size_t(y * c.width + x)] = sourcePixel(c.source, x, y, random);
            auto source = MakeImage(sourcePixels, c.width);
            Pixels destPixels(80 * 40);
            for (uint32_t& p : destPixels)
                p = destPixel(c.dest, random);
            // Every row length from the whole width down, for every tail of the vector code.
            for (int left = 0; left < std::min(c.width - 2, 20); ++left) {
                // The rectangle always ends at the image's right edge and skips source row 0. For
                // a source 61 wide, left runs from 0 to 19 and the widths from 61 down to 42.
                const TRect<float> srcRect(float(left), 1, float(c.width - left), float(c.height - 1));
                const auto draw = [&](MemoryImage& dest) {
                    // An exact comparison is enough, because the table holds a literal 0 for the
                    // float-positioned cases. The whole turn has a non-zero angle and so goes
                    // through the rotated call.
                    if (c.angle == 0)
                        dest.BltF(source.get(), c.x, c.y, srcRect, c.clip, Color::White, 0);
                    else
                        dest.BltRotated(source.get(), c.x, c.y, srcRect, c.clip, Color::White, 0, c.angle, 7.5f,
                                        2.5f);
                };
                auto expected = MakeImage(destPixels, 80);
                {
                    const BlitPathScope scalar(BlitPath::kScalar);
                    draw(*expected);
                }
                auto vector = MakeImage(destPixels, 80);
                draw(*vector);
                ASSERT_EQ(PixelsOf(*vector), PixelsOf(*expected)) << target << ", " << c.name << ", left " << left;
                // Two blits that both drew nothing would also be equal, so each case must change
                // the destination at every width.
                ASSERT_NE(PixelsOf(*vector), destPixels) << c.name << " draws something";
            }
        }
    });
    if (targets == 0)
        GTEST_SKIP() << "no vector code on this processor";
}

} // namespace
} // namespace Lume
