// Row widening to 0xAARRGGBB. The 16-bit formats are widened in vector code for the widest
// instruction set the processor has; the scalar widening does the rest of each row and is the
// reference the vector code matches.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/Presenter.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/Presenter.h"

#ifndef LUME_PRESENTER_SCALAR
#define LUME_PRESENTER_SCALAR
namespace Lume::Platform {
namespace {

// Each channel's top bits repeat into the bits below it.
inline uint32_t Widen565(uint32_t p)
{
    uint32_t r = p >> 11;
    uint32_t g = (p >> 5) & 0x3F;
    uint32_t b = p & 0x1F;
    g = (g << 2) | (g >> 4);
    r = (r << 3) | (r >> 2);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

inline uint32_t Widen555(uint32_t p)
{
    uint32_t r = (p >> 10) & 0x1F;
    uint32_t g = (p >> 5) & 0x1F;
    uint32_t b = p & 0x1F;
    g = (g << 3) | (g >> 2);
    r = (r << 3) | (r >> 2);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void WidenRowScalar(const uint16_t* words, bool is565, uint32_t* dest, int count)
{
    for (int i = 0; i < count; ++i)
        dest[i] = is565 ? Widen565(words[i]) : Widen555(words[i]);
}

void OpaqueRowScalar(const uint32_t* words, uint32_t* dest, int count)
{
    for (int i = 0; i < count; ++i)
        dest[i] = words[i] | 0xFF000000u;
}

} // namespace
} // namespace Lume::Platform
#endif

HWY_BEFORE_NAMESPACE();
namespace Lume::Platform::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Widens the whole vectors of the row; returns how many pixels that was. Works on 16-bit lanes:
// a field moved to the top of its lane and multiplied by (2^k + 1) << s, high half kept, comes
// out with its top bits repeated below it; the two halves of each pixel are then interleaved.
int WidenRowVectors(const uint16_t* words, bool is565, uint32_t* dest, int count)
{
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    return 0;
#else
    using D16 = hn::ScalableTag<uint16_t>;
    const D16 d16;
    const hn::RepartitionToWide<D16> d32;
    const hn::Repartition<uint64_t, D16> d64;
    const int lanes = static_cast<int>(hn::Lanes(d16));
    // Interleaving pairs lanes within 128-bit blocks: the lower halves of the blocks go to one
    // vector, the upper halves to the other. Moving the source's 64-bit quarters beforehand
    // (quarter i from i / 2, or from half the vector on for odd i) keeps the pixels in order.
    const auto quarter = hn::Iota(d64, 0);
    const auto odd = hn::Eq(hn::And(quarter, hn::Set(d64, 1)), hn::Set(d64, 1));
    const auto order = hn::IndicesFromVec(
        d64, hn::Add(hn::ShiftRight<1>(quarter), hn::IfThenElseZero(odd, hn::Set(d64, hn::Lanes(d64) / 2))));
    const auto k = [&](uint16_t value) { return hn::Set(d16, value); };
    // 565: red (r << 11) * 264 >> 16 = r * 33 / 4, green (g << 5) * 8320 >> 16 = g * 65 / 16.
    // 555: red (r << 10) * 528, green (g << 5) * 16896. Blue is moved to the top first.
    const auto redMask = k(is565 ? 0xF800 : 0x7C00);
    const auto redFactor = k(is565 ? 264 : 528);
    const auto greenMask = k(is565 ? 0x07E0 : 0x03E0);
    const auto greenFactor = k(is565 ? 8320 : 16896);
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto p = hn::BitCast(
            d16, hn::TableLookupLanes(hn::BitCast(d64, hn::LoadU(d16, words + i)), order));
        const auto r = hn::MulHigh(hn::And(p, redMask), redFactor);
        const auto g = hn::MulHigh(hn::And(p, greenMask), greenFactor);
        const auto b = hn::MulHigh(hn::ShiftLeft<11>(p), k(264));
        const auto greenBlue = hn::Or(hn::ShiftLeft<8>(g), b);
        const auto alphaRed = hn::Or(r, k(0xFF00));
        hn::StoreU(hn::ZipLower(d32, greenBlue, alphaRed), d32, dest + i);
        hn::StoreU(hn::ZipUpper(d32, greenBlue, alphaRed), d32, dest + i + lanes / 2);
    }
    return i;
#endif
}

// Sets the alpha byte of the whole vectors of an Xrgb8888 row; returns how many pixels that was.
int OpaqueRowVectors(const uint32_t* words, uint32_t* dest, int count)
{
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    return 0;
#else
    const hn::ScalableTag<uint32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto alpha = hn::Set(d, 0xFF000000u);
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        hn::StoreU(hn::Or(hn::LoadU(d, words + i), alpha), d, dest + i);
    return i;
#endif
}

} // namespace Lume::Platform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lume::Platform {

HWY_EXPORT(WidenRowVectors);
HWY_EXPORT(OpaqueRowVectors);

int BytesPerPixel(PixelFormat format)
{
    return format == PixelFormat::Argb8888 || format == PixelFormat::Xrgb8888 ? 4 : 2;
}

void ConvertRowToArgb(const void* source, PixelFormat format, uint32_t* dest, int count)
{
    if (format == PixelFormat::Argb8888) {
        std::memcpy(dest, source, size_t(count) * 4);
        return;
    }
    if (format == PixelFormat::Xrgb8888) {
        const auto* words = static_cast<const uint32_t*>(source);
        const int done = HWY_DYNAMIC_DISPATCH(OpaqueRowVectors)(words, dest, count);
        OpaqueRowScalar(words + done, dest + done, count - done);
        return;
    }
    const auto* words = static_cast<const uint16_t*>(source);
    const bool is565 = format == PixelFormat::Rgb565;
    const int done = HWY_DYNAMIC_DISPATCH(WidenRowVectors)(words, is565, dest, count);
    WidenRowScalar(words + done, is565, dest + done, count - done);
}

void ConvertRowToArgbScalar(const void* source, PixelFormat format, uint32_t* dest, int count)
{
    if (format == PixelFormat::Rgb565 || format == PixelFormat::Rgb555) {
        WidenRowScalar(static_cast<const uint16_t*>(source), format == PixelFormat::Rgb565, dest, count);
        return;
    }
    if (format == PixelFormat::Xrgb8888) {
        OpaqueRowScalar(static_cast<const uint32_t*>(source), dest, count);
        return;
    }
    ConvertRowToArgb(source, format, dest, count);
}

bool IsSoftwareGlRenderer(std::string_view glRenderer)
{
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    // Mesa's processor drivers; hardware drivers may name LLVM too (their shader compiler).
    for (const std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

PresentRect FitTarget(int targetWidth, int targetHeight, int outputWidth, int outputHeight)
{
    if (targetWidth <= 0 || targetHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return {0, 0, std::max(outputWidth, 0), std::max(outputHeight, 0)};
    // Whichever side fills the output first decides the scale.
    PresentRect fit;
    if (int64_t(outputWidth) * targetHeight <= int64_t(outputHeight) * targetWidth) {
        fit.width = outputWidth;
        fit.height = int(std::lround(double(targetHeight) * outputWidth / targetWidth));
    } else {
        fit.height = outputHeight;
        fit.width = int(std::lround(double(targetWidth) * outputHeight / targetHeight));
    }
    fit.x = (outputWidth - fit.width) / 2;
    fit.y = (outputHeight - fit.height) / 2;
    return fit;
}

bool OutputToFrame(const Placement& placement, int outputWidth, int outputHeight, int x, int y, int& frameX,
                   int& frameY)
{
    const PresentRect& source = placement.source;
    const PresentRect& dest = placement.dest;
    if (placement.targetWidth <= 0 || placement.targetHeight <= 0 || dest.width <= 0 || dest.height <= 0 ||
        source.width <= 0 || source.height <= 0) {
        frameX = x;
        frameY = y;
        return false;
    }
    const PresentRect fit = FitTarget(placement.targetWidth, placement.targetHeight, outputWidth, outputHeight);
    const double targetX = double(x - fit.x) * placement.targetWidth / std::max(fit.width, 1);
    const double targetY = double(y - fit.y) * placement.targetHeight / std::max(fit.height, 1);
    const double sourceX = source.x + (targetX - dest.x) * source.width / dest.width;
    const double sourceY = source.y + (targetY - dest.y) * source.height / dest.height;
    const double limit = 1 << 30;
    frameX = int(std::floor(std::clamp(sourceX, -limit, limit)));
    frameY = int(std::floor(std::clamp(sourceY, -limit, limit)));
    return frameX >= source.x && frameY >= source.y && frameX < source.x + source.width &&
           frameY < source.y + source.height;
}

void FrameToOutput(const Placement& placement, int outputWidth, int outputHeight, double frameX, double frameY,
                   double& x, double& y)
{
    x = frameX;
    y = frameY;
    const PresentRect& source = placement.source;
    const PresentRect& dest = placement.dest;
    if (placement.targetWidth <= 0 || placement.targetHeight <= 0 || source.width <= 0 || source.height <= 0 ||
        outputWidth <= 0 || outputHeight <= 0)
        return;
    const PresentRect fit = FitTarget(placement.targetWidth, placement.targetHeight, outputWidth, outputHeight);
    const double targetX = dest.x + (frameX - source.x) * dest.width / source.width;
    const double targetY = dest.y + (frameY - source.y) * dest.height / source.height;
    x = fit.x + targetX * fit.width / placement.targetWidth;
    y = fit.y + targetY * fit.height / placement.targetHeight;
}

} // namespace Lume::Platform
#endif
