// Untextured fills with a colour and alpha interpolated between the vertices, optionally
// combined with the draw colour, for all four destination formats.
#pragma once

#include "raster/FillTypes.h"
#include "raster/TriangleFillTable.h"

namespace Lume {

// Scales a, r, g, b of the three records in place by the draw colour: c * k / 256 in 16.16,
// truncated. The routines with vertex and draw colour do this once, before they walk.
void ScaleVertexColors(FillVertex* vertices, const FillColor& color);

// Puts the two Gouraud routines of the format into entries 4-7 and 12-15 of its block; with spans
// set, routines that hand whole spans to the span routines of gSpanTable.
void PlaceGouraudFills(FillBlock& block, int formatCode, bool spans);

} // namespace Lume
