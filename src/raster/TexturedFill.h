// Textured fills: point-sampled and bilinear, opaque or blended by the texels' alpha,
// optionally modulated by the draw colour, the vertex colour or both.
#pragma once

#include <cstdint>

#include "raster/TriangleFillTable.h"

namespace Lume {

// Puts the format's point-sampled routines into entries 16, 18, 20, 22, 24, 26, 28 and 30.
// With spans set, the routines hand whole spans to the span routines of gSpanTable.
void PlacePointSampledFills(FillBlock& block, int formatCode, bool spans);

// Puts the format's bilinear routines into entries 17, 19, 21, 23, 25, 27, 29 and 31.
void PlaceBilinearFills(FillBlock& block, int formatCode, bool spans);

// Draws rows rows of count pixels, row r from firstPixel + r * pitch bytes on, as the point-sampled
// fill with alpha of a 32-bit format (entry 24, or 26 for a colour other than opaque white) draws
// the pixels of a span whose pixel i samples the centre of texel (column + i, row + r): by the
// routine the fill table holds for that entry, through its span routine where it draws with one.
// Every texel read must lie inside the texture. False, drawing nothing, for another format or
// where the table holds a routine of its own for the entry.
bool DrawPointSampledRows(int formatCode, const FillTexture& texture, const FillColor& color,
                          void* firstPixel, int pitch, int64_t count, int64_t rows, uint32_t column,
                          uint32_t row);

} // namespace Lume
