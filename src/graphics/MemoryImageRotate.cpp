// The rotated blit of a memory image, which also serves float positions: a
// bilinear sample in 16.16 fixed point per destination pixel, blended by one of
// four rules (normal or additive, white or tinted).
#include "graphics/BlitKernels.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelBlend.h"
#include "graphics/RotatedSampling.h"
#include "graphics/SourcePixels.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Lume {

namespace {

using namespace RotatedSampling;

// Premultiplied source-over onto a straight-alpha destination; red, green and
// blue are the sample's colour on the 0..255 scale.
uint32_t OverPremultiplied(uint32_t dest, uint32_t coverage, uint32_t red, uint32_t green, uint32_t blue)
{
    // Coverage of 251 or more counts as opaque and replaces the destination, which saves the blend
    // and its divisions.
    if (coverage > 250)
        return PackPixel(0xFF, red, green, blue);
    const uint32_t destAlpha = AlphaOf(dest);
    const uint32_t destWeight = 256 - coverage;
    // The result alpha runs from 1 to 256 and is stored less 1. Coverage must be at least 1:
    // coverage 0 over a clear destination would make it 0, and channel divides by it. Coverage 128
    // with a premultiplied 100 over a clear pixel gives 128, so the stored channel is 100 * 256 /
    // 128 = 200.
    const uint32_t alpha = 256 - (((256 - destAlpha) * destWeight) >> 8);
    const auto channel = [&](uint32_t destChannel, uint32_t sourceChannel) {
        return (((destChannel * destAlpha) >> 8) * destWeight + sourceChannel * 256) / alpha;
    };
    return PackPixel(alpha - 1, channel(RedOf(dest), red), channel(GreenOf(dest), green),
                     channel(BlueOf(dest), blue));
}

struct NormalWhite {
    static constexpr bool kTintsCoverage = false;
    uint32_t operator()(uint32_t dest, const Sample& s) const
    {
        // Sample colours carry 8 bits of fraction, which the shifts drop to reach the 0..255 scale
        // that OverPremultiplied takes.
        return OverPremultiplied(dest, s.coverage, s.red >> 8, s.green >> 8, s.blue >> 8);
    }
};

// The tint scales red with one shift and green and blue with two.
struct NormalTinted {
    // The colour's alpha reaches the sample through the coverage scale in DrawRotatedRows, so the
    // rule itself applies only the three colour channels.
    static constexpr bool kTintsCoverage = true;
    // With 1 added, a channel of 255 multiplies by 256 and leaves the sample unchanged after the
    // shift.
    uint32_t red, green, blue; // colour channel + 1
    uint32_t operator()(uint32_t dest, const Sample& s) const
    {
        // The two ways of shifting can differ by one: a sample of 0x65FF times 129 gives 51 as red
        // but 50 as green or blue, so making them alike would change pixels.
        return OverPremultiplied(dest, s.coverage, (s.red * red) >> 16, ((s.green >> 8) * green) >> 8,
                                 ((s.blue >> 8) * blue) >> 8);
    }
};

struct AdditiveWhite {
    static constexpr bool kTintsCoverage = false;
    uint32_t operator()(uint32_t dest, const Sample& s) const
    {
        // The destination keeps its own alpha: additive drawing brightens the colour without
        // making a transparent pixel more solid.
        return PackPixel(AlphaOf(dest), Saturate(RedOf(dest) + (s.red >> 8)),
                         Saturate(GreenOf(dest) + (s.green >> 8)), Saturate(BlueOf(dest) + (s.blue >> 8)));
    }
};

struct AdditiveTinted {
    // BltRotated has already multiplied the colour's alpha into the three channels, so the sampler
    // gets the full scale; passing the alpha as well would apply it twice.
    static constexpr bool kTintsCoverage = false;
    uint32_t red, green, blue; // colour channel x colour alpha / 255
    uint32_t operator()(uint32_t dest, const Sample& s) const
    {
        return PackPixel(AlphaOf(dest), Saturate(RedOf(dest) + (((s.red >> 8) * red) >> 8)),
                         Saturate(GreenOf(dest) + ((s.green * green) >> 16)),
                         Saturate(BlueOf(dest) + ((s.blue * blue) >> 16)));
    }
};

template <typename Pixels, typename Rule>
void DrawRotatedRows(uint32_t* dest, size_t destStride, const RotatedWalk& walk, const Pixels& pixels,
                     const Rule& rule, uint32_t colorAlpha)
{
    // 256 is the full scale, which leaves the sample's coverage as it is.
    const uint32_t coverageScale = Rule::kTintsCoverage ? colorAlpha : 256;
    ForEachRotatedSample(walk, pixels, coverageScale, [&](int x, int y, const Sample& sample) {
        uint32_t& pixel = dest[size_t(y) * destStride + size_t(x)];
        pixel = rule(pixel, sample);
    });
}

// The normal white rule of a 32-bit source, in vector code where the positions and indices fit
// 32-bit lanes; false when it is left to the scalar code.
bool DrawRotatedVectors(MemoryImage& dest, MemoryImage& source, const RotatedWalk& walk)
{
    const BlitKernels* const kernels = BlitKernelsInUse();
    constexpr int64_t kLimit = int64_t(1) << 31;
    // The width and height limits keep 16.16 positions in 32 bits, since 0x7FFF shifted left by 16
    // is just below 2^31; the stride test does the same for pixel indices. A palettized source
    // holds no 32-bit pixels to load directly. All tests come before any pixel is written, so the
    // scalar path can start afresh.
    if (!kernels || source.mColorTable || walk.sourceWidth >= 0x7FFF || walk.sourceHeight >= 0x7FFF ||
        int64_t(walk.source.stride) * (walk.sourceHeight + 1) >= kLimit)
        return false;
    uint32_t* const bits = dest.GetBits();
    const uint32_t* const pixels = source.GetBits() + walk.source.origin;
    const auto stride = int32_t(walk.source.stride);
    const NormalWhite rule;
    ForEachRotatedSpan(walk, [&](int x, int y, int64_t u, int64_t v, int64_t su, int64_t sv, int64_t count) {
        uint32_t* const row = bits + size_t(y) * size_t(dest.mWidth) + size_t(x);
        size_t done = 0;
        // A step of exactly 1.0 in u and none in v means that the whole span reads the same two
        // source rows.
        if (su == 0x10000 && sv == 0) {
            // Unturned: one whole source pixel a column, the same fractions all along the row.
            const uint32_t* const top = pixels + (v >> 16) * stride + (u >> 16);
            done = UprightWholeRow(*kernels, row, size_t(count), top, top + stride, uint32_t(u & 0xFFFE) + 1,
                                   uint32_t(v & 0xFFFE) + 1);
        } else {
            // Narrowing the positions and steps to 32 bits relies on the size tests at the top of
            // the function.
            done = kernels->rotatedRow(row, size_t(count), pixels, stride, int32_t(u), int32_t(v), int32_t(su),
                                       int32_t(sv));
        }
        // Finishes what the row routine left. Each position is worked out from the span's start,
        // not accumulated, so the loop can begin at any column.
        for (int64_t j = int64_t(done); j < count; ++j) {
            // The sampler takes the unshifted pixels because walk.source brings the origin with
            // it; passing the pointer above, which already includes the origin, would count it
            // twice.
            const Sample sample =
                BilinearSample(DirectPixels{source.GetBits()}, walk.source, u + j * su, v + j * sv, 256);
            // A sample with no coverage must not reach the rule, whose division could then be by
            // zero.
            if (sample.coverage != 0)
                row[j] = rule(row[j], sample);
        }
    });
    return true;
}

template <typename Rule>
void DrawRotated(MemoryImage& dest, MemoryImage& source, const RotatedWalk& walk, const Rule& rule,
                 uint32_t colorAlpha)
{
    // Only the normal white rule has a vector form. When it declines, nothing has been drawn and
    // the scalar rows below do the whole blit.
    if constexpr (std::is_same_v<Rule, NormalWhite>) {
        if (DrawRotatedVectors(dest, source, walk))
            return;
    }
    uint32_t* const bits = dest.GetBits();
    WithSourcePixels(source, [&](const auto& pixels) {
        DrawRotatedRows(bits, size_t(dest.mWidth), walk, pixels, rule, colorAlpha);
    });
}

} // namespace

// Turns the four corners about the centre, takes the box around them and cuts it to the clip; the
// answer is false when nothing is left. A positive angle turns counterclockwise on screen, as y
// grows downwards: a 4 x 2 source at (10, 10), centre (0, 0), turned by 90 degrees covers x 10 to
// 12 and y 6 to 10.
bool MemoryImage::RotatedBltBounds(float x, float y, const TRect<float>& srcRect,
                                   const TRect<float>& clipRect, double angle, float centerX, float centerY,
                                   TRect<double>& bounds)
{
    const TRect<int> source = FloatRectToIntRect(srcRect);
    const float w = float(source.mWidth);
    const float h = float(source.mHeight);
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    double minX = 10000000.0;
    double minY = 10000000.0;
    double maxX = -10000000.0;
    double maxY = -10000000.0;
    for (const auto& corner : corners) {
        const float px = corner[0] - centerX;
        const float py = corner[1] - centerY;
        const double mappedX = x + centerX + c * px + s * py;
        const double mappedY = y + centerY - s * px + c * py;
        minX = std::min(minX, mappedX);
        minY = std::min(minY, mappedY);
        maxX = std::max(maxX, mappedX);
        maxY = std::max(maxY, mappedY);
    }
    const TRect<int> clip = FloatRectToIntRect(clipRect);
    bounds = TRect<double>(minX, minY, maxX - minX, maxY - minY)
                 .Intersection(TRect<double>(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    return bounds.mWidth > 0 && bounds.mHeight > 0;
}

void MemoryImage::BltRotated(Image* image, float x, float y, const TRect<float>& srcRect,
                             const TRect<float>& clipRect, const Color& color, int drawMode, double angle,
                             float centerX, float centerY)
{
    if (!image)
        return;
    // Marked before the tests below, so the image counts as drawn even when it is clipped away
    // entirely.
    image->mDrawn = true;
    const TRect<int> sourceRect = FloatRectToIntRect(srcRect);
    TRect<double> bounds;
    if (!RotatedBltBounds(x, y, srcRect, clipRect, angle, centerX, centerY, bounds))
        return;
    auto* const source = dynamic_cast<MemoryImage*>(image);
    // A source rectangle that leaves the image draws nothing at all; it is not trimmed to fit.
    if (!source || !InsideImage(sourceRect, *source))
        return;

    const RotatedWalk walk =
        MakeRotatedWalk(sourceRect, source->mWidth, bounds, x, y, centerX, centerY, angle);
    const uint32_t colorAlpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
    const uint32_t tint = ColorRGB(color);
    if (drawMode == DrawMode_Additive) {
        if (color == Color::White)
            DrawRotated(*this, *source, walk, AdditiveWhite{}, colorAlpha);
        else
            DrawRotated(*this, *source, walk,
                        AdditiveTinted{Div255(RedOf(tint) * colorAlpha), Div255(GreenOf(tint) * colorAlpha),
                                       Div255(BlueOf(tint) * colorAlpha)},
                        colorAlpha);
    } else if (color == Color::White) {
        // Any mode other than additive ends up with one of the two normal rules.
        DrawRotated(*this, *source, walk, NormalWhite{}, colorAlpha);
    } else {
        DrawRotated(*this, *source, walk, NormalTinted{RedOf(tint) + 1, GreenOf(tint) + 1, BlueOf(tint) + 1},
                    colorAlpha);
    }
    // Reached only after a blit has run; the early returns leave the pixels untouched and report
    // no change.
    BitsChanged();
}

} // namespace Lume
