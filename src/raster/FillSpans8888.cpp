// The span routines of the 0x8888 format, once per instruction set.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "raster/FillSpans8888.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "raster/FillSpans-inl.h"

HWY_BEFORE_NAMESPACE();
namespace Lume::HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
namespace {

// The blend's quotients a vector at a time, as the blend divides: in 16-bit lanes where the
// vector has one divisor, else in float; a last partial vector is padded with its first divisor.
void BlendQuotients(const uint32_t* numerator, const uint32_t* divisor, uint32_t* quotient, size_t count)
{
    using namespace wide;
    const D d;
    const size_t lanes = hn::Lanes(d);
    const auto quotients = [&](V x, V y) {
        const uint32_t first = hn::GetLane(y);
        if (hn::AllTrue(d, hn::Eq(y, K(first))))
            return hn::BitCast(d, QuotientsByOne(hn::BitCast(D16x2(), hn::Min(x, K(0xFFFF))), first));
        return hn::Min(Quotient(x, Reciprocal(y)), K(255));
    };
    size_t i = 0;
    for (; i + lanes <= count; i += lanes)
        hn::StoreU(quotients(hn::LoadU(d, numerator + i), hn::LoadU(d, divisor + i)), d, quotient + i);
    if (i < count) {
        HWY_ALIGN uint32_t x[HWY_MAX_BYTES / sizeof(uint32_t)] = {};
        HWY_ALIGN uint32_t y[HWY_MAX_BYTES / sizeof(uint32_t)];
        std::fill(y, y + lanes, divisor[i]);
        std::copy(numerator + i, numerator + count, x);
        std::copy(divisor + i, divisor + count, y);
        hn::Store(quotients(hn::Load(d, x), hn::Load(d, y)), d, x);
        std::copy(x, x + (count - i), quotient + i);
    }
}

} // namespace

BlendQuotientsFunc BlendQuotientsOfTarget()
{
    return &BlendQuotients;
}
#endif

void PlaceSpans8888(SpanTable& table)
{
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    PlaceFormat<Format8888>(table);
#else
    (void)table;
#endif
}

} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
