// The software rasterizer's entry point: draws a strip of float vertices, textured or not,
// clipped to a rectangle, into a 32- or 16-bit pixel buffer.
#pragma once

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "raster/ClipTriangle.h"

namespace Lume {

class MemoryImage;
struct FillTexture;

// The fill routines' record of image's texels (all but their address); false when the image is
// too large (or of negative size) to be addressed.
bool DescribeTexture(const MemoryImage& image, FillTexture* texture);

// Draws triangles (0,1,2), (1,3,2), (2,3,4), ... of the strip, each cut to the clip rectangle's
// pixels x .. x + width - 1, y .. y + height - 1 and filled as a fan through the fill table.
// The clip rectangle must lie inside the destination; nothing else is checked against it.
// texture may be null (untextured); drawMode is accepted and not used. Not reentrant on one
// thread: cut vertices live in a per-thread pool.
void SoftwareDrawTriangleStrip(const StripVertex* vertices, int count, MemoryImage* texture,
                               const Color* color, int drawMode, const TRect<int>* clipRect, void* pixels,
                               int pitch, int formatCode, bool bilinear, bool vertexColors);

} // namespace Lume
