// The span routines of the 0x555 format, once per instruction set.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "raster/FillSpans555.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "raster/FillSpans-inl.h"

HWY_BEFORE_NAMESPACE();
namespace Lume::HWY_NAMESPACE {

void PlaceSpans555(SpanTable& table)
{
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    PlaceFormat<Format555>(table);
#else
    (void)table;
#endif
}

} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
