// Textured fills: point-sampled and bilinear, opaque or blended by the texels' alpha,
// optionally modulated by the draw colour, the vertex colour or both.
#pragma once

#include "raster/TriangleFillTable.h"

namespace Lume {

// Puts the format's point-sampled routines into entries 16, 18, 20, 22, 24, 26, 28 and 30.
// With spans set, the routines hand whole spans to the span routines of gSpanTable.
void PlacePointSampledFills(FillBlock& block, int formatCode, bool spans);

// Puts the format's bilinear routines into entries 17, 19, 21, 23, 25, 27, 29 and 31.
void PlaceBilinearFills(FillBlock& block, int formatCode, bool spans);

} // namespace Lume
