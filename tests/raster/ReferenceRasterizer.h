// A slow rasterizer written a second time from the drawing rules, to hold the fast fill routines
// to: one per-pixel function driven at run time by format and flags, with its own walk, fetches,
// blends and clipper. It shares only the record types with the code under test.
#pragma once

#include <cstdint>

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TriVertex.h"
#include "raster/FillTypes.h"

namespace Lume {

class MemoryImage;

namespace Reference {

constexpr int kTextured = 16;
constexpr int kAlpha = 8;
constexpr int kVertexColor = 4;
constexpr int kGlobalColor = 2;
constexpr int kBilinear = 1;

struct Filtered {
    uint32_t color; // 0x00RRGGBB
    uint32_t alpha;
};

// The four-tap fetch at a sample point (the pixel's u and v less half a texel).
Filtered BilinearFetch(const FillTexture& texture, int32_t sampleU, int32_t sampleV);

// The blends, field by field; p is the premultiplied source term 0x00RRGGBB.
uint32_t Blend(int format, uint32_t pixel, uint32_t alpha, uint32_t p);

// Fills one triangle as table entry `flags` (0-31) of the format's block does.
void DrawTriangle(int flags, int format, FillVertex* vertices, void* pixels, int pitch,
                  const FillTexture& texture, const FillColor& color);

// Draws a strip as the software strip drawer does, with its own clipping.
void DrawTriangleStrip(const TriVertex* vertices, int count, MemoryImage* texture, const Color& color,
                       const TRect<int>& clip, void* pixels, int pitch, int format, bool bilinear,
                       bool vertexColors);

} // namespace Reference
} // namespace Lume
