// Compile-time policies of the four destination formats: pixel type, table block, opaque writes
// and blend. Fill routines are instantiated over them, so no format is tested per pixel.
#pragma once

#include <cstdint>

#include "raster/FillTypes.h"
#include "raster/PixelBlend.h"

namespace Lume {

// 0x8888 and 0x888 write opaque pixels alike; only their blends differ.
struct Format32 {
    using Pixel = uint32_t;
    static Pixel OpaqueFixed(uint32_t r, uint32_t g, uint32_t b) { return Opaque8888FromFixed(r, g, b); }
    static Pixel OpaquePacked(uint32_t c) { return 0xFF000000 | c; }
};

struct Format8888 : Format32 {
    static constexpr int kCode = kPixelFormat8888;
    static Pixel Blend(Pixel d, uint32_t sa, uint32_t p) { return Blend8888(d, sa, p); }
};

struct Format888 : Format32 {
    static constexpr int kCode = kPixelFormat888;
    static Pixel Blend(Pixel d, uint32_t sa, uint32_t p) { return Blend888(d, sa, p); }
};

struct Format565 {
    using Pixel = uint16_t;
    static constexpr int kCode = kPixelFormat565;
    static Pixel OpaqueFixed(uint32_t r, uint32_t g, uint32_t b) { return Opaque565FromFixed(r, g, b); }
    static Pixel OpaquePacked(uint32_t c) { return static_cast<Pixel>(Pack565(c)); }
    static Pixel Blend(Pixel d, uint32_t sa, uint32_t p) { return Blend565(d, sa, p); }
};

struct Format555 {
    using Pixel = uint16_t;
    static constexpr int kCode = kPixelFormat555;
    static Pixel OpaqueFixed(uint32_t r, uint32_t g, uint32_t b) { return Opaque555FromFixed(r, g, b); }
    static Pixel OpaquePacked(uint32_t c) { return static_cast<Pixel>(Pack555(c)); }
    static Pixel Blend(Pixel d, uint32_t sa, uint32_t p) { return Blend555(d, sa, p); }
};

} // namespace Lume
