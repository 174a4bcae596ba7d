// The integer pixel arithmetic shared by the software drawing routines. Every
// formula here decides the last bit of a pixel, so none may be "simplified".
#pragma once

#include "graphics/Color.h"
#include "graphics/SaturationTable.h"

#include <algorithm>
#include <cstdint>

namespace Lume {

// Truncating division, exact for every value the blends produce.
inline uint32_t Div255(uint32_t value)
{
    return value / 255u;
}

inline uint32_t RedOf(uint32_t pixel)
{
    return (pixel >> 16) & 0xFF;
}

inline uint32_t GreenOf(uint32_t pixel)
{
    return (pixel >> 8) & 0xFF;
}

inline uint32_t BlueOf(uint32_t pixel)
{
    return pixel & 0xFF;
}

inline uint32_t AlphaOf(uint32_t pixel)
{
    return pixel >> 24;
}

inline uint32_t PackPixel(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    return (alpha << 24) | ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

// A colour's RGB as a pixel word; channels outside 0..255 keep their low byte.
inline uint32_t ColorRGB(const Color& color)
{
    return PackPixel(0, uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue));
}

// Clamps a sum of two channels to 255 through the saturation table.
inline uint32_t Saturate(uint32_t sum)
{
    return kSaturationTable[std::min<uint32_t>(sum, 511)];
}

// Blending a source of weight a (1..255) over a destination that keeps its alpha:
// the alpha that results and the weight of the source colour against it.
struct OverBlend {
    uint32_t alpha;
    uint32_t weight;
};

inline OverBlend OverBlendWeights(uint32_t destAlpha, uint32_t a)
{
    // The general formula gives exactly this; the shortcut only saves a division.
    if (destAlpha == 255)
        return OverBlend{255, a};
    const uint32_t alpha = destAlpha + Div255((255 - destAlpha) * a);
    return OverBlend{alpha, (a * 255) / alpha};
}

// One truncation per channel: (d * (256 - w) + s * w) >> 8.
inline uint32_t MixChannel(uint32_t dest, uint32_t source, uint32_t weight)
{
    return (dest * (256 - weight) + source * weight) >> 8;
}

inline uint32_t BlendM1(uint32_t dest, uint32_t source, uint32_t weight, uint32_t alpha)
{
    return PackPixel(alpha, MixChannel(RedOf(dest), RedOf(source), weight),
                     MixChannel(GreenOf(dest), GreenOf(source), weight),
                     MixChannel(BlueOf(dest), BlueOf(source), weight));
}

// The packed form: red and blue share one multiply, so blue's two terms are
// truncated apart before they are added.
inline uint32_t BlendM2(uint32_t dest, uint32_t source, uint32_t weight, uint32_t alpha)
{
    const uint32_t blue = ((BlueOf(dest) * (256 - weight)) >> 8) + ((BlueOf(source) * weight) >> 8);
    return PackPixel(alpha, MixChannel(RedOf(dest), RedOf(source), weight),
                     MixChannel(GreenOf(dest), GreenOf(source), weight), blue);
}

// Source weight a in 1..255 over a destination that keeps its alpha.
inline uint32_t OverM1(uint32_t dest, uint32_t source, uint32_t a)
{
    const OverBlend blend = OverBlendWeights(AlphaOf(dest), a);
    return BlendM1(dest, source, blend.weight, blend.alpha);
}

inline uint32_t OverM2(uint32_t dest, uint32_t source, uint32_t a)
{
    const OverBlend blend = OverBlendWeights(AlphaOf(dest), a);
    return BlendM2(dest, source, blend.weight, blend.alpha);
}

} // namespace Lume
