// Texel fetches of the textured fill routines: the nearest texel and the four-tap bilinear
// filter. Texture coordinates are neither clamped nor wrapped; the pixel count is the only bound.
#pragma once

#include <cstdint>

#include "raster/FillTypes.h"

namespace Lume {

// The texel word at index, or transparent black when the index (unsigned) is past the texels.
inline uint32_t TexelAt(const FillTexture& texture, uint32_t index)
{
    return index < texture.pixelCount ? texture.texels[index] : 0;
}

// The nearest texel of 16.16 coordinates. Integer parts are logical shifts, so a coordinate
// just below zero is column or row 65535, and a column past the width reads the next row.
inline uint32_t FetchTexel(const FillTexture& texture, uint32_t u, uint32_t v)
{
    return TexelAt(texture, (v >> 16) * texture.width + (u >> 16));
}

// The floor of a 16.16 value, still in 16.16.
inline int32_t BilinearCellStart(int32_t x)
{
    return static_cast<int32_t>(static_cast<uint32_t>(x) & 0xFFFF0000u);
}

// Bilinear routines sample half a texel up and left of the pixel's u and v.
constexpr int32_t kHalfTexel = 0x8000;

struct BilinearSample {
    uint32_t color;     // 0x00RRGGBB, premultiplied by the taps' alpha, each channel at most 253
    uint32_t weightSum; // the filtered alpha, 0 to 254
};

// Bilinear weights of the taps (0,0), (1,0), (0,1), (1,1) for odd fractions fx, fy: every
// factor lies in 1..0xFFFF, and the four always sum to exactly 0xFFFE.
struct BilinearWeights {
    uint32_t w00, w10, w01, w11;
};
inline BilinearWeights WeighBilinear(uint32_t fx, uint32_t fy)
{
    return {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16, ((0x10000 - fx) * fy) >> 16,
            (fx * fy) >> 16};
}

// Mixes the four texels around the sample point (u and v less kHalfTexel), each weighted by
// its bilinear weight and its own alpha. The fractions are forced odd so the four weights sum
// to exactly 0xFFFE: the channel sums stay below 2^16 and can share a word without carrying.
inline BilinearSample BilinearFetch(const FillTexture& texture, int32_t sampleU, int32_t sampleV)
{
    const uint32_t column = static_cast<uint32_t>(BilinearCellStart(sampleU) >> 16);
    const uint32_t row = static_cast<uint32_t>(BilinearCellStart(sampleV) >> 16);
    const uint32_t fx = (static_cast<uint32_t>(sampleU) & 0xFFFF) | 1;
    const uint32_t fy = (static_cast<uint32_t>(sampleV) & 0xFFFF) | 1;
    const uint32_t width = texture.width;
    const uint32_t index = row * width + column;

    uint32_t redBlue = 0;
    uint32_t green = 0;
    uint32_t weightSum = 0;
    const auto add = [&](uint32_t tapIndex, uint32_t weight) {
        const uint32_t texel = TexelAt(texture, tapIndex);
        const uint32_t alphaWeight = (weight * (texel >> 24)) >> 16;
        redBlue += (texel & 0x00FF00FF) * alphaWeight;
        green += (texel & 0x0000FF00) * alphaWeight;
        weightSum += alphaWeight;
    };
    const BilinearWeights w = WeighBilinear(fx, fy);
    add(index, w.w00);
    add(index + 1, w.w10);
    add(index + width, w.w01);
    add(index + width + 1, w.w11);
    return {((redBlue >> 8) & 0x00FF00FF) | ((green >> 8) & 0x0000FF00), weightSum};
}

} // namespace Lume
