// The geometry of the rotated blits: for each destination pixel inside the
// rotated source, its bilinear sample in 16.16 fixed point. Memory images and
// surface images blend the samples by their own rules. Internal to the graphics library.
#pragma once

#include "graphics/Image.h"
#include "graphics/PixelBlend.h"
#include "graphics/Rect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Lume::RotatedSampling {

// Coverage-weighted (premultiplied) sums of one bilinear sample, scaled by 256.
struct Sample {
    uint32_t coverage;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

// Where the source rectangle starts and how its rows follow one another.
struct SourceLayout {
    size_t origin;
    size_t stride;
};

// Far-off positions must not overflow the fixed-point conversion; any value
// this large lies outside every source, so its row comes out empty all the same.
inline int64_t ToFixed(double value)
{
    constexpr double kLimit = 1e15;
    return int64_t(std::clamp(value * 65536.0, -kLimit, kLimit));
}

// Narrows [start, end] to the columns whose 2 x 2 footprint stays inside an
// extent of n source pixels along one axis, which starts at q and moves by step
// per column. False when no column is left.
inline bool LimitAxis(int64_t q, int64_t step, int64_t n, bool isV, int64_t& start, int64_t& end)
{
    const int64_t extent = n << 16;
    // Unturned rows step by one whole pixel: a constant divisor, which costs a shift rather
    // than a division on each row.
    if (step == 0x10000) {
        if ((q >> 16) >= n - 1)
            return false;
        start = std::max(start, (0x10000 - q) / 0x10000);
        end = std::min(end, (extent - q - 0x17FFF) / 0x10000);
        return start <= end;
    }
    if (step <= -1) {
        if ((q >> 16) < 0)
            return false;
        start = std::max(start, (extent - q - 0x27FFF) / step);
        end = std::min(end, isV ? -(q / step) : (0x7FFF - q) / step);
    } else if (step >= 1) {
        if ((q >> 16) >= n - 1)
            return false;
        start = std::max(start, (0x10000 - q) / step);
        end = std::min(end, (extent - q - 0x17FFF) / step);
    } else if (q < 0 || q >= extent - 0x10000) {
        return false;
    }
    return start <= end;
}

// The four texel weights carry odd 16-bit fractions so that every product fits
// in 32 unsigned bits; colorAlpha 256 leaves the coverage as it is.
template <typename Pixels>
Sample BilinearSample(const Pixels& pixels, const SourceLayout& source, int64_t u, int64_t v,
                      uint32_t colorAlpha)
{
    const uint32_t fu = uint32_t(u & 0xFFFE) + 1;
    const uint32_t fv = uint32_t(v & 0xFFFE) + 1;
    const size_t index = source.origin + size_t(v >> 16) * source.stride + size_t(u >> 16);
    const uint32_t texels[4] = {pixels[index], pixels[index + 1], pixels[index + source.stride],
                                pixels[index + source.stride + 1]};
    const uint32_t weights[4] = {((0x10000 - fu) * (0x10000 - fv)) >> 16, (fu * (0x10000 - fv)) >> 16,
                                 ((0x10000 - fu) * fv) >> 16, (fu * fv) >> 16};
    Sample sample{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        uint32_t a = (weights[i] * AlphaOf(texels[i])) >> 16;
        if (colorAlpha != 256)
            a = (a * colorAlpha) >> 8;
        sample.coverage += a;
        sample.red += a * RedOf(texels[i]);
        sample.green += a * GreenOf(texels[i]);
        sample.blue += a * BlueOf(texels[i]);
    }
    return sample;
}

struct RotatedWalk {
    SourceLayout source;
    int sourceWidth;
    int sourceHeight;
    TRect<double> bounds;
    float x, y, centerX, centerY;
    double cosine, sine;
};

inline bool InsideImage(const TRect<int>& rect, const Image& image)
{
    return rect.mX >= 0 && rect.mY >= 0 && rect.mWidth >= 0 && rect.mHeight >= 0 &&
           int64_t(rect.mX) + rect.mWidth <= image.mWidth && int64_t(rect.mY) + rect.mHeight <= image.mHeight;
}

// The walk of a source rectangle of an image sourceWidth pixels wide, turned by
// angle about (centerX, centerY) and placed at (x, y), over the destination bounds.
inline RotatedWalk MakeRotatedWalk(const TRect<int>& sourceRect, int sourceWidth, const TRect<double>& bounds,
                                   float x, float y, float centerX, float centerY, double angle)
{
    const size_t stride = size_t(sourceWidth);
    return RotatedWalk{{size_t(sourceRect.mY) * stride + size_t(sourceRect.mX), stride},
                       sourceRect.mWidth,
                       sourceRect.mHeight,
                       bounds,
                       x,
                       y,
                       centerX,
                       centerY,
                       std::cos(angle),
                       std::sin(angle)};
}

// Calls span(x, y, u, v, su, sv, count) for each destination row of the walk's
// bounds with the count pixels from (x, y) on whose 2 x 2 source footprints lie
// inside the source; pixel j of the span samples at (u + j * su, v + j * sv).
template <typename Span> void ForEachRotatedSpan(const RotatedWalk& walk, Span span)
{
    const int64_t su = int64_t(walk.cosine * 65536.0);
    const int64_t sv = int64_t(walk.sine * 65536.0);
    const int x0 = int(walk.bounds.mX);
    const int64_t last = int64_t(walk.bounds.mWidth - 1.0);
    const int y0 = int(walk.bounds.mY);
    for (int row = 0; row < walk.bounds.mHeight; ++row) {
        const float fx = float(x0) - walk.centerX - walk.x;
        const float fy = float(y0 + row) - walk.centerY - walk.y;
        const int64_t u = ToFixed(walk.centerX + fx * walk.cosine - fy * walk.sine);
        const int64_t v = ToFixed(walk.centerY + fx * walk.sine + fy * walk.cosine);
        int64_t start = 0;
        int64_t end = last;
        if (!LimitAxis(u, su, walk.sourceWidth, false, start, end) ||
            !LimitAxis(v, sv, walk.sourceHeight, true, start, end))
            continue;
        span(x0 + int(start), y0 + row, u + start * su, v + start * sv, su, sv, end - start + 1);
    }
}

// Calls visit(x, y, sample) for every destination pixel of the walk's bounds
// whose 2 x 2 source footprint lies inside the source and whose coverage is not 0.
template <typename Pixels, typename Visit>
void ForEachRotatedSample(const RotatedWalk& walk, const Pixels& pixels, uint32_t coverageScale, Visit visit)
{
    ForEachRotatedSpan(walk, [&](int x, int y, int64_t u, int64_t v, int64_t su, int64_t sv, int64_t count) {
        for (int64_t j = 0; j < count; ++j) {
            const Sample sample = BilinearSample(pixels, walk.source, u + j * su, v + j * sv, coverageScale);
            if (sample.coverage != 0)
                visit(x + int(j), y, sample);
        }
    });
}

} // namespace Lume::RotatedSampling
