/*
 * Tests the way from a strip of vertices to pixels: cutting it into triangles, clipping, fanning,
 * choosing a fill table entry and filling. The fixture loads the global table with recorders, so a
 * draw leaves records in gCalls that show the chosen index, corners, texture and colour; tests
 * that need real filling put other routines in after SetUp. The two tests without the fixture draw
 * each picture by two routes and demand equal pixels. The table is shared by the whole program, so
 * each test sets it before drawing and the fixture restores it afterwards.
 */
#include "raster/TriangleStrip.h"

#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/MemoryImage.h"
#include "raster/FillSpans.h"
#include "raster/TriangleFillTable.h"
#include "raster/TriangleWalk.h"

namespace Lume {
namespace {

// Holds copies and not pointers, because RecordingFill overwrites the vertex records right after
// saving them.
struct Call {
    int index;
    FillVertex vertices[3];
    FillTexture texture;
    FillColor color;
};
std::vector<Call> gCalls;

// Records what it is handed, then scribbles over the records as a routine with a prologue may.
template <int kIndex>
void RecordingFill(FillVertex* vertices, void*, int, const FillTexture* texture, const FillColor* color)
{
    gCalls.push_back({kIndex, {vertices[0], vertices[1], vertices[2]}, *texture, *color});
    // If the strip code handed the same records to the next triangle of a fan without rebuilding
    // them, that call would be recorded with these -1 values and the comparison would fail.
    for (int i = 0; i < 3; ++i)
        vertices[i] = FillVertex{-1, -1, -1, -1, -1, -1, -1, -1};
}

// A fill routine is a bare function pointer and is not told its own index. Giving every slot its
// own instance of RecordingFill puts the index into the function itself.
template <size_t... kIndex> void RecordInEverySlot(std::index_sequence<kIndex...>)
{
    (gTriangleFillTable[kIndex].store(&RecordingFill<int(kIndex)>), ...);
}

// A texture of one colour that counts how often its texels are asked for and its changes
// committed, while the base class still does the work.
class CountingImage : public MemoryImage {
public:
    CountingImage(int width, int height, uint32_t pixel)
    {
        Create(width, height);
        uint32_t* bits = GetBits();
        for (int i = 0; i < width * height; ++i)
            bits[i] = pixel;
        BitsChanged();
        // The constructor's own GetBits call above has already been counted, so the counters go
        // back to zero here and tests see only what a draw does.
        commits = 0;
        gets = 0;
    }
    void CommitBits() override
    {
        ++commits;
        MemoryImage::CommitBits();
    }
    uint32_t* GetBits() override
    {
        ++gets;
        return MemoryImage::GetBits();
    }
    int commits = 0;
    int gets = 0;
};

constexpr int kSide = 32;

class TriangleStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordInEverySlot(std::make_index_sequence<kTriangleFillTableSize>());
        gCalls.clear();
    }
    void TearDown() override { InitSoftwareTriangleTable(); }

    // The pitch is in bytes, four for each of the kSide pixels in a row. It stays so for 16-bit
    // formats too, which is harmless with recorders since they write no pixels.
    void Draw(const std::vector<StripVertex>& strip, MemoryImage* texture = nullptr,
              Color color = Color::White, bool bilinear = false, bool vertexColors = false,
              int format = 0x8888)
    {
        SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), texture, &color, 0, &clip, pixels.data(),
                                  kSide * 4, format, bilinear, vertexColors);
    }

    // The strip vertex each recorded corner came from, found by its x (vertex i sits at x = 1 + i).
    std::vector<std::vector<int>> Corners() const
    {
        std::vector<std::vector<int>> triangles;
        for (const Call& call : gCalls) {
            std::vector<int> corners;
            // Positions arrive as 16.16 fixed point: vertex 2 sits at x = 3.0, which is 0x30000,
            // and 0x30000 >> 16 minus 1 gives 2 back.
            for (const FillVertex& v : call.vertices)
                corners.push_back((v.x >> 16) - 1);
            triangles.push_back(corners);
        }
        return triangles;
    }

    TRect<int> clip{0, 0, kSide, kSide};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kSide * kSide);
};

std::vector<StripVertex> Zigzag(int count)
{
    std::vector<StripVertex> strip;
    // Even vertices lie at y = 2 and odd ones at y = 7, so no triangle is flat. For the counts
    // used here all of them lie inside the default clip, so each triangle reaches the table uncut.
    for (int i = 0; i < count; ++i)
        strip.push_back(StripVertex{1.0f + i, 2.0f + 5 * (i % 2), 0, 0, 0xFF000000u + i});
    return strip;
}

TEST_F(TriangleStripTest, OddTrianglesSwapTheirLastCorners)
{
    Draw(Zigzag(5), nullptr, Color::White, false, true);
    // Five vertices make three triangles. Taking the middle one as 1, 3, 2 gives it the same
    // turning direction as its neighbours, which 1, 2, 3 would reverse.
    EXPECT_EQ(Corners(), (std::vector<std::vector<int>>{{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}));
}

TEST_F(TriangleStripTest, FewerThanThreeVerticesDrawNothingButCommitTheTexture)
{
    CountingImage texture(4, 4, 0xFFFFFFFF);
    // Zigzag(3) supplies real vertices whatever the count says. Three draws must give three
    // commits and no fetch, so the commit has to come before the count is turned away.
    for (const int count : {2, 0, -5}) {
        SoftwareDrawTriangleStrip(Zigzag(3).data(), count, &texture, &Color::White, 0, &clip, pixels.data(),
                                  kSide * 4, 0x8888, false, false);
    }
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(texture.commits, 3);
    EXPECT_EQ(texture.gets, 0);
}

TEST_F(TriangleStripTest, ClippedPolygonIsFannedFromItsFirstVertexWithFreshRecords)
{
    // The lower-right corner of the clip cuts this triangle into a pentagon.
    clip = TRect<int>(0, 0, 10, 10);
    const std::vector<StripVertex> strip = {
        {2, 2, 0, 0, 0xFF102030}, {14, 4, 0, 0, 0x80FFFFFF}, {4, 14, 0, 0, 0x00000000}};
    Draw(strip, nullptr, Color(255, 255, 255, 254), false, true);

    const StripVertex* const corners[3] = {&strip[0], &strip[1], &strip[2]};
    const StripVertex* polygon[kClipListSize];
    // The test clips the same triangle itself to get the expected polygon. The bounds are
    // inclusive, so a clip 10 wide starting at 0 ends at 9.
    ASSERT_EQ(ClipTriangle(corners, polygon, 0, 9, 0, 9), 5);
    ASSERT_EQ(gCalls.size(), 3u);
    // A polygon of n vertices fans into n - 2 triangles, here three for five. The call at k - 2
    // holds corners 0, k - 1 and k, so k = 4 is the last call with corners 0, 3 and 4.
    for (int k = 2; k < 5; ++k) {
        const Call& call = gCalls[k - 2];
        EXPECT_EQ(call.index, kFillVertexColor | kFillGlobalColor);
        const int used[3] = {0, k - 1, k};
        for (int i = 0; i < 3; ++i) {
            const StripVertex& v = *polygon[used[i]];
            // Expected positions are cut toward zero at 16.16 after a multiplication in double.
            // Colour channels are whole bytes moved up 16 bits, so alpha 0x80 becomes 0x800000.
            EXPECT_EQ(call.vertices[i].x, int32_t(double{v.x} * 65536)) << k << " " << i;
            EXPECT_EQ(call.vertices[i].y, int32_t(double{v.y} * 65536)) << k << " " << i;
            EXPECT_EQ(call.vertices[i].a, int32_t(v.color >> 24) << 16) << k << " " << i;
            EXPECT_EQ(call.vertices[i].g, int32_t((v.color >> 8) & 0xFF) << 16) << k << " " << i;
        }
        EXPECT_EQ(call.color.alpha, 254);
        EXPECT_EQ(call.color.blue, 255);
    }
}

TEST_F(TriangleStripTest, FlagsChooseTheEntry)
{
    // Only the alpha byte matters for the entry: full, zero and half. The last two must both set
    // the alpha flag.
    CountingImage opaque(4, 4, 0xFF808080), clear(4, 4, 0x00000000), translucent(4, 4, 0x80808080);
    struct Case {
        const char* what;
        MemoryImage* texture;
        Color color;
        bool bilinear, vertexColors;
        int format, index;
    };
    // Expected indices add the format block to the flags. For example, 30 is texture 16 + alpha 8
    // + vertex colour 4 + global colour 2, and 32 + 7 is the 0x888 block with vertex colour,
    // global colour and bilinear. The unknown format 12345 falls into the first block, hence a
    // plain 24.
    const Case cases[] = {
        {"untextured, no vertex colours", nullptr, Color::White, true, false, 0x8888, 1},
        {"untextured never sets alpha", nullptr, Color(255, 255, 255, 254), true, true, 0x888, 32 + 7},
        {"opaque white clears the draw colour", nullptr, Color::White, false, true, 0x565, 64 + 4},
        {"opaque texture", &opaque, Color::White, false, false, 0x555, 96 + 16},
        {"opaque texture, bilinear sets alpha", &opaque, Color::White, true, false, 0x8888, 25},
        {"transparent texels set alpha", &clear, Color(1, 2, 3), false, true, 0x8888, 30},
        {"translucent texels set alpha", &translucent, Color::White, false, false, 12345, 24},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        Draw(Zigzag(3), c.texture, c.color, c.bilinear, c.vertexColors, c.format);
        ASSERT_EQ(gCalls.size(), 1u) << c.what;
        EXPECT_EQ(gCalls[0].index, c.index) << c.what;
    }
}

TEST_F(TriangleStripTest, TextureRecordAndCoordinates)
{
    struct Case {
        int width, height;
        uint32_t shift;
    };
    // The expected shift is 16 less the whole part of log2 of the width: 3 gives 15, and both 16
    // and 17 give 12. Height has no part in it, and a width of 0 gives 16 as a width of 1 does.
    const Case cases[] = {{0, 0, 16}, {1, 1, 16}, {3, 5, 15}, {16, 4, 12}, {17, 2, 12}};
    for (const Case& c : cases) {
        CountingImage texture(c.width, c.height, 0xFFFFFFFF);
        gCalls.clear();
        std::vector<StripVertex> strip = Zigzag(3);
        strip[0].u = -0.0001f;
        strip[0].v = 0.5f;
        Draw(strip, &texture);
        ASSERT_EQ(gCalls.size(), 1u);
        const FillTexture& record = gCalls[0].texture;
        EXPECT_EQ(record.texels, texture.mBits.get());
        EXPECT_EQ(record.shift, c.shift) << c.width;
        // For the empty 0x0 picture the limit wraps to 0xFFFF0000, and a triangle is still handed
        // to the table.
        EXPECT_EQ(record.uLimit, uint32_t(c.width - 1) << 16);
        EXPECT_EQ(record.vLimit, uint32_t(c.height - 1) << 16);
        EXPECT_EQ(record.width, uint32_t(c.width));
        EXPECT_EQ(record.height, uint32_t(c.height));
        EXPECT_EQ(record.pixelCount, uint32_t(c.width * c.height));
        EXPECT_EQ(gCalls[0].vertices[0].u, int32_t(-0.0001 * c.width * 65536)) << "truncated toward zero";
        EXPECT_EQ(gCalls[0].vertices[0].v, c.height << 15);
    }
    CountingImage wide(16, 1, 0xFFFFFFFF);
    gCalls.clear();
    std::vector<StripVertex> strip = Zigzag(3);
    strip[0].u = -0.0001f;
    Draw(strip, &wide);
    // -0.0001 * 16 * 65536 is about -104.86. Cutting toward zero gives -104, where rounding down
    // would give -105.
    EXPECT_EQ(gCalls.at(0).vertices[0].u, -104);
}

TEST_F(TriangleStripTest, TexelsAreFetchedOncePerSurvivingTriangle)
{
    CountingImage texture(2, 2, 0xFFFFFFFF);
    clip = TRect<int>(0, 0, 10, 10);
    // Of the five triangles only (3, 5, 4) lies wholly right of the clip.
    const std::vector<StripVertex> strip = {{1, 1, 0, 0, 0},  {2, 5, 0, 0, 0},  {3, 1, 0, 0, 0},
                                            {20, 5, 0, 0, 0}, {21, 1, 0, 0, 0}, {22, 5, 0, 0, 0},
                                            {4, 8, 0, 0, 0}};
    Draw(strip, &texture);
    EXPECT_EQ(texture.commits, 1);
    // Four of the five triangles survive the clip and each fetches the texels once, however many
    // pieces it is cut into. The number of fill calls is only bounded from below, because a
    // clipped triangle can fan into several.
    EXPECT_EQ(texture.gets, 4);
    EXPECT_GE(gCalls.size(), 4u);
}

TEST_F(TriangleStripTest, TexturesBeyondThirtyTwoBitIndexingAreNotDrawn)
{
    CountingImage texture(2, 2, 0xFFFFFFFF);
    // The qualified call goes past the counting override, so the three commits expected below come
    // from the three draws alone.
    texture.MemoryImage::CommitBits(); // flags current, so the strip's commit reads no pixels
    // 70000 * 70000 is 4,900,000,000, more than the 4,294,967,296 values a 32-bit index can take.
    // The negative sizes must be turned away as well.
    const std::pair<int, int> sizes[] = {{-3, 4}, {4, -1}, {70000, 70000}};
    for (const auto& [width, height] : sizes) {
        // Only the recorded size changes and the buffer still holds four texels, so a draw that
        // went ahead would use a size the memory does not have. The test demands that no fetch
        // happens at all.
        texture.mWidth = width;
        texture.mHeight = height;
        Draw(Zigzag(3), &texture);
    }
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(texture.gets, 0);
    EXPECT_EQ(texture.commits, 3);
}

// Global because a fill routine is a plain function pointer and cannot carry state. It starts at
// zero and only the quad test below adds to it.
int gVisits[kSide * kSide];
void CountingWalk(FillVertex* vertices, void* pixels, int pitch, const FillTexture*, const FillColor*)
{
    WalkTriangle<uint32_t, kFieldU, 2>(vertices, pixels, pitch, [pixels](uint32_t* pixel, const uint32_t*) {
        // The distance from the first pixel equals y * kSide + x, because Draw passes a pitch of
        // exactly kSide pixels.
        ++gVisits[pixel - static_cast<uint32_t*>(pixels)];
    });
}

TEST_F(TriangleStripTest, QuadOnTheClipBoundsVisitsAllButTheLastColumnAndRow)
{
    CountingImage texture(8, 8, 0xFFFFFFFF);
    // This is entry 16, the one an opaque texture with white, no filter and no vertex colours
    // selects. It replaces the recorder that SetUp put there, so it has to come after SetUp.
    SetSoftwareTriangleFunc(true, false, false, false, 0x8888, false, &CountingWalk);
    clip = TRect<int>(3, 4, 9, 7);
    // The clip covers x 3 to 11 and y 4 to 10, and the quad's corners lie exactly on those bounds.
    const float right = 3 + 9 - 1, bottom = 4 + 7 - 1;
    Draw({{3, 4, 0, 0, 0}, {right, 4, 1, 0, 0}, {3, bottom, 0, 1, 0}, {right, bottom, 1, 1, 0}}, &texture);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool inside = x >= 3 && x <= right - 1 && y >= 4 && y <= bottom - 1;
            // Each of the 8 by 6 pixels inside must be visited exactly once. A 2 would mean both
            // triangles took a pixel on their shared diagonal, and a 0 would mean a gap.
            ASSERT_EQ(gVisits[y * kSide + x], inside ? 1 : 0) << x << "," << y;
        }
    }
}

TEST_F(TriangleStripTest, HostileCoordinatesNeverWriteOutsideTheClip)
{
    // Puts the real routines back over the recorders, since this test is about the pixels written.
    InitSoftwareTriangleTable();
    // Guard rows above and below and padding columns on both sides of a 12x12 clip.
    clip = TRect<int>(10, 10, 12, 12);
    constexpr uint32_t kCanary = 0x5A5A5A5A;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Besides values that are no number or far too big, the list holds some near the ends of the
    // signed 16.16 range (-32768 to just under 32768), a pair almost equal at 15, and two just
    // outside the clip's 10 to 21.
    const float extremes[] = {nan,      inf,       -inf,  1e30f,     -1e30f, 3e38f, -3e38f,
                              32767.9f, -32768.5f, 15.0f, 15.00001f, 9.5f,   22.4f};
    std::mt19937 random(99);
    std::uniform_int_distribution<int> pick(0, std::size(extremes) - 1);
    std::uniform_real_distribution<float> near(8, 24);
    for (int trial = 0; trial < 3000; ++trial) {
        std::fill(pixels.begin(), pixels.end(), kCanary);
        std::vector<StripVertex> strip(4);
        for (StripVertex& v : strip) {
            // Two coordinates in three are ordinary ones near the clip. Strips thus usually mix
            // sane and extreme corners, which sends partly visible triangles through the clipper.
            v.x = random() % 3 ? near(random) : extremes[pick(random)];
            v.y = random() % 3 ? near(random) : extremes[pick(random)];
            v.color = 0xFF000000 | random();
        }
        // Slivers: a whole row of nearly equal heights.
        if (trial % 4 == 0) {
            // nextafter moves up by the smallest step a float can take, so the first three heights
            // differ by one or two steps. That makes nearly flat edges whose slopes are extreme.
            strip[1].y = std::nextafter(strip[0].y, inf);
            strip[2].y = std::nextafter(strip[1].y, inf);
        }
        Draw(strip, nullptr, Color(200, 100, 50, 240), false, true, trial % 2 ? 0x8888 : 0x888);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Only pixels outside columns and rows 10 to 21 are checked. What is drawn inside
                // depends on the random strip and is not judged here.
                if (x < 10 || x >= 22 || y < 10 || y >= 22) {
                    ASSERT_EQ(pixels[y * kSide + x], kCanary)
                        << "trial " << trial << " wrote " << x << "," << y;
                }
            }
        }
    }
}

// A one-pixel black picture stretched over the screen is drawn as black spans; a black
// texture too large to be looked at every strip goes through the fill table, and every
// fetch of either reads black (a fetch outside the texels reads transparent black), so the
// two must draw the same pixels: quads at odd positions and turns, clips on every side,
// with no colour, with translucent, opaque-enough and tinted colours, in both 32-bit
// formats, over a background that shows every blend.
TEST(BlackTextureStrip, DrawsWhatTheFillTableDraws)
{
    InitSoftwareTriangleTable();
    constexpr int kWidth = 41, kHeight = 29;
    struct Texture {
        const char* name;
        int side;
        uint32_t texel;
    };
    // The one-pixel textures differ in their alpha bytes, which an opaque fill drops.
    const Texture small[] = {{"1x1 opaque", 1, 0xFF000000}, {"1x1 zero alpha", 1, 0x00000000},
                             {"2x2", 2, 0x7F000000},        {"4x4", 4, 0xFF000000}};
    // 25 texels are more than the 16 of the largest texture in the list above, which puts this one
    // on the fill table route.
    auto reference = std::make_unique<MemoryImage>();
    reference->Create(5, 5);
    std::fill_n(reference->GetBits(), 25, 0xFF000000u);
    reference->BitsChanged();
    reference->CommitBits();
    const Color colors[] = {Color::White, Color(255, 255, 255, 200), Color(255, 255, 255, 0),
                            Color(255, 255, 255, 245), Color(90, 160, 255, 120)};
    const TRect<int> clips[] = {{0, 0, kWidth, kHeight}, {3, 2, 30, 20}, {17, 11, 1, 1}, {0, 14, 41, 15}};
    std::vector<uint32_t> background(kWidth * kHeight);
    // The product is cut to its low 32 bits, which scatters the values over all four channels.
    // Blends that differ slightly are then unlikely to hide behind an even background.
    for (size_t i = 0; i < background.size(); ++i)
        background[i] = uint32_t(i * 2654435761u);
    std::mt19937 random(137);
    std::uniform_real_distribution<float> spread(-6.0f, 47.0f);
    int drawn = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<StripVertex> strip(4);
        if (trial % 2 == 0) {
            // A rectangle at quarter-pixel corners, as a stretched fade draws.
            const float left = float(int(spread(random) * 4)) / 4 - 6, top = float(int(spread(random) * 4)) / 4 - 6;
            // Left and top fall on quarters from -12 to 40.75. The width runs from 1 to 40.75 and
            // the height from 1 to 30.75, so many rectangles reach past the picture's edges.
            const float right = left + 1 + float(random() % 160) / 4, bottom = top + 1 + float(random() % 120) / 4;
            strip = {{left, top, 0, 0, 0}, {right, top, 1, 0, 0}, {left, bottom, 0, 1, 0}, {right, bottom, 1, 1, 0}};
        } else {
            // Texture coordinates of -1, 0 and 1 also lead to fetches beyond the texels. Heights
            // are scaled by 0.7 because the picture is less tall than wide.
            for (StripVertex& v : strip)
                v = {spread(random), spread(random) * 0.7f, float(random() % 3) - 1, float(random() % 3) - 1, 0};
        }
        for (const Texture& t : small) {
            auto texture = std::make_unique<MemoryImage>();
            texture->Create(t.side, t.side);
            std::fill_n(texture->GetBits(), t.side * t.side, t.texel);
            texture->BitsChanged();
            texture->CommitBits();
            // Set by hand after the commit, so that the textures with zero or partial alpha are
            // drawn as opaque like the reference. Before the commit these values could be replaced
            // by what the texels say.
            texture->mHasAlpha = false;
            texture->mHasTrans = false;
            for (const Color& color : colors) {
                const TRect<int>& clip = clips[size_t(trial) % std::size(clips)];
                const int format = trial % 3 == 0 ? 0x888 : 0x8888;
                std::vector<uint32_t> expected = background;
                SoftwareDrawTriangleStrip(strip.data(), 4, reference.get(), &color, 0, &clip, expected.data(),
                                          kWidth * 4, format, false, false);
                std::vector<uint32_t> pixels = background;
                SoftwareDrawTriangleStrip(strip.data(), 4, texture.get(), &color, 0, &clip, pixels.data(),
                                          kWidth * 4, format, false, false);
                // Counts the draws that changed the background, out of 400 * 4 * 5 = 8000. Without
                // the check at the end, two routes that both drew nothing would pass.
                drawn += expected != background;
                ASSERT_EQ(pixels, expected) << t.name << " trial " << trial << " colour " << color.mRed << ","
                                            << color.mGreen << "," << color.mBlue << "," << color.mAlpha;
            }
        }
    }
    EXPECT_GT(drawn, 1000);

    // A texel that is not black is fetched and drawn as it is.
    auto red = std::make_unique<MemoryImage>();
    red->Create(1, 1);
    // One step of red away from black, so a test for black that is not exact would lose it.
    red->GetBits()[0] = 0xFF010000;
    red->BitsChanged();
    red->CommitBits();
    const std::vector<StripVertex> quad = {{-0.5f, -0.5f, 0, 0, 0}, {40.5f, -0.5f, 1, 0, 0},
                                           {-0.5f, 28.5f, 0, 1, 0}, {40.5f, 28.5f, 1, 1, 0}};
    std::vector<uint32_t> pixels = background;
    const TRect<int> whole{0, 0, kWidth, kHeight};
    SoftwareDrawTriangleStrip(quad.data(), 4, red.get(), &Color::White, 0, &whole, pixels.data(), kWidth * 4,
                              0x8888, false, false);
    EXPECT_EQ(pixels[size_t(14 * kWidth + 20)], 0xFF010000u);
}

// Strips of one opaque colour are filled a row at a time across their triangles on the vector
// path: against the scalar routines, which fill triangle by triangle, on a table of quads (on
// whole pixels, sub-pixel corners, turned, past one side or every side of the clip, thinner than
// a pixel, collinear, bow-tied) and longer strips (more triangles than are filled at one call),
// with colours that take the path (opaque vertex colour, with and without a draw colour that
// keeps it opaque) and that do not (translucent, one corner of another colour), in every format,
// under two clips, on every instruction set.
TEST(FlatStrip, DrawsWhatTheScalarRoutinesDraw)
{
    constexpr int kWidth = 61, kHeight = 47;
    struct Shape {
        const char* name;
        std::vector<StripVertex> strip;
    };
    // Corners come in strip order, top left, top right, bottom left, bottom right, so the two
    // triangles share a diagonal. Each offset from the centre is turned before the centre is
    // added.
    const auto quad = [](float cx, float cy, float w, float h, float degrees) {
        const float turn = degrees * 3.14159265f / 180.0f;
        const float c = std::cos(turn), s = std::sin(turn);
        std::vector<StripVertex> strip;
        for (const auto& [x, y] : {std::array{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}) {
            const float dx = x * w / 2, dy = y * h / 2;
            strip.push_back({cx + dx * c - dy * s, cy + dx * s + dy * c, 0, 0, 0});
        }
        return strip;
    };
    // Takes four x, y pairs in strip order. The bow tie passes its corners in order around the
    // rectangle instead, which makes the two triangles cross.
    const auto corners = [](std::array<float, 8> xy) {
        std::vector<StripVertex> strip;
        for (int i = 0; i < 4; ++i)
            strip.push_back({xy[size_t(2 * i)], xy[size_t(2 * i + 1)], 0, 0, 0});
        return strip;
    };
    // Odd vertices lie 30 lower than even ones, and lean shifts them sideways. With 40 vertices
    // the strip makes 38 triangles and runs from x = -3 to past the right edge at 61.
    const auto zigzag = [](int count, float lean) {
        std::vector<StripVertex> strip;
        for (int i = 0; i < count; ++i)
            strip.push_back({-3.0f + i * 1.7f + (i % 2) * lean, 5.0f + (i % 2) * 30.0f + i * 0.3f, 0, 0, 0});
        return strip;
    };
    // The thin quad runs from y = 22.895 to 23.245, so it is under a pixel tall yet still holds
    // the height 23. In the strip with two corners alike the first triangle has no area and the
    // second does.
    const Shape shapes[] = {
        {"whole pixels", quad(30, 23, 40, 30, 0)},
        {"sub-pixel corners", corners({3.3f, 2.7f, 40.6f, 2.71f, 3.31f, 30.2f, 40.55f, 30.25f})},
        {"turned 30", quad(30, 23, 30, 26, 30)},
        {"turned 7", quad(29.5f, 22.25f, 33, 20, 7)},
        {"turned -45", quad(31.1f, 20.9f, 25, 25, -45)},
        {"turned 90", quad(30, 23, 20, 30, 90)},
        {"turned 30, past top and bottom", quad(30, 23, 40, 40, 30)},
        {"past every side", quad(30, 23, 90, 80, 12)},
        {"past the left", quad(4, 23, 30, 20, 0)},
        {"past the right, turned", quad(58, 23, 30, 20, -20)},
        {"a third of a pixel tall", quad(30, 23.07f, 40, 0.35f, 0)},
        {"a third of a pixel wide, turned", quad(30.2f, 23, 0.3f, 30, 3)},
        {"one row", corners({5, 10, 50, 10, 5, 11, 50, 11})},
        {"collinear", corners({5, 5, 20, 10, 35, 15, 50, 20})},
        {"two corners alike", corners({5, 5, 40, 5, 5, 5, 40, 30})},
        {"bow tie", corners({5, 5, 40, 5, 40, 30, 5, 30})},
        {"strip of 6", zigzag(6, 2.5f)},
        {"strip of 40", zigzag(40, -1.0f)},
    };
    struct Paint {
        const char* name;
        uint32_t corner, other; // the last vertex takes other
        Color color;
    };
    // Alpha 241 and 240 are neighbours, to try both sides of a cut-off between them. The last
    // paint differs in the lowest bit of blue in one corner, so strip colours must be compared
    // exactly before a strip counts as flat.
    const Paint paints[] = {
        {"opaque", 0xFF4080C0, 0xFF4080C0, Color::White},
        {"opaque, tinted", 0xFF4080C0, 0xFF4080C0, Color(200, 100, 50, 250)},
        {"alpha 241", 0xF1C08040, 0xF1C08040, Color::White},
        {"alpha 240", 0xF0C08040, 0xF0C08040, Color::White},
        {"tinted translucent", 0xFF4080C0, 0xFF4080C0, Color(255, 255, 255, 240)},
        {"one corner apart", 0xFF4080C0, 0xFF4080C1, Color::White},
    };
    const TRect<int> clips[] = {{0, 0, kWidth, kHeight}, {7, 5, 41, 33}};
    std::mt19937 random(1913);
    // Sized for four bytes a pixel. The 16-bit formats use a pitch of 122 and so only the first
    // half, but whole buffers are compared, so a stray write into the rest shows up too.
    std::vector<uint8_t> background(size_t(kWidth) * kHeight * 4);
    for (uint8_t& b : background)
        b = static_cast<uint8_t>(random());
    int targetsTested = 0;
    int drawn = 0;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        // The processor is now limited to a single instruction set. Where no span table exists for
        // it there is nothing to compare with the scalar routines, and it is not counted.
        if (FastestSpanTable() == nullptr)
            continue;
        ++targetsTested;
        for (const Shape& shape : shapes) {
            for (const Paint& paint : paints) {
                std::vector<StripVertex> strip = shape.strip;
                for (StripVertex& v : strip)
                    v.color = &v == &strip.back() ? paint.other : paint.corner;
                for (const TRect<int>& clip : clips) {
                    for (const int format : {0x8888, 0x888, 0x565, 0x555}) {
                        const int pitch = kWidth * (format == 0x565 || format == 0x555 ? 2 : 4);
                        std::vector<uint8_t> pixels = background;
                        // Both routes go through the one global table, so it is filled again
                        // before each draw. This must follow the choice of target above, which
                        // decides what the fastest path is.
                        InitSoftwareTriangleTable(FillPath::kFastest);
                        SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), nullptr, &paint.color, 0, &clip,
                                                  pixels.data(), pitch, format, false, true);
                        std::vector<uint8_t> expected = background;
                        InitSoftwareTriangleTable(FillPath::kScalar);
                        SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), nullptr, &paint.color, 0, &clip,
                                                  expected.data(), pitch, format, false, true);
                        // Counted on the scalar picture. Of the 18 shapes 17 must draw under each
                        // of 6 paints, 2 clips and 4 formats, so the total has to be 816 for each
                        // instruction set tested.
                        drawn += expected != background;
                        ASSERT_EQ(pixels, expected) << shape.name << ", " << paint.name << ", clip at "
                                                    << clip.mX << ", format " << std::hex << format << std::dec
                                                    << " on " << hwy::TargetName(target);
                    }
                }
            }
        }
    }
    // Zero lifts the limit to one instruction set. The table is filled after that, so later tests
    // get neither the scalar routines left by the loop nor those of the last target.
    hwy::SetSupportedTargetsForTest(0);
    InitSoftwareTriangleTable();
    if (targetsTested == 0)
        GTEST_SKIP() << "this processor runs no vector instruction set the spans are built for";
    // All but the collinear strip draw something.
    EXPECT_EQ(drawn, targetsTested * (int(std::size(shapes)) - 1) * int(std::size(paints)) * 2 * 4);
}

} // namespace
} // namespace Lume
