/*
 * Pins the exact pixels that SoftwareDrawTriangle writes for untextured, vertex-coloured triangles
 * in four pixel formats. Fill builds the vertex records in 16.16 fixed point, draws over a uniform
 * image and returns the pixels as 32-bit values, so the same comparison serves both pixel sizes.
 * The tests cover the alpha bands, the scaling by the draw colour and the stepping of colour
 * across skipped pixels. The fixture runs InitSoftwareTriangleTable before each test, ahead of the
 * first draw.
 */
#include "raster/GouraudFill.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/TriangleFillTable.h"

namespace Lume {
namespace {

// The order matters: under[f] and expected[f] in the case tables below belong to kFormats[f].
constexpr int kFormats[] = {0x8888, 0x888, 0x565, 0x555};
constexpr int kSide = 8;

struct Rgba {
    uint32_t a, r, g, b;
};

bool IsSixteenBit(int format)
{
    return format == 0x565 || format == 0x555;
}

// Fills the triangle (0,0), (6,0), (0,6) with the three vertex colours over an 8x8 image of
// `under` and returns the image as 32-bit values.
std::vector<uint32_t> Fill(int format, const Rgba (&colors)[3], uint32_t under,
                           const FillColor* drawColor = nullptr)
{
    FillVertex vertices[3];
    const int32_t corners[3][2] = {{0, 0}, {6, 0}, {0, 6}};
    for (int i = 0; i < 3; ++i) {
        // The shift makes 16.16 coordinates, while the channels arrive in fixed point already:
        // 0xF00000 is 240.0. The cast turns 0xFFFFFFFF into -1, one step below zero.
        vertices[i] = FillVertex{corners[i][0] << 16,  corners[i][1] << 16,  int32_t(colors[i].a),
                                 int32_t(colors[i].r), int32_t(colors[i].g), int32_t(colors[i].b)};
    }
    const bool global = drawColor != nullptr;
    std::vector<uint32_t> image(kSide * kSide, under);
    if (IsSixteenBit(format)) {
        // Narrowing keeps the low 16 bits of `under`, so a 16-bit format needs a background that
        // fits in them. The drawn pixels are widened again afterwards without unpacking their
        // fields.
        std::vector<uint16_t> pixels(image.begin(), image.end());
        // The pitch is in bytes, hence kSide * 2 here and kSide * 4 below. The alpha argument is
        // false, yet blending is still expected, because the vertex alpha decides it.
        SoftwareDrawTriangle(false, false, true, global, vertices, pixels.data(), kSide * 2, nullptr,
                             drawColor, format, false);
        image.assign(pixels.begin(), pixels.end());
    } else {
        SoftwareDrawTriangle(false, false, true, global, vertices, image.data(), kSide * 4, nullptr,
                             drawColor, format, false);
    }
    return image;
}

class GouraudFillTest : public ::testing::Test {
protected:
    void SetUp() override { InitSoftwareTriangleTable(); }
};

TEST_F(GouraudFillTest, AlphaBandsOpaqueBlendedAndSkipped)
{
    struct Case {
        const char* what;
        Rgba color;
        uint32_t under[4];
        uint32_t expected[4]; // 0x8888, 0x888, 0x565, 0x555
    };
    const uint32_t kWhite = 0xFF0000;
    // Alpha 240.0 in 0x565: the source term is 255 * 240 >> 8 = 0xEF and the white destination
    // keeps (255 - 240) >> 3 = 1 part in 32. Red becomes 0 + 29, green 1 + 59 and blue 0 + 29,
    // which packs to 0xEF9D. In the fractions case 3.99998 * 85 / 256 is 1.3 and gives 1, whereas
    // a channel first cut to 3 gives 0.99 and so 0.
    const Case cases[] = {
        {"above 240.0 is opaque",
         {0xF00001, kWhite, kWhite, kWhite},
         {0x12345678, 0x12345678, 0x1234, 0x1234},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0x7FFF}},
        {"240.0 blends with sa 240",
         {0xF00000, kWhite, kWhite, kWhite},
         {0, 0, 0xFFFF, 0x7FFF},
         {0xEFFEFEFE, 0xFFEFEFEF, 0xEF9D, 0x77BD}},
        {"8.0 is left alone",
         {0x80000, kWhite, kWhite, kWhite},
         {0x12345678, 0x12345678, 0x1234, 0x1234},
         {0x12345678, 0x12345678, 0x1234, 0x1234}},
        {"8.0 plus one step blends with sa 8",
         {0x80001, kWhite, kWhite, kWhite},
         {0, 0, 0, 0},
         {0x07E0E0E0, 0xFF070707, 0x0020, 0x0000}},
        {"alpha just below zero is opaque",
         {0xFFFFFFFF, 0x123456, 0x789ABC, 0xDEF012},
         {0, 0, 0, 0},
         {0xFF1278DE, 0xFF1278DE, 0x13DB, 0x09FB}},
        {"(200,100,50) alpha 100",
         {100 << 16, 200 << 16, 100 << 16, 50 << 16},
         {0x80402010, 0x80402010, 0x8410, 0x4210},
         {0xB18C4622, 0xFF743A1C, 0x938B, 0x49AB}},
        {"fractions reach red and green in 0x8888 only",
         {85 << 16, 0x3FFFF, 0x3FFFF, 0x3FFFF},
         {0xFF000000, 0xFF000000, 0, 0},
         {0xFF010100, 0xFF000000, 0, 0}},
        {"black alpha 128",
         {128 << 16, 0, 0, 0},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
         {0xFF7F7F7F, 0xFF7E7E7E, 0x73AE, 0x39CE}},
        {"white alpha 128 over nothing",
         {128 << 16, kWhite, kWhite, kWhite},
         {0, 0, 0, 0},
         {0x7FFEFEFE, 0xFF7F7F7F, 0x7BEF, 0x3DEF}},
        {"opaque (255,128,0)",
         {0xFF0000, kWhite, 128 << 16, 0},
         {0x12345678, 0x12345678, 0x1234, 0x1234},
         {0xFFFF8000, 0xFFFF8000, 0xFC00, 0x7E00}},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < 4; ++f) {
            // Equal corners make the colour gradients zero, so pixel 0 can stand for the whole
            // fill. Pixel (1,5) lies on the slanted edge x + y = 6, which the triangle does not
            // cover.
            const std::vector<uint32_t> image = Fill(kFormats[f], {c.color, c.color, c.color}, c.under[f]);
            EXPECT_EQ(image[0], c.expected[f]) << c.what << " in " << std::hex << kFormats[f];
            EXPECT_EQ(image[kSide * 5 + 1], c.under[f]) << "outside the triangle";
        }
    }
}

TEST_F(GouraudFillTest, DrawColourScalesTheVerticesOnce)
{
    const Rgba white{0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
    struct Case {
        FillColor color;
        uint32_t under[4];
        uint32_t expected[4];
    };
    // Alpha 241 scales 255.0 to 0xF00F00, just above 240.0, so the pixel is opaque and the white
    // background vanishes. Alpha 240 gives 0xEF1000, about 239.06, which blends.
    const Case cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 0}, {0xFFFEFEFE, 0xFFFEFEFE, 0xFFFF, 0x7FFF}},
        {{241, 255, 128, 0},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
         {0xFFFE7F00, 0xFFFE7F00, 0xFBE0, 0x7DE0}},
        {{240, 255, 128, 0}, {0xFF000000, 0xFF000000, 0, 0}, {0xFFED7700, 0xFFED7600, 0xEBA0, 0x75C0}},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(Fill(kFormats[f], {white, white, white}, c.under[f], &c.color)[0], c.expected[f])
                << "alpha " << c.color.alpha << " in " << std::hex << kFormats[f];
        }
    }
}

TEST_F(GouraudFillTest, PrologueScalesRecordsInPlaceEvenForEmptyTriangles)
{
    const FillColor color{255, 128, 255, 0};
    FillVertex vertices[3];
    for (FillVertex& v : vertices)
        v = FillVertex{0, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
    uint32_t pixel = 0x12345678;
    SoftwareDrawTriangle(false, false, true, true, vertices, &pixel, 4, nullptr, &color, 0x8888, false);
    EXPECT_EQ(pixel, 0x12345678u) << "a point covers no pixel";
    for (const FillVertex& v : vertices) {
        // The scaling is value * colour >> 8, so even a full 255 loses a little: 0xFF0000 * 255 >>
        // 8 = 0xFE0100. Red, at 128, drops to 0x7F8000.
        EXPECT_EQ(v.a, 0xFE0100);
        EXPECT_EQ(v.r, 0x7F8000);
        EXPECT_EQ(v.g, 0xFE0100);
        EXPECT_EQ(v.b, 0);
    }
    // The records still hold the first call's results, so alpha becomes 0xFE0100 * 255 >> 8 =
    // 0xFD02FF. Drawing the same corners twice needs fresh records, which Fill builds on each
    // call.
    SoftwareDrawTriangle(false, false, true, true, vertices, &pixel, 4, nullptr, &color, 0x565, false);
    EXPECT_EQ(vertices[2].a, 0xFD02FF) << "a second call scales again";
    EXPECT_EQ(vertices[2].r, 0x3FC000);
}

TEST_F(GouraudFillTest, SkippedPixelsStillStepTheColour)
{
    // Red varies across the triangle; alpha rises by 128.0 per column from 0, so every span starts
    // with a skipped and a blended pixel. The opaque ones after them must match a fill whose alpha
    // is opaque everywhere.
    const Rgba fading[3] = {{0, 10 << 16, 0, 0}, {0x3000000, 250 << 16, 0, 0}, {0, 90 << 16, 0, 0}};
    const Rgba opaque[3] = {
        {0xFF0000, 10 << 16, 0, 0}, {0xFF0000, 250 << 16, 0, 0}, {0xFF0000, 90 << 16, 0, 0}};
    const std::vector<uint32_t> faded = Fill(0x8888, fading, 0x00000000);
    const std::vector<uint32_t> full = Fill(0x8888, opaque, 0x00000000);
    int compared = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
        // Over a zero background a blended pixel ends with a top byte below 0xFF (alpha 128 gives
        // 0x7F), so this test picks out the opaque ones.
        if (faded[i] >> 24 == 0xFF) {
            // Red rises by 40 per column on the top row and should be about 90 in column 2. Had
            // the skipped pixel not stepped it, it would be 50 there.
            EXPECT_EQ(faded[i], full[i]) << "pixel " << i;
            ++compared;
        }
    }
    // Row y covers 6 - y pixels, and its first two are skipped or blended, which leaves 4 + 3 + 2
    // + 1 opaque pixels.
    EXPECT_EQ(compared, 10);
    EXPECT_EQ(faded[0], 0u) << "alpha 0 at the top-left corner leaves it alone";
}

} // namespace
} // namespace Lume
