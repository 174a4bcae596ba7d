// Chooses the span routines of the widest instruction set the processor has. Each format's
// routines are compiled in a source of their own (FillSpans<format>.cpp), for every instruction
// set, so that the builds run side by side.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "raster/FillSpans.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "raster/FillSpans.h"

HWY_BEFORE_NAMESPACE();
namespace Lume::HWY_NAMESPACE {

void PlaceSpans8888(SpanTable& table);
void PlaceSpans888(SpanTable& table);
void PlaceSpans565(SpanTable& table);
void PlaceSpans555(SpanTable& table);
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
BlendQuotientsFunc BlendQuotientsOfTarget();
#endif

const SpanTable* SpanTableOfTarget()
{
    // Plain scalar targets draw with the scalar routines; they get no table of their own.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    static const SpanTable table = [] {
        SpanTable t{};
        PlaceSpans8888(t);
        PlaceSpans888(t);
        PlaceSpans565(t);
        PlaceSpans555(t);
        t.blendQuotients = BlendQuotientsOfTarget();
        return t;
    }();
    return &table;
#else
    return nullptr;
#endif
}

} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lume {

HWY_EXPORT(SpanTableOfTarget);

const SpanTable* FastestSpanTable()
{
    return HWY_DYNAMIC_DISPATCH(SpanTableOfTarget)();
}

} // namespace Lume
#endif
