// The four pixel blends and the opaque writes of the destination formats. They run once per
// pixel inside every fill routine, so they live here inline.
#pragma once

#include <array>
#include <cstdint>

namespace Lume {

// All blends take the destination pixel d, the blend alpha sa and the source term p, a colour
// 0x00RRGGBB already scaled by the alpha (premultiplied). Arithmetic is unsigned 32-bit.

// ceil(2^40 / d) for every divisor of the 0x8888 blend. (n * it) >> 40 is n / d exactly for
// every n below 2^17: the rounding error of the reciprocal times n stays below 2^40 / d.
inline constexpr std::array<uint64_t, 257> kBlendReciprocals = [] {
    std::array<uint64_t, 257> table{};
    for (uint64_t d = 1; d < table.size(); ++d)
        table[d] = ((uint64_t{1} << 40) + d - 1) / d;
    return table;
}();

// Lays the source over a destination with an alpha of its own; the only blend that divides.
inline uint32_t Blend8888(uint32_t d, uint32_t sa, uint32_t p)
{
    const uint32_t da = d >> 24;
    const uint32_t k = 256 - sa;
    const uint32_t outA = 256 - (((256 - da) * k) >> 8);
    // Sa and Da both 0 would divide by zero: nothing is laid over nothing, keep the pixel.
    if (outA == 0)
        return d;
    const auto channel = [&](int shift) {
        const uint32_t dc = (d >> shift) & 0xFF;
        const uint32_t pc = (p >> shift) & 0xFF;
        // The numerator stays below 2^17 even for a source term above sa.
        const uint32_t numerator = ((dc * da) >> 8) * k + pc * 256;
        const uint32_t quotient = static_cast<uint32_t>((numerator * kBlendReciprocals[outA]) >> 40);
        // A source term equal to Sa over alpha 0 gives 256, which must not carry into the next byte.
        return (quotient > 255 ? 255u : quotient) << shift;
    };
    return ((outA - 1) << 24) | channel(16) | channel(8) | channel(0);
}

// The destination keeps (255 - sa) / 256 of each channel; the top byte is written 0xFF.
inline uint32_t Blend888(uint32_t d, uint32_t sa, uint32_t p)
{
    const uint32_t weight = 255 - sa;
    // Red and blue scale together: each product stays below 2^16 and cannot reach the other.
    const uint32_t redBlue = (((d & 0x00FF00FF) * weight) >> 8) & 0x00FF00FF;
    const uint32_t green = (((d & 0x0000FF00) * weight) >> 8) & 0x0000FF00;
    // The channel sums are ORed into place, not added: a sum above 255 (only a source term above
    // sa makes one) sets the next channel's low bit instead of carrying into it.
    return 0xFF000000 | ((p & 0x00FF00FF) + redBlue) | ((p & 0x0000FF00) + green);
}

inline uint32_t Pack565(uint32_t c)
{
    return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}
inline uint32_t Pack555(uint32_t c)
{
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}

// The 16-bit blends keep (255 - sa) >> 3 thirty-seconds of every destination field and add the
// source fields; a sum that overflows its field carries into the next one, as the format does.
inline uint16_t Blend565(uint16_t d, uint32_t sa, uint32_t p)
{
    const uint32_t k = (255 - sa) >> 3;
    const uint32_t redBlue = ((d & 0xF81Fu) * k) >> 5;
    const uint32_t green = ((d & 0x07E0u) * k) >> 5;
    // The red product's low bits fall into the green field; the green product replaces them.
    const uint32_t scaled = ((green ^ redBlue) & 0x07E0) ^ redBlue;
    return static_cast<uint16_t>(scaled + Pack565(p));
}

inline uint16_t Blend555(uint16_t d, uint32_t sa, uint32_t p)
{
    const uint32_t k = (255 - sa) >> 3;
    const uint32_t scaled = ((((d & 0x7C1Fu) * k) >> 5) & 0x7C1F) | ((((d & 0x03E0u) * k) >> 5) & 0x03E0);
    return static_cast<uint16_t>(scaled + Pack555(p));
}

// Opaque writes from 16.16 channels: bits 23-16 of each value are the channel, nothing is
// clamped (256.0 wraps to 0, a value just below 0 reads as 255).
inline uint32_t Opaque8888FromFixed(uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFF000000 | (r & 0xFFFF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF);
}
inline uint16_t Opaque565FromFixed(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r >> 8) & 0xF800) | ((g >> 13) & 0x07E0) | ((b >> 19) & 0x001F));
}
inline uint16_t Opaque555FromFixed(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r >> 9) & 0x7C00) | ((g >> 14) & 0x03E0) | ((b >> 19) & 0x001F));
}

} // namespace Lume
