// Matrix and textured-triangle blits on memory images: the strips and flags they
// hand the rasterizer, and what lands in the pixels.
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelImages.h"
#include "graphics/TriangleBlitSetup.h"
#include "raster/TriangleFillTable.h"
#include "raster/TriangleStrip.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Lume {
namespace {

using TestSupport::MakeImage;
using TestSupport::Pixels;
using TestSupport::PixelsOf;

// Positions and texture coordinates are compared to within four units in the last place, colours
// exactly. A NaN never compares equal, so one that leaks in from a matrix fails here.
void ExpectVertex(const TriVertex& vertex, const TriVertex& expected, const char* what)
{
    EXPECT_FLOAT_EQ(vertex.x, expected.x) << what;
    EXPECT_FLOAT_EQ(vertex.y, expected.y) << what;
    EXPECT_FLOAT_EQ(vertex.u, expected.u) << what;
    EXPECT_FLOAT_EQ(vertex.v, expected.v) << what;
    EXPECT_EQ(vertex.color, expected.color) << what;
}

LumeMatrix3 Identity()
{
    LumeMatrix3 matrix;
    matrix.LoadIdentity();
    return matrix;
}

// The source rectangle is centred on the origin, put through the matrix, moved to the position and
// shifted by minus half a pixel. A 4 x 4 source at 10 runs from 10 - 2 - 0.5 = 7.5 to 11.5. The
// corners come as top left, top right, bottom left, bottom right. Texture coordinates are the
// source's edges over the texture's size: x 1, width 3 of 4 gives 0.25 to 1.
TEST(MatrixBltStrip, CornersThroughTheMatrix)
{
    struct Case {
        const char* name;
        LumeMatrix3 matrix;
        TRect<int> source;
        TriVertex expected[4];
    };
    // The values are chosen to show in the result if they are used: a NaN spreads through any sum,
    // and a division by the 0 in the corner would not give finite numbers.
    LumeMatrix3 oddThirdRow = Identity();
    oddThirdRow.m[2][0] = std::numeric_limits<float>::quiet_NaN();
    oddThirdRow.m[2][1] = 7;
    oddThirdRow.m[2][2] = 0;
    LumeTransform2D turnAndMove;
    turnAndMove.RotateDegrees(90);
    // Moving after the turn leaves the offset unturned at (3, -1). In the other order it would be
    // turned as well and become (-1, -3).
    turnAndMove.Translate(3, -1);
    const Case cases[] = {
        {"identity",
         Identity(),
         {0, 0, 4, 4},
         {{7.5f, 7.5f, 0, 0, 0xFFFFFFFF},
          {11.5f, 7.5f, 1, 0, 0xFFFFFFFF},
          {7.5f, 11.5f, 0, 1, 0xFFFFFFFF},
          {11.5f, 11.5f, 1, 1, 0xFFFFFFFF}}},
        {"third row unused",
         oddThirdRow,
         {0, 0, 4, 4},
         {{7.5f, 7.5f, 0, 0, 0xFFFFFFFF},
          {11.5f, 7.5f, 1, 0, 0xFFFFFFFF},
          {7.5f, 11.5f, 0, 1, 0xFFFFFFFF},
          {11.5f, 11.5f, 1, 1, 0xFFFFFFFF}}},
        {"part of the texture, odd width",
         Identity(),
         {1, 2, 3, 1},
         {{8.0f, 9.0f, 0.25f, 0.5f, 0xFFFFFFFF},
          {11.0f, 9.0f, 1.0f, 0.5f, 0xFFFFFFFF},
          {8.0f, 10.0f, 0.25f, 0.75f, 0xFFFFFFFF},
          {11.0f, 10.0f, 1.0f, 0.75f, 0xFFFFFFFF}}},
        // Top-left (-2, -1) turns to (-1, 2) on a y-down screen, then moves by (3, -1).
        {"quarter turn and move",
         turnAndMove,
         {0, 0, 4, 2},
         {{11.5f, 10.5f, 0, 0, 0xFFFFFFFF},
          {11.5f, 6.5f, 1, 0, 0xFFFFFFFF},
          {13.5f, 10.5f, 0, 0.5f, 0xFFFFFFFF},
          {13.5f, 6.5f, 1, 0.5f, 0xFFFFFFFF}}},
    };
    for (const Case& c : cases) {
        const auto strip = MatrixBltStrip(c.matrix, 10, 10, c.source, 4, 4);
        for (int i = 0; i < 4; ++i)
            ExpectVertex(strip[size_t(i)], c.expected[i], c.name);
    }
}

// The offset is simply added, 1 + 10 = 11 and 2 - 20 = -18, without the half pixel that
// MatrixBltStrip takes off; callers have to put it into their vertices. The colours pass through
// unchanged.
TEST(OffsetTriangle, MovesWithoutHalfPixelAndFlagsColours)
{
    struct Case {
        uint32_t colors[3];
        bool vertexColors;
    };
    // One nonzero colour among the three is enough for vertexColors, whichever vertex has it, and
    // even when its alpha byte is 0, as in 0x00000001.
    const Case cases[] = {
        {{0, 0, 0}, false},
        {{0, 0, 0x00000001}, true},
        {{0xFF000000, 0, 0}, true},
        {{0, 0x80FFFFFF, 0}, true},
    };
    for (const Case& c : cases) {
        const TriVertex triangle[3] = {{1, 2, 0.1f, 0.2f, c.colors[0]},
                                       {3.5f, 4, 0.3f, 0.4f, c.colors[1]},
                                       {-5, 6.25f, 0.5f, 0.6f, c.colors[2]}};
        const OffsetTriangle moved = OffsetTriangleBy(triangle, 10, -20);
        EXPECT_EQ(moved.vertexColors, c.vertexColors) << c.colors[0] << " " << c.colors[1] << " " << c.colors[2];
        ExpectVertex(moved.vertices[0], {11, -18, 0.1f, 0.2f, c.colors[0]}, "first");
        ExpectVertex(moved.vertices[1], {13.5f, -16, 0.3f, 0.4f, c.colors[1]}, "second");
        ExpectVertex(moved.vertices[2], {5, -13.75f, 0.5f, 0.6f, c.colors[2]}, "third");
    }
}

// 0x888, the format that writes opaque alpha, needs a forced mode with both flags off. The last
// case has both flags off but is not forced and still gets 0x8888, so flags read from the pixels
// are not enough.
TEST(RasterFormatFor, OpaqueOnlyInForcedMode)
{
    struct Case {
        bool forced, hasAlpha, hasTrans;
        int format;
    };
    const Case cases[] = {
        {true, false, false, 0x888},
        {true, true, false, 0x8888},
        {true, false, true, 0x8888},
        {false, false, false, 0x8888},
    };
    for (const Case& c : cases) {
        MemoryImage image(nullptr);
        image.mForcedMode = c.forced;
        image.mHasAlpha = c.hasAlpha;
        image.mHasTrans = c.hasTrans;
        EXPECT_EQ(RasterFormatFor(image), c.format) << c.forced << c.hasAlpha << c.hasTrans;
    }
}

// Shared pieces for the blit tests: a 4 x 4 texture, a 20 x 20 destination of a single colour, and
// the check that the one landed in the middle of the other.
class MemoryImageTriangles : public testing::Test {
protected:
    // The triangle table is shared by the whole process and some tests below change it, so each
    // test starts by filling it again.
    void SetUp() override { InitSoftwareTriangleTable(); }

    // 16 distinct opaque colours, row after row.
    static std::unique_ptr<MemoryImage> MakeTexture()
    {
        Pixels pixels(16);
        // Red rises by 16 a texel while green falls by 16, so that a shifted, mirrored or turned
        // copy shows. No texel equals the destination's background colour, which makes a pixel
        // left undrawn visible too.
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 5 + 3);
        return MakeImage(pixels, 4);
    }

    static std::unique_ptr<MemoryImage> MakeDest() { return MakeImage(Pixels(400, 0xFF102030), 20); }

    // Pixels 8..11 x 8..11 hold the texture, all others the background.
    static void ExpectTextureAtEight(MemoryImage& dest, MemoryImage& texture)
    {
        const Pixels pixels = PixelsOf(dest);
        const Pixels texels = PixelsOf(texture);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 8 && x < 12 && y >= 8 && y < 12;
                // Destination pixel (9, 8) takes texel 1 and (8, 9) takes texel 4, as the texture
                // has four texels to a row.
                const uint32_t expected = inside ? texels[size_t((y - 8) * 4 + x - 8)] : 0xFF102030;
                ASSERT_EQ(pixels[size_t(y * 20 + x)], expected) << x << "," << y;
            }
        }
    }

    // Covers the whole 20 x 20 destination, given as left, top, width and height, so the clip cuts
    // nothing off.
    const TRect<float> mClip{0, 0, 20, 20};
};

// Besides the pixels, a blit has to count as exactly one change of the destination and mark the
// source as drawn.
TEST_F(MemoryImageTriangles, MatrixBlitDrawsTheTextureCentredOnThePosition)
{
    auto texture = MakeTexture();
    auto dest = MakeDest();
    const int changes = dest->mBitsChangedCount;
    dest->BltMatrix(texture.get(), 10, 10, Identity(), mClip, Color::White, 0, TRect<float>(0, 0, 4, 4), false);
    ExpectTextureAtEight(*dest, *texture);
    EXPECT_EQ(dest->mBitsChangedCount, changes + 1);
    EXPECT_TRUE(texture->mDrawn);
}

TEST_F(MemoryImageTriangles, TrianglesAtAnOffsetMatchTheMatrixBlit)
{
    auto texture = MakeTexture();
    auto dest = MakeDest();
    // The corners already include the half pixel: -2.5 + 10 = 7.5, the same place MatrixBltStrip
    // gives for this texture. Their colours are 0, so the triangles count as having no vertex
    // colours and the texture is drawn as it is.
    const TriVertex topLeft{-2.5f, -2.5f, 0, 0, 0};
    const TriVertex topRight{1.5f, -2.5f, 1, 0, 0};
    const TriVertex bottomLeft{-2.5f, 1.5f, 0, 1, 0};
    const TriVertex bottomRight{1.5f, 1.5f, 1, 1, 0};
    // The two triangles share the edge from top right to bottom left and together cover the
    // square.
    const TriVertex triangles[2][3] = {{topLeft, topRight, bottomLeft}, {topRight, bottomRight, bottomLeft}};
    // Both triangles go in one call, and the count is expected to rise by one for the call, not by
    // one for each triangle.
    const int changes = dest->mBitsChangedCount;
    dest->BltTrianglesTex(texture.get(), triangles, 2, mClip, Color::White, 0, 10, 10, false);
    ExpectTextureAtEight(*dest, *texture);
    EXPECT_EQ(dest->mBitsChangedCount, changes + 1);
    EXPECT_TRUE(texture->mDrawn);
}

TEST_F(MemoryImageTriangles, NonMemorySources)
{
    TestSupport::RecordingImage notMemory(4, 4);
    auto dest = MakeDest();
    const int changes = dest->mBitsChangedCount;
    // A source that is not a memory image has no texels to read, so the pixels stay as they were,
    // yet the destination still counts a change and the source is still marked as drawn.
    dest->BltMatrix(&notMemory, 10, 10, Identity(), mClip, Color::White, 0, TRect<float>(0, 0, 4, 4), false);
    EXPECT_EQ(PixelsOf(*dest), Pixels(400, 0xFF102030));
    EXPECT_EQ(dest->mBitsChangedCount, changes + 1);
    EXPECT_TRUE(notMemory.mDrawn);

    // Without a texture the vertex colours are drawn.
    notMemory.mDrawn = false;
    const uint32_t green = 0xFF00FF00;
    const TriVertex triangles[2][3] = {{{8, 8, 0, 0, green}, {12, 8, 1, 0, green}, {8, 12, 0, 1, green}},
                                       {{12, 8, 1, 0, green}, {12, 12, 1, 1, green}, {8, 12, 0, 1, green}}};
    dest->BltTrianglesTex(&notMemory, triangles, 2, mClip, Color::White, 0, 0, 0, false);
    // One pixel well inside the square from 8 to 12 and one well outside it are probed, which
    // leaves the exact edge out of the test.
    EXPECT_EQ(dest->GetBits()[9 * 20 + 9], green);
    EXPECT_EQ(dest->GetBits()[5 * 20 + 5], 0xFF102030u);
    EXPECT_EQ(dest->mBitsChangedCount, changes + 2);
    EXPECT_TRUE(notMemory.mDrawn);
}

TEST_F(MemoryImageTriangles, DestinationForcedOpaqueGetsOpaqueAlpha)
{
    // A translucent texture over a translucent destination keeps some translucency,
    // unless the destination is declared opaque, when the 0x888 format writes alpha 255.
    auto texture = MakeImage(Pixels(16, 0x80FFFFFF), 4);
    for (const bool forced : {false, true}) {
        auto dest = MakeImage(Pixels(400, 0x40102030), 20);
        if (forced)
            dest->SetImageMode(false, false);
        dest->BltMatrix(texture.get(), 10, 10, Identity(), mClip, Color::White, 0, TRect<float>(0, 0, 4, 4), false);
        const uint32_t drawn = dest->GetBits()[9 * 20 + 9];
        EXPECT_EQ(drawn >> 24 == 0xFF, forced) << std::hex << drawn;
        // The colour must have moved away from the background in both rounds; otherwise the alpha
        // check could pass or fail on a pixel that was not drawn.
        EXPECT_NE(drawn & 0xFFFFFF, 0x102030u) << forced;
    }
}

// The row copy that stands in for the rasterizer on unscaled opaque blits, against
// the rasterizer itself: every placement it takes must come out pixel for pixel the
// same (positions by half pixels, odd and even sizes, parts of the texture, clips
// cutting each side or leaving one pixel, the destination's edges, both 32-bit
// formats), and every blit it cannot copy exactly it must leave alone.
TEST_F(MemoryImageTriangles, UnturnedOpaqueCopyDrawsWhatTheRasterizerDraws)
{
    constexpr int kDestWidth = 23, kDestHeight = 17;
    constexpr int kTextureWidth = 7, kTextureHeight = 5;
    // Opaque by its flags; the alpha bytes vary, and the fill writes them opaque.
    Pixels texels(kTextureWidth * kTextureHeight);
    for (uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = (i * 37u) << 24 | (i * 7 + 1) << 16 | (200 - i * 3) << 8 | (i * 11 + 5);
    auto texture = MakeImage(texels, kTextureWidth);
    // The order matters: the commit reads the varied alpha bytes and sets the flags from them, and
    // only then can they be turned off by hand. Having committed, the picture is not marked as
    // changed, so there is nothing to make it read them again.
    texture->CommitBits();
    texture->mHasAlpha = false;
    texture->mHasTrans = false;
    Pixels background(kDestWidth * kDestHeight);
    // Each background pixel is unique, so a pixel written in the wrong place, or written back from
    // the wrong place, cannot go unnoticed.
    for (uint32_t i = 0; i < background.size(); ++i)
        background[i] = 0x40000000u | i;

    const TRect<int> sources[] = {{0, 0, 7, 5}, {1, 2, 3, 1}, {2, 1, 4, 4}, {6, 4, 1, 1}, {0, 3, 7, 2}};
    const TRect<int> clips[] = {{0, 0, kDestWidth, kDestHeight}, {3, 2, 9, 8}, {5, 4, 2, 2},
                                {7, 6, 1, 1},                    {0, 9, 23, 8},    {10, 0, 13, 17}};
    LumeMatrix3 moved = Identity();
    // The third column moves the strip, here by 3 right and 2 up, so a placement can come from the
    // matrix as well as from the position.
    moved.m[0][2] = 3;
    moved.m[1][2] = -2;
    int copied = 0;
    for (const int format : {0x8888, 0x888}) {
        for (const LumeMatrix3& matrix : {Identity(), moved}) {
            for (const TRect<int>& source : sources) {
                for (const TRect<int>& clip : clips) {
                    // The positions reach far enough for the texture to lie wholly outside the
                    // destination on each side. Steps of 0.5 are exact in a float, so the loops
                    // land on whole and half pixels without drift and include their end values.
                    for (float y = -6.0f; y <= 22.0f; y += 0.5f) {
                        for (float x = -8.0f; x <= 28.0f; x += 0.5f) {
                            const auto strip =
                                MatrixBltStrip(matrix, x, y, source, kTextureWidth, kTextureHeight);
                            Pixels expected = background;
                            // The rasterizer's result is the reference. It starts from the same
                            // background as the copy, with a row pitch of four bytes a pixel.
                            SoftwareDrawTriangleStrip(strip.data(), 4, texture.get(), &Color::White, 0, &clip,
                                                      expected.data(), kDestWidth * 4, format, false, false);
                            Pixels drawn = background;
                            if (!CopyUnturnedOpaqueStrip(strip, *texture, source, clip, Color::White, false,
                                                         drawn.data(), kDestWidth * 4, format, kDestWidth,
                                                         kDestHeight)) {
                                ASSERT_EQ(drawn, background) << "refused, but drew";
                                // Whole-pixel corners are always taken.
                                const float left = strip[0].x + 0.5f, top = strip[0].y + 0.5f;
                                ASSERT_FALSE(std::floor(left) == left && std::floor(top) == top)
                                    << "refused at " << x << "," << y;
                                continue;
                            }
                            ++copied;
                            ASSERT_EQ(drawn, expected)
                                << "format " << std::hex << format << std::dec << " at " << x << "," << y
                                << " source " << source.mX << "," << source.mY << " " << source.mWidth << "x"
                                << source.mHeight << " clip " << clip.mX << "," << clip.mY << " "
                                << clip.mWidth << "x" << clip.mHeight;
                        }
                    }
                }
            }
        }
    }
    // Keeps the test from passing by refusing nearly everything. About half a million placements
    // are tried, and in a quarter of them both edges are whole.
    EXPECT_GT(copied, 10000);
}

// A palettized texture is copied through its table, and widened to 32 bits (on its first draw
// by a path that needs the words) likewise: rows wide enough for whole vectors of every width (64
// pixels for the byte lookup) and their tails, indices above and below 128, parts of the texture
// and clips, on the scalar path, every vector target alone and all the processor has, must come
// out as the copy of the same texture in 32 bits, and the copy leaves the texture palettized. A
// picture of every alpha is widened to its own pixels.
TEST_F(MemoryImageTriangles, UnturnedOpaqueCopyReadsAPalettizedTextureThroughItsTable)
{
    constexpr int kDestWidth = 160, kDestHeight = 9;
    constexpr int kTextureWidth = 151, kTextureHeight = 6;
    Pixels texels(kTextureWidth * kTextureHeight);
    // At most 251 different colours, so the texture fits a table of 256 while its indices go well
    // past 128. The largest product still fits in 24 bits and leaves the alpha at 255.
    for (uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | ((i * 97u) % 251u) * 0x010203u;
    auto words = MakeImage(texels, kTextureWidth);
    words->CommitBits();
    // The copy takes only textures without transparency; with a flag set, the calls below would be
    // refused and not compared.
    ASSERT_FALSE(words->mHasAlpha || words->mHasTrans);
    Pixels background(kDestWidth * kDestHeight);
    for (uint32_t i = 0; i < background.size(); ++i)
        background[i] = 0x40000000u | i;
    // 241 different words, again few enough for a table, with a share of the number in each byte
    // so that alpha varies along with the colours.
    Pixels alphas(texels.size());
    for (uint32_t i = 0; i < alphas.size(); ++i)
        alphas[i] = ((i * 89u) % 241u) * 0x01020305u;
    const TRect<int> sources[] = {{0, 0, 151, 6}, {1, 2, 140, 3}, {3, 1, 70, 4}, {150, 5, 1, 1}};
    const TRect<int> clips[] = {{0, 0, kDestWidth, kDestHeight}, {4, 1, 133, 7}, {9, 2, 80, 2}};
    // Runs the whole comparison on whichever path is active; the argument only names that path in
    // messages. A failed ASSERT leaves just this function, so the remaining paths are still tried.
    const auto check = [&](const std::string& path) {
        for (const TRect<int>& source : sources) {
            for (const TRect<int>& clip : clips) {
                for (const float x : {-2.0f, 0.0f, 3.0f, 9.0f}) {
                    // A fresh picture is needed for each round, because reading its pixels at the
                    // end widens it and drops the table.
                    auto palettized = MakeImage(texels, kTextureWidth);
                    ASSERT_TRUE(palettized->Palletize());
                    palettized->CommitBits();
                    // Half the source's size is added to the position so that the strip starts
                    // exactly at x, also for odd sizes: 151 wide at x = 3 is centred on 78.5 and
                    // starts at 3. Whole edges mean that the copy has to accept the strip.
                    const auto strip =
                        MatrixBltStrip(Identity(), x + source.mWidth / 2.0f, 1.0f + source.mHeight / 2.0f,
                                       source, kTextureWidth, kTextureHeight);
                    Pixels expected = background;
                    // The reference is the same copy from the 32-bit texture. That one is held to
                    // the rasterizer by the test before, so here only the way through the table
                    // can differ.
                    ASSERT_TRUE(CopyUnturnedOpaqueStrip(strip, *words, source, clip, Color::White, false,
                                                        expected.data(), kDestWidth * 4, 0x8888, kDestWidth,
                                                        kDestHeight));
                    Pixels drawn = background;
                    ASSERT_TRUE(CopyUnturnedOpaqueStrip(strip, *palettized, source, clip, Color::White, false,
                                                        drawn.data(), kDestWidth * 4, 0x8888, kDestWidth,
                                                        kDestHeight));
                    ASSERT_EQ(drawn, expected)
                        << path << ", source " << source.mX << "," << source.mY << " " << source.mWidth << "x"
                        << source.mHeight << " clip " << clip.mX << "," << clip.mY << " at " << x;
                    // This has to be checked before the next line, which widens the texture.
                    ASSERT_TRUE(palettized->mColorTable && !palettized->mBits) << path;
                    ASSERT_EQ(PixelsOf(*palettized), texels) << path << ", widened";
                }
            }
        }
        auto varied = MakeImage(alphas, kTextureWidth);
        ASSERT_TRUE(varied->Palletize());
        ASSERT_EQ(PixelsOf(*varied), alphas) << path << ", every alpha widened";
    };
    {
        // The scalar path holds only within these braces, so that the vector targets and the final
        // run are not limited by it.
        const TestSupport::BlitPathScope scalar(BlitPath::kScalar);
        check("scalar");
    }
    TestSupport::ForEachVectorTarget(check);
    check("all targets");
}

// The plain blit at (10, 10) has its corner on the whole pixel (8, 8) and would be copied. Each
// case changes one thing about it, and each must be refused with the destination untouched, since
// the caller then hands the same strip to the rasterizer.
TEST_F(MemoryImageTriangles, UnturnedOpaqueCopyLeavesOtherBlitsToTheRasterizer)
{
    auto texture = MakeTexture();
    texture->CommitBits();
    auto translucent = MakeImage(Pixels(16, 0x80FFFFFF), 4);
    translucent->CommitBits();
    LumeMatrix3 doubled = Identity();
    doubled.m[0][0] = 2;
    LumeMatrix3 mirrored = Identity();
    mirrored.m[0][0] = -1;
    LumeTransform2D turned;
    turned.RotateDegrees(90);
    LumeMatrix3 sheared = Identity();
    sheared.m[0][1] = 0.5f;
    struct Case {
        const char* name;
        MemoryImage* texture;
        LumeMatrix3 matrix;
        TRect<int> source;
        Color color;
        bool bilinear;
        int format;
    };
    // Some cases sit just past the limit: a colour with a single channel at 254, an alpha of 254,
    // and sources that reach one texel over the edge, such as x 1 with width 4 in a texture 4
    // wide.
    const Case cases[] = {
        {"translucent texture", translucent.get(), Identity(), {0, 0, 4, 4}, Color::White, false, 0x8888},
        {"scaled", texture.get(), doubled, {0, 0, 4, 4}, Color::White, false, 0x8888},
        {"mirrored", texture.get(), mirrored, {0, 0, 4, 4}, Color::White, false, 0x8888},
        {"turned", texture.get(), turned, {0, 0, 4, 4}, Color::White, false, 0x8888},
        {"sheared", texture.get(), sheared, {0, 0, 4, 4}, Color::White, false, 0x8888},
        {"coloured", texture.get(), Identity(), {0, 0, 4, 4}, Color(255, 255, 254), false, 0x8888},
        {"faded", texture.get(), Identity(), {0, 0, 4, 4}, Color(255, 255, 255, 254), false, 0x8888},
        {"filtered", texture.get(), Identity(), {0, 0, 4, 4}, Color::White, true, 0x8888},
        {"16-bit destination", texture.get(), Identity(), {0, 0, 4, 4}, Color::White, false, 0x565},
        {"source past the right", texture.get(), Identity(), {1, 0, 4, 4}, Color::White, false, 0x8888},
        {"source past the bottom", texture.get(), Identity(), {0, 1, 4, 4}, Color::White, false, 0x8888},
        {"source before the left", texture.get(), Identity(), {-1, 0, 4, 4}, Color::White, false, 0x8888},
        {"empty source", texture.get(), Identity(), {0, 0, 0, 4}, Color::White, false, 0x8888},
    };
    for (const Case& c : cases) {
        const auto strip = MatrixBltStrip(c.matrix, 10, 10, c.source, 4, 4);
        Pixels drawn(400, 0xFF102030);
        // The pitch of 80 is 20 pixels of four bytes, and is passed unchanged for the 16-bit
        // format too, which has to be refused before anything is written.
        EXPECT_FALSE(CopyUnturnedOpaqueStrip(strip, *c.texture, c.source, {0, 0, 20, 20}, c.color, c.bilinear,
                                             drawn.data(), 80, c.format, 20, 20))
            << c.name;
        EXPECT_EQ(drawn, Pixels(400, 0xFF102030)) << c.name;
    }
}

// The rows drawn by the point-sampled fill's own routine on unscaled blits of textures with
// alpha, against the rasterizer itself: every placement taken must come out pixel for pixel the
// same (whole and half-pixel positions, parts of the texture, clips cutting each side or leaving
// one pixel, the destination's edges), in white, tinted, translucent and invisible colours, over a
// destination of mixed alpha in both 32-bit formats, through the span routines and the scalar
// ones, with the texture's visible bounds (a clear border, so rows and columns are left out)
// known and not yet known; a row wider than the widest vector leaves a tail.
TEST_F(MemoryImageTriangles, UnturnedAlphaRowsDrawWhatTheRasterizerDraws)
{
    constexpr int kDestWidth = 40, kDestHeight = 17;
    constexpr int kTextureWidth = 23, kTextureHeight = 6;
    // Alphas either side of the fill's thresholds (8 and below skipped, 240 and above opaque).
    constexpr uint32_t kAlphas[] = {0, 3, 8, 9, 60, 128, 239, 240, 255};
    Pixels texels(kTextureWidth * kTextureHeight, 0);
    // The loops leave two clear columns on the left, one on the right and a clear row at top and
    // bottom. That gives the visible bounds asserted further down: left 2, top 1, 20 wide and 4
    // high.
    for (int y = 1; y < kTextureHeight - 1; ++y)
        for (int x = 2; x < kTextureWidth - 1; ++x) {
            const uint32_t i = uint32_t(y * kTextureWidth + x);
            // The step of 7 has no factor in common with the nine alphas, so nine texels in a row
            // go through all of them.
            texels[i] = kAlphas[(i * 7) % std::size(kAlphas)] << 24 | (i * 41 % 256) << 16 |
                        (255 - i * 13 % 256) << 8 | (i * 29 % 256);
        }
    Pixels background(kDestWidth * kDestHeight);
    // The background runs through the same alphas, so blending meets clear, partial and opaque
    // pixels underneath, with 0x8888 and 0x888 each treating them in their own way.
    for (uint32_t i = 0; i < background.size(); ++i)
        background[i] =
            kAlphas[i % std::size(kAlphas)] << 24 | (i * 5 % 256) << 16 | (i * 3 % 256) << 8 | (i % 251);

    const TRect<int> sources[] = {{0, 0, kTextureWidth, kTextureHeight}, {3, 1, 19, 3}, {1, 0, 1, 1}};
    const TRect<int> clips[] = {{0, 0, kDestWidth, kDestHeight}, {5, 3, 21, 9}, {9, 6, 2, 2}};
    const Color colors[] = {Color::White, Color(200, 150, 90, 255), Color(255, 255, 255, 128),
                            Color(90, 200, 255, 0)};
    int drawn = 0;
    for (const FillPath path : {FillPath::kFastest, FillPath::kScalar}) {
        // The table is filled for this path before either side draws, so the rows and the
        // rasterizer are compared on the same set of routines.
        InitSoftwareTriangleTable(path);
        for (const bool knowBounds : {false, true}) {
            // Made anew for each round, since a texture that has already been asked for its bounds
            // would carry them into the round where they should be unknown.
            auto texture = MakeImage(texels, kTextureWidth);
            TRect<int> bounds;
            if (knowBounds) {
                // The first call's answer is not checked, as it is not expected to give bounds;
                // the second one has to.
                texture->VisibleBounds(bounds);
                ASSERT_TRUE(texture->VisibleBounds(bounds));
                ASSERT_EQ(bounds, TRect<int>(2, 1, kTextureWidth - 3, kTextureHeight - 2));
            }
            for (const int format : {0x8888, 0x888}) {
                for (const Color& color : colors) {
                    for (const TRect<int>& source : sources) {
                        for (const TRect<int>& clip : clips) {
                            // Steps of 1.5 alternate between whole and half positions and are
                            // exact in a float, so sources of odd and of even size both get whole
                            // edges at some of the placements.
                            for (float y = -7.0f; y <= 21.0f; y += 1.5f) {
                                for (float x = -26.0f; x <= 44.0f; x += 1.5f) {
                                    const auto strip = MatrixBltStrip(Identity(), x, y, source, kTextureWidth,
                                                                      kTextureHeight);
                                    Pixels expected = background;
                                    SoftwareDrawTriangleStrip(strip.data(), 4, texture.get(), &color, 0,
                                                              &clip, expected.data(), kDestWidth * 4, format,
                                                              false, false);
                                    Pixels rows = background;
                                    if (!DrawUnturnedAlphaStrip(strip, *texture, source, clip, color, false,
                                                                rows.data(), kDestWidth * 4, format,
                                                                kDestWidth, kDestHeight)) {
                                        // A refusal must leave the destination as it was, and is
                                        // allowed only when at least one edge of the strip is off
                                        // the whole pixels.
                                        ASSERT_EQ(rows, background) << "refused, but drew";
                                        const float left = strip[0].x + 0.5f, top = strip[0].y + 0.5f;
                                        ASSERT_FALSE(std::floor(left) == left && std::floor(top) == top)
                                            << "refused at " << x << "," << y;
                                        continue;
                                    }
                                    ++drawn;
                                    ASSERT_EQ(rows, expected)
                                        << "path " << int(path) << (knowBounds ? ", bounds known" : "")
                                        << ", format " << std::hex << format << std::dec << ", colour "
                                        << color.mRed << "," << color.mGreen << "," << color.mBlue << ","
                                        << color.mAlpha << " at " << x << "," << y << " source " << source.mX
                                        << "," << source.mY << " " << source.mWidth << "x" << source.mHeight
                                        << " clip " << clip.mX << "," << clip.mY << " " << clip.mWidth << "x"
                                        << clip.mHeight;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // The last round left the scalar routines in the shared table, so the default set is put back.
    InitSoftwareTriangleTable();
    EXPECT_GT(drawn, 10000);
}

// The rows are left to the rasterizer for opaque textures, filters, 16-bit destinations, sources
// reaching past the texture, scaled or turned strips, and where the fill table holds a routine
// of its own for the entry.
TEST_F(MemoryImageTriangles, UnturnedAlphaRowsLeaveOtherBlitsToTheRasterizer)
{
    Pixels texels(16, 0x80FFFFFF);
    auto texture = MakeImage(texels, 4);
    auto opaque = MakeTexture();
    LumeMatrix3 doubled = Identity();
    doubled.m[0][0] = 2;
    // A quarter turn written out with exact entries, so it is the turn itself that has to be
    // refused and not some rounding error in a sine.
    LumeMatrix3 turned = Identity();
    turned.m[0][0] = 0;
    turned.m[0][1] = -1;
    turned.m[1][0] = 1;
    turned.m[1][1] = 0;
    struct Case {
        const char* name;
        MemoryImage* texture;
        LumeMatrix3 matrix;
        TRect<int> source;
        bool bilinear;
        int format;
    };
    const Case cases[] = {
        {"opaque texture", opaque.get(), Identity(), {0, 0, 4, 4}, false, 0x8888},
        {"filtered", texture.get(), Identity(), {0, 0, 4, 4}, true, 0x8888},
        {"16-bit destination", texture.get(), Identity(), {0, 0, 4, 4}, false, 0x565},
        {"source past the right", texture.get(), Identity(), {1, 0, 4, 4}, false, 0x8888},
        {"scaled", texture.get(), doubled, {0, 0, 4, 4}, false, 0x8888},
        {"turned", texture.get(), turned, {0, 0, 4, 4}, false, 0x8888},
    };
    // All cases are drawn at (10, 10), where the unscaled strip starts on the whole pixel (8, 8),
    // so the placement gives no reason for a refusal.
    for (const Case& c : cases) {
        const auto strip = MatrixBltStrip(c.matrix, 10, 10, c.source, 4, 4);
        Pixels drawn(400, 0xFF102030);
        EXPECT_FALSE(DrawUnturnedAlphaStrip(strip, *c.texture, c.source, {0, 0, 20, 20}, Color::White,
                                            c.bilinear, drawn.data(), 80, c.format, 20, 20))
            << c.name;
        EXPECT_EQ(drawn, Pixels(400, 0xFF102030)) << c.name;
    }
    const auto strip = MatrixBltStrip(Identity(), 10, 10, {0, 0, 4, 4}, 4, 4);
    // Puts a fill routine into one table entry, and the call returns the number of that entry.
    // Asserting the number first makes sure the blit below is tested against the entry it is meant
    // to meet.
    const int entry = SetSoftwareTriangleFunc(true, true, false, true, 0x8888, false, &EmptyTriangleFill);
    ASSERT_EQ(entry, 26);
    Pixels drawn(400, 0xFF102030);
    // The strip, source and format are ones the rows could draw. With a routine installed for the
    // entry, drawing them directly would bypass it, so the call has to refuse.
    EXPECT_FALSE(DrawUnturnedAlphaStrip(strip, *texture, {0, 0, 4, 4}, {0, 0, 20, 20}, Color(255, 0, 0),
                                        false, drawn.data(), 80, 0x8888, 20, 20));
    EXPECT_EQ(drawn, Pixels(400, 0xFF102030));
    // Removes the installed routine again by filling the whole table anew.
    InitSoftwareTriangleTable();
}

// The visible bounds are known from the second call between two changes of the pixels on, and
// follow the pixels' changes: the smallest rectangle of the pixels that are not clear, empty for
// a clear picture.
TEST(MemoryImageVisibleBounds, KnownFromTheSecondAskAndFollowTheChanges)
{
    Pixels pixels(8 * 5, 0);
    // Two visible pixels at (6, 1) and (2, 3) span columns 2 to 6 and rows 1 to 3, hence 5 wide
    // and 3 high. The first has alpha 1 and no colour, and still counts as visible.
    pixels[1 * 8 + 6] = 0x01000000;
    pixels[3 * 8 + 2] = 0xFF000000;
    auto image = MakeImage(pixels, 8);
    TRect<int> bounds(-1, -1, -1, -1);
    // When the answer is false the rectangle passed in is left alone, which the values of -1 make
    // visible.
    EXPECT_FALSE(image->VisibleBounds(bounds));
    EXPECT_EQ(bounds, TRect<int>(-1, -1, -1, -1));
    ASSERT_TRUE(image->VisibleBounds(bounds));
    EXPECT_EQ(bounds, TRect<int>(2, 1, 5, 3));
    // Writing through the pointer from GetBits goes unnoticed by the picture, so BitsChanged has
    // to follow before the bounds are asked for again. The new pixel at (0, 4) stretches them to
    // columns 0 to 6 and rows 1 to 4.
    image->GetBits()[4 * 8 + 0] = 0x20FFFFFF;
    image->BitsChanged();
    EXPECT_FALSE(image->VisibleBounds(bounds));
    ASSERT_TRUE(image->VisibleBounds(bounds));
    EXPECT_EQ(bounds, TRect<int>(0, 1, 7, 4));
    // Clear counts as a change by itself, so the known bounds are forgotten without a call to
    // BitsChanged.
    image->Clear();
    EXPECT_FALSE(image->VisibleBounds(bounds));
    ASSERT_TRUE(image->VisibleBounds(bounds));
    // Only the area is checked, so a clear picture may report its empty rectangle at any position.
    EXPECT_EQ(bounds.mWidth * bounds.mHeight, 0);
}

} // namespace
} // namespace Lume
