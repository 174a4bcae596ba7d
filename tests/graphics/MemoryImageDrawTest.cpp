// Software drawing on memory images, pixel by pixel: the exact integer results
// of fills, blits in every rule, lines and anti-aliased lines.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelImages.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Lume {
namespace {

using TestSupport::BlitPathScope;
using TestSupport::ForEachVectorTarget;
using TestSupport::MakeImage;
using TestSupport::Pixels;
using TestSupport::PixelsOf;
using TestSupport::RandomPixel;

// The single pixel of a 1 x 1 image.
const TRect<float> kWhole1(0, 0, 1, 1);

TEST(MemoryImageFill, Table)
{
    struct Case {
        uint32_t dest;
        Color color;
        int drawMode;
        uint32_t expected;
    };
    // Over an opaque pixel, white at alpha 128 gives 255 * 128 / 256 rounded down, 127 or 0x7F, in
    // both modes. Alpha 255 stores the colour exactly, with none of that rounding, and alpha 0
    // leaves even a translucent pixel as it was.
    const Case cases[] = {
        {0x00000000, Color(255, 255, 255, 128), 0, 0x80FEFEFE},
        {0xFF000000, Color(255, 255, 255, 128), 0, 0xFF7F7F7F},
        {0xFF000000, Color(255, 255, 255, 128), 1, 0xFF7F7F7F},
        {0x00000000, Color(1, 2, 3, 255), 0, 0xFF010203},
        {0x12345678, Color(1, 2, 3, 0), 0, 0x12345678},
    };
    for (const Case& c : cases) {
        auto image = MakeImage({c.dest});
        image->FillRect(kWhole1, c.color, c.drawMode);
        EXPECT_EQ(PixelsOf(*image), Pixels{c.expected}) << std::hex << c.dest << " " << c.color.ToARGB();
    }
}

TEST(MemoryImageFill, RectangleIsTruncatedAndClearMakesTransparent)
{
    auto image = MakeImage(Pixels(12, 0xFF000000), 4);
    // Position and size are truncated separately: x 1, y 0, 2 wide and 1 high, so pixels 1 and 2
    // of the top row turn blue. Truncating the right edge, 1.9 + 2.9 = 4.8, would have reached
    // pixel 3 as well.
    image->FillRect(TRect<float>(1.9f, 0.5f, 2.9f, 1.99f), Color(0, 0, 255), 0);
    // Clears column 2 in all three rows, including the pixel that was just made blue.
    image->ClearRect(TRect<float>(2, 0, 1, 3));
    EXPECT_EQ(PixelsOf(*image), (Pixels{0xFF000000, 0xFF0000FF, 0x00000000, 0xFF000000, //
                                        0xFF000000, 0xFF000000, 0x00000000, 0xFF000000, //
                                        0xFF000000, 0xFF000000, 0x00000000, 0xFF000000}));
}

// The translucent fill's vector rows against its scalar rule, on rows that are opaque (the
// vector rule), of random alphas (the scalar rule lane by lane), and opaque but for one pixel,
// with rectangles that start and end inside a vector, cross the image's edges and are narrower
// than a vector.
TEST(MemoryImageFill, VectorRowsDrawAsTheScalarRule)
{
    constexpr int kWidth = 37;
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(2115);
    // Three rows in one image: the first opaque, the second of random alphas, the third opaque
    // except at x 20. Full-height rectangles therefore meet all three kinds in one call.
    Pixels dest(size_t(kWidth) * 3);
    for (int x = 0; x < kWidth; ++x) {
        dest[size_t(x)] = 0xFF000000u | (random() & 0xFFFFFF);
        dest[size_t(kWidth + x)] = RandomPixel(random);
        dest[size_t(2 * kWidth + x)] = x == 20 ? 0x80FFFFFFu : 0xFF000000u | (random() & 0xFFFFFF);
    }
    const TRect<float> rects[] = {{0, 0, kWidth, 3}, {3, 0, 33, 3}, {-5, 1, 20, 5}, {30, 0, 40, 3}, {17, 0, 5, 3}};
    // The last colour has channels outside 0 to 255, which both paths have to bring into range
    // alike.
    const Color colors[] = {Color(255, 255, 255, 1), Color(0, 0, 0, 128), Color(12, 200, 99, 77),
                            Color(255, 128, 0, 254), Color(300, -5, 128, 200)};
    // Starts from a fresh copy of dest each time, so the scalar and the vector result are drawn on
    // the same pixels.
    const auto fill = [&](const TRect<float>& rect, const Color& color) {
        auto image = MakeImage(dest, kWidth);
        image->FillRect(rect, color, 0);
        return PixelsOf(*image);
    };
    const int tested = ForEachVectorTarget([&](const std::string& target) {
        for (const TRect<float>& rect : rects) {
            for (const Color& color : colors) {
                Pixels scalar;
                {
                    // Forces the scalar path only until this block ends. The fill in the
                    // comparison below has to run outside it, or the scalar rule would be compared
                    // with itself.
                    const BlitPathScope scalarPath(BlitPath::kScalar);
                    scalar = fill(rect, color);
                }
                EXPECT_EQ(fill(rect, color), scalar)
                    << target << " rect " << rect.mX << "," << rect.mY << " " << rect.mWidth << "x" << rect.mHeight
                    << " colour " << std::hex << color.ToARGB();
            }
        }
    });
    // Without this the test would pass having compared nothing, if no vector target ran.
    EXPECT_GT(tested, 0);
}

TEST(MemoryImageFill, CoverageWeightsTheColour)
{
    auto image = MakeImage({0xFF000000, 0xFF000000, 0xFF000000});
    const Span span{0, 0, 3};
    // The 9 lies before the pointer passed in, so it must not show up. Coverage 127 gives 255 *
    // 127 / 256 = 126 (0x7E), 0 leaves the pixel alone, and 255 gives 254 (0xFE).
    const uint8_t coverage[] = {9, 127, 0, 255};
    image->FillScanLinesWithCoverage(&span, 1, Color(255, 255, 255, 255), 0, coverage + 1, 0, 0, 4, 1);
    EXPECT_EQ(PixelsOf(*image), (Pixels{0xFF7E7E7E, 0xFF000000, 0xFFFEFEFE}));
}

// One row of destination pixels, the source row of the same length drawn over it, and the exact
// result. The name appears only in failure messages.
struct BlitCase {
    const char* name;
    Pixels dest;
    Pixels source;
    Color color;
    int drawMode;
    Pixels expected;
};

// Not Color::White: a table built at start-up can't rely on another file's constant.
const Color kWhite(255, 255, 255, 255);

// White over an opaque destination copies opaque source pixels exactly, but over a clear one the
// colour is scaled by 255 / 256, so 0xFF becomes 0xFE. Additive drawing ignores the alpha of a
// source that has no partial alpha: 0x90 + 0x80 is capped at 0xFF. Where the source's alpha does
// count, 0x80 * 0x80 / 256 adds 0x40 to 0x10 and gives 0x50. Additive drawing leaves the
// destination's own alpha as it was.
const BlitCase kBlitCases[] = {
    {"opaque destination, white",
     {0xFF000000, 0xFF000000, 0xFF000000},
     {0xFF123456, 0x00ABCDEF, 0x80FFFFFF},
     kWhite,
     0,
     {0xFF123456, 0xFF000000, 0xFF7F7F7F}},
    {"white over clear", {0}, {0xFFFFFFFF}, kWhite, 0, {0xFFFEFEFE}},
    {"white translucent over clear", {0}, {0x80FF8040}, kWhite, 0, {0x80FE7F3F}},
    {"white over translucent", {0x80000000}, {0x80FFFFFF}, kWhite, 0, {0xBFA9A9A9}},
    {"white clear source", {0x80000000}, {0x00FFFFFF}, kWhite, 0, {0x80000000}},
    {"grey, alpha 254", {0xFF000000}, {0xFFFFFFFF}, Color(255, 255, 255, 254), 0, {0xFFFCFCFC}},
    {"grey 128", {0xFF000000}, {0xFFFFFFFF}, Color(128, 128, 128, 255), 0, {0xFF7E7F7E}},
    {"red", {0xFF000000}, {0xFFFFFFFF}, Color(255, 0, 0, 255), 0, {0xFFFD0000}},
    {"orange, half", {0xFF0000FF}, {0xFFFFFFFF}, Color(255, 128, 0, 128), 0, {0xFF7F3F7F}},
    {"colour of alpha 0", {0xFF0000FF}, {0xFFFFFFFF}, Color(255, 128, 0, 0), 0, {0xFF0000FF}},
    {"additive, source without alpha", {0xFF909090}, {0x00808080}, kWhite, 1, {0xFFFFFFFF}},
    {"additive, source with alpha", {0x40101010, 0}, {0x80808080, 0xFF000000}, kWhite, 1, {0x40505050, 0}},
    {"additive red", {0xFF000000}, {0xFFFFFFFF}, Color(255, 0, 0, 128), 1, {0xFF7F0000}},
    {"additive tint, source with alpha", {0}, {0x80FFFFFF}, Color(255, 255, 255, 128), 1, {0x003F3F3F}},
};

TEST(MemoryImageBlt, PixelRulesAndPalettizedTwin)
{
    for (const BlitCase& c : kBlitCases) {
        for (const bool palettized : {false, true}) {
            // Made anew for each pass, because palettizing changes the source itself. Both forms
            // must give the same pixels.
            auto source = MakeImage(c.source);
            if (palettized) {
                ASSERT_TRUE(source->Palletize());
            }
            auto dest = MakeImage(c.dest);
            const float width = float(c.source.size());
            dest->Blt(source.get(), 0, 0, TRect<float>(0, 0, width, 1), c.color, c.drawMode);
            EXPECT_EQ(PixelsOf(*dest), c.expected) << c.name << (palettized ? ", palettized" : "");
            // Drawing marks the source as used, not the destination.
            EXPECT_TRUE(source->mDrawn);
        }
    }
}

// The unscaled blit's vector rows against its scalar rules: every look (white, grey, coloured, of
// alpha 0, additive), sources whose alpha counts or not, on destinations of every kind of alpha,
// with rows narrower than a vector, a vector and a bit and longer, starting at different columns.
TEST(MemoryImageBlt, VectorRowsDrawAsTheScalarRules)
{
    constexpr int kWidth = 40;
    std::mt19937 random(2127);
    Pixels sourcePixels(size_t(kWidth) * 2);
    Pixels destPixels(size_t(kWidth) * 2);
    for (uint32_t& pixel : sourcePixels)
        pixel = RandomPixel(random);
    for (uint32_t& pixel : destPixels)
        pixel = RandomPixel(random);
    struct Look {
        Color color;
        int drawMode;
    };
    // White, two greys, a tint, alpha 0, then additive white and tints. The last has channels
    // outside 0 to 255.
    const Look looks[] = {{kWhite, 0},
                          {Color(128, 128, 128, 255), 0},
                          {Color(200, 200, 200, 77), 0},
                          {Color(255, 200, 40, 180), 0},
                          {Color(255, 255, 255, 0), 0},
                          {kWhite, 1},
                          {Color(255, 200, 40, 180), 1},
                          {Color(300, -5, 128, 255), 1}};
    // With the source starting at column 2 and the destination at 0 or 3, the widest row ends at 2
    // + 37 = 39 and 3 + 37 = 40. Everything fits into 40 columns, so clipping plays no part here.
    const int widths[] = {1, 7, 16, 17, 33, 37};
    const auto blit = [&](const Look& look, bool sourceHasAlpha, int destX, int width) {
        auto source = MakeImage(sourcePixels, kWidth);
        // Set after the image is made, overriding what its pixels would say, so that the same
        // random pixels go through both the rule that reads source alpha and the rule that ignores
        // it.
        source->mHasAlpha = sourceHasAlpha;
        auto dest = MakeImage(destPixels, kWidth);
        dest->Blt(source.get(), destX, 0, TRect<float>(2, 0, float(width), 2), look.color, look.drawMode);
        return PixelsOf(*dest);
    };
    const int tested = ForEachVectorTarget([&](const std::string& target) {
        for (const Look& look : looks) {
            for (const bool sourceHasAlpha : {true, false}) {
                for (const int width : widths) {
                    for (const int destX : {0, 3}) {
                        Pixels scalar;
                        {
                            // Limited to this block so that the second blit runs on the vector
                            // target being tested.
                            const BlitPathScope scalarPath(BlitPath::kScalar);
                            scalar = blit(look, sourceHasAlpha, destX, width);
                        }
                        EXPECT_EQ(blit(look, sourceHasAlpha, destX, width), scalar)
                            << target << " colour " << std::hex << look.color.ToARGB() << std::dec << " mode "
                            << look.drawMode << (sourceHasAlpha ? " with" : " without") << " source alpha, "
                            << width << " wide at " << destX;
                    }
                }
            }
        }
    });
    // Guards against a run without any vector target, which would compare nothing.
    EXPECT_GT(tested, 0);
}

TEST(MemoryImageBlt, SourceRectangleAndPosition)
{
    // Two rows of four; the run-length path starts mid-run.
    auto source = MakeImage({0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, //
                             0xFF000005, 0xFF000006, 0xFF000007, 0x00000008},
                            4);
    auto opaque = MakeImage(Pixels(8, 0xFF000000), 4);
    // The source rectangle is truncated to x 1 and width 2, so pixels 6 and 7 of the second row
    // land at columns 2 and 3, copied exactly.
    opaque->Blt(source.get(), 2, 1, TRect<float>(1.5f, 1, 2.9f, 1), Color::White, 0);
    EXPECT_EQ(PixelsOf(*opaque), (Pixels{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, //
                                         0xFF000000, 0xFF000000, 0xFF000006, 0xFF000007}));

    // The same blit over clear pixels reads the same source pixels. The values are one lower
    // because this rule scales them: 6 * 255 / 256 rounds down to 5, and 7 to 6.
    auto clear = MakeImage(Pixels(8, 0), 4);
    clear->Blt(source.get(), 2, 1, TRect<float>(1.5f, 1, 2.9f, 1), Color::White, 0);
    EXPECT_EQ(PixelsOf(*clear), (Pixels{0, 0, 0, 0, 0, 0, 0xFF000005, 0xFF000006}));
}

// A blit leaves the alpha flags as the last commit left them, so a second blit before the next
// commit reads those, wherever the first pixel of a class lies: here the picture, drawn half
// clear by the first blit, is added onto itself as a source that had no partial alpha.
TEST(MemoryImageBlt, ABlitLeavesTheFlagsToTheNextCommit)
{
    // O is an opaque pixel and C a clear one; each picture is two rows of eight.
    constexpr uint32_t O = 0xFF204060, C = 0x00000000;
    const std::vector<std::pair<const char*, Pixels>> pictures = {
        {"a clear pixel left of the blit", {C, O, O, O, C, C, O, O, O, O, O, O, O, O, O, O}},
        {"clear pixels only under the blit", {O, O, O, O, C, C, O, O, O, O, O, O, O, O, O, O}},
    };
    for (const auto& [name, pixels] : pictures) {
        auto picture = MakeImage(pixels, 8);
        // Clear and opaque pixels alone set mHasTrans but not mHasAlpha, which needs a partial
        // alpha. The rest of the test relies on this starting state.
        ASSERT_TRUE(picture->mHasTrans) << name;
        ASSERT_FALSE(picture->mHasAlpha) << name;
        auto half = MakeImage({0x80FFFFFF, 0x80FFFFFF});
        // Covers the clear pixels 4 and 5 with half-transparent white. The picture now does hold
        // partial alpha, while its flag still says it doesn't.
        picture->Blt(half.get(), 4, 0, TRect<float>(0, 0, 2, 1), kWhite, DrawMode_Normal);
        EXPECT_FALSE(picture->mHasAlpha) << name;
        // Reads pixels 3 to 5 of the top row and adds them onto columns 4 to 6 of the second,
        // indices 12 to 14.
        picture->Blt(picture.get(), 4, 1, TRect<float>(3, 0, 3, 1), Color(16, 76, 207, 145),
                     DrawMode_Additive);
        const Pixels drawn = PixelsOf(*picture);
        // The tint scales red by 16 * 145 / 256 = 9. The opaque pixel adds 32 * 9 / 256 = 1, so
        // 0x20 becomes 0x21. The half-transparent ones add 254 * 9 / 256 = 8 and give 0x28. Had
        // their alpha of 0x80 been read, they would have added only about half as much.
        EXPECT_EQ(Pixels(drawn.begin() + 12, drawn.begin() + 15),
                  (Pixels{0xFF214A8B, 0xFF286AD4, 0xFF286AD4}))
            << name;
        // Only the commit looks at the pixels again. Partial alpha is now found in both pictures,
        // but a clear pixel remains only in the first, whose pixel 0 lies outside the blit.
        picture->CommitBits();
        EXPECT_TRUE(picture->mHasAlpha) << name;
        // Compares pointers, not text. That works because name refers to the array's own element.
        EXPECT_EQ(picture->mHasTrans, name == pictures[0].first) << name;
    }
}

TEST(MemoryImageBlt, NothingFromOtherImagesOrOtherModes)
{
    TestSupport::RecordingImage notMemory(1, 1);
    auto source = MakeImage({0xFFFFFFFF});
    auto dest = MakeImage({0xFF000000});
    // The count shows whether a blit touched the image at all, which the pixels alone can't tell.
    const int changes = dest->mBitsChangedCount;
    dest->Blt(&notMemory, 0, 0, kWhole1, Color::White, 0);
    // Mode 2 is neither normal nor additive, so nothing is drawn and the count stays.
    dest->Blt(source.get(), 0, 0, kWhole1, Color::White, 2);
    EXPECT_EQ(PixelsOf(*dest), Pixels{0xFF000000});
    EXPECT_EQ(dest->mBitsChangedCount, changes);
    // The source is marked as drawn even though it isn't a memory image and gave no pixels.
    EXPECT_TRUE(notMemory.mDrawn);

    dest->Blt(source.get(), 0, 0, kWhole1, Color::White, 0);
    EXPECT_EQ(dest->mBitsChangedCount, changes + 1);
}

// The pixels of a 6 x 6 image that a line changed, as (x, y) pairs.
std::vector<std::pair<int, int>> Visited(MemoryImage& image)
{
    // Counts any nonzero pixel as changed, so the image has to start out all zero. Pairs come out
    // row by row, whatever direction the line was drawn in.
    std::vector<std::pair<int, int>> visited;
    const uint32_t* bits = image.GetBits();
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            if (bits[y * image.mWidth + x] != 0)
                visited.emplace_back(x, y);
    return visited;
}

TEST(MemoryImageLine, WalkVisitsTheSamePixelsEitherWay)
{
    using Points = std::vector<std::pair<int, int>>;
    struct Case {
        double x1, y1, x2, y2;
        Points expected;
    };
    // Both ends are included. A tie goes to the smaller coordinate: from (0, 0) to (4, 2), column
    // 1 is at y 0.5 and gets row 0, column 3 is at 1.5 and gets row 1. The reversed line must
    // settle its ties the same way. A steep line steps along y instead, one pixel per row, and the
    // start at 4.5 is drawn from pixel 4.
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {2, 5, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {3, 3, 3, 3, {{3, 3}}},
        {4.5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
    };
    for (const Case& c : cases) {
        for (const int mode : {0, 1}) {
            auto image = MakeImage(Pixels(36, 0), 6);
            image->DrawLine(c.x1, c.y1, c.x2, c.y2, Color::White, mode);
            EXPECT_EQ(Visited(*image), c.expected) << c.x1 << "," << c.y1 << " mode " << mode;
        }
    }
}

TEST(MemoryImageLine, PixelValues)
{
    struct Case {
        uint32_t dest;
        Color color;
        int drawMode;
        uint32_t expected;
    };
    // A line leaves its pixels opaque whatever alpha was there before. Its colour still blends by
    // its own alpha: half-transparent red over white keeps 0x7F of green and blue. In the additive
    // case green gains 128 * 128 / 256 = 0x40 and goes from 0x80 to 0xC0, while red stops at 0xFF.
    const Case cases[] = {
        {0x00000000, Color::White, 0, 0xFFFEFEFE},
        {0x00FFFFFF, Color(255, 0, 0, 128), 0, 0xFFFE7F7F},
        {0x40808080, Color(255, 128, 0, 128), 1, 0xFFFFC080},
    };
    for (const Case& c : cases) {
        auto image = MakeImage(Pixels(4, c.dest), 2);
        image->DrawLine(0, 0, 1, 1, c.color, c.drawMode);
        // The diagonal of a 2 x 2 image touches indices 0 and 3; the other two must keep their
        // value.
        EXPECT_EQ(PixelsOf(*image), (Pixels{c.expected, c.dest, c.dest, c.expected}))
            << std::hex << c.expected;
    }
    auto image = MakeImage(Pixels(4, 0), 2);
    // A mode that is neither normal nor additive draws no line.
    image->DrawLine(0, 0, 1, 1, Color::White, 2);
    EXPECT_EQ(PixelsOf(*image), Pixels(4, 0));
}

TEST(MemoryImageLine, AntiAliased)
{
    auto image = MakeImage(Pixels(8, 0xFF000000), 4);
    image->DrawLineAA(0.5, 0.5, 3.5, 1.5, Color::White, 0);
    // In the middle columns two neighbouring rows share the line's weight: 0x69 with 0x94, and
    // 0x14 with 0xE9, both summing to 253. The row nearer to the line gets the larger part, so the
    // weight moves down as the line does.
    EXPECT_EQ(PixelsOf(*image), (Pixels{0xFFBEBEBE, 0xFF696969, 0xFF141414, 0xFF000000, //
                                        0xFF000000, 0xFF949494, 0xFFE9E9E9, 0xFF141414}));
}

TEST(MemoryImageLine, AntiAliasedNeighboursOutsideAreSkipped)
{
    auto image = MakeImage(Pixels(8, 0xFF000000), 4);
    // The line runs through the last row and leans downwards, so its lower neighbours would fall
    // into a row 2 that doesn't exist.
    image->DrawLineAA(0.5, 1.5, 3.5, 1.9, Color::White, 0);
    const uint32_t* bits = image->GetBits();
    // The image has 8 pixels, so index 8 is the sentinel kept right behind them. A neighbour
    // written past the end would overwrite it.
    EXPECT_EQ(bits[8], kBitsSentinel);
    EXPECT_NE(bits[4], 0xFF000000u);

    auto additive = MakeImage(Pixels(8, 0xFF000000), 4);
    additive->DrawLineAA(0.5, 0.5, 3.5, 1.5, Color::White, 1);
    // Anti-aliased lines have no additive form: the image stays as it was.
    EXPECT_EQ(PixelsOf(*additive), Pixels(8, 0xFF000000));
}

// A NaN or infinite translation or scale draws nothing at all, and sizes at
// the ends of int draw what falls inside the image without overflowing: the
// sanitizer build turns any stray write or undefined conversion into a failure.
TEST(GraphicsOnMemoryImage, NonFiniteTransformsAndHugeSizesStayInsideTheImage)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // An offset and a scale; what names the pair in failure messages.
    struct Transform {
        const char* what;
        float dx, dy, scaleX, scaleY;
    };
    const Transform transforms[] = {
        {"NaN translation", kNaN, 0, 1, 1},        {"NaN translation in y", 0, kNaN, 1, 1},
        {"infinite translation", kInf, kInf, 1, 1}, {"minus infinite translation", -kInf, -kInf, 1, 1},
        {"huge translation", 3e38f, -3e38f, 1, 1},  {"NaN scale", 0, 0, kNaN, 1},
        {"infinite scale", 0, 0, kInf, kInf},
    };
    Pixels sprite(16, 0xFFFF0000);
    // Shared by the drawing lambdas, which capture it by reference, so it has to outlive the draws
    // table.
    auto spriteImage = MakeImage(sprite, 4);
    const TPoint<int> triangle[] = {{0, 0}, {7, 0}, {0, 7}};
    struct Draw {
        const char* what;
        std::function<void(Graphics&)> draw;
    };
    // One entry for each drawing call to be tried under every transform. Untransformed, they would
    // fall at least partly inside the 8 x 8 canvas, so an unchanged canvas is down to the
    // transform.
    const Draw draws[] = {
        {"FillRect", [](Graphics& g) { g.FillRect(0, 0, 4, 4); }},
        {"DrawRect", [](Graphics& g) { g.DrawRect(1, 1, 4, 4); }},
        {"ClearRect", [](Graphics& g) { g.ClearRect(0, 0, 4, 4); }},
        {"DrawLine", [](Graphics& g) { g.DrawLine(0, 0, 5, 3); }},
        {"DrawLineAA", [](Graphics& g) { g.DrawLineAA(0, 0, 5, 3); }},
        {"DrawImage", [&](Graphics& g) { g.DrawImage(spriteImage.get(), 1, 1); }},
        {"DrawImageF", [&](Graphics& g) { g.DrawImageF(spriteImage.get(), 1.5f, 1.5f); }},
        {"DrawImageStretch", [&](Graphics& g) { g.DrawImageStretch(spriteImage.get(), 0, 0, 6, 6); }},
        {"DrawImageStretchSprites",
         [&](Graphics& g) {
             const StretchSprite sprite{0, 0, 6, 6, Color(255, 255, 255, 255)};
             g.SetColorizeImages(true);
             g.DrawImageStretchSprites(spriteImage.get(), &sprite, 1);
         }},
        {"DrawImageRotated", [&](Graphics& g) { g.DrawImageRotated(spriteImage.get(), 1, 1, 0.5); }},
        {"PolyFill", [&](Graphics& g) { g.PolyFill(triangle, 3, true); }},
    };
    for (const Transform& t : transforms) {
        for (const Draw& d : draws) {
            SCOPED_TRACE(std::string(t.what) + ", " + d.what);
            // Neither clear nor equal to any colour drawn, so even ClearRect would leave a visible
            // change.
            const Pixels before(64, 0x11223344);
            auto canvas = MakeImage(before, 8);
            Graphics g(canvas.get());
            g.SetColor(Color(10, 200, 30, 128));
            g.TranslateF(t.dx, t.dy);
            // The translation cases leave the scale unset, so they go through the unscaled drawing
            // calls; only the scale cases switch scaling on.
            if (t.scaleX != 1 || t.scaleY != 1)
                g.SetScale(t.scaleX, t.scaleY, 0, 0);
            d.draw(g);
            EXPECT_EQ(PixelsOf(*canvas), before);
        }
    }

    // Sizes at the ends of int: the outline's top and left edges fall inside.
    for (const Color& color : {Color(10, 200, 30, 128), Color(10, 200, 30, 255)}) {
        auto canvas = MakeImage(Pixels(64, 0), 8);
        Graphics g(canvas.get());
        g.SetColor(color);
        // The right and bottom edges lie far outside, which leaves the top row and the left
        // column.
        g.DrawRect(0, 0, INT_MAX, INT_MAX);
        g.DrawRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
        // INT_MIN + INT_MAX is -1, so even the far edges of this outline, and of the fill below
        // it, end just before the image.
        g.DrawRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        g.FillRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        // Starts inside the image, but the negative height makes it empty.
        g.FillRect(2, 2, INT_MAX, INT_MIN);
        const Pixels drawn = PixelsOf(*canvas);
        // Index i is row i / 8 and column i % 8, so exactly the top row and the left column may be
        // drawn, for the translucent colour as for the opaque one.
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(drawn[size_t(i)] != 0, i < 8 || i % 8 == 0) << i;
    }
}

} // namespace
} // namespace Lume
