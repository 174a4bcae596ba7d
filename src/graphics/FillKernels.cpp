// One-colour row fills, compiled for each instruction set; the widest one the processor has is
// chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "graphics/FillKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "graphics/FillKernels.h"
#include "graphics/PixelBlend.h"

HWY_BEFORE_NAMESPACE();
namespace Lume::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

// Over opaque pixels the rule needs no division: the alpha stays 255 and each channel becomes
// (d x (256 - a) + s x a) >> 8. Red and blue share one 32-bit product (each field's sum stays
// below 2^16, so neither carries into the other); green has its own. A vector that holds any
// pixel not opaque takes the scalar rule lane by lane.
size_t OverFill(uint32_t* dest, size_t count, uint32_t source, uint32_t alpha)
{
    const hn::ScalableTag<uint32_t> d;
    using V = hn::Vec<decltype(d)>;
    const size_t lanes = hn::Lanes(d);
    const V keep = hn::Set(d, 256 - alpha);
    const V redBlueDrawn = hn::Set(d, (source & 0x00FF00FFu) * alpha);
    const V greenDrawn = hn::Set(d, (source & 0x0000FF00u) * alpha);
    const V redBlueMask = hn::Set(d, 0x00FF00FFu);
    const V greenMask = hn::Set(d, 0x0000FF00u);
    const V opaque = hn::Set(d, 0xFF000000u);
    size_t j = 0;
    for (; j + lanes <= count; j += lanes) {
        uint32_t* const out = dest + j;
        const V before = hn::LoadU(d, out);
        if (!hn::AllTrue(d, hn::Eq(hn::And(before, opaque), opaque))) {
            for (size_t i = 0; i < lanes; ++i)
                out[i] = OverM1(out[i], source, alpha);
            continue;
        }
        const V redBlue = hn::And(
            hn::ShiftRight<8>(hn::Add(hn::Mul(hn::And(before, redBlueMask), keep), redBlueDrawn)), redBlueMask);
        const V green =
            hn::And(hn::ShiftRight<8>(hn::Add(hn::Mul(hn::And(before, greenMask), keep), greenDrawn)), greenMask);
        hn::StoreU(hn::Or(opaque, hn::Or(redBlue, green)), d, out);
    }
    return j;
}

OverFillRow OverFillOfTarget()
{
    return &OverFill;
}

#else

OverFillRow OverFillOfTarget()
{
    return nullptr;
}

#endif

} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lume {

HWY_EXPORT(OverFillOfTarget);

OverFillRow FastestOverFillRow()
{
    return HWY_DYNAMIC_DISPATCH(OverFillOfTarget)();
}

} // namespace Lume
#endif
