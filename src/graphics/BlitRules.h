// The per-pixel rules with which the software blits draw a source pixel over a destination
// pixel, by draw mode and colour. The unscaled blit draws with them; the stretched blits draw
// their samples with them, so that a stretch by 1 draws what the unscaled blit draws. These
// scalar forms are the reference for the vector code.
#pragma once

#include "graphics/BlitKernels.h"
#include "graphics/Color.h"
#include "graphics/Image.h"
#include "graphics/PixelBlend.h"

#include <algorithm>
#include <cstdint>

namespace Lume {

// Any draw mode but additive draws as the normal one.
inline BlitLook MakeBlitLook(int drawMode, const Color& color, bool sourceHasAlpha)
{
    BlitLook look;
    look.additive = drawMode == DrawMode_Additive;
    look.white = color == Color::White;
    look.sourceHasAlpha = sourceHasAlpha;
    look.colorAlpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
    const uint32_t tint = ColorRGB(color);
    look.red = RedOf(tint);
    look.green = GreenOf(tint);
    look.blue = BlueOf(tint);
    return look;
}

namespace BlitRules {

// White, normal: source-over by the source's alpha.
inline uint32_t Over(uint32_t dest, uint32_t pixel)
{
    const uint32_t a = AlphaOf(pixel);
    return a == 0 ? dest : OverM2(dest, pixel, a);
}

// A tinted blend: the tint's alpha scales the source alpha exactly (/ 255), while
// `mix` weights the tinted colour by w and answers the RGB.
template <typename Mix> auto TintedOver(uint32_t colorAlpha, Mix mix)
{
    return [=](uint32_t dest, uint32_t pixel) {
        const uint32_t a = Div255(AlphaOf(pixel) * colorAlpha);
        if (a == 0)
            return dest;
        const OverBlend blend = OverBlendWeights(AlphaOf(dest), a);
        return mix(dest, pixel, blend.weight) | blend.alpha << 24;
    };
}

// Grey tints scale red and blue before weighting them.
inline auto GreyOver(uint32_t colorAlpha, uint32_t k)
{
    return TintedOver(colorAlpha, [=](uint32_t dest, uint32_t pixel, uint32_t w) {
        const uint32_t red = ((((RedOf(pixel) * k) >> 8) * w) + RedOf(dest) * (256 - w)) >> 8;
        const uint32_t green = (((GreenOf(pixel) * w * k) >> 8) + GreenOf(dest) * (256 - w)) >> 8;
        const uint32_t blue = ((((BlueOf(pixel) * k) >> 8) * w) >> 8) + ((BlueOf(dest) * (256 - w)) >> 8);
        return PackPixel(0, red, green, blue);
    });
}

inline auto ColouredOver(uint32_t colorAlpha, uint32_t kr, uint32_t kg, uint32_t kb)
{
    return TintedOver(colorAlpha, [=](uint32_t dest, uint32_t pixel, uint32_t w) {
        const uint32_t red = (((RedOf(pixel) * w * kr) >> 8) + RedOf(dest) * (256 - w)) >> 8;
        const uint32_t green = (((GreenOf(pixel) * w * kg) >> 8) + GreenOf(dest) * (256 - w)) >> 8;
        const uint32_t blue = ((BlueOf(pixel) * w * kb) >> 16) + ((BlueOf(dest) * (256 - w)) >> 8);
        return PackPixel(0, red, green, blue);
    });
}

// Adds the channels to the destination's, each clamped at 255; the destination keeps its alpha.
inline uint32_t Add(uint32_t dest, uint32_t red, uint32_t green, uint32_t blue)
{
    return PackPixel(AlphaOf(dest), Saturate(RedOf(dest) + red), Saturate(GreenOf(dest) + green),
                     Saturate(BlueOf(dest) + blue));
}

} // namespace BlitRules

// Calls draw(rule) with the rule of look, a function of (destination pixel, source pixel) that
// answers the new destination pixel.
template <typename Draw> void WithBlitRule(const BlitLook& look, Draw draw)
{
    using namespace BlitRules;
    if (!look.additive) {
        // A lambda, not the function itself: a function pointer would make every
        // pixel an indirect call the blend loops cannot inline.
        if (look.white)
            draw([](uint32_t dest, uint32_t pixel) { return Over(dest, pixel); });
        else if (look.red == look.green && look.green == look.blue)
            draw(GreyOver(look.colorAlpha, look.red));
        else
            draw(ColouredOver(look.colorAlpha, look.red, look.green, look.blue));
        return;
    }
    if (look.white) {
        if (!look.sourceHasAlpha) {
            // Every pixel is added in full, clear ones included.
            draw([](uint32_t dest, uint32_t pixel) { return Add(dest, RedOf(pixel), GreenOf(pixel), BlueOf(pixel)); });
            return;
        }
        draw([](uint32_t dest, uint32_t pixel) {
            const uint32_t a = AlphaOf(pixel);
            return Add(dest, (RedOf(pixel) * a) >> 8, (GreenOf(pixel) * a) >> 8, (BlueOf(pixel) * a) >> 8);
        });
        return;
    }
    const uint32_t kr = Div255(look.red * look.colorAlpha);
    const uint32_t kg = Div255(look.green * look.colorAlpha);
    const uint32_t kb = Div255(look.blue * look.colorAlpha);
    if (!look.sourceHasAlpha) {
        draw([=](uint32_t dest, uint32_t pixel) {
            return Add(dest, (RedOf(pixel) * kr) >> 8, (GreenOf(pixel) * kg) >> 8, (BlueOf(pixel) * kb) >> 8);
        });
        return;
    }
    draw([=](uint32_t dest, uint32_t pixel) {
        const uint32_t a = AlphaOf(pixel);
        return Add(dest, (RedOf(pixel) * kr * a) >> 16, (GreenOf(pixel) * kg * a) >> 16,
                   (((BlueOf(pixel) * kb) >> 8) * a) >> 8);
    });
}

} // namespace Lume
