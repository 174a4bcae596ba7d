/*
 * Places the textured fill routines of the odd entries 17 to 31 in a block.
 */
#include "raster/TexturedFill.h"
#include "raster/TexturedFillRoutine.h"

namespace Lume {

void PlaceBilinearFills(FillBlock& block, int formatCode, bool spans)
{
    PlaceTexturedFillsOfFormat<17, 19, 21, 23, 25, 27, 29, 31>(block, formatCode, spans);
}

} // namespace Lume
