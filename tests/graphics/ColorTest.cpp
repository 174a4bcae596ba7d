/*
 * Pins down how a Color is built from and packed into its various forms, how indexing behaves
 * outside the four channels, and how multiplication rounds. Multiplication is compared with its
 * defining formula for each pair of channel values from 0 to 255, so a faster formula has to match
 * it exactly.
 */
#include "graphics/Color.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

void ExpectChannels(const Color& c, int red, int green, int blue, int alpha)
{
    EXPECT_EQ(c.mRed, red);
    EXPECT_EQ(c.mGreen, green);
    EXPECT_EQ(c.mBlue, blue);
    EXPECT_EQ(c.mAlpha, alpha);
}

TEST(Color, Construction)
{
    ExpectChannels(Color(), 0, 0, 0, 255);
    // A packed colour whose top byte is 0 is taken as opaque, while 0x80 there is kept as 128. An
    // alpha passed on its own is used as given, even 0.
    ExpectChannels(Color(0x00FF0000u), 255, 0, 0, 255);
    ExpectChannels(Color(0x80FF0000u), 255, 0, 0, 128);
    ExpectChannels(Color(0x123456u), 0x12, 0x34, 0x56, 255);
    ExpectChannels(Color(0xFF0000u, 0), 255, 0, 0, 0);
    ExpectChannels(Color(1, 2, 3), 1, 2, 3, 255);
    ExpectChannels(Color(1, 2, 3, 4), 1, 2, 3, 4);
    ExpectChannels(Color::OpaqueCopy(Color(9, 8, 7, 6)), 9, 8, 7, 255);
    ExpectChannels(Color::Black, 0, 0, 0, 255);
    ExpectChannels(Color::White, 255, 255, 255, 255);

    // Here a fourth byte of 0 stays alpha 0, unlike in the packed constructor.
    const uint8_t bgra[4] = {0x56, 0x34, 0x12, 0x00};
    ExpectChannels(Color::FromBGRABytes(bgra), 0x12, 0x34, 0x56, 0);
    const uint8_t rgb[3] = {0x12, 0x34, 0x56};
    ExpectChannels(Color::FromRGBBytes(rgb), 0x12, 0x34, 0x56, 255);
}

TEST(Color, PackedFormsSpillUnmaskedChannels)
{
    EXPECT_EQ(Color(0x12345678u).ToARGB(), 0x12345678u);
    // 300 is 0x12C; shifted into the red place its high bit lands in the alpha byte.
    EXPECT_EQ(Color(300, 0, 0, 0).ToARGB(), 0x012C0000u);

    uint8_t bytes[4] = {};
    Color(0x12, 0x34, 0x56, 0x78).ToBGRABytes(bytes);
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[3], 0x78);
}

TEST(Color, IndexOutsideChannels)
{
    Color color(10, 20, 30, 40);
    const Color& readOnly = color;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readOnly[i], (i + 1) * 10);
    EXPECT_EQ(readOnly[4], 0);
    EXPECT_EQ(readOnly[-1], 0);

    color[2] = 99;
    EXPECT_EQ(color.mBlue, 99);
    Color other;
    EXPECT_EQ(&color[4], &other[7]) << "every bad index reaches one shared dummy";
    color[4] = 5;
    ExpectChannels(color, 10, 20, 99, 40);
}

TEST(Color, ModulationTruncatesLikeTheExtendedPrecisionFormula)
{
    // The formula the colour arithmetic was defined by: (a * k) * (b * k) * 255 with
    // k the float nearest 1/255, in extended precision, truncated.
    const long double k = 1.0f / 255.0f;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // The float k lies slightly above 1/255, so 255 times 255 comes out just over 255 and
            // truncates to 255.
            const int expected = int((a * k) * (b * k) * 255.0L);
            const Color product = Color(a, 0, b, a) * Color(b, 0, a, b);
            ASSERT_EQ(product.mRed, expected) << a << " x " << b;
            ASSERT_EQ(product.mBlue, expected) << b << " x " << a;
            ASSERT_EQ(product.mAlpha, expected);
        }
}

TEST(Color, ModulationIdentities)
{
    const Color color(12, 200, 255, 77);
    EXPECT_EQ(color * Color::White, color);
    EXPECT_EQ(Color::White * color, color);
    ExpectChannels(color * Color(0, 0, 0, 0), 0, 0, 0, 0);
    EXPECT_TRUE(color != Color(12, 200, 255, 78));
    EXPECT_FALSE(color != Color(12, 200, 255, 77));
}

} // namespace
} // namespace Lume
