#include "platform/Presenter.h"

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

} // namespace Lume::Platform
