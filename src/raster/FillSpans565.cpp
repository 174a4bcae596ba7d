// The span routines of the 0x565 format, once per instruction set.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "raster/FillSpans565.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "raster/FillSpans-inl.h"

HWY_BEFORE_NAMESPACE();
namespace Lume::HWY_NAMESPACE {

void PlaceSpans565(SpanTable& table)
{
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    PlaceFormat<Format565>(table);
#else
    (void)table;
#endif
}

} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
