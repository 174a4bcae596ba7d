#include "raster/TexturedFill.h"
#include "raster/TexturedFillRoutine.h"

namespace Lume {

void PlacePointSampledFills(FillBlock& block, int formatCode, bool spans)
{
    PlaceTexturedFillsOfFormat<16, 18, 20, 22, 24, 26, 28, 30>(block, formatCode, spans);
}

} // namespace Lume
