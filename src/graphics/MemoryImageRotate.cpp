// The rotated blit of a memory image, which also serves float positions: a
// bilinear sample in 16.16 fixed point per destination pixel, blended by one of
// four rules (normal or additive, white or tinted).
#include "graphics/MemoryImage.h"
#include "graphics/PixelBlend.h"
#include "graphics/SourcePixels.h"

#include <algorithm>
#include <cmath>

namespace Lume {

namespace {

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
int64_t ToFixed(double value)
{
    constexpr double kLimit = 1e15;
    return int64_t(std::clamp(value * 65536.0, -kLimit, kLimit));
}

// Narrows [start, end] to the columns whose 2 x 2 footprint stays inside an
// extent of n source pixels along one axis, which starts at q and moves by step
// per column. False when no column is left.
bool LimitAxis(int64_t q, int64_t step, int64_t n, bool isV, int64_t& start, int64_t& end)
{
    const int64_t extent = n << 16;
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
Sample BilinearSample(const Pixels& pixels, const SourceLayout& source, int64_t u, int64_t v, uint32_t colorAlpha)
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

// Premultiplied source-over onto a straight-alpha destination; red, green and
// blue are the sample's colour on the 0..255 scale.
uint32_t OverPremultiplied(uint32_t dest, uint32_t coverage, uint32_t red, uint32_t green, uint32_t blue)
{
    if (coverage > 250)
        return PackPixel(0xFF, red, green, blue);
    const uint32_t destAlpha = AlphaOf(dest);
    const uint32_t destWeight = 256 - coverage;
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
        return OverPremultiplied(dest, s.coverage, s.red >> 8, s.green >> 8, s.blue >> 8);
    }
};

// The tint scales red with one shift and green and blue with two.
struct NormalTinted {
    static constexpr bool kTintsCoverage = true;
    uint32_t red, green, blue; // colour channel + 1
    uint32_t operator()(uint32_t dest, const Sample& s) const
    {
        return OverPremultiplied(dest, s.coverage, (s.red * red) >> 16, ((s.green >> 8) * green) >> 8,
                                 ((s.blue >> 8) * blue) >> 8);
    }
};

struct AdditiveWhite {
    static constexpr bool kTintsCoverage = false;
    uint32_t operator()(uint32_t dest, const Sample& s) const
    {
        return PackPixel(AlphaOf(dest), Saturate(RedOf(dest) + (s.red >> 8)), Saturate(GreenOf(dest) + (s.green >> 8)),
                         Saturate(BlueOf(dest) + (s.blue >> 8)));
    }
};

struct AdditiveTinted {
    static constexpr bool kTintsCoverage = false;
    uint32_t red, green, blue; // colour channel x colour alpha / 255
    uint32_t operator()(uint32_t dest, const Sample& s) const
    {
        return PackPixel(AlphaOf(dest), Saturate(RedOf(dest) + (((s.red >> 8) * red) >> 8)),
                         Saturate(GreenOf(dest) + ((s.green * green) >> 16)),
                         Saturate(BlueOf(dest) + ((s.blue * blue) >> 16)));
    }
};

struct RotatedWalk {
    uint32_t* dest;
    size_t destStride;
    SourceLayout source;
    int sourceWidth;
    int sourceHeight;
    TRect<double> bounds;
    float x, y, centerX, centerY;
    double cosine, sine;
};

template <typename Pixels, typename Rule>
void DrawRotatedRows(const RotatedWalk& walk, const Pixels& pixels, const Rule& rule, uint32_t colorAlpha)
{
    const int64_t su = int64_t(walk.cosine * 65536.0);
    const int64_t sv = int64_t(walk.sine * 65536.0);
    const int x0 = int(walk.bounds.mX);
    const int64_t last = int64_t(walk.bounds.mWidth - 1.0);
    const int y0 = int(walk.bounds.mY);
    const uint32_t coverageScale = Rule::kTintsCoverage ? colorAlpha : 256;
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
        uint32_t* const line = walk.dest + size_t(y0 + row) * walk.destStride + size_t(x0);
        for (int64_t j = start; j <= end; ++j) {
            const Sample sample = BilinearSample(pixels, walk.source, u + j * su, v + j * sv, coverageScale);
            if (sample.coverage != 0)
                line[j] = rule(line[j], sample);
        }
    }
}

template <typename Rule>
void DrawRotated(MemoryImage& source, const RotatedWalk& walk, const Rule& rule, uint32_t colorAlpha)
{
    WithSourcePixels(source, [&](const auto& pixels) { DrawRotatedRows(walk, pixels, rule, colorAlpha); });
}

bool InsideImage(const TRect<int>& rect, const Image& image)
{
    return rect.mX >= 0 && rect.mY >= 0 && rect.mWidth >= 0 && rect.mHeight >= 0 &&
           int64_t(rect.mX) + rect.mWidth <= image.mWidth && int64_t(rect.mY) + rect.mHeight <= image.mHeight;
}

} // namespace

bool MemoryImage::RotatedBltBounds(float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                                   double angle, float centerX, float centerY, TRect<double>& bounds)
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
    image->mDrawn = true;
    const TRect<int> sourceRect = FloatRectToIntRect(srcRect);
    TRect<double> bounds;
    if (!RotatedBltBounds(x, y, srcRect, clipRect, angle, centerX, centerY, bounds))
        return;
    auto* const source = dynamic_cast<MemoryImage*>(image);
    if (!source || !InsideImage(sourceRect, *source))
        return;

    const size_t sourceStride = size_t(source->mWidth);
    const RotatedWalk walk{GetBits(),
                           size_t(mWidth),
                           {size_t(sourceRect.mY) * sourceStride + size_t(sourceRect.mX), sourceStride},
                           sourceRect.mWidth,
                           sourceRect.mHeight,
                           bounds,
                           x,
                           y,
                           centerX,
                           centerY,
                           std::cos(angle),
                           std::sin(angle)};
    const uint32_t colorAlpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
    const uint32_t tint = ColorRGB(color);
    if (drawMode == DrawMode_Additive) {
        if (color == Color::White)
            DrawRotated(*source, walk, AdditiveWhite{}, colorAlpha);
        else
            DrawRotated(*source, walk,
                        AdditiveTinted{Div255(RedOf(tint) * colorAlpha), Div255(GreenOf(tint) * colorAlpha),
                                       Div255(BlueOf(tint) * colorAlpha)},
                        colorAlpha);
    } else if (color == Color::White) {
        DrawRotated(*source, walk, NormalWhite{}, colorAlpha);
    } else {
        DrawRotated(*source, walk, NormalTinted{RedOf(tint) + 1, GreenOf(tint) + 1, BlueOf(tint) + 1}, colorAlpha);
    }
    BitsChanged();
}

} // namespace Lume
