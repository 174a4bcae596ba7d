// Row routines of the transformed blits, compiled for each instruction set; the widest one the
// processor has is chosen at run time. The stretch's sums finish the lanes that fill no whole
// vector here; the rows of pixels leave them to the caller's scalar code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "graphics/BlitKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "graphics/BlitKernels.h"
#include "graphics/PixelBlend.h"

#ifndef LUME_BLIT_KERNELS_SCALAR
#define LUME_BLIT_KERNELS_SCALAR
namespace Lume {
namespace {

// The scalar form of the composite: a filtered pixel against the destination.
inline uint32_t CompositePixel(uint32_t sample, uint32_t dest)
{
    const auto high = [&](int c) { return (sample >> (8 * c)) & 0xFF; };
    const uint32_t alpha = high(3);
    if (alpha == 0)
        return dest;
    const uint32_t destAlpha = dest >> 24;
    const auto mix = [&](uint32_t source, int shift) {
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

// The horizontal pass, a vector of outputs at a time: each tap slot's pixels are widened to 16
// bits and added at their weights. The sums fit 16 bits, so no lane wraps. Columns within one
// vector of the slot's first (an enlargement's) come from one load, moved into place; others
// are gathered.
void Columns8(const uint32_t* pixels, size_t width, const int32_t* columns, const uint16_t* weights,
              size_t tapSlots, size_t stride, size_t outputs, uint16_t* out)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const hn::Repartition<int32_t, decltype(d8)> d32;
    const hn::RebindToUnsigned<decltype(d32)> du;
    const size_t perVector = hn::Lanes(d32);
    const auto* texels = reinterpret_cast<const int32_t*>(pixels);
    for (size_t k = 0; k < outputs; k += perVector) {
        auto sum = hn::Zero(d16);
        for (size_t t = 0; t < tapSlots; ++t) {
            const size_t at = t * stride + k;
            const auto column = hn::LoadU(d32, columns + at);
            const int32_t first = columns[at];
            const auto offset = hn::BitCast(du, hn::Sub(column, hn::Set(d32, first)));
            const bool near = size_t(first) + perVector <= width &&
                              hn::AllTrue(du, hn::Lt(offset, hn::Set(du, uint32_t(perVector))));
            const auto texel = near ? hn::TableLookupLanes(hn::LoadU(d32, texels + first),
                                                           hn::IndicesFromVec(d32, hn::BitCast(d32, offset)))
                                    : hn::GatherIndex(d32, texels, column);
            sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d16, hn::BitCast(d8, texel)), hn::LoadU(d16, weights + at * 4)));
        }
        hn::StoreU(sum, d16, out + k * 4);
    }
}

// The composite on 16-bit lanes, four to a pixel: the channels that source and destination pixels
// over them become. With alpha 0 the formulas give the destination back, so no pixel needs a test.
// Division by 255 of values up to 255 x 255 is (x + 1 + (x >> 8)) >> 8.
template <class D16>
HWY_INLINE hn::Vec<D16> CompositeLanes(D16 d16, hn::Vec<D16> source, hn::Vec<D16> destination)
{
    const hn::Repartition<uint8_t, D16> d8;
    const auto k = [&](uint16_t value) { return hn::Set(d16, value); };
    const auto alphaLane = hn::Eq(hn::And(hn::Iota(d16, 0), k(3)), k(3));
    // Lane 3 of each pixel in all four of its lanes: bytes 6 and 7 of each 8, within 128-bit blocks.
    alignas(16) static constexpr uint8_t kAlphaBytes[16] = {6,  7,  6,  7,  6,  7,  6,  7,
                                                            14, 15, 14, 15, 14, 15, 14, 15};
    const auto alpha =
        hn::BitCast(d16, hn::TableLookupBytes(hn::BitCast(d8, source), hn::LoadDup128(d8, kAlphaBytes)));
    const auto color = hn::Add(hn::ShiftRight<8>(hn::Mul(source, alpha)),
                               hn::ShiftRight<8>(hn::Mul(destination, hn::Sub(k(256), alpha))));
    // Over opaque pixels (a screen's) the alpha stays 255; every channel is 255 at most, so the
    // alpha lanes take it by an or.
    const hn::Repartition<uint64_t, D16> d64;
    const auto alpha255 = hn::Set(d64, uint64_t(0xFF) << 48);
    if (hn::AllFalse(d64, hn::Lt(hn::BitCast(d64, destination), alpha255)))
        return hn::Or(color, hn::BitCast(d16, alpha255));
    // Only the alpha lanes of these are kept, where the destination's lane is its alpha.
    const auto cover = hn::Mul(hn::Sub(k(255), destination), alpha);
    const auto newAlpha =
        hn::Add(destination, hn::ShiftRight<8>(hn::Add(hn::Add(cover, k(1)), hn::ShiftRight<8>(cover))));
    return hn::IfThenElse(alphaLane, newAlpha, color);
}

// Filtered pixels of alpha 255 cover whatever lies under them: the composite makes each channel
// c into (c x 255) >> 8, that is c - 1 (0 for 0), and the alpha 255, without the destination.
// Opaque pictures (backgrounds, a sprite's middle) draw this way without reading it.
template <class D16> HWY_INLINE bool AllOpaque(D16 d16, hn::Vec<D16> source)
{
    const hn::Repartition<uint64_t, D16> d64;
    return hn::AllFalse(d64, hn::Lt(hn::BitCast(d64, source), hn::Set(d64, uint64_t(0xFF) << 48)));
}

template <class D16> HWY_INLINE hn::Vec<D16> OpaqueLanes(D16 d16, hn::Vec<D16> source)
{
    const hn::Repartition<uint64_t, D16> d64;
    return hn::Or(hn::SaturatedSub(source, hn::Set(d16, uint16_t(1))),
                  hn::BitCast(d16, hn::Set(d64, uint64_t(0xFF) << 48)));
}

// 16-bit lanes of channels up to 255 as bytes.
template <class D8, class V> HWY_INLINE void StoreBytes(D8 d8, V channels, uint8_t* to)
{
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<hn::DFromV<V>>(), channels)), d8, to);
}

// Two 32-bit sums of 16-bit parts, (high, low) + (high2, low2), carrying out of the low part.
template <class V> HWY_INLINE void AddWithCarry(V& high, V& low, V high2, V low2)
{
    const hn::DFromV<V> d;
    const V sum = hn::Add(low, low2);
    high = hn::Sub(hn::Add(high, high2), hn::VecFromMask(d, hn::Lt(sum, low)));
    low = sum;
}

// The rows of pixels are drawn in whole vectors and, on targets whose masked loads and stores
// touch no memory past the lanes they keep, their tail as one more vector: a sprite's rows are
// mostly tail, and a padded copy of it costs more than its pixels (its small stores stall the
// vector load that reads them back).
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
constexpr bool kMaskedTails = true;
#else
constexpr bool kMaskedTails = false;
#endif

// Where the vectors of a row of count pixels stop.
template <class D> HWY_INLINE size_t RowEnd(D d, size_t count)
{
    return kMaskedTails ? count : count / hn::Lanes(d) * hn::Lanes(d);
}

// The left pixels from p on, up to a vector.
template <class D> HWY_INLINE hn::Vec<D> LoadPart(D d, const hn::TFromD<D>* p, size_t left)
{
    return left >= hn::Lanes(d) ? hn::LoadU(d, p) : hn::MaskedLoad(hn::FirstN(d, left), d, p);
}

template <class D> HWY_INLINE void StorePart(hn::Vec<D> v, D d, hn::TFromD<D>* p, size_t left)
{
    if (left >= hn::Lanes(d))
        hn::StoreU(v, d, p);
    else
        hn::BlendedStore(v, hn::FirstN(d, left), d, p);
}

// A vector of filtered pixels, in 16-bit lanes four to a pixel, as bytes to samples (which has
// room for the whole vector) or composited over dest, of which only the first n pixels are
// touched.
template <class D16>
HWY_INLINE void PutPixels(D16 d16, hn::Vec<D16> high, uint32_t* samples, uint32_t* dest, size_t n)
{
    const hn::Rebind<uint8_t, D16> d8;
    const hn::Repartition<uint32_t, decltype(d8)> d32;
    if (!dest) {
        StoreBytes(d8, high, reinterpret_cast<uint8_t*>(samples));
        return;
    }
    // Pixels of alpha 0 leave the destination as it is: a vector of them draws nothing.
    const hn::Repartition<uint64_t, D16> d64;
    if (hn::AllTrue(d64, hn::Lt(hn::BitCast(d64, high), hn::Set(d64, uint64_t(1) << 48))))
        return;
    if (n >= hn::Lanes(d32)) {
        auto* const bytes = reinterpret_cast<uint8_t*>(dest);
        if (AllOpaque(d16, high))
            StoreBytes(d8, OpaqueLanes(d16, high), bytes);
        else
            StoreBytes(d8, CompositeLanes(d16, high, hn::PromoteTo(d16, hn::LoadU(d8, bytes))), bytes);
        return;
    }
    if constexpr (kMaskedTails) {
        const auto keep = hn::FirstN(d32, n);
        const auto before = hn::PromoteTo(d16, hn::BitCast(d8, hn::MaskedLoad(keep, d32, dest)));
        const auto after = hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<D16>(), CompositeLanes(d16, high, before)));
        hn::BlendedStore(hn::BitCast(d32, after), keep, d32, dest);
    } else {
        constexpr size_t kMostPerVector = 64;
        static_assert(HWY_MAX_BYTES / 8 <= kMostPerVector);
        uint32_t copy[kMostPerVector];
        std::memcpy(copy, dest, n * sizeof(uint32_t));
        auto* const bytes = reinterpret_cast<uint8_t*>(copy);
        StoreBytes(d8, CompositeLanes(d16, high, hn::PromoteTo(d16, hn::LoadU(d8, bytes))), bytes);
        std::memcpy(dest, copy, n * sizeof(uint32_t));
    }
}

// Columns start[j] + 2p and the next, for the outputs j of one vector, one to a 128-bit block,
// summed over the rows.
template <class D16>
HWY_INLINE hn::Vec<D16> PairColumns(D16 d16, const uint32_t* const* rows, const uint16_t* rowWeights,
                                    size_t rowCount, const int32_t* start, size_t p, bool contiguous)
{
    const hn::Rebind<uint8_t, D16> d8;
    const hn::Repartition<int64_t, decltype(d8)> d64;
    const hn::Rebind<int32_t, decltype(d64)> d32;
    auto column = hn::Zero(d16);
    if (contiguous) {
        // The outputs' pairs follow one another: one load.
        for (size_t r = 0; r < rowCount; ++r) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(rows[r] + start[0]);
            column = hn::Add(column, hn::Mul(hn::PromoteTo(d16, hn::LoadU(d8, bytes)), hn::Set(d16, rowWeights[r])));
        }
        return column;
    }
    const auto offsets =
        hn::ShiftLeft<2>(hn::Add(hn::PromoteTo(d64, hn::LoadU(d32, start)), hn::Set(d64, int64_t(2 * p))));
    for (size_t r = 0; r < rowCount; ++r) {
        const auto pixels = hn::GatherOffset(d64, reinterpret_cast<const int64_t*>(rows[r]), offsets);
        column = hn::Add(column, hn::Mul(hn::PromoteTo(d16, hn::BitCast(d8, pixels)), hn::Set(d16, rowWeights[r])));
    }
    return column;
}

// One destination row of a reduction, from 8-bit pixels, on 16-bit lanes. A column's sum over the
// rows fits 16 bits (the row weights add up to 256 at most); each column sum times its weight (up
// to 257) is kept as a high and a low 16-bit part, and the parts are added with the carry, which
// gives the upper halves of the 32-bit sums exactly. Two vectors at a time with one output to a
// 128-bit block, the two columns of a pair in its two halves; the halves of both vectors are then
// added into one vector of whole pixels, in order.
void ReduceRow(const uint32_t* const* rows, const uint16_t* rowWeights, size_t rowCount, const int32_t* start,
               const int32_t* run, const uint16_t* weights, size_t pairs, size_t outputs, size_t stride,
               uint32_t* samples, uint32_t* dest)
{
    const hn::ScalableTag<uint16_t> d16;
    using V = hn::Vec<decltype(d16)>;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const hn::Repartition<uint64_t, decltype(d16)> dPixels;
    const size_t half = hn::Lanes(d16) / 8;
    const size_t perStep = 2 * half;
    const auto even = [&](V b, V a) {
        return hn::BitCast(d16, hn::ConcatEven(dPixels, hn::BitCast(dPixels, b), hn::BitCast(dPixels, a)));
    };
    const auto odd = [&](V b, V a) {
        return hn::BitCast(d16, hn::ConcatOdd(dPixels, hn::BitCast(dPixels, b), hn::BitCast(dPixels, a)));
    };
    // The commonest reduction, by up to 2 in both directions: two rows, one pair, whole vectors
    // of pairs that follow one another.
    const V weight0 = hn::Set(d16, rowCount == 2 ? rowWeights[0] : 0);
    const V weight1 = hn::Set(d16, rowCount == 2 ? rowWeights[1] : 0);
    const auto twoRows = [&](size_t from) {
        const auto* row0 = reinterpret_cast<const uint8_t*>(rows[0] + from);
        const auto* row1 = reinterpret_cast<const uint8_t*>(rows[1] + from);
        return hn::Add(hn::Mul(hn::PromoteTo(d16, hn::LoadU(d8, row0)), weight0),
                       hn::Mul(hn::PromoteTo(d16, hn::LoadU(d8, row1)), weight1));
    };
    for (size_t k = 0; k < outputs; k += perStep) {
        const bool contiguous = pairs == 1 && run[k] >= int32_t(perStep);
        V highA;
        V lowA;
        V highB;
        V lowB;
        if (contiguous && rowCount == 2) {
            const V columnA = twoRows(size_t(start[k]));
            const V columnB = twoRows(size_t(start[k]) + 2 * half);
            const V weightA = hn::LoadU(d16, weights + k * 8);
            const V weightB = hn::LoadU(d16, weights + (k + half) * 8);
            highA = hn::MulHigh(columnA, weightA);
            lowA = hn::Mul(columnA, weightA);
            highB = hn::MulHigh(columnB, weightB);
            lowB = hn::Mul(columnB, weightB);
        } else {
            highA = lowA = highB = lowB = hn::Zero(d16);
        }
        for (size_t p = 0; p < pairs && !(contiguous && rowCount == 2); ++p) {
            const V columnA = PairColumns(d16, rows, rowWeights, rowCount, start + k, p, contiguous);
            const V columnB = PairColumns(d16, rows, rowWeights, rowCount, start + k + half, p, contiguous);
            const V weightA = hn::LoadU(d16, weights + (p * stride + k) * 8);
            const V weightB = hn::LoadU(d16, weights + (p * stride + k + half) * 8);
            AddWithCarry(highA, lowA, hn::MulHigh(columnA, weightA), hn::Mul(columnA, weightA));
            AddWithCarry(highB, lowB, hn::MulHigh(columnB, weightB), hn::Mul(columnB, weightB));
        }
        V high = even(highB, highA);
        V low = even(lowB, lowA);
        AddWithCarry(high, low, odd(highB, highA), odd(lowB, lowA));
        PutPixels(d16, high, samples + k, dest ? dest + k : nullptr, outputs - k);
    }
}

// One destination row of a reduction by exactly 2 both ways, every pixel of each 2 x 2 block
// weighed alike: the block's channel sums fit 16 bits, and the upper half of sum times weight is
// what the pairs of ReduceRow give for those weights. The two pixels of each column pair lie in
// neighbouring 64-bit lanes, one pixel of 16-bit channels to a lane; even and odd lanes added
// give the outputs in order.
template <bool kComposite>
void HalveRowOf(const uint32_t* row0, const uint32_t* row1, uint16_t weight, size_t outputs, uint32_t* out)
{
    const hn::ScalableTag<uint16_t> d16;
    using V = hn::Vec<decltype(d16)>;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const hn::Repartition<uint64_t, decltype(d16)> dPixels;
    const size_t perVector = hn::Lanes(d16) / 4;
    const V w = hn::Set(d16, weight);
    const auto wide = [&](const uint32_t* pixels) {
        return hn::PromoteTo(d16, hn::LoadU(d8, reinterpret_cast<const uint8_t*>(pixels)));
    };
    size_t k = 0;
    for (; k + perVector <= outputs; k += perVector) {
        const uint32_t* const top = row0 + 2 * k;
        const uint32_t* const bottom = row1 + 2 * k;
        const auto first = hn::BitCast(dPixels, hn::Add(wide(top), wide(bottom)));
        const auto second = hn::BitCast(dPixels, hn::Add(wide(top + perVector), wide(bottom + perVector)));
        const V sum = hn::Add(hn::BitCast(d16, hn::ConcatEven(dPixels, second, first)),
                              hn::BitCast(d16, hn::ConcatOdd(dPixels, second, first)));
        const V high = hn::MulHigh(sum, w);
        auto* const bytes = reinterpret_cast<uint8_t*>(out + k);
        if constexpr (kComposite) {
            if (AllOpaque(d16, high))
                StoreBytes(d8, OpaqueLanes(d16, high), bytes);
            else
                StoreBytes(d8, CompositeLanes(d16, high, hn::PromoteTo(d16, hn::LoadU(d8, bytes))), bytes);
        } else
            StoreBytes(d8, high, bytes);
    }
    for (; k < outputs; ++k) {
        uint32_t sample = 0;
        for (int c = 0; c < 4; ++c) {
            const auto channel = [&](uint32_t pixel) { return (pixel >> (8 * c)) & 0xFF; };
            const uint32_t sum = channel(row0[2 * k]) + channel(row0[2 * k + 1]) + channel(row1[2 * k]) +
                                 channel(row1[2 * k + 1]);
            sample |= ((sum * weight) >> 16) << (8 * c);
        }
        out[k] = kComposite ? CompositePixel(sample, out[k]) : sample;
    }
}

void HalveRow(const uint32_t* row0, const uint32_t* row1, uint16_t weight, size_t outputs, uint32_t* samples,
              uint32_t* dest)
{
    if (dest)
        HalveRowOf<true>(row0, row1, weight, outputs, dest);
    else
        HalveRowOf<false>(row0, row1, weight, outputs, samples);
}

// x / y truncated, for x below 2^24 and y in 1..256: the float quotient is off by less than one,
// and the remainder puts it right.
template <class D, class V> HWY_INLINE V Quotient(D d, V x, V y)
{
    const hn::Rebind<float, D> df;
    const V estimate = hn::ConvertTo(d, hn::Div(hn::ConvertTo(df, x), hn::ConvertTo(df, y)));
    const V remainder = hn::Sub(x, hn::Mul(estimate, y));
    const V up = hn::VecFromMask(d, hn::Gt(remainder, hn::Sub(y, hn::Set(d, 1)))); // -1 where remainder >= y
    const V down = hn::VecFromMask(d, hn::Lt(remainder, hn::Zero(d)));             // -1 where remainder < 0
    return hn::Add(hn::Sub(estimate, up), down);
}

// The vertical pass of the rows-first stretch and its pixels at once: the 32-bit sums are kept
// as high and low 16-bit parts, as ReduceRow keeps them, and the high parts are the channels. A
// last vector that passes the outputs composites a copy of the destination pixels it covers. Two
// rows (every enlargement's) have a loop of their own.
template <bool kComposite>
void SumRowsOf(const uint16_t* const* rows, const uint16_t* weights, size_t count, size_t outputs, uint32_t* out)
{
    const hn::ScalableTag<uint16_t> d16;
    using V = hn::Vec<decltype(d16)>;
    const size_t perVector = hn::Lanes(d16) / 4;
    const auto draw = [&](size_t k, V high) {
        PutPixels(d16, high, out + k, kComposite ? out + k : nullptr, outputs - k);
    };
    if (count == 2) {
        const uint16_t* const row0 = rows[0];
        const uint16_t* const row1 = rows[1];
        const V weight0 = hn::Set(d16, weights[0]);
        const V weight1 = hn::Set(d16, weights[1]);
        for (size_t k = 0; k < outputs; k += perVector) {
            const V channels0 = hn::LoadU(d16, row0 + k * 4);
            const V channels1 = hn::LoadU(d16, row1 + k * 4);
            V high = hn::MulHigh(channels0, weight0);
            V low = hn::Mul(channels0, weight0);
            AddWithCarry(high, low, hn::MulHigh(channels1, weight1), hn::Mul(channels1, weight1));
            draw(k, high);
        }
        return;
    }
    for (size_t k = 0; k < outputs; k += perVector) {
        V high = hn::Zero(d16);
        V low = hn::Zero(d16);
        for (size_t r = 0; r < count; ++r) {
            const V channels = hn::LoadU(d16, rows[r] + k * 4);
            const V weight = hn::Set(d16, weights[r]);
            AddWithCarry(high, low, hn::MulHigh(channels, weight), hn::Mul(channels, weight));
        }
        draw(k, high);
    }
}

void SumRows(const uint16_t* const* rows, const uint16_t* weights, size_t count, size_t outputs, uint32_t* samples,
             uint32_t* dest)
{
    if (dest)
        SumRowsOf<true>(rows, weights, count, outputs, dest);
    else
        SumRowsOf<false>(rows, weights, count, outputs, samples);
}

// Two vectors of 16-bit lanes holding bytes (every lane at most 255) as one vector of bytes, low
// first. The lanes are packed as they are, without the masking that a general narrowing needs.
template <class D16>
HWY_INLINE hn::Vec<hn::Repartition<uint8_t, D16>> BytesOf(D16 d16, hn::Vec<D16> low, hn::Vec<D16> high)
{
    const hn::Repartition<uint8_t, D16> d8;
#if HWY_TARGET == HWY_AVX3
    (void)d16;
    const __m512i packed = _mm512_packus_epi16(low.raw, high.raw);
    return hn::Vec<decltype(d8)>{_mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed)};
#elif HWY_TARGET == HWY_AVX2
    (void)d16;
    return hn::Vec<decltype(d8)>{_mm256_permute4x64_epi64(_mm256_packus_epi16(low.raw, high.raw), 0xD8)};
#else
    return hn::ConcatEven(d8, hn::BitCast(d8, high), hn::BitCast(d8, low));
#endif
}

// The destination rows of an enlargement that lie between the same two source rows, drawn
// together: each vector of the two rows' channel sums is read once for all of them, a vector of
// them whose pixels are clear in both rows is passed over for all of them (every weighted sum of
// it is clear), and each destination row takes two vectors of pixels with one load and one
// store. The last pixels, short of two vectors, go through SumRowsOf row by row.
void SumRowPairs(const uint16_t* row0, const uint16_t* row1, const uint16_t* weights0,
                 const uint16_t* weights1, size_t rowCount, size_t outputs, uint32_t* dest, size_t destStride)
{
    const hn::ScalableTag<uint16_t> d16;
    using V = hn::Vec<decltype(d16)>;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const hn::Repartition<uint8_t, decltype(d16)> dBytes;
    const hn::Repartition<uint64_t, decltype(d16)> d64;
    const size_t perVector = hn::Lanes(d16) / 4;
    const size_t step = 2 * perVector;
    const auto clearPixels = [&](V channels) {
        return hn::AllTrue(d64, hn::Lt(hn::BitCast(d64, channels), hn::Set(d64, uint64_t(1) << 48)));
    };
    size_t k = 0;
    for (; k + step <= outputs; k += step) {
        const V first0 = hn::LoadU(d16, row0 + k * 4);
        const V second0 = hn::LoadU(d16, row0 + (k + perVector) * 4);
        const V first1 = hn::LoadU(d16, row1 + k * 4);
        const V second1 = hn::LoadU(d16, row1 + (k + perVector) * 4);
        if (clearPixels(hn::Or(hn::Or(first0, second0), hn::Or(first1, second1))))
            continue;
        for (size_t r = 0; r < rowCount; ++r) {
            const V weight0 = hn::Set(d16, weights0[r]);
            const V weight1 = hn::Set(d16, weights1[r]);
            V first = hn::MulHigh(first0, weight0);
            V firstLow = hn::Mul(first0, weight0);
            AddWithCarry(first, firstLow, hn::MulHigh(first1, weight1), hn::Mul(first1, weight1));
            V second = hn::MulHigh(second0, weight0);
            V secondLow = hn::Mul(second0, weight0);
            AddWithCarry(second, secondLow, hn::MulHigh(second1, weight1), hn::Mul(second1, weight1));
            auto* const bytes = reinterpret_cast<uint8_t*>(dest + r * destStride + k);
            if (AllOpaque(d16, first) && AllOpaque(d16, second)) {
                hn::StoreU(BytesOf(d16, OpaqueLanes(d16, first), OpaqueLanes(d16, second)), dBytes, bytes);
                continue;
            }
            const V firstDrawn = CompositeLanes(d16, first, hn::PromoteTo(d16, hn::LoadU(d8, bytes)));
            const V secondDrawn =
                CompositeLanes(d16, second, hn::PromoteTo(d16, hn::LoadU(d8, bytes + perVector * 4)));
            hn::StoreU(BytesOf(d16, firstDrawn, secondDrawn), dBytes, bytes);
        }
    }
    if (k == outputs)
        return;
    const uint16_t* const rows[2] = {row0 + k * 4, row1 + k * 4};
    for (size_t r = 0; r < rowCount; ++r) {
        const uint16_t weights[2] = {weights0[r], weights1[r]};
        SumRowsOf<true>(rows, weights, 2, outputs - k, dest + r * destStride + k);
    }
}

// The normal rule in one form for every colour: a channel c is first scaled to (c * pre) >> 8 and
// then weighted by w * post; white has pre and post 256, a grey tint k pre k for red and blue and
// post k for green, any other tint post k per channel. Red and green are truncated once after
// adding the destination's share, blue before. Division by 255 of values up to 255 x 255 is
// (x * 32897) >> 23. The constants are made once for a look.
template <class D> class OverRule {
public:
    using V = hn::Vec<D>;

    OverRule(D d, const BlitLook& look) : mD(d)
    {
        const bool grey = !look.white && look.red == look.green && look.green == look.blue;
        int32_t pre[3] = {256, 256, 256};
        int32_t post[3] = {256, 256, 256};
        if (grey) {
            pre[0] = pre[2] = post[1] = int32_t(look.red);
        } else if (!look.white) {
            post[0] = int32_t(look.red);
            post[1] = int32_t(look.green);
            post[2] = int32_t(look.blue);
        }
        for (int c = 0; c < 3; ++c) {
            mPre[c] = hn::Set(d, pre[c]);
            mPost[c] = hn::Set(d, post[c]);
        }
        mColorAlpha = hn::Set(d, look.white ? 255 : int32_t(look.colorAlpha));
        // The same factors for pairs of 16-bit lanes, red with blue and alpha with green (alpha's
        // lane unused). A channel's post is applied as the upper half of a product with post << 8,
        // or, where it is 256, by taking the channel as it is (its mask).
        const auto pair = [](int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | uint32_t(low)); };
        const auto shifted = [](int32_t factor) { return factor == 256 ? 0 : factor << 8; };
        const auto whole = [](int32_t factor) { return factor == 256 ? 0xFFFF : 0; };
        mPreRedBlue = hn::Set(d, pair(pre[0], pre[2]));
        mPreGreen = hn::Set(d, pre[1]);
        mPostRedBlue = hn::Set(d, pair(shifted(post[0]), shifted(post[2])));
        mPostGreen = hn::Set(d, shifted(post[1]));
        mWholeRedBlue = hn::Set(d, pair(whole(post[0]), whole(post[2])));
        mWholeGreen = hn::Set(d, whole(post[1]));
    }

    // The texels' weight: 0 where they leave the destination as it is.
    V Weight(V texel) const { return Div255(hn::Mul(Top(texel), mColorAlpha)); }

    V Draw(V texel, V a, V before) const
    {
        const D d = mD;
        const auto k = [&](int32_t value) { return hn::Set(d, value); };
        const auto channel = [&](V pixel, int shift) { return hn::And(hn::ShiftRightSame(pixel, shift), k(0xFF)); };
        const V destAlpha = Top(before);
        const auto opaqueDest = hn::Eq(destAlpha, k(255));
        if (hn::AllTrue(d, opaqueDest))
            return DrawOverOpaque(texel, a, before);
        const V alpha = hn::IfThenElse(opaqueDest, k(255),
                                       hn::Add(destAlpha, Div255(hn::Mul(hn::Sub(k(255), destAlpha), a))));
        const V weight = hn::AllTrue(d, opaqueDest)
                             ? a
                             : hn::IfThenElse(opaqueDest, a, Quotient(d, hn::Mul(a, k(255)), hn::Max(alpha, k(1))));
        const V keep = hn::Sub(k(256), weight);
        const auto source = [&](int c, int shift) {
            return hn::Mul(hn::Mul(hn::ShiftRight<8>(hn::Mul(channel(texel, shift), mPre[c])), weight), mPost[c]);
        };
        const V red = hn::ShiftRight<8>(hn::Add(hn::ShiftRight<8>(source(0, 16)), hn::Mul(channel(before, 16), keep)));
        const V green = hn::ShiftRight<8>(hn::Add(hn::ShiftRight<8>(source(1, 8)), hn::Mul(channel(before, 8), keep)));
        const V blue = hn::Add(hn::ShiftRight<16>(source(2, 0)), hn::ShiftRight<8>(hn::Mul(channel(before, 0), keep)));
        const V blended =
            hn::Or(hn::Or(hn::ShiftLeft<24>(alpha), hn::ShiftLeft<16>(hn::And(red, k(0xFF)))),
                   hn::Or(hn::ShiftLeft<8>(hn::And(green, k(0xFF))), hn::And(blue, k(0xFF))));
        return hn::IfThenElse(hn::Eq(a, hn::Zero(d)), before, blended);
    }

private:
    // Over opaque pixels the weight is a and the alpha stays 255; each channel is worked on in a
    // 16-bit lane, red with blue and alpha with green in one 32-bit lane, and every step fits:
    // the texel's scaled channel s = (c x pre) >> 8 is at most 255 (c x pre at most 255 x 256),
    // s x a at most 255 x 255, its post share y = (s x a x post) >> 8 at most 255 a and the kept
    // share d x (256 - a) at most 255 (256 - a), so y plus it stays below 2^16. Red and green are
    // then (y + kept) >> 8 and blue (y >> 8) + (kept >> 8); a of 0 gives the destination back.
    V DrawOverOpaque(V texel, V a, V before) const
    {
        const D d = mD;
        const hn::Repartition<uint16_t, D> d16;
        const auto k = [&](uint32_t value) { return hn::Set(d, int32_t(value)); };
        const auto as16 = [&](V x) { return hn::BitCast(d16, x); };
        const auto as32 = [&](hn::Vec<decltype(d16)> x) { return hn::BitCast(d, x); };
        const V lowBytes = k(0x00FF00FF);
        const auto a16 = as16(hn::Or(a, hn::ShiftLeft<16>(a)));
        const auto keep16 = hn::Sub(hn::Set(d16, uint16_t(256)), a16);
        const auto drawn = [&](V channels, V pre, V post, V whole) {
            const auto x = hn::Mul(hn::ShiftRight<8>(hn::Mul(as16(channels), as16(pre))), a16);
            return hn::Or(hn::MulHigh(x, as16(post)), hn::And(x, as16(whole)));
        };
        const auto redBlue = drawn(hn::And(texel, lowBytes), mPreRedBlue, mPostRedBlue, mWholeRedBlue);
        const auto green = drawn(hn::And(hn::ShiftRight<8>(texel), lowBytes), mPreGreen, mPostGreen, mWholeGreen);
        const auto redBlueKept = hn::Mul(as16(hn::And(before, lowBytes)), keep16);
        const auto greenKept = hn::Mul(as16(hn::And(hn::ShiftRight<8>(before), lowBytes)), keep16);
        const V red = hn::And(hn::ShiftRight<8>(as32(hn::Add(redBlue, redBlueKept))), k(0x00FF0000));
        const V greenOut = hn::And(as32(hn::Add(green, greenKept)), k(0xFF00));
        const V blue = hn::Add(hn::And(hn::ShiftRight<8>(as32(redBlue)), k(0xFF)),
                               hn::And(hn::ShiftRight<8>(as32(redBlueKept)), k(0xFF)));
        return hn::Or(hn::Or(k(0xFF000000u), red), hn::Or(greenOut, blue));
    }

    V Top(V pixel) const
    {
        const hn::RebindToUnsigned<D> du;
        return hn::BitCast(mD, hn::ShiftRight<24>(hn::BitCast(du, pixel)));
    }
    V Div255(V x) const { return hn::ShiftRight<23>(hn::Mul(x, hn::Set(mD, 32897))); }

    D mD;
    V mPre[3];
    V mPost[3];
    V mColorAlpha;
    V mPreRedBlue;
    V mPreGreen;
    V mPostRedBlue;
    V mPostGreen;
    V mWholeRedBlue;
    V mWholeGreen;
};

// The additive rule in one form: red and green add (c * k * a) >> 16, blue ((b * k) >> 8) * a >> 8,
// with k 256 for white or the tint's channel times its alpha / 255, and a the source's alpha, or
// 256 for a source without alpha; each sum is clamped at 255 and the destination keeps its alpha.
// The constants are made once for a look. Each channel is worked on in a 16-bit lane, red with
// blue and alpha with green in one 32-bit lane (alpha's factor 0): c * k is at most 255 x 256, the
// added share its upper half times a (blue's with its low byte cleared first) and at most 255.
template <class D> class AddRule {
public:
    using V = hn::Vec<D>;

    AddRule(D d, const BlitLook& look) : mD(d)
    {
        const auto tint = [&](uint32_t c) { return look.white ? 256u : c * look.colorAlpha / 255; };
        mRedBlue = hn::Set(d, int32_t(tint(look.red) << 16 | tint(look.blue)));
        mGreen = hn::Set(d, int32_t(tint(look.green)));
        // The largest of the alpha and this is the source's weight.
        mLeast = hn::Set(d, look.sourceHasAlpha ? 0 : 256);
    }

    // The texels' weight: 0 where they leave the destination as it is.
    V Weight(V texel) const
    {
        const hn::RebindToUnsigned<D> du;
        return hn::Max(hn::BitCast(mD, hn::ShiftRight<24>(hn::BitCast(du, texel))), mLeast);
    }

    V Draw(V texel, V a, V before) const
    {
        const D d = mD;
        const hn::Repartition<uint16_t, D> d16;
        const auto k = [&](uint32_t value) { return hn::Set(d, int32_t(value)); };
        const auto as16 = [&](V x) { return hn::BitCast(d16, x); };
        const V lowBytes = k(0x00FF00FF);
        const auto a16 = as16(hn::Or(a, hn::ShiftLeft<16>(a)));
        const auto most = hn::Set(d16, uint16_t(255));
        const auto sum = [&](V channels, V tint, V kept, V destination) {
            const auto added = hn::MulHigh(hn::And(hn::Mul(as16(channels), as16(tint)), as16(kept)), a16);
            return hn::BitCast(d, hn::Min(hn::Add(as16(destination), added), most));
        };
        const V redBlue = sum(hn::And(texel, lowBytes), mRedBlue, k(0xFFFFFF00u), hn::And(before, lowBytes));
        const V alphaGreen = sum(hn::And(hn::ShiftRight<8>(texel), lowBytes), mGreen, k(0xFFFFFFFFu),
                                 hn::And(hn::ShiftRight<8>(before), lowBytes));
        return hn::Or(redBlue, hn::ShiftLeft<8>(alphaGreen));
    }

private:
    D mD;
    V mRedBlue;
    V mGreen;
    V mLeast;
};

template <class Rule> size_t BlendRowBy(uint32_t* dest, const uint32_t* pixels, size_t count, const Rule& rule)
{
    const hn::ScalableTag<int32_t> d;
    const size_t lanes = hn::Lanes(d);
    const auto* texels = reinterpret_cast<const int32_t*>(pixels);
    const size_t end = RowEnd(d, count);
    size_t j = 0;
    for (; j < end; j += lanes) {
        const auto texel = LoadPart(d, texels + j, count - j);
        const auto before = LoadPart(d, reinterpret_cast<const int32_t*>(dest + j), count - j);
        StorePart(rule.Draw(texel, rule.Weight(texel), before), d, reinterpret_cast<int32_t*>(dest + j), count - j);
    }
    return std::min(j, count);
}

size_t BlendRow(uint32_t* dest, const uint32_t* pixels, size_t count, const BlitLook& look)
{
    const hn::ScalableTag<int32_t> d;
    return look.additive ? BlendRowBy(dest, pixels, count, AddRule(d, look))
                         : BlendRowBy(dest, pixels, count, OverRule(d, look));
}

// Opaque texels over opaque pixels by the normal white rule, a byte a channel: the weight is 255,
// so red and green become (d + 255 s) >> 8, which is s - 1 where d < s and s otherwise, and blue
// (s x 255) >> 8, which is s - 1 where 0 < s (the same with d taken as 0); the alpha stays 255.
template <class D> HWY_INLINE hn::Vec<D> OpaqueOverOpaque(D d, hn::Vec<D> texel, hn::Vec<D> before)
{
    const hn::Repartition<uint8_t, D> d8;
    const auto source = hn::BitCast(d8, texel);
    const auto under =
        hn::BitCast(d8, hn::Or(hn::And(before, hn::Set(d, 0x00FFFF00)), hn::Set(d, int32_t(0xFF000000u))));
    return hn::BitCast(d, hn::Add(source, hn::VecFromMask(d8, hn::Lt(under, source))));
}

// The nearest stretch's rule for one vector of texels over the pixels from dest on, in rows rows
// destStride pixels apart that take the same texels.
template <class D>
HWY_INLINE void NearestOver(D d, hn::Vec<D> texel, uint32_t* dest, size_t destStride, size_t rows)
{
    using V = hn::Vec<D>;
    const hn::RebindToUnsigned<D> du;
    const auto k = [&](int32_t value) { return hn::Set(d, value); };
    const auto channel = [&](V pixel, int shift) {
        return hn::And(hn::ShiftRightSame(pixel, shift), k(0xFF));
    };
    const auto top = [&](V pixel) { return hn::BitCast(d, hn::ShiftRight<24>(hn::BitCast(du, pixel))); };
    const V a = top(texel);
    // Clear texels leave the destination as it is.
    if (hn::AllTrue(d, hn::Eq(a, hn::Zero(d))))
        return;
    const bool opaqueTexels = hn::AllTrue(d, hn::Eq(a, k(255)));
    // Over opaque pixels: the alpha stays 255, red and green become (d x (256 - a) + s x a) >> 8
    // and blue the two products shifted apart and added. Each pixel's red and blue, and its alpha
    // and green, are multiplied as pairs of 16-bit lanes (every sum fits); alpha 0 gives the
    // destination back. The texels' own products serve every row.
    const auto d16 = hn::Repartition<uint16_t, decltype(d)>();
    const auto pairs = [&](V x, V y) {
        return hn::BitCast(d, hn::Mul(hn::BitCast(d16, x), hn::BitCast(d16, y)));
    };
    const V lowBytes = k(0x00FF00FF);
    const V a16 = hn::Or(a, hn::ShiftLeft<16>(a));
    const V keep16 = hn::Sub(k(0x01000100), a16);
    const V redBlueDrawn = pairs(hn::And(texel, lowBytes), a16);
    const V alphaGreenDrawn = pairs(hn::And(hn::ShiftRight<8>(texel), lowBytes), a16);
    // One row's opaque pixels, loaded already, and where they go back.
    const auto overOpaque = [&](int32_t* out, V before) {
        if (opaqueTexels) {
            hn::StoreU(OpaqueOverOpaque(d, texel, before), d, out);
            return;
        }
        const V redBlueKept = pairs(hn::And(before, lowBytes), keep16);
        const V alphaGreenKept = pairs(hn::And(hn::ShiftRight<8>(before), lowBytes), keep16);
        const V red = hn::And(hn::ShiftRight<8>(hn::Add(redBlueKept, redBlueDrawn)), k(0x00FF0000));
        const V green = hn::And(hn::Add(alphaGreenKept, alphaGreenDrawn), k(0xFF00));
        const V blue = hn::Add(hn::And(hn::ShiftRight<8>(redBlueKept), k(0xFF)),
                               hn::And(hn::ShiftRight<8>(redBlueDrawn), k(0xFF)));
        hn::StoreU(hn::Or(hn::Or(k(int32_t(0xFF000000u)), red), hn::Or(green, blue)), d, out);
    };
    // One row's pixels, loaded already, and where they go back.
    const auto draw = [&](int32_t* out, V before) {
        const V destAlpha = top(before);
        if (hn::AllTrue(d, hn::Eq(destAlpha, k(255)))) {
            overOpaque(out, before);
            return;
        }
        // Over a destination that keeps its alpha: an opaque one takes the source's alpha as the
        // weight; any other gets alpha da + (255 - da) a / 255 and weight 255 a / alpha.
        const auto opaqueDest = hn::Eq(destAlpha, k(255));
        const V mixedAlpha =
            hn::Add(destAlpha, hn::ShiftRight<23>(hn::Mul(hn::Mul(hn::Sub(k(255), destAlpha), a), k(32897))));
        const V alpha = hn::IfThenElse(opaqueDest, k(255), mixedAlpha);
        const V weight =
            hn::AllTrue(d, opaqueDest)
                ? a
                : hn::IfThenElse(opaqueDest, a, Quotient(d, hn::Mul(a, k(255)), hn::Max(alpha, k(1))));
        const V keep = hn::Sub(k(256), weight);
        const auto mix = [&](int shift) {
            return hn::ShiftRight<8>(
                hn::Add(hn::Mul(channel(before, shift), keep), hn::Mul(channel(texel, shift), weight)));
        };
        const V blue = hn::Add(hn::ShiftRight<8>(hn::Mul(channel(before, 0), keep)),
                               hn::ShiftRight<8>(hn::Mul(channel(texel, 0), weight)));
        const V blended =
            hn::Or(hn::Or(hn::ShiftLeft<24>(alpha), hn::ShiftLeft<16>(hn::And(mix(16), k(0xFF)))),
                   hn::Or(hn::ShiftLeft<8>(hn::And(mix(8), k(0xFF))), hn::And(blue, k(0xFF))));
        hn::StoreU(hn::IfThenElse(hn::Eq(a, hn::Zero(d)), before, blended), d, out);
    };
    // The rows that take this source row take these texels. Rows a page apart can look alike to
    // the processor's check of loads against the stores before them, so that a load waits for the
    // store above it: four rows are loaded before any of them is stored (a wide enlargement draws
    // about a tenth faster so). Where all four are opaque, one test says so.
    const auto row = [&](size_t r) { return reinterpret_cast<int32_t*>(dest + r * destStride); };
    size_t r = 0;
    for (; r + 4 <= rows; r += 4) {
        const V before0 = hn::LoadU(d, row(r));
        const V before1 = hn::LoadU(d, row(r + 1));
        const V before2 = hn::LoadU(d, row(r + 2));
        const V before3 = hn::LoadU(d, row(r + 3));
        const V common = hn::And(hn::And(before0, before1), hn::And(before2, before3));
        if (hn::AllTrue(d, hn::Eq(top(common), k(255)))) {
            overOpaque(row(r), before0);
            overOpaque(row(r + 1), before1);
            overOpaque(row(r + 2), before2);
            overOpaque(row(r + 3), before3);
            continue;
        }
        draw(row(r), before0);
        draw(row(r + 1), before1);
        draw(row(r + 2), before2);
        draw(row(r + 3), before3);
    }
    for (; r < rows; ++r)
        draw(row(r), hn::LoadU(d, row(r)));
}

size_t NearestRow(uint32_t* dest, size_t destStride, size_t rows, const uint32_t* source, size_t width,
                  const int32_t* columns, size_t count)
{
    const hn::ScalableTag<int32_t> d;
    using V = hn::Vec<decltype(d)>;
    const hn::RebindToUnsigned<decltype(d)> du;
    const size_t lanes = hn::Lanes(d);
    const auto k = [&](int32_t value) { return hn::Set(d, value); };
    const auto* texels = reinterpret_cast<const int32_t*>(source);
    size_t j = 0;
    for (; j + lanes <= count; j += lanes) {
        // Columns within one vector of the first (an enlargement) come from one load, moved
        // into place; others are gathered.
        const V column = hn::LoadU(d, columns + j);
        const int32_t first = columns[j];
        const auto offset = hn::BitCast(du, hn::Sub(column, k(first)));
        const bool near =
            size_t(first) + lanes <= width && hn::AllTrue(du, hn::Lt(offset, hn::Set(du, uint32_t(lanes))));
        // Columns within two vectors of the first (a reduction by up to 2) come from two loads.
        const bool twoNear = !near && size_t(first) + 2 * lanes <= width &&
                             hn::AllTrue(du, hn::Lt(offset, hn::Set(du, uint32_t(2 * lanes))));
        V texel;
        if (near) {
            texel = hn::TableLookupLanes(hn::LoadU(d, texels + first), hn::IndicesFromVec(d, hn::BitCast(d, offset)));
        } else if (twoNear) {
            const auto inVector = hn::IndicesFromVec(d, hn::BitCast(d, hn::And(offset, hn::Set(du, uint32_t(lanes - 1)))));
            texel = hn::IfThenElse(hn::RebindMask(d, hn::Lt(offset, hn::Set(du, uint32_t(lanes)))),
                                   hn::TableLookupLanes(hn::LoadU(d, texels + first), inVector),
                                   hn::TableLookupLanes(hn::LoadU(d, texels + first + lanes), inVector));
        } else {
            texel = hn::GatherIndex(d, texels, column);
        }
        NearestOver(d, texel, dest + j, destStride, rows);
    }
    return j;
}

// Prefetches, as data read only once, each cache line of the bytes from offset to offset + bytes
// after next that lies below limit.
HWY_INLINE void PrefetchOnce(const char* next, size_t offset, size_t bytes, size_t limit)
{
    constexpr size_t kLine = 64;
    if (offset + bytes <= limit) {
        for (size_t at = 0; at < bytes; at += kLine)
            __builtin_prefetch(next + offset + at, 0, 0);
    } else {
        for (size_t at = offset; at < offset + bytes && at < limit; at += kLine)
            __builtin_prefetch(next + at, 0, 0);
    }
}

// nearestRow for one row that takes every other texel from source on: pixel j takes source[2 j],
// where 2 j is below texels. Along the way the bytes from ahead on (the next row's texels,
// aheadBytes of them) are prefetched, a cache line for each one read here, as data read only
// once. Opaque texels over opaque pixels (a background reduced onto a screen) are drawn two
// vectors a step under one test of both (a screen reduced by two draws about a twentieth faster
// so than a vector a step); a pair that is not all opaque, and the last vector, go a vector at a
// time, opaque over opaque tested first.
size_t NearestHalfRow(uint32_t* dest, const uint32_t* source, size_t texels, size_t count, const void* ahead,
                      size_t aheadBytes)
{
    const hn::ScalableTag<int32_t> d;
    using V = hn::Vec<decltype(d)>;
    const size_t lanes = hn::Lanes(d);
    const auto* from = reinterpret_cast<const int32_t*>(source);
    const auto* next = static_cast<const char*>(ahead);
    auto* const to = reinterpret_cast<int32_t*>(dest);
    const V opaque = hn::Set(d, int32_t(0xFF000000u));
    const auto texelsAt = [&](size_t j) HWY_ATTR {
        return hn::ConcatEven(d, hn::LoadU(d, from + 2 * j + lanes), hn::LoadU(d, from + 2 * j));
    };
    const auto allOpaque = [&](V pixels) HWY_ATTR {
        return hn::AllTrue(d, hn::Eq(hn::And(pixels, opaque), opaque));
    };
    const size_t vectorBytes = 2 * lanes * sizeof(uint32_t);
    // Where the whole vectors end: at count pixels, or before the one that would read texels.
    const size_t end = std::min(count, texels / 2) / lanes * lanes;
    size_t j = 0;
    while (j < end) {
        for (; j + 2 * lanes <= end; j += 2 * lanes) {
            PrefetchOnce(next, 2 * j * sizeof(uint32_t), 2 * vectorBytes, aheadBytes);
            const V texel0 = texelsAt(j);
            const V texel1 = texelsAt(j + lanes);
            const V before0 = hn::LoadU(d, to + j);
            const V before1 = hn::LoadU(d, to + j + lanes);
            if (!allOpaque(hn::And(hn::And(texel0, before0), hn::And(texel1, before1))))
                break;
            hn::StoreU(OpaqueOverOpaque(d, texel0, before0), d, to + j);
            hn::StoreU(OpaqueOverOpaque(d, texel1, before1), d, to + j + lanes);
        }
        for (const size_t stop = std::min(j + 2 * lanes, end); j < stop; j += lanes) {
            PrefetchOnce(next, 2 * j * sizeof(uint32_t), vectorBytes, aheadBytes);
            const V texel = texelsAt(j);
            const V before = hn::LoadU(d, to + j);
            if (allOpaque(hn::And(texel, before)))
                hn::StoreU(OpaqueOverOpaque(d, texel, before), d, to + j);
            else
                NearestOver(d, texel, dest + j, 0, 1);
        }
    }
    return j;
}

// The rotated blit's normal white rule on the lanes of d: the bilinear sample of the four texels
// (top left, top right, bottom left, bottom right) with their 16-bit weights, premultiplied and
// drawn over the straight-alpha pixels before.
template <class D>
HWY_INLINE hn::Vec<D> BilinearOver(D d, const hn::Vec<D>* texel, const hn::Vec<D>* weight, hn::Vec<D> before)
{
    using V = hn::Vec<D>;
    const hn::RebindToUnsigned<D> du;
    const auto k = [&](int32_t value) { return hn::Set(d, value); };
    const auto channel = [&](V pixel, int shift) { return hn::And(hn::ShiftRightSame(pixel, shift), k(0xFF)); };
    const auto top = [&](V pixel) { return hn::BitCast(d, hn::ShiftRight<24>(hn::BitCast(du, pixel))); };
    V coverage = hn::Zero(d);
    V red = hn::Zero(d);
    V green = hn::Zero(d);
    V blue = hn::Zero(d);
    for (int i = 0; i < 4; ++i) {
        const V a = hn::ShiftRight<16>(hn::Mul(weight[i], top(texel[i])));
        coverage = hn::Add(coverage, a);
        red = hn::Add(red, hn::Mul(a, channel(texel[i], 16)));
        green = hn::Add(green, hn::Mul(a, channel(texel[i], 8)));
        blue = hn::Add(blue, hn::Mul(a, channel(texel[i], 0)));
    }
    red = hn::ShiftRight<8>(red);
    green = hn::ShiftRight<8>(green);
    blue = hn::ShiftRight<8>(blue);
    const V opaque = hn::Or(hn::Or(k(int32_t(0xFF000000u)), hn::ShiftLeft<16>(hn::And(red, k(0xFF)))),
                            hn::Or(hn::ShiftLeft<8>(hn::And(green, k(0xFF))), hn::And(blue, k(0xFF))));
    // Premultiplied source over the straight-alpha destination.
    const V destAlpha = top(before);
    const V destWeight = hn::Sub(k(256), coverage);
    const V alpha = hn::Sub(k(256), hn::ShiftRight<8>(hn::Mul(hn::Sub(k(256), destAlpha), destWeight)));
    const auto mixed = [&](V source, int shift) {
        const V numerator = hn::Add(hn::Mul(hn::ShiftRight<8>(hn::Mul(channel(before, shift), destAlpha)), destWeight),
                                    hn::ShiftLeft<8>(source));
        return hn::ShiftLeftSame(hn::And(Quotient(d, numerator, alpha), k(0xFF)), shift);
    };
    const V blended = hn::Or(hn::Or(hn::ShiftLeft<24>(hn::Sub(alpha, k(1))), mixed(red, 16)),
                             hn::Or(mixed(green, 8), mixed(blue, 0)));
    const V drawn = hn::IfThenElse(hn::Gt(coverage, k(250)), opaque, blended);
    return hn::IfThenElse(hn::Eq(coverage, hn::Zero(d)), before, drawn);
}

size_t RotatedRow(uint32_t* dest, size_t count, const uint32_t* pixels, int32_t stride, int32_t u, int32_t v,
                  int32_t su, int32_t sv)
{
    const hn::ScalableTag<int32_t> d;
    using V = hn::Vec<decltype(d)>;
    const size_t lanes = hn::Lanes(d);
    const auto k = [&](int32_t value) { return hn::Set(d, value); };
    const auto* texels = reinterpret_cast<const int32_t*>(pixels);
    const hn::RebindToUnsigned<decltype(d)> du;
    // Unsigned 32-bit products shifted down 16 bits.
    const auto productHigh = [&](V a, V b) {
        return hn::BitCast(d, hn::ShiftRight<16>(hn::Mul(hn::BitCast(du, a), hn::BitCast(du, b))));
    };
    V us = hn::Add(k(u), hn::Mul(hn::Iota(d, 0), k(su)));
    V vs = hn::Add(k(v), hn::Mul(hn::Iota(d, 0), k(sv)));
    const V uStep = k(int32_t(int64_t(su) * int64_t(lanes)));
    const V vStep = k(int32_t(int64_t(sv) * int64_t(lanes)));
    size_t j = 0;
    for (; j + lanes <= count; j += lanes, us = hn::Add(us, uStep), vs = hn::Add(vs, vStep)) {
        const V fu = hn::Add(hn::And(us, k(0xFFFE)), k(1));
        const V fv = hn::Add(hn::And(vs, k(0xFFFE)), k(1));
        const V gu = hn::Sub(k(0x10000), fu);
        const V gv = hn::Sub(k(0x10000), fv);
        const V index = hn::Add(hn::Mul(hn::ShiftRight<16>(vs), k(stride)), hn::ShiftRight<16>(us));
        const V texel[4] = {hn::GatherIndex(d, texels, index),
                            hn::GatherIndex(d, texels, hn::Add(index, k(1))),
                            hn::GatherIndex(d, texels, hn::Add(index, k(stride))),
                            hn::GatherIndex(d, texels, hn::Add(index, k(stride + 1)))};
        const V weight[4] = {productHigh(gu, gv), productHigh(fu, gv), productHigh(gu, fv),
                             productHigh(fu, fv)};
        auto* const out = reinterpret_cast<int32_t*>(dest + j);
        hn::StoreU(BilinearOver(d, texel, weight, hn::LoadU(d, out)), d, out);
    }
    return j;
}

// The rotated row when the source moves by one whole pixel a column along its row: every pixel
// has the same four weights and its texels follow one another, so they are loaded, not gathered.
// Over opaque destination pixels the rule needs no division: the new alpha is 255 and each
// channel ((d x 255) >> 8) x (256 - coverage) >> 8, that is (d - 1, or 0 for 0) x (256 -
// coverage) >> 8, plus the sample's channel. There the channels are worked on as pairs of 16-bit
// lanes, red with blue and alpha with green: a texel's coverage (weight x alpha) >> 16 is the upper
// half of a 16-bit product, and every coverage-weighted channel and their sums fit 16 bits (the
// coverages add up to 255 at most). Vectors with a destination pixel that is not opaque are drawn
// by the general rule.
size_t UprightRow(uint32_t* dest, size_t count, const uint32_t* row0, const uint32_t* row1, uint32_t fu,
                  uint32_t fv)
{
    const hn::ScalableTag<int32_t> d;
    using V = hn::Vec<decltype(d)>;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Repartition<uint16_t, decltype(d)> d16;
    const size_t lanes = hn::Lanes(d);
    const auto k = [&](uint32_t value) { return hn::Set(d, int32_t(value)); };
    const auto top = [&](V pixel) { return hn::BitCast(d, hn::ShiftRight<24>(hn::BitCast(du, pixel))); };
    const auto pairs = [&](V x, V y) {
        return hn::BitCast(d, hn::Mul(hn::BitCast(d16, x), hn::BitCast(d16, y)));
    };
    const auto pairsHigh = [&](V x, V y) {
        return hn::BitCast(d, hn::MulHigh(hn::BitCast(d16, x), hn::BitCast(d16, y)));
    };
    const auto pairsDown = [&](V x) { return hn::BitCast(d, hn::ShiftRight<8>(hn::BitCast(d16, x))); };
    const V lowBytes = k(0x00FF00FF);
    // Red and blue, or alpha and green, each pair in the low bytes of two 16-bit lanes, made back
    // into a pixel of alpha 255 (alpha and green's upper lane is dropped).
    const auto opaquePixel = [&](V redBlue, V alphaGreen) {
        return hn::Or(hn::Or(redBlue, hn::ShiftLeft<8>(alphaGreen)), k(0xFF000000u));
    };
    const uint32_t gu = 0x10000 - fu;
    const uint32_t gv = 0x10000 - fv;
    const uint32_t weights[4] = {(gu * gv) >> 16, (fu * gv) >> 16, (gu * fv) >> 16, (fu * fv) >> 16};
    V weight[4];
    V weightPair[4];
    // An opaque texel's coverage in both lanes; these add up to more than 250, as the weights add up
    // to 0x10000 less at most 3.
    V opaqueCoverage[4];
    for (int i = 0; i < 4; ++i) {
        weight[i] = k(weights[i]);
        weightPair[i] = k(weights[i] * 0x10001u);
        opaqueCoverage[i] = k(((weights[i] * 255) >> 16) * 0x10001u);
    }
    // A texel's alpha in the low byte of both its 16-bit lanes: one byte shuffle.
    const hn::Repartition<uint8_t, decltype(d)> d8;
    alignas(16) static constexpr uint8_t kAlphaPairs[16] = {3,  0x80, 3,  0x80, 7,  0x80, 7,  0x80,
                                                            11, 0x80, 11, 0x80, 15, 0x80, 15, 0x80};
    const auto alphaBytes = hn::LoadDup128(d8, kAlphaPairs);
    const auto* const top0 = reinterpret_cast<const int32_t*>(row0);
    const auto* const top1 = reinterpret_cast<const int32_t*>(row1);
    // The tail, where the target masks loads and stores, is one more vector whose lanes past the
    // row read clear texels over opaque pixels and store nothing.
    const size_t end = RowEnd(d, count);
    size_t j = 0;
    for (; j < end; j += lanes) {
        const size_t left = count - j;
        const V texel[4] = {LoadPart(d, top0 + j, left), LoadPart(d, top0 + j + 1, left),
                            LoadPart(d, top1 + j, left), LoadPart(d, top1 + j + 1, left)};
        // Clear texels all round leave the destination as it is.
        const V anyAlpha = hn::And(hn::Or(hn::Or(texel[0], texel[1]), hn::Or(texel[2], texel[3])), k(0xFF000000u));
        if (hn::AllTrue(d, hn::Eq(anyAlpha, hn::Zero(d))))
            continue;
        auto* const out = reinterpret_cast<int32_t*>(dest + j);
        V redBlue = hn::Zero(d);
        V alphaGreen = hn::Zero(d);
        // Opaque texels all round: the sample replaces the destination.
        const V allAlpha = hn::And(hn::And(hn::And(texel[0], texel[1]), hn::And(texel[2], texel[3])), k(0xFF000000u));
        if (hn::AllTrue(d, hn::Eq(allAlpha, k(0xFF000000u)))) {
            for (int i = 0; i < 4; ++i) {
                redBlue = hn::Add(redBlue, pairs(hn::And(texel[i], lowBytes), opaqueCoverage[i]));
                alphaGreen = hn::Add(alphaGreen, pairs(pairsDown(texel[i]), opaqueCoverage[i]));
            }
            StorePart(opaquePixel(pairsDown(redBlue), pairsDown(alphaGreen)), d, out, left);
            continue;
        }
        const V before = left >= lanes ? hn::LoadU(d, out)
                                       : hn::IfThenElse(hn::FirstN(d, left), hn::MaskedLoad(hn::FirstN(d, left), d, out),
                                                        k(0xFF000000u));
        if (!hn::AllTrue(d, hn::Eq(top(before), k(255)))) {
            StorePart(BilinearOver(d, texel, weight, before), d, out, left);
            continue;
        }
        V coverage = hn::Zero(d);
        for (int i = 0; i < 4; ++i) {
            const V alphaPair = hn::BitCast(d, hn::TableLookupBytesOr0(hn::BitCast(d8, texel[i]), alphaBytes));
            const V texelCoverage = pairsHigh(weightPair[i], alphaPair);
            coverage = hn::Add(coverage, texelCoverage);
            redBlue = hn::Add(redBlue, pairs(hn::And(texel[i], lowBytes), texelCoverage));
            alphaGreen = hn::Add(alphaGreen, pairs(pairsDown(texel[i]), texelCoverage));
        }
        const V sampleRedBlue = pairsDown(redBlue);
        const V sampleAlphaGreen = pairsDown(alphaGreen);
        const V keep = hn::Sub(k(0x01000100), coverage);
        const auto kept = [&](V channels) {
            const V less = hn::BitCast(d, hn::SaturatedSub(hn::BitCast(d16, channels), hn::Set(d16, uint16_t(1))));
            return pairsDown(pairs(less, keep));
        };
        const V mixed = opaquePixel(hn::Add(kept(hn::And(before, lowBytes)), sampleRedBlue),
                                    hn::Add(kept(pairsDown(before)), sampleAlphaGreen));
        const V drawn =
            hn::IfThenElse(hn::Gt(coverage, k(250 * 0x10001u)), opaquePixel(sampleRedBlue, sampleAlphaGreen), mixed);
        StorePart(hn::IfThenElse(hn::Eq(coverage, hn::Zero(d)), before, drawn), d, out, left);
    }
    return std::min(j, count);
}

// The nearest-pixel stretch in a look's rule, a vector of columns at a time: how its texels are
// fetched (one load moved into place for an enlargement, two for a reduction by up to 2, else a
// gather) is worked out once for all rows, and each row then fetches them from its own source row
// and blends them at once. Vectors of texels that leave the destination as it is are skipped. A
// tail shorter than a vector goes through masked loads and stores where the target has them that
// touch no memory past it, else through a copy of its pixels; its spare lanes take the tail's
// first column and an opaque destination pixel.
template <class Rule>
HWY_INLINE void NearestBlendRowsBy(uint32_t* dest, size_t destStride, size_t rowCount, const uint32_t* source,
                                   size_t width, const uint32_t* rows, const int32_t* columns, size_t count,
                                   const Rule& rule)
{
    const hn::ScalableTag<int32_t> d;
    using V = hn::Vec<decltype(d)>;
    const hn::RebindToUnsigned<decltype(d)> du;
    static_assert(hn::MaxLanes(decltype(d)()) <= kPadStep);
    const size_t lanes = hn::Lanes(d);
    const auto* texels = reinterpret_cast<const int32_t*>(source);
    for (size_t j = 0; j < count; j += lanes) {
        const size_t left = std::min(lanes, count - j);
        const int32_t first = columns[j];
        V column;
        if (left == lanes) {
            column = hn::LoadU(d, columns + j);
        } else if (kMaskedTails) {
            // A masked load, not a copy: the copy's small stores stall the load that reads it back.
            const auto part = hn::FirstN(d, left);
            column = hn::IfThenElse(part, hn::MaskedLoad(part, d, columns + j), hn::Set(d, first));
        } else {
            HWY_ALIGN int32_t copy[kPadStep];
            std::fill(copy, copy + kPadStep, first);
            CopyFew(copy, columns + j, left);
            column = hn::Load(d, copy);
        }
        const auto offset = hn::BitCast(du, hn::Sub(column, hn::Set(d, first)));
        // The texels from the first column to the end of the source row: where they are fewer
        // than the loads take, the loads are masked to them (on targets whose masked loads touch
        // nothing past), so that narrow sources too are fetched by a load and not a gather.
        const size_t ahead = width - size_t(first);
        const bool near = (kMaskedTails || lanes <= ahead) &&
                          hn::AllTrue(du, hn::Lt(offset, hn::Set(du, uint32_t(lanes))));
        const bool twoNear = !near && (kMaskedTails || 2 * lanes <= ahead) &&
                             hn::AllTrue(du, hn::Lt(offset, hn::Set(du, uint32_t(2 * lanes))));
        const auto inVector =
            hn::IndicesFromVec(d, hn::BitCast(d, hn::And(offset, hn::Set(du, uint32_t(lanes - 1)))));
        const auto lower = hn::RebindMask(d, hn::Lt(offset, hn::Set(du, uint32_t(lanes))));
        const auto tail = hn::FirstN(d, left);
        // The tail's spare lanes hold opaque pixels, so that over an opaque destination its vector
        // takes the rule's opaque form.
        const V spare = hn::IfThenZeroElse(tail, hn::Set(d, int32_t(0xFF000000u)));
        // The row loop for one way of fetching and one way of storing, so that neither is tested
        // again on every row.
        const auto drawRows = [&](auto fetch, auto store) HWY_ATTR {
            constexpr int kFetch = decltype(fetch)::value;
            constexpr int kStore = decltype(store)::value;
            for (size_t i = 0; i < rowCount; ++i) {
                const int32_t* const line = texels + size_t(rows[i]) * width;
                V texel;
                if constexpr (kFetch == 0) {
                    texel = hn::TableLookupLanes(LoadPart(d, line + first, ahead), inVector);
                } else if constexpr (kFetch == 1) {
                    texel = hn::IfThenElse(
                        lower, hn::TableLookupLanes(LoadPart(d, line + first, ahead), inVector),
                        hn::TableLookupLanes(LoadPart(d, line + first + lanes, ahead - lanes), inVector));
                } else {
                    texel = hn::GatherIndex(d, line, column);
                }
                const V a = rule.Weight(texel);
                if (hn::AllTrue(d, hn::Eq(a, hn::Zero(d))))
                    continue;
                auto* const out = reinterpret_cast<int32_t*>(dest + i * destStride + j);
                if constexpr (kStore == 0) {
                    hn::StoreU(rule.Draw(texel, a, hn::LoadU(d, out)), d, out);
                } else if constexpr (kStore == 1) {
                    const V before = hn::Or(hn::MaskedLoad(tail, d, out), spare);
                    hn::BlendedStore(rule.Draw(texel, a, before), tail, d, out);
                } else {
                    HWY_ALIGN int32_t copy[kPadStep];
                    std::fill(copy, copy + kPadStep, int32_t(0xFF000000u));
                    CopyFew(copy, out, left);
                    hn::Store(rule.Draw(texel, a, hn::Load(d, copy)), d, copy);
                    CopyFew(out, copy, left);
                }
            }
        };
        const auto withStore = [&](auto fetch) HWY_ATTR {
            if (left == lanes)
                drawRows(fetch, std::integral_constant<int, 0>());
            else if constexpr (kMaskedTails)
                drawRows(fetch, std::integral_constant<int, 1>());
            else
                drawRows(fetch, std::integral_constant<int, 2>());
        };
        if (near)
            withStore(std::integral_constant<int, 0>());
        else if (twoNear)
            withStore(std::integral_constant<int, 1>());
        else
            withStore(std::integral_constant<int, 2>());
    }
}

void NearestBlendRows(uint32_t* dest, size_t destStride, size_t rowCount, const uint32_t* source, size_t width,
                      const uint32_t* rows, const int32_t* columns, size_t count, const BlitLook& look)
{
    const hn::ScalableTag<int32_t> d;
    if (look.additive)
        NearestBlendRowsBy(dest, destStride, rowCount, source, width, rows, columns, count, AddRule(d, look));
    else
        NearestBlendRowsBy(dest, destStride, rowCount, source, width, rows, columns, count, OverRule(d, look));
}

#if HWY_TARGET == HWY_AVX3
// PaletteRow 64 pixels at a time by byte permutes, where the processor has them (the gather costs
// several times as much): the table is split into planes of its words' bytes, four registers a
// plane, and each plane looked up by the indices in two-register halves. The indices are first
// put in the order that makes the interleaving of the four bytes (within 128-bit blocks) come out
// as consecutive pixels. Highway has no byte lookup in a 256-byte table, so this is written in
// the processor's own operations.
__attribute__((target("avx512vbmi"))) size_t PaletteRowBytePlanes(uint32_t* dest, const uint8_t* indices,
                                                                  const uint32_t* table, size_t count,
                                                                  uint32_t set)
{
    if (count < 64)
        return 0;
    alignas(64) uint8_t spread[64];
    alignas(64) uint8_t order[64];
    for (int i = 0; i < 64; ++i) {
        // Byte p of word i, for the 32 words of two registers (the upper half is not used).
        spread[i] = uint8_t(4 * (i % 32));
        // Position 16 b + 4 m + k of the block b, word group m, byte k takes pixel 16 m + 4 b + k.
        order[i] = uint8_t(16 * ((i % 16) / 4) + 4 * (i / 16) + i % 4);
    }
    __m512i words[16];
    for (int r = 0; r < 16; ++r)
        words[r] = _mm512_loadu_si512(table + 16 * r);
    __m512i planes[4][4];
    for (int p = 0; p < 4; ++p) {
        const __m512i pick = _mm512_add_epi8(_mm512_load_si512(spread), _mm512_set1_epi8(char(p)));
        for (int q = 0; q < 4; ++q) {
            const __m512i low = _mm512_permutex2var_epi8(words[4 * q], pick, words[4 * q + 1]);
            const __m512i high = _mm512_permutex2var_epi8(words[4 * q + 2], pick, words[4 * q + 3]);
            planes[p][q] = _mm512_inserti64x4(low, _mm512_castsi512_si256(high), 1);
        }
    }
    const __m512i inOrder = _mm512_load_si512(order);
    const __m512i bits = _mm512_set1_epi32(int(set));
    // The last pixels, fewer than 64, go the same way under masks: the lanes past the row look up
    // index 0 and are not stored. Whole vectors take plain loads and stores, which some processors
    // carry out several times faster than masked ones.
    for (size_t j = 0; j < count; j += 64) {
        const bool whole = count - j >= 64;
        const __mmask64 used = whole ? ~__mmask64{0} : (__mmask64{1} << (count - j)) - 1;
        const __m512i index = _mm512_permutexvar_epi8(
            inOrder, whole ? _mm512_loadu_si512(indices + j) : _mm512_maskz_loadu_epi8(used, indices + j));
        const __mmask64 upper = _mm512_movepi8_mask(index);
        __m512i bytes[4];
        for (int p = 0; p < 4; ++p)
            bytes[p] = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(planes[p][0], index, planes[p][1]),
                                              _mm512_permutex2var_epi8(planes[p][2], index, planes[p][3]));
        const __m512i low01 = _mm512_unpacklo_epi8(bytes[0], bytes[1]);
        const __m512i high01 = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
        const __m512i low23 = _mm512_unpacklo_epi8(bytes[2], bytes[3]);
        const __m512i high23 = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
        const __m512i words[4] = {_mm512_or_si512(_mm512_unpacklo_epi16(low01, low23), bits),
                                  _mm512_or_si512(_mm512_unpackhi_epi16(low01, low23), bits),
                                  _mm512_or_si512(_mm512_unpacklo_epi16(high01, high23), bits),
                                  _mm512_or_si512(_mm512_unpackhi_epi16(high01, high23), bits)};
        for (int group = 0; group < 4; ++group) {
            if (whole)
                _mm512_storeu_si512(dest + j + 16 * group, words[group]);
            else
                _mm512_mask_storeu_epi32(dest + j + 16 * group, __mmask16(used >> (16 * group)),
                                         words[group]);
        }
    }
    return count;
}
#endif

// Each vector's indices widened to 32 bits pick their words out of the table.
size_t PaletteRow(uint32_t* dest, const uint8_t* indices, const uint32_t* table, size_t count, uint32_t set)
{
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const size_t lanes = hn::Lanes(d);
    const auto* words = reinterpret_cast<const int32_t*>(table);
    const auto bits = hn::Set(d, int32_t(set));
    size_t j = 0;
#if HWY_TARGET == HWY_AVX3
    // Asked of the processor's own record, which costs nothing (Highway's list of targets is
    // worked out afresh on every call).
    if (__builtin_cpu_supports("avx512vbmi"))
        j = PaletteRowBytePlanes(dest, indices, table, count, set);
#endif
    for (; j + lanes <= count; j += lanes) {
        const auto index =
            hn::BitCast(d, hn::PromoteTo(hn::RebindToUnsigned<decltype(d)>(), hn::LoadU(d8, indices + j)));
        hn::StoreU(hn::Or(hn::GatherIndex(d, words, index), bits), d, reinterpret_cast<int32_t*>(dest + j));
    }
    return j;
}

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

const BlitKernels* KernelsOfTarget()
{
    static const BlitKernels kernels{Columns8,   ReduceRow, SumRows,    BlendRow,         NearestRow,
                                     RotatedRow, HalveRow,  UprightRow, NearestBlendRows, NearestHalfRow,
                                     PaletteRow, OverFill,  SumRowPairs};
    return &kernels;
}

#else

const BlitKernels* KernelsOfTarget()
{
    return nullptr;
}

#endif

} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lume {

HWY_EXPORT(KernelsOfTarget);

const BlitKernels* FastestBlitKernels()
{
    return HWY_DYNAMIC_DISPATCH(KernelsOfTarget)();
}

namespace {
std::atomic<bool> gScalarBlits{false};
} // namespace

void SetBlitPath(BlitPath path)
{
    gScalarBlits.store(path == BlitPath::kScalar, std::memory_order_relaxed);
}

const BlitKernels* BlitKernelsInUse()
{
    return gScalarBlits.load(std::memory_order_relaxed) ? nullptr : FastestBlitKernels();
}

} // namespace Lume
#endif
