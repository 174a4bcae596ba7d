#include "raster/TexturedFill.h"
#include "raster/TexturedFillRoutine.h"

namespace Lume {

void PlacePointSampledFills(FillBlock& block, int formatCode)
{
    PlaceTexturedFillsOfFormat<16, 18, 20, 22, 24, 26, 28, 30>(block, formatCode);
}

} // namespace Lume
