// The vertices and flags with which a memory image hands its matrix and
// textured-triangle blits to the software rasterizer.
#pragma once

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TriVertex.h"

#include <array>

namespace Lume {

class LumeMatrix3;
class MemoryImage;

// The rasterizer's pixel format for drawing into dest: 32 bits with alpha kept
// (0x8888), or with alpha written opaque (0x888) when dest is in forced mode and
// neither translucent nor transparent anywhere.
int RasterFormatFor(const MemoryImage& dest);

// The strip of a matrix blit: the corners of srcRect centred on the origin, in
// the order top-left, top-right, bottom-left, bottom-right, taken through the
// matrix's first two rows, moved to (x, y) and half a pixel up and left. Texture
// coordinates are the rectangle's edges as fractions of the texture's size;
// every colour is opaque white.
std::array<TriVertex, 4> MatrixBltStrip(const LumeMatrix3& matrix, float x, float y, const TRect<int>& srcRect,
                                        int textureWidth, int textureHeight);

// The matrix blit's strip drawn by copying rows, where that draws exactly what
// the rasterizer would: an opaque texture (no alpha, no transparent pixels),
// white opaque colour, no filter, a 32-bit destination, and the strip the
// source rectangle (inside the texture) moved by whole pixels. False, drawing
// nothing, in every other case. destWidth and destHeight bound the rows and
// columns written besides the clip.
bool CopyUnturnedOpaqueStrip(const std::array<TriVertex, 4>& strip, const MemoryImage& texture,
                             const TRect<int>& source, const TRect<int>& clip, const Color& color, bool bilinear,
                             void* pixels, int pitch, int pixelFormat, int destWidth, int destHeight);

// The matrix blit's strip drawn a row at a time by the point-sampled fill's own routine (its
// span routine where it has one), where that draws exactly what the rasterizer would: a texture
// with alpha or transparent pixels, no filter, a 32-bit destination, the fill table's own
// routine for the entry, and the strip the source rectangle (inside the texture) moved by whole
// pixels. Only the rows and columns of the texture's visible bounds (where it knows them) are
// drawn: a clear texel leaves its pixel as it is. False, drawing nothing, in every other case.
bool DrawUnturnedAlphaStrip(const std::array<TriVertex, 4>& strip, MemoryImage& texture,
                            const TRect<int>& source, const TRect<int>& clip, const Color& color,
                            bool bilinear, void* pixels, int pitch, int pixelFormat, int destWidth,
                            int destHeight);

// One triangle of a textured-triangle blit, moved by (tx, ty) without any
// half-pixel shift, and whether any of its corners carries a colour.
struct OffsetTriangle {
    std::array<TriVertex, 3> vertices;
    bool vertexColors;
};
OffsetTriangle OffsetTriangleBy(const TriVertex (&triangle)[3], float tx, float ty);

} // namespace Lume
