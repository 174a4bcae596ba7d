// Rectangle fills, lines, anti-aliased lines and coverage fills written straight
// into a surface image's locked surface. Every rounding here decides the last
// bit of a pixel, so each routine keeps its own.
#include "graphics/DDImage.h"

#include "graphics/DDInterface.h"
#include "graphics/SurfacePixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Lume {

namespace {

using SurfacePixels::Channels;
using SurfacePixels::Fold;
using SurfacePixels::Spread;
using SurfacePixels::Target;

// The parts are joined with OR, which equals a sum here because each caller masks its part to its
// own channel.
template <typename PerChannel> uint32_t SumChannels(PerChannel perChannel)
{
    return perChannel(0) | perChannel(1) | perChannel(2);
}

// Conversion F: (M x c) >> 8.
uint32_t ConvertTruncated(const Channels& ch, const Color& color)
{
    // Full intensity does not reach the top value in this conversion: a five-bit mask 0x1F with c
    // = 255 gives 7905 >> 8 = 30, and an eight-bit channel gives 254.
    return SumChannels([&](int c) {
        return ((ch.mask[c] * uint32_t(SurfacePixels::ColorChannel(color, c))) >> 8) & ch.mask[c];
    });
}

// k_c of the additive routines: the colour's share of a channel at the channel's width.
int32_t AdditiveShare(const Channels& ch, const Color& color, int c)
{
    // Alpha 128 and a channel of 255 give 128, which a five-bit channel turns into 128 >> 3 = 16.
    // Channels must be at most eight bits wide, or the shift count would be negative.
    return ((color.mAlpha * SurfacePixels::ColorChannel(color, c)) / 255) >> (8 - ch.bits[c]);
}

uint32_t AdditivePixel(const Channels& ch, const Color& color, uint32_t d)
{
    // Each channel is brought down to its own width, added and limited there, so an overflow
    // cannot spill into the neighbouring channel. In five bits, 20 + 16 = 36 exceeds 31 and
    // saturates.
    return SumChannels([&](int c) {
        return ch.Saturate(c, int64_t((d & ch.mask[c]) >> ch.shift[c]) + AdditiveShare(ch, color, c));
    });
}

// Rounds towards zero, so -0.5 becomes 0 rather than -1. The line routines depend on this for
// their starting pixels and error terms.
int Trunc(double value)
{
    return int(value);
}

} // namespace

void DDImage::NormalFillRect(const TRect<float>& floatRect, const Color& color)
{
    if (mNoLock)
        return;
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const int bitCount = desc.format.bitCount;
        const Channels ch(desc, *mDisplay);
        const Target target(desc);
        const TRect<int> rect = FloatRectToIntRect(floatRect);
        const uint32_t alpha = uint32_t(color.mAlpha);
        // An opaque fill does not depend on what is there, so it computes one value and never
        // reads the surface.
        if (color.mAlpha >= 255) {
            // 16-bit fills use F+, (M x (c + 1)) >> 8, so that white reaches every bit.
            const uint32_t value = bitCount == 16 ? SumChannels([&](int c) {
                return ((ch.mask[c] * uint32_t(SurfacePixels::ColorChannel(color, c) + 1)) >> 8) & ch.mask[c];
            })
                                                  : ConvertTruncated(ch, color);
            target.Fill(rect.mX, rect.mY, rect.mWidth, rect.mHeight, value);
        } else {
            const int32_t round = bitCount == 16 ? 128 : 127;
            // The source half is the same for the whole rectangle and is computed once. In 16
            // bits, c = 255 at alpha 128 scales to (32640 + 128) >> 8 = 128, and a five-bit
            // channel becomes 31 * 129 >> 8 = 15.
            const uint32_t source = SumChannels([&](int c) {
                const int32_t scaled = (SurfacePixels::ColorChannel(color, c) * color.mAlpha + round) >> 8;
                return ((ch.mask[c] * uint32_t(scaled + 1)) >> 8) & ch.mask[c];
            });
            for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
                for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
                    const uint32_t d = target.Read(x, y);
                    // The halves overlap in their bits and must be added, not joined with OR. They
                    // cannot carry into the next channel: in 16 bits the weights total at most
                    // 258, and 31 * 258 / 256 still truncates to 31; in 32 bits they total at most
                    // 257, and 255 * 257 / 256 truncates to 255.
                    target.Write(x, y, source + SumChannels([&](int c) {
                                           const uint32_t m = ch.mask[c];
                                           const uint32_t bias = bitCount == 16 ? m : 0;
                                           return (((d & m) * (256 - alpha) + bias) >> 8) & m;
                                       }));
                }
            }
        }
    });
}

void DDImage::AdditiveFillRect(const TRect<float>& floatRect, const Color& color)
{
    if (mNoLock)
        return;
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const Channels ch(desc, *mDisplay);
        const Target target(desc);
        const TRect<int> rect = FloatRectToIntRect(floatRect);
        // Each result depends on the pixel below it, so there is no constant-value shortcut as in
        // the opaque normal fill.
        for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y)
            for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x)
                target.Write(x, y, AdditivePixel(ch, color, target.Read(x, y)));
    });
}

namespace {

// The line walk of the diagonal lines: every pixel from start to end, each handed
// to plot(x, y) once.
template <typename Plot> void WalkLine(double x1, double y1, double x2, double y2, Plot plot)
{
    const double minX = std::min(x1, x2);
    const double maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2);
    const double maxY = std::max(y1, y2);
    // The walk goes along the longer axis so that the line has no gaps; equal lengths go along y.
    const bool alongX = std::abs(x2 - x1) > std::abs(y2 - y1);
    double startMajor = alongX ? x1 : y1;
    double startMinor = alongX ? y1 : x1;
    double endMajor = alongX ? x2 : y2;
    double endMinor = alongX ? y2 : x2;
    // Walking in increasing order of the major axis makes a diagonal line cover the same pixels
    // whichever end is given first.
    if (endMajor < startMajor) {
        std::swap(startMajor, endMajor);
        std::swap(startMinor, endMinor);
    }
    const double minMinor = alongX ? minY : minX;
    const double maxMinor = alongX ? maxY : maxX;
    const int minorStep = endMinor - startMinor >= 0 ? 1 : -1;
    const double major = endMajor - startMajor;
    const double minor = std::abs(endMinor - startMinor);
    const double frac = startMinor - Trunc(startMinor);
    // An integer error decides when to step sideways. From (0, 0) to (5, 2) it starts at 4 - 5 =
    // -1, with keep 4 and step -6, and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2) and (5,2).
    // The fractional part of the start shifts the moment of the first step.
    int error = Trunc(frac * Trunc(2 * minor) + Trunc(2 * minor - major));
    const int keep = Trunc(2 * minor);
    const int step = Trunc(2 * (minor - major));

    int m = Trunc(startMajor);
    int n = Trunc(startMinor);
    const auto draw = [&] { alongX ? plot(m, n) : plot(n, m); };
    draw();
    for (++m; m <= endMajor; ++m) {
        if (error < 1) {
            error += keep;
        } else {
            n += minorStep;
            // Rounding can push the walk past the end on the minor axis. That ends the line
            // instead of drawing a pixel outside the range of its end points.
            if (n < minMinor || n > maxMinor)
                return;
            error += step;
        }
        draw();
    }
}

} // namespace

void DDImage::NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color)
{
    if (mNoLock)
        return;
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const Channels ch(desc, *mDisplay);
        const Target target(desc);
        const int32_t alpha = color.mAlpha;
        if (alpha >= 255) {
            // Conversion H, rounded to nearest.
            const uint32_t value = SumChannels([&](int c) {
                const uint32_t m = ch.mask[c];
                return ((m * uint32_t(SurfacePixels::ColorChannel(color, c)) + (m >> 1)) >> 8) & m;
            });
            WalkLine(x1, y1, x2, y2, [&](int x, int y) { target.Write(x, y, value); });
        } else {
            const uint32_t source = SumChannels([&](int c) {
                const uint32_t m = ch.mask[c];
                return ((m * uint32_t((alpha * SurfacePixels::ColorChannel(color, c) + 128) >> 8) +
                         (m >> 1)) >>
                        8) &
                       m;
            });
            // Blending relies on the walk visiting a pixel only once; a second visit would blend
            // the colour in twice. At alpha 128 a five-bit 31 keeps (31 * 128 + 15) >> 8 = 15.
            WalkLine(x1, y1, x2, y2, [&](int x, int y) {
                const uint32_t d = target.Read(x, y);
                target.Write(x, y, source + SumChannels([&](int c) {
                                       const uint32_t m = ch.mask[c];
                                       return (((d & m) * uint32_t(256 - alpha) + (m >> 1)) >> 8) & m;
                                   }));
            });
        }
    });
}

void DDImage::AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color)
{
    if (mNoLock)
        return;
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const Channels ch(desc, *mDisplay);
        const Target target(desc);
        WalkLine(x1, y1, x2, y2,
                 [&](int x, int y) { target.Write(x, y, AdditivePixel(ch, color, target.Read(x, y))); });
    });
}

namespace {

// A slope in 16.16 that saturates instead of overflowing; 0 for a zero divisor.
uint32_t FixedSlope(double numerator, double denominator)
{
    if (denominator == 0)
        return 0;
    const double slope = numerator / denominator * 65536.0;
    // Written as a negated test so that NaN is turned into 0 together with negative slopes.
    if (!(slope > 0))
        return 0;
    // Converting a double beyond the range of uint32_t is undefined, and a tiny divisor can
    // produce one.
    if (slope >= 4294967295.0)
        return 0xFFFFFFFF;
    return uint32_t(slope);
}

} // namespace

// Draws the two end pixels singly and, between them, pairs of pixels that share the line's weight
// according to the fraction in error. The walk runs downwards, with x going either way.
void DDImage::NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color)
{
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const int bitCount = desc.format.bitCount;
        const Channels ch(desc, *mDisplay);
        const Target target(desc);
        const uint32_t packed = SurfacePixels::PackedMask(desc.format);
        const uint32_t value = ConvertTruncated(ch, color);
        const int32_t alpha = color.mAlpha;

        // Mixes the converted colour with the surface at weight w out of 256.
        const auto blend = [&](int x, int y, uint32_t w) {
            const uint32_t d = target.Read(x, y);
            uint32_t result;
            if (bitCount == 32) {
                result = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t dc = (d >> shift) & 0xFF;
                    const uint32_t cc = (value >> shift) & 0xFF;
                    result |= (((dc * (256 - w) + cc * w) >> 8) & 0xFF) << shift;
                }
            } else if (packed) {
                // Both weights are cut to 32nds: w = 100 gives 12 and 19. They never total more
                // than 32, so the two folded halves can be added without a carry between fields.
                result = Fold(((Spread(value, packed) * (w >> 3)) >> 5) & packed) +
                         Fold(((Spread(d, packed) * ((256 - w) >> 3)) >> 5) & packed);
            } else {
                result = SumChannels([&](int c) {
                    const uint32_t m = ch.mask[c];
                    return (((d & m) * (256 - w) + (value & m) * w) >> 8) & m;
                });
            }
            target.Write(x, y, result);
        };
        // The top eight bits of the fraction split the weight: error 0x4000 gives f = 64, so 191
        // here and 64 for the neighbour, 255 together. At alpha 127 these become 95 and 32.
        const auto mainWeight = [&](uint32_t error) {
            const uint32_t f = (error >> 8) & 0xFF;
            return alpha >= 255 ? 255 - f : ((255 - f) * uint32_t(alpha + 1)) >> 8;
        };
        const auto neighbourWeight = [&](uint32_t error) {
            const uint32_t f = (error >> 8) & 0xFF;
            return alpha >= 255 ? f : (f * uint32_t(alpha + 1)) >> 8;
        };

        double xs = x1, ys = y1, xe = x2, ye = y2;
        // The ends are ordered by truncated y so that y only ever increases; the sign of x is kept
        // apart in xDirection.
        if (Trunc(y1) > Trunc(y2)) {
            std::swap(xs, xe);
            std::swap(ys, ye);
        }
        int dxi = Trunc(xe) - Trunc(xs);
        const int dyi = Trunc(ye) - Trunc(ys);
        int xDirection = 1;
        double deltaX = xe - xs;
        if (dxi < 0) {
            xDirection = -1;
            dxi = -dxi;
            deltaX = -deltaX;
        }
        const double deltaY = ye - ys;
        // The starting fraction is the product of both fractional parts, so (0.5, 0.5) gives 0.25
        // * 65536 = 0x4000, while a whole coordinate gives 0 and full main weight.
        uint32_t error = uint32_t(std::abs(xs - Trunc(xs)) * std::abs(ys - Trunc(ys)) * 65536.0);
        int x = Trunc(xs);
        int y = Trunc(ys);
        blend(x, y, mainWeight(error));
        // A line that truncates to one pixel is that pixel, drawn once.
        if (dxi != 0 || dyi != 0) {
            const bool alongX = dxi >= dyi;
            // The axis is chosen from truncated distances but the slope uses the exact ones, so it
            // may exceed 1.0 in 16.16.
            const uint32_t slope = alongX ? FixedSlope(deltaY, deltaX) : FixedSlope(deltaX, deltaY);
            const int rowPixels = desc.pitch / (bitCount / 8);
            const int steps = (alongX ? dxi : dyi) - 1;
            // Both end pixels are drawn outside the loop, so it covers one step fewer than the
            // distance between them.
            for (int i = 0; i < steps; ++i) {
                error += slope;
                if (error >= 0x10000) {
                    // Passing 1.0 moves one pixel on the minor axis and keeps only the fraction,
                    // which then sets the weights of the new pair.
                    error &= 0xFFFF;
                    if (alongX)
                        ++y;
                    else
                        x += xDirection;
                }
                if (alongX)
                    x += xDirection;
                else
                    ++y;
                blend(x, y, mainWeight(error));
                // The neighbour lies below on flat lines, and is skipped on the last row, where
                // writing it would leave the surface.
                if (alongX && y < target.Height() - 1)
                    blend(x, y + 1, neighbourWeight(error));
                // Walking leftwards, the neighbour must not fall off the row's start.
                else if (!alongX && x < rowPixels - 1 && x + xDirection >= 0)
                    blend(x + xDirection, y, neighbourWeight(error));
            }
            // The last pixel is placed from the end point itself rather than from the walk, with
            // the weight left by the final error.
            blend(Trunc(xe), Trunc(ye), mainWeight(error));
        }
    });
}

void DDImage::AdditiveDrawLineAA(double, double, double, double, const Color&)
{
    // An additive anti-aliased diagonal line draws nothing, on memory images too.
}

void DDImage::FillSpansWithCoverage(const Span* spans, int numSpans, const Color& color,
                                    const uint8_t* coverage, int coverX, int coverY, int coverWidth)
{
    DrawOnSurface([&](const SurfaceDesc& desc) {
        const Channels ch(desc, *mDisplay);
        const Target target(desc);
        const uint32_t value = ConvertTruncated(ch, color);
        const uint32_t alpha = uint32_t(color.mAlpha);
        for (int i = 0; i < numSpans; ++i) {
            const Span& span = spans[i];
            // The table's top left corner sits at (coverX, coverY), and spans must lie inside it,
            // as no bounds are tested here. With origin (3, 10), width 16 and a span at (5, 12),
            // the offset is 2 * 16 + 2 = 34. The 64-bit terms keep the products from overflowing
            // int.
            const uint8_t* cover =
                coverage + (int64_t(span.y) - coverY) * coverWidth + (int64_t(span.x) - coverX);
            for (int k = 0; k < span.width; ++k) {
                // Adding 1 lets full coverage pass the alpha through: 256 * 255 >> 8 = 255.
                // Coverage 0 gives 255 >> 8 = 0, which leaves the pixel as it was.
                const uint32_t w = ((uint32_t(cover[k]) + 1) * alpha) >> 8;
                const int x = span.x + k;
                const uint32_t d = target.Read(x, span.y);
                target.Write(x, span.y, SumChannels([&](int c) {
                                 const uint32_t m = ch.mask[c];
                                 return (((value & m) * w + (d & m) * (256 - w)) >> 8) & m;
                             }));
            }
        }
    });
}

} // namespace Lume
