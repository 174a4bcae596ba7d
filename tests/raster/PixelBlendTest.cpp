/*
 * Checks the per-pixel arithmetic on its own, without drawing a triangle: the blends for each
 * pixel format, the packing into 16 bits and the reciprocal table. Hand-picked cases pin rounding,
 * clamping and carries. The packed 16-bit blends are also compared with a plain field-by-field
 * version over every destination value and each weight from 1 to 31.
 */
#include "raster/PixelBlend.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Lume {
namespace {

TEST(PixelBlend, Blend8888ComposesDestinationAlpha)
{
    struct Case {
        uint32_t sa, p, d, expected;
    };
    // With an empty destination the colour is divided by the resulting alpha: 0x7F * 256 / 128 =
    // 254, so red 7F comes back as FE. With sa 9 the same quotient is 9 * 256 / 9 = 256, one more
    // than a byte holds.
    const Case cases[] = {
        {128, 0x7F7F7F, 0xFFFFFFFF, 0xFFFEFEFE},
        {128, 0x7F4020, 0x00000000, 0x7FFE8040}, // alpha Sa - 1, colour nearly restored
        {0, 0x000000, 0xFFFFFFFF, 0xFEFEFEFE},
        {200, 0x102030, 0xFF808080, 0xFF2B3B4B}, // over alpha 255 the alpha stays 255
        {9, 0x090909, 0x00000000, 0x08FFFFFF},   // quotient 256 clamps instead of carrying
        {0, 0x000000, 0x00123456, 0x00123456},   // Sa = Da = 0 would divide by zero: unchanged
    };
    for (const Case& c : cases) {
        // The tables list sa, p, d, but the blends take the destination first.
        EXPECT_EQ(Blend8888(c.d, c.sa, c.p), c.expected) << std::hex << c.sa << " " << c.p << " " << c.d;
    }
}

TEST(PixelBlend, Blend888WritesOpaqueTopByte)
{
    // The destination weight is 255 - sa out of 256: 255 * 127 >> 8 = 126, plus 0x7F gives 0xFD.
    // White over white therefore darkens slightly.
    EXPECT_EQ(Blend888(0xFFFFFFFF, 128, 0x7F7F7F), 0xFFFDFDFDu);
    EXPECT_EQ(Blend888(0x00FFFFFF, 128, 0x000000), 0xFF7E7E7Eu);
    EXPECT_EQ(Blend888(0x00000000, 0, 0x000000), 0xFF000000u);
    // A green sum of 409 (a source term above Sa) is ORed in: it sets red's low bit, red 9B stays.
    EXPECT_EQ(Blend888(0xFFFFFFFF, 99, 0x00FE00), 0xFF9B999Bu);
    // Blue's sum of 409 is 0x199, and its extra bit falls on green's low bit. That bit is already
    // set in 9B, so green stays 9B; adding would have made it 9C.
    EXPECT_EQ(Blend888(0xFFFFFFFF, 99, 0x0000FE), 0xFF9B9B99u);
}

TEST(PixelBlend, SixteenBitBlends)
{
    struct Case {
        uint32_t sa, p;
        uint16_t d565, expected565, d555, expected555;
    };
    // For sa 100 the weight is (255 - 100) >> 3 = 19, so red is (31 * 19 >> 5) + 31 = 49, too big
    // for five bits. In 565 its top bit falls off the end, while in 555 it becomes bit 15. For sa
    // 240 the weight is 1: 31 >> 5 is 0 but 63 >> 5 is 1, so only 565's wider green keeps
    // anything.
    const Case cases[] = {
        {128, 0x7F7F7F, 0xFFFF, 0xEF9D, 0x7FFF, 0x77BD},
        {0, 0x000000, 0xFFFF, 0xF7BE, 0x7FFF, 0x7BDE}, // 31/32 of each field, truncated
        {240, 0x000000, 0xFFFF, 0x0020, 0x7FFF, 0x0000},
        {128, 0x7F0000, 0x001F, 0x780E, 0x001F, 0x3C0E},
        {100, 0xFE0000, 0xFFFF, 0x8CB2, 0x7FFF, 0xC652}, // P above Sa carries: out of 565, into bit 15 of 555
        {9, 0x090909, 0xFFFF, 0xF7BE, 0x7FFF, 0x7BDE},
        {9, 0x090909, 0x0000, 0x0841, 0x0000, 0x0421},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Blend565(c.d565, c.sa, c.p), c.expected565) << std::hex << c.sa << " " << c.p;
        EXPECT_EQ(Blend555(c.d555, c.sa, c.p), c.expected555) << std::hex << c.sa << " " << c.p;
        EXPECT_EQ(Blend555(static_cast<uint16_t>(c.d555 | 0x8000), c.sa, c.p), c.expected555)
            << "bit 15 is ignored";
    }
}

// The field-by-field definition the packed blends must match for every destination and weight.
uint32_t FieldBlend565(uint32_t d, uint32_t sa, uint32_t p)
{
    // k counts in 32nds but peaks at 31, so a destination field of 31 drops to 30 even when sa is
    // 0.
    const uint32_t k = (255 - sa) >> 3;
    const uint32_t red = ((((d >> 11) & 31) * k) >> 5) + (((p >> 16) & 0xFF) >> 3);
    const uint32_t green = ((((d >> 5) & 63) * k) >> 5) + (((p >> 8) & 0xFF) >> 2);
    const uint32_t blue = (((d & 31) * k) >> 5) + ((p & 0xFF) >> 3);
    // The fields are added, not ORed, so an overflowing blue or green carries into the field above
    // it. The mask cuts off red's carry.
    return ((red << 11) + (green << 5) + blue) & 0xFFFF;
}

uint32_t FieldBlend555(uint32_t d, uint32_t sa, uint32_t p)
{
    const uint32_t k = (255 - sa) >> 3;
    // The mask of 31 drops the destination's bit 15, but a carry out of red can still set that bit
    // in the result.
    const uint32_t red = ((((d >> 10) & 31) * k) >> 5) + (((p >> 16) & 0xFF) >> 3);
    const uint32_t green = ((((d >> 5) & 31) * k) >> 5) + (((p >> 8) & 0xFF) >> 3);
    const uint32_t blue = (((d & 31) * k) >> 5) + ((p & 0xFF) >> 3);
    return ((red << 10) + (green << 5) + blue) & 0xFFFF;
}

TEST(PixelBlend, PackedSixteenBitBlendEqualsFieldByField)
{
    // k from 1 to 31 corresponds to Sa from 240 down to 0.
    for (uint32_t k = 1; k <= 31; ++k) {
        const uint32_t sa = 248 - 8 * k; // the smallest Sa giving k
        for (uint32_t d = 0; d <= 0xFFFF; ++d) {
            // The source term is computed from d, so a reported d and k are enough to reproduce a
            // failure.
            const uint32_t p = (d * 2654435761u) & 0xFFFFFF; // varied source terms, carries included
            ASSERT_EQ(Blend565(static_cast<uint16_t>(d), sa, p), FieldBlend565(d, sa, p)) << d << " k " << k;
            ASSERT_EQ(Blend555(static_cast<uint16_t>(d), sa, p), FieldBlend555(d, sa, p)) << d << " k " << k;
        }
    }
}

TEST(PixelBlend, SixteenBitPacking)
{
    // The top byte is ignored and the channels are 34, 56 and 78: 0x34 >> 3 = 6, 0x56 >> 2 = 21
    // and 0x78 >> 3 = 15 pack to 0x32AF.
    EXPECT_EQ(Pack565(0x12345678), 0x32AFu);
    EXPECT_EQ(Pack555(0x12345678), 0x194Fu);
    // 8, 4 and 8 are the smallest channel values that reach 565. In 555 green needs 8 as well, so
    // 4 is lost.
    EXPECT_EQ(Pack565(0x00080408), 0x0821u);
    EXPECT_EQ(Pack555(0x00080408), 0x0401u);
    EXPECT_EQ(Pack565(0x00070307), 0u);
    EXPECT_EQ(Pack565(0x00FFFFFF), 0xFFFFu);
    EXPECT_EQ(Pack555(0x00FFFFFF), 0x7FFFu);
    EXPECT_EQ(Pack565(0xFF000000), 0u);
}

TEST(PixelBlend, OpaqueWritesFromFixedChannels)
{
    struct Case {
        uint32_t red;
        uint32_t field;
    };
    // Bits 23-16 are the channel: no clamping, 256.0 wraps, just below 0 reads as 255.
    const Case reds[] = {
        {0x00F7FFFF, 30}, {0x00F80000, 31}, {0x00FFFFFF, 31}, {0x01000000, 0}, {0xFFFFFFFF, 31}};
    for (const Case& c : reds) {
        EXPECT_EQ(Opaque565FromFixed(c.red, 0, 0) >> 11, c.field) << std::hex << c.red;
        EXPECT_EQ(Opaque555FromFixed(c.red, 0, 0) >> 10, c.field) << std::hex << c.red;
    }
    EXPECT_EQ((Opaque565FromFixed(0, 0x00FBFFFF, 0) >> 5) & 63, 62u);
    EXPECT_EQ((Opaque555FromFixed(0, 0x00FBFFFF, 0) >> 5) & 31, 31u);
    EXPECT_EQ(Opaque565FromFixed(0x800000, 0x800000, 0x800000), 0x8410u);
    EXPECT_EQ(Opaque555FromFixed(0x800000, 0x800000, 0x800000), 0x4210u);
    // Values with bits set above the channel must not spill into bit 15 of a 555 pixel.
    for (const uint32_t v : {0u, 0x7F0000u, 0xFF0000u, 0xFFFFFFFFu, 0x01FFFFFFu}) {
        EXPECT_EQ(Opaque555FromFixed(v, v, v) & 0x8000, 0u) << std::hex << v;
    }
    EXPECT_EQ(Opaque8888FromFixed(0x123456, 0x789ABC, 0xDEF012), 0xFF1278DEu);
    EXPECT_EQ(Opaque8888FromFixed(0xFFFFFFFF, 0, 0), 0xFFFF0000u);
}

TEST(PixelBlend, ReciprocalsDivideEveryNumeratorExactly)
{
    // The product needs 64 bits: n goes up to 2^17 - 1 and the shift alone removes 40 bits.
    // Divisor 0 has no quotient and is left out.
    for (uint32_t d = 1; d <= 256; ++d) {
        for (uint32_t n = 0; n < (1u << 17); ++n)
            ASSERT_EQ((n * kBlendReciprocals[d]) >> 40, n / d) << n << " / " << d;
    }
}

} // namespace
} // namespace Lume
