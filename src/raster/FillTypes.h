// Records handed to the triangle-fill routines, the routine type and the destination format codes.
#pragma once

#include <cstdint>

namespace Lume {

// Destination pixel formats; any other code is drawn as 0x8888.
constexpr int kPixelFormat8888 = 0x8888;
constexpr int kPixelFormat888 = 0x888;
constexpr int kPixelFormat565 = 0x565;
constexpr int kPixelFormat555 = 0x555;

// One corner of a triangle in 16.16 fixed point. The three records of a call are the routine's
// working copy: routines with vertex and draw colour scale a, r, g, b in place.
struct FillVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t a = 0;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t u = 0;
    int32_t v = 0;
};

// Texels are 0xAARRGGBB words, row after row, with a stride equal to the width.
struct FillTexture {
    const uint32_t* texels = nullptr;
    uint32_t shift = 0;
    uint32_t uLimit = 0;
    uint32_t vLimit = 0;
    uint32_t width = 0;
    uint32_t pixelCount = 0;
    uint32_t height = 0;
};

// The draw colour, each channel 0 to 255.
struct FillColor {
    int32_t alpha = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

using TriangleFillFunc = void (*)(FillVertex* vertices, void* pixels, int pitch, const FillTexture* texture,
                                  const FillColor* color);

} // namespace Lume
