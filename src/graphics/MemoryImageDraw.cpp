// Software fills and lines of a memory image. Every routine writes the 32-bit
// pixels directly and ends with BitsChanged; none recomputes the alpha flags.
#include "graphics/BlitKernels.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Lume {

namespace {

// Line routines take the caller's clipped doubles; this keeps a stray huge value
// from being undefined when it becomes an integer.
int64_t TruncToInt64(double value)
{
    // Up to 2^52 a double holds each whole number exactly, and the clamped result leaves int64_t
    // ample room for the sums the line walks build from it.
    constexpr double limit = double(int64_t(1) << 52);
    return int64_t(std::clamp(value, -limit, limit));
}

// Bresenham walk shared by the normal and additive lines. The normal line starts its
// decision value from the fractional part of the start point; the additive one does not.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool fractionalStart, Plot plot)
{
    // The walk advances one pixel at a time along the longer axis and at most one along the other,
    // so the line has no gaps. A slope of exactly 45 degrees counts as y-major.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    double majorStart = xMajor ? x1 : y1;
    double majorEnd = xMajor ? x2 : y2;
    double minorStart = xMajor ? y1 : x1;
    double minorEnd = xMajor ? y2 : x2;
    // The loop below only counts upwards, so both coordinates of the ends are swapped together;
    // minorStep then carries the direction of the other axis.
    if (majorEnd < majorStart) {
        std::swap(majorStart, majorEnd);
        std::swap(minorStart, minorEnd);
    }
    const double majorDelta = majorEnd - majorStart;
    const double minorDelta = std::fabs(minorEnd - minorStart);
    const int minorStep = minorEnd >= minorStart ? 1 : -1;
    const double minorLow = std::min(minorStart, minorEnd);
    const double minorHigh = std::max(minorStart, minorEnd);

    // From (0,0) to (4,2) the steps are 4 and -4 and the decision starts at 0. A decision below 1
    // goes straight, any other goes diagonally, so the pixels are (0,0), (1,0), (2,1), (3,1),
    // (4,2).
    const int64_t straightStep = TruncToInt64(2 * minorDelta);
    const int64_t diagonalStep = TruncToInt64(2 * (minorDelta - majorDelta));
    int64_t decision = TruncToInt64(2 * minorDelta - majorDelta);
    // A start point part of the way to the next minor pixel raises the decision, so the first
    // diagonal comes sooner: a fraction of 0.5 with a straight step of 4 adds 2.
    if (fractionalStart)
        decision =
            TruncToInt64((minorStart - std::trunc(minorStart)) * double(straightStep) + double(decision));

    const auto plotMajor = [&](int major, int minor) {
        if (xMajor)
            plot(major, minor);
        else
            plot(minor, major);
    };
    int minor = int(minorStart);
    // The plot callbacks index the pixels without a bounds test, so both end points must already
    // lie inside the image.
    plotMajor(int(majorStart), minor);
    // The whole major is compared with the fractional end, so a line that ends at 4.7 has its last
    // pixel at 4.
    for (int major = int(majorStart + 1); major <= majorEnd; ++major) {
        if (decision < 1) {
            decision += straightStep;
        } else {
            minor += minorStep;
            // Tested after a minor step and before the pixel is written, since the walk can step
            // past the minor end. Going down from 2.5 to 0.5, the step to 0 lies below 0.5 and
            // ends the line there.
            if (minor < minorLow || minor > minorHigh || major < majorStart || major > majorEnd)
                return;
            decision += diagonalStep;
        }
        plotMajor(major, minor);
    }
}

} // namespace

std::unique_ptr<Graphics> MemoryImage::GetGraphics()
{
    return std::make_unique<Graphics>(this);
}

// The draw mode is ignored: each fill blends source-over, or overwrites when the colour is opaque.
// DrawLine sends its horizontal and vertical lines here, so this holds for them too.
void MemoryImage::FillRect(const TRect<float>& rect, const Color& color, int)
{
    // Held to the image, so that no bound below can pass the end of int.
    const TRect<int> r = FloatRectToIntRect(rect).Intersection(TRect<int>(0, 0, mWidth, mHeight));
    uint32_t* const bits = GetBits();
    // A negative alpha becomes 0 here and fills nothing, instead of wrapping to a huge unsigned
    // weight.
    const uint32_t alpha = uint32_t(std::max(color.mAlpha, 0));
    if (color.mAlpha >= 255) {
        const uint32_t packed = color.ToARGB();
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            std::fill_n(bits + size_t(y) * size_t(mWidth) + size_t(r.mX), std::max(r.mWidth, 0), packed);
    } else if (alpha > 0) {
        const uint32_t source = ColorRGB(color);
        const BlitKernels* const kernels = BlitKernelsInUse();
        // Held to 0 before the conversion, because a negative width would turn into an enormous
        // size_t count.
        const size_t width = size_t(std::max(r.mWidth, 0));
        for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
            uint32_t* const row = bits + size_t(y) * size_t(mWidth) + size_t(r.mX);
            // The vector routine returns how many pixels it has drawn from the left, and the
            // scalar loop goes on from there, or from 0 when there are no kernels. Both must use
            // the same blend, or the right end of a row would differ.
            for (size_t x = kernels ? kernels->overFill(row, width, source, alpha) : 0; x < width; ++x)
                row[x] = OverM1(row[x], source, alpha);
        }
    }
    BitsChanged();
}

// Overwrites colour and alpha with 0 instead of blending, so the cleared pixels become fully
// transparent.
void MemoryImage::ClearRect(const TRect<float>& rect)
{
    const TRect<int> r = FloatRectToIntRect(rect).Intersection(TRect<int>(0, 0, mWidth, mHeight));
    uint32_t* const bits = GetBits();
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
        std::fill_n(bits + size_t(y) * size_t(mWidth) + size_t(r.mX), std::max(r.mWidth, 0), 0u);
    BitsChanged();
}

// Spans are not clipped here: each must lie inside the image and inside the coverage map, whose
// first byte belongs to pixel (coverX, coverY) and whose rows are coverWidth bytes apart.
void MemoryImage::FillScanLinesWithCoverage(const Span* spans, int numSpans, const Color& color, int,
                                            const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                            int)
{
    uint32_t* const bits = GetBits();
    const uint32_t colorAlpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
    const uint32_t source = ColorRGB(color);
    for (int i = 0; i < numSpans; ++i) {
        const Span& span = spans[i];
        uint32_t* const row = bits + size_t(span.y) * size_t(mWidth) + size_t(span.x);
        // With the map at (10, 20) and 8 bytes wide, a span at (12, 21) starts at byte 1 * 8 + 2 =
        // 10.
        const uint8_t* const cover =
            coverage + ptrdiff_t(span.y - coverY) * ptrdiff_t(coverWidth) + ptrdiff_t(span.x - coverX);
        for (int x = 0; x < span.width; ++x) {
            // Adding 1 makes full coverage leave the colour's alpha whole: alpha 200 gives 200 at
            // coverage 255, 100 at 127 and 0 at coverage 0.
            const uint32_t a = (colorAlpha * (uint32_t(cover[x]) + 1)) >> 8;
            if (a != 0)
                row[x] = OverM1(row[x], source, a);
        }
    }
    BitsChanged();
}

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    // Both ends are included, so x from 3 to 7 fills 5 pixels. A line whose two ends are the same
    // point also comes this way and fills one pixel.
    if (y1 == y2) {
        const int left = int(std::min(x1, x2));
        const int right = int(std::max(x1, x2));
        FillRect(TRect<float>(float(left), float(y1), float(right - left + 1), 1.0f), color, drawMode);
    } else if (x1 == x2) {
        const int top = int(std::min(y1, y2));
        const int bottom = int(std::max(y1, y2));
        FillRect(TRect<float>(float(x1), float(top), 1.0f, float(bottom - top + 1)), color, drawMode);
    } else if (drawMode == DrawMode_Normal) {
        NormalDrawLine(x1, y1, x2, y2, color);
    } else if (drawMode == DrawMode_Additive) {
        AdditiveDrawLine(x1, y1, x2, y2, color);
    }
    // The sloped line routines write pixels without reporting it, so the report is made here for
    // them.
    BitsChanged();
}

// Horizontal and vertical lines need no smoothing and go to DrawLine in either mode; a sloped line
// is drawn in normal mode only.
void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    if (y1 == y2 || x1 == x2)
        DrawLine(x1, y1, x2, y2, color, drawMode);
    else if (drawMode == DrawMode_Normal)
        NormalDrawLineAA(x1, y1, x2, y2, color);
    BitsChanged();
}

// Treats the destination as opaque: its alpha is not read, and each pixel on the line is written
// with alpha 255.
void MemoryImage::NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color)
{
    uint32_t* const bits = GetBits();
    const size_t stride = size_t(mWidth);
    if (color.mAlpha >= 255) {
        // Scaled by 255/256 with rounding: a channel of 255 is written as 254.
        const auto scale = [](int32_t channel) { return (uint32_t(channel) * 255 + 127) >> 8; };
        const uint32_t pixel = PackPixel(0xFF, scale(color.mRed), scale(color.mGreen), scale(color.mBlue));
        WalkLine(x1, y1, x2, y2, true, [&](int x, int y) { bits[size_t(y) * stride + size_t(x)] = pixel; });
        return;
    }
    const uint32_t alpha = uint32_t(std::max(color.mAlpha, 0));
    // The colour's share is the same for all pixels and is worked out once. Channel 200 at alpha
    // 128 gives 100; keep turns a destination channel of 100 into 50, and the sum is 150.
    const auto premultiply = [alpha](int32_t channel) {
        const uint32_t weighted = (uint32_t(channel) * alpha + 128) >> 8;
        return (weighted * 255 + 127) >> 8;
    };
    const uint32_t red = premultiply(color.mRed);
    const uint32_t green = premultiply(color.mGreen);
    const uint32_t blue = premultiply(color.mBlue);
    const auto keep = [alpha](uint32_t dest) { return (dest * (256 - alpha) + 127) >> 8; };
    WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
        uint32_t& pixel = bits[size_t(y) * stride + size_t(x)];
        // The two shares need no saturation: for channels within 0..255 their sum is at most 255,
        // as with 1 + 254 at alpha 1.
        pixel = PackPixel(0xFF, red + keep(RedOf(pixel)), green + keep(GreenOf(pixel)),
                          blue + keep(BlueOf(pixel)));
    });
}

void MemoryImage::AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color)
{
    uint32_t* const bits = GetBits();
    const size_t stride = size_t(mWidth);
    const uint32_t alpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
    const uint32_t source = ColorRGB(color);
    // The colour is weighted by its alpha once, before the walk; each pixel then needs only a
    // saturating add.
    const uint32_t red = Div255(RedOf(source) * alpha);
    const uint32_t green = Div255(GreenOf(source) * alpha);
    const uint32_t blue = Div255(BlueOf(source) * alpha);
    WalkLine(x1, y1, x2, y2, false, [&](int x, int y) {
        uint32_t& pixel = bits[size_t(y) * stride + size_t(x)];
        pixel = PackPixel(0xFF, Saturate(RedOf(pixel) + red), Saturate(GreenOf(pixel) + green),
                          Saturate(BlueOf(pixel) + blue));
    });
}

void MemoryImage::NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color)
{
    // Ordered by whole rows, so that spanY is never negative and y only ever steps down the image;
    // x may still go either way, by stepX.
    if (int(y1) > int(y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int ix1 = int(x1);
    const int iy1 = int(y1);
    const int ix2 = int(x2);
    const int iy2 = int(y2);
    const int stepX = ix2 >= ix1 ? 1 : -1;
    const int spanX = std::abs(ix2 - ix1);
    const int spanY = iy2 - iy1;
    const bool yMajor = spanX < spanY;

    // 16.16 fixed point: the fraction of the main pixel that the neighbour takes.
    int64_t fraction = TruncToInt64(std::fabs(y1 - iy1) * std::fabs(x1 - ix1) * 65536);
    // Neither divisor is zero: yMajor needs a spanY of at least 1, and DrawLineAA hands lines with
    // x1 == x2 to DrawLine. From (0,0) to (4,2) the gradient is 32768, half a pixel of y for each
    // x.
    const int64_t gradient = yMajor ? TruncToInt64(std::fabs(x2 - x1) / (y2 - y1) * 65536)
                                    : TruncToInt64((y2 - y1) / std::fabs(x2 - x1) * 65536);

    uint32_t* const bits = GetBits();
    const uint32_t source = ColorRGB(color);
    const int32_t colorAlpha = std::clamp(color.mAlpha, 0, 255);
    const auto plot = [&](int x, int y, uint32_t coverage) {
        // The 1 added keeps full coverage from dimming the colour: alpha 128 at coverage 255 gives
        // 129 * 255 >> 8 = 128.
        const uint32_t a = colorAlpha == 255 ? coverage : (uint32_t(colorAlpha + 1) * coverage) >> 8;
        if (a == 0)
            return;
        uint32_t& pixel = bits[size_t(y) * size_t(mWidth) + size_t(x)];
        pixel = OverM1(pixel, source, a);
    };
    // The neighbour lies one pixel to the side of the line and can leave the image even when both
    // ends are inside, so only this plot is bounds-tested.
    const auto plotNeighbour = [&](int x, int y, uint32_t coverage) {
        if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
            plot(x, y, coverage);
    };
    const auto stepCoverage = [&] { return uint32_t((fraction >> 8) & 0xFF); };

    int x = ix1;
    int y = iy1;
    plot(x, y, 255 - stepCoverage());
    // The first and last pixels are plotted outside the loop, the last at its own coordinates, so
    // the line reaches its end pixel whatever rounding the gradient has gathered.
    const int steps = (yMajor ? spanY : spanX) - 1;
    for (int step = 0; step < steps; ++step) {
        fraction += gradient;
        // A fraction of one whole pixel or more moves the main pixel over, and only the remainder
        // is kept. With a gradient of 32768 from 0, the first step splits 127 to 128 with the
        // neighbour, and the second carries and gives the main pixel 255.
        const bool carry = fraction >= 0x10000;
        if (carry)
            fraction &= 0xFFFF;
        if (yMajor) {
            if (carry)
                x += stepX;
            ++y;
        } else {
            if (carry)
                ++y;
            x += stepX;
        }
        const uint32_t coverage = stepCoverage();
        plot(x, y, 255 - coverage);
        if (yMajor)
            plotNeighbour(x + stepX, y, coverage);
        else
            plotNeighbour(x, y + 1, coverage);
    }
    plot(ix2, iy2, 255 - stepCoverage());
}

} // namespace Lume
