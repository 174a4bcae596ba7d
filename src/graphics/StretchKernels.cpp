// Row routines of the filtered stretch, compiled for each instruction set; the widest one the
// processor has is chosen at run time. Each routine finishes the lanes that fill no whole vector
// with the same arithmetic in scalar code.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further instruction set, so it must name this
// very file; code outside the per-target namespace needs a guard against being defined twice.
#define HWY_TARGET_INCLUDE "graphics/StretchKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <atomic>
#include <cstring>

#include "graphics/StretchKernels.h"

#ifndef LUME_STRETCH_KERNELS_SCALAR
#define LUME_STRETCH_KERNELS_SCALAR
namespace Lume {
namespace {

// The scalar form of the composite: channel sums over 2^16 against the destination.
inline uint32_t CompositeSums(const int32_t* sums, uint32_t dest)
{
    // Channels run blue, green, red, alpha from index 0. Sums must be non-negative: this shift is
    // unsigned while the vector form's is signed.
    const auto high = [&](int c) { return uint32_t(sums[c]) >> 16; };
    const uint32_t alpha = high(3);
    if (alpha == 0)
        return dest;
    const uint32_t destAlpha = dest >> 24;
    const auto mix = [&](uint32_t source, int shift) {
        // Each term is truncated by itself, as in the vector form: source 200 at alpha 128 over
        // 100 gives 100 + 50 = 150. Alpha 255 does not copy the source: 255 over 0 gives 254.
        return (((source * alpha) >> 8) + ((((dest >> shift) & 0xFF) * (256 - alpha)) >> 8)) & 0xFF;
    };
    return ((destAlpha + (255 - destAlpha) * alpha / 255) << 24) | (mix(high(2), 16) << 16) |
           (mix(high(1), 8) << 8) | mix(high(0), 0);
}

} // namespace
} // namespace Lume
#endif

HWY_BEFORE_NAMESPACE();
namespace Lume::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

// One output's four channels at a time, in a 128-bit vector of 32-bit sums.
template <typename Channel> hn::Vec128<int32_t> ColumnSum(const Channel* values, const StretchTap* taps, uint32_t begin,
                                                          uint32_t end)
{
    const hn::Full128<int32_t> d;
    const hn::Simd<Channel, 4, 0> dc;
    auto sum = hn::Zero(d);
    for (uint32_t t = begin; t < end; ++t) {
        // A tap's index counts pixels, so index 3 loads values 12 to 15; an empty tap range leaves
        // the sum at zero.
        const auto channels = hn::PromoteTo(d, hn::LoadU(dc, values + size_t(taps[t].index) * 4));
        sum = hn::Add(sum, hn::Mul(channels, hn::Set(d, taps[t].weight)));
    }
    return sum;
}

// Output k uses taps first[k] up to but not including first[k + 1], so first needs outputs + 1
// entries. The narrowing saturates: a negative sum becomes 0 and one above 65535 becomes 65535.
void Columns8(const uint32_t* pixels, const StretchTap* taps, const uint32_t* first, size_t outputs, uint16_t* out)
{
    const hn::Simd<uint16_t, 4, 0> d16;
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (size_t k = 0; k < outputs; ++k)
        hn::StoreU(hn::DemoteTo(d16, ColumnSum(bytes, taps, first[k], first[k + 1])), d16, out + k * 4);
}

void Columns16(const uint16_t* values, const StretchTap* taps, const uint32_t* first, size_t outputs, int32_t* out)
{
    const hn::Full128<int32_t> d;
    for (size_t k = 0; k < outputs; ++k)
        hn::StoreU(ColumnSum(values, taps, first[k], first[k + 1]), d, out + k * 4);
}

// Both loops keep sums modulo 65536, so weights may total at most 257 for full-range input: 255 x
// 257 = 65535.
void Rows8(const uint8_t* const* rows, const uint16_t* weights, size_t count, size_t channels, uint16_t* out)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t lanes = hn::Lanes(d16);
    size_t i = 0;
    for (; i + lanes <= channels; i += lanes) {
        auto sum = hn::Zero(d16);
        for (size_t r = 0; r < count; ++r)
            sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d16, hn::LoadU(d8, rows[r] + i)), hn::Set(d16, weights[r])));
        hn::StoreU(sum, d16, out + i);
    }
    for (; i < channels; ++i) {
        uint32_t sum = 0;
        for (size_t r = 0; r < count; ++r)
            sum += uint32_t(rows[r][i]) * weights[r];
        out[i] = uint16_t(sum);
    }
}

// Non-negative weights may total at most 32768 for full-range values: 65535 x 32768 = 2147450880
// still fits a signed 32-bit sum.
void Rows16(const uint16_t* const* rows, const int32_t* weights, size_t count, size_t channels, int32_t* out)
{
    const hn::ScalableTag<int32_t> d32;
    const hn::Rebind<uint16_t, decltype(d32)> d16;
    const size_t lanes = hn::Lanes(d32);
    size_t i = 0;
    for (; i + lanes <= channels; i += lanes) {
        auto sum = hn::Zero(d32);
        for (size_t r = 0; r < count; ++r)
            sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d32, hn::LoadU(d16, rows[r] + i)), hn::Set(d32, weights[r])));
        hn::StoreU(sum, d32, out + i);
    }
    for (; i < channels; ++i) {
        int32_t sum = 0;
        for (size_t r = 0; r < count; ++r)
            sum += int32_t(rows[r][i]) * weights[r];
        out[i] = sum;
    }
}

// Each 128-bit block holds one pixel's four channels in 32-bit lanes. With alpha 0 the formulas
// give the destination back, so no pixel needs a test. Division by 255 of values up to 255 x 255
// is x * 32897 >> 23.
void Composite(const int32_t* sums, uint32_t* dest, size_t count)
{
    const hn::ScalableTag<int32_t> d32;
    const hn::Rebind<uint8_t, decltype(d32)> d8;
    // HWY_SCALAR has a single lane, which would make this 0 and the loop endless; the #if above
    // keeps that target out.
    const size_t pixels = hn::Lanes(d32) / 4;
    // True in lanes 3, 7, 11 and so on, where each pixel's alpha sits; the final select takes
    // newAlpha there and color elsewhere.
    const auto alphaLane = hn::Eq(hn::And(hn::Iota(d32, 0), hn::Set(d32, 3)), hn::Set(d32, 3));
    auto* bytes = reinterpret_cast<uint8_t*>(dest);
    size_t i = 0;
    for (; i + pixels <= count; i += pixels) {
        const auto source = hn::ShiftRight<16>(hn::LoadU(d32, sums + i * 4));
        const auto destination = hn::PromoteTo(d32, hn::LoadU(d8, bytes + i * 4));
        const auto alpha = hn::Broadcast<3>(source);
        const auto destAlpha = hn::Broadcast<3>(destination);
        const auto color = hn::Add(hn::ShiftRight<8>(hn::Mul(source, alpha)),
                                   hn::ShiftRight<8>(hn::Mul(destination, hn::Sub(hn::Set(d32, 256), alpha))));
        const auto cover = hn::Mul(hn::Sub(hn::Set(d32, 255), destAlpha), alpha);
        // Destination alpha 100 under source alpha 128: 155 x 128 = 19840, which scales to 77,
        // giving 177. The largest product, 65025 x 32897 = 2139127425, still fits 32 signed bits.
        const auto newAlpha = hn::Add(destAlpha, hn::ShiftRight<23>(hn::Mul(cover, hn::Set(d32, 32897))));
        hn::StoreU(hn::DemoteTo(d8, hn::IfThenElse(alphaLane, newAlpha, color)), d8, bytes + i * 4);
    }
    for (; i < count; ++i)
        dest[i] = CompositeSums(sums + i * 4, dest[i]);
}

const StretchKernels* KernelsOfTarget()
{
    static const StretchKernels kernels{Columns8, Columns16, Rows8, Rows16, Composite};
    return &kernels;
}

#else

const StretchKernels* KernelsOfTarget()
{
    // Null is also what StretchKernelsInUse returns for the scalar path, so callers meet one case.
    return nullptr;
}

#endif

} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lume {

// The dispatch table is made once, after every target's KernelsOfTarget has been compiled.
HWY_EXPORT(KernelsOfTarget);

const StretchKernels* FastestStretchKernels()
{
    return HWY_DYNAMIC_DISPATCH(KernelsOfTarget)();
}

namespace {
// Relaxed order is enough since the flag guards no other data; a table fetched before a change
// stays usable, being static.
std::atomic<bool> gScalarStretch{false};
} // namespace

void SetStretchPath(StretchPath path)
{
    gScalarStretch.store(path == StretchPath::kScalar, std::memory_order_relaxed);
}

const StretchKernels* StretchKernelsInUse()
{
    return gScalarStretch.load(std::memory_order_relaxed) ? nullptr : FastestStretchKernels();
}

} // namespace Lume
#endif
