#include "platform/Presenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lume::Platform {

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
        for (int i = 0; i < count; ++i)
            dest[i] = words[i] | 0xFF000000u;
        return;
    }
    const auto* words = static_cast<const uint16_t*>(source);
    const bool is565 = format == PixelFormat::Rgb565;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = words[i];
        uint32_t r, g, b;
        if (is565) {
            r = p >> 11;
            g = (p >> 5) & 0x3F;
            b = p & 0x1F;
            g = (g << 2) | (g >> 4);
        } else {
            r = (p >> 10) & 0x1F;
            g = (p >> 5) & 0x1F;
            b = p & 0x1F;
            g = (g << 3) | (g >> 2);
        }
        r = (r << 3) | (r >> 2);
        b = (b << 3) | (b >> 2);
        dest[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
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

} // namespace Lume::Platform
