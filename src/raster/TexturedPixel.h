// The textured pixel operation, one per format and table entry (16-31): what a textured fill
// does to one pixel, given its interpolated fields. The vector span routines take it as their
// reference; the walk that drives it lives in TexturedFillRoutine.h.
#pragma once

#include <cstdint>

#include "raster/FillSpans.h"
#include "raster/PixelFormat.h"
#include "raster/TextureFetch.h"
#include "raster/TriangleFillTable.h"

namespace Lume {

// ((c * m) >> 8) & 0xFF per channel of a packed 0x??RRGGBB colour; 32-bit products.
inline uint32_t ModulateColor(uint32_t c, uint32_t mr, uint32_t mg, uint32_t mb)
{
    return (((((c >> 16) & 0xFF) * mr) >> 8) & 0xFF) << 16 | (((((c >> 8) & 0xFF) * mg) >> 8) & 0xFF) << 8 |
           ((((c & 0xFF) * mb) >> 8) & 0xFF);
}

// A straight colour scaled by an alpha below 256 on its way into a blend: red and blue in one
// product, since the blue product stays below 2^16.
inline uint32_t PremultiplyColor(uint32_t c, uint32_t alpha)
{
    return ((((c & 0x00FF00FF) * alpha) >> 8) & 0x00FF00FF) |
           ((((c & 0x0000FF00) * alpha) >> 8) & 0x0000FF00);
}

constexpr uint32_t kOpaqueAlpha = 240; // this source alpha and above overwrite the pixel
constexpr uint32_t kSkipAlpha = 8;     // alpha routines leave the pixel alone at this and below

template <class Format, int kEntry> struct TexturedPixel {
    static constexpr bool kAlpha = (kEntry & kFillAlpha) != 0;
    static constexpr bool kBilinear = (kEntry & kFillBilinear) != 0;
    static constexpr bool kVertexColor = (kEntry & kFillVertexColor) != 0;
    static constexpr bool kModulated = (kEntry & (kFillVertexColor | kFillGlobalColor)) != 0;
    using Pixel = typename Format::Pixel;

    const FillTexture& texture;
    Modulation drawColor;

    void operator()(Pixel* pixel, const uint32_t* fields) const
    {
        Modulation m = drawColor;
        if constexpr (kVertexColor)
            m = {fields[0] >> 16, fields[1] >> 16, fields[2] >> 16, fields[3] >> 16};
        const uint32_t u = fields[kVertexColor ? 4 : 0];
        const uint32_t v = fields[kVertexColor ? 5 : 1];
        if constexpr (kBilinear) {
            const BilinearSample sample = BilinearFetch(texture, static_cast<int32_t>(u - kHalfTexel),
                                                        static_cast<int32_t>(v - kHalfTexel));
            if constexpr (!kModulated) {
                if constexpr (kAlpha) {
                    if (sample.weightSum > kSkipAlpha)
                        LayPremultiplied(pixel, sample.color, sample.weightSum);
                } else {
                    *pixel = Format::OpaquePacked(sample.color);
                }
            } else {
                // The filtered colour is premultiplied, so it enters the blend unscaled.
                const uint32_t modulated = ModulateColor(sample.color, m.r, m.g, m.b);
                const uint32_t source = ModulateColor(modulated, m.a, m.a, m.a);
                if constexpr (kAlpha) {
                    const uint32_t sourceAlpha = (sample.weightSum * m.a) >> 8;
                    if (sample.weightSum > kSkipAlpha && sourceAlpha > kSkipAlpha)
                        LayPremultiplied(pixel, source, sourceAlpha);
                } else {
                    // No lower threshold here: every alpha below the opaque one blends, 0 included.
                    LayPremultiplied(pixel, source, (m.a * 255) >> 8);
                }
            }
        } else {
            const uint32_t texel = FetchTexel(texture, u, v);
            if constexpr (!kModulated) {
                if constexpr (kAlpha) {
                    const uint32_t sourceAlpha = texel >> 24;
                    if (sourceAlpha <= kSkipAlpha)
                        return;
                    LayStraight(pixel, texel & 0x00FFFFFF, sourceAlpha);
                } else {
                    *pixel = Format::OpaquePacked(texel & 0x00FFFFFF);
                }
            } else {
                const uint32_t source = ModulateColor(texel, m.r, m.g, m.b);
                if constexpr (kAlpha) {
                    const uint32_t texelAlpha = texel >> 24;
                    const uint32_t sourceAlpha = (texelAlpha * m.a) >> 8;
                    if (texelAlpha <= kSkipAlpha || sourceAlpha <= kSkipAlpha)
                        return;
                    LayStraight(pixel, source, sourceAlpha);
                } else {
                    // No lower threshold here: every alpha below the opaque one blends, 0 included.
                    LayStraight(pixel, source, (m.a * 255) >> 8);
                }
            }
        }
    }

    // A straight colour: written opaque, or scaled by its alpha and blended.
    static void LayStraight(Pixel* pixel, uint32_t color, uint32_t alpha)
    {
        if (alpha >= kOpaqueAlpha)
            *pixel = Format::OpaquePacked(color);
        else
            *pixel = Format::Blend(*pixel, alpha, PremultiplyColor(color, alpha));
    }

    // A colour that already carries its alpha: written opaque as it is, or blended unscaled.
    static void LayPremultiplied(Pixel* pixel, uint32_t color, uint32_t alpha)
    {
        if (alpha >= kOpaqueAlpha)
            *pixel = Format::OpaquePacked(color);
        else
            *pixel = Format::Blend(*pixel, alpha, color);
    }
};

} // namespace Lume
