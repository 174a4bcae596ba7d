// Whole-span routines of the fill table, in vector code for the widest instruction set the
// processor has. Each draws exactly what its scalar routine draws pixel by pixel; the scalar
// routines stay the reference and draw wherever no vector code runs.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "raster/FillTypes.h"
#include "raster/TriangleFillTable.h"

namespace Lume {

// Modulation colour: the draw colour, or the integer parts of the interpolated vertex colour.
struct Modulation {
    uint32_t a = 0;
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
};

// How the 0x8888 blend divides 16-bit lanes that all take one divisor y (1..256): the numerator
// n (below 2^17) saturated to 2^16 - 1, plus increment (saturating), times multiplier, the high
// half shifted right by shift, then clamped to 255, is min(n / y, 255). Only numerators below
// 256 * y need the exact quotient (the others clamp, and the product never falls below n / y),
// and they fit 16 bits. A multiplier rounded up (increment 0) errs by e = multiplier * y - 2^L
// (L = 16 + shift), exact while (256 * y - 1) * e < 2^L; one rounded down (increment 1) errs by
// e = 2^L - multiplier * y, exact while e > 0 and (255 * y + 1) * e <= 2^L. Each divisor takes
// the first that holds, the largest shift first; every divisor has one.
struct BlendDivisionStep {
    uint16_t multiplier = 0;
    uint16_t increment = 0;
    uint32_t shift = 0;
};
inline constexpr std::array<BlendDivisionStep, 257> kBlendDivisionSteps = [] {
    std::array<BlendDivisionStep, 257> table{};
    const auto choose = [](uint64_t y) {
        for (uint64_t shift = 16; shift-- > 0;) {
            const uint64_t one = uint64_t{1} << (16 + shift);
            const uint64_t up = (one + y - 1) / y;
            if (up <= 0xFFFF && (256 * y - 1) * (up * y - one) < one)
                return BlendDivisionStep{static_cast<uint16_t>(up), 0, static_cast<uint32_t>(shift)};
        }
        for (uint64_t shift = 16; shift-- > 0;) {
            const uint64_t one = uint64_t{1} << (16 + shift);
            const uint64_t down = std::min<uint64_t>(one / y, 0xFFFF);
            const uint64_t error = one - down * y;
            if (error > 0 && (255 * y + 1) * error <= one)
                return BlendDivisionStep{static_cast<uint16_t>(down), 1, static_cast<uint32_t>(shift)};
        }
        return BlendDivisionStep{};
    };
    for (uint64_t y = 1; y < table.size(); ++y)
        table[y] = choose(y);
    return table;
}();

// What a span routine needs besides the span: the texture and the draw colour (textured fills
// without vertex colour), both unused by the Gouraud spans.
struct SpanContext {
    const FillTexture* texture = nullptr;
    Modulation drawColor;
};

// Draws count pixels from pixels on. Field f of pixel i is value[f] + i * step[f] modulo 2^32;
// the fields are those the routine's walk interpolates.
using SpanFunc = void (*)(void* pixels, int64_t count, const uint32_t* value, const uint32_t* step,
                          const SpanContext& context);

// Spans that all take the same fields (those of a triangle of one colour), drawn at one call.
struct SpanRun {
    void* pixels;
    int64_t count;
};
using FlatSpansFunc = void (*)(const SpanRun* runs, int64_t runCount, const uint32_t* value,
                               const SpanContext& context);

// Fills the pixels a triangle covers, as the walk covers them, with one pixel value (of the
// format's size: 32 or 16 bits).
using FlatFillFunc = void (*)(const FillVertex* vertices, void* pixels, int pitch, uint32_t pixel);

// Fills the pixels of triangleCount triangles (vertices holds three records for each, at most
// kFlatFillTriangles triangles) with one pixel value: exactly the pixels that FlatFillFunc fills
// for each of them, every row's meeting or overlapping spans filled as one.
constexpr int kFlatFillTriangles = 16;
using FlatFillTrianglesFunc = void (*)(const FillVertex* vertices, int triangleCount, void* pixels, int pitch,
                                       uint32_t pixel);

// The vector division of the 0x8888 blend, open to its exhaustive test: quotient[i] is
// min(numerator[i] / divisor[i], 255) for numerators below 2^17 and divisors 1..256, the
// divisors taken a vector at a time as the blend takes them.
using BlendQuotientsFunc = void (*)(const uint32_t* numerator, const uint32_t* divisor, uint32_t* quotient,
                                    size_t count);

// Indexed like the fill table; empty entries hold nullptr. flatGouraud, indexed by the format's
// block (TriangleFillBlock / kFillBlockSize), draws the Gouraud spans of a triangle of one colour;
// flatFill, indexed the same way, the whole of such a triangle when it is opaque, and
// flatFillTriangles several such triangles of one pixel value at once.
struct SpanTable : std::array<SpanFunc, kTriangleFillTableSize> {
    std::array<FlatSpansFunc, kTriangleFillTableSize / kFillBlockSize> flatGouraud{};
    std::array<FlatFillFunc, kTriangleFillTableSize / kFillBlockSize> flatFill{};
    std::array<FlatFillTrianglesFunc, kTriangleFillTableSize / kFillBlockSize> flatFillTriangles{};
    BlendQuotientsFunc blendQuotients = nullptr;
};

// The span routines for the best instruction set the processor has (and the tests allow), or
// nullptr when that is plain scalar code.
const SpanTable* FastestSpanTable();

// The table the vector fill routines draw with; set by InitSoftwareTriangleTable.
extern std::atomic<const SpanTable*> gSpanTable;

inline SpanFunc SpanRoutine(int index)
{
    return (*gSpanTable.load(std::memory_order_relaxed))[static_cast<size_t>(index)];
}

// The walk's operation of the vector fill routines: every span goes to one span routine.
template <typename Pixel> struct SpanDrawer {
    SpanFunc func;
    const SpanContext& context;
    void Span(Pixel* pixel, int64_t count, const uint32_t* value, const uint32_t* step) const
    {
        func(pixel, count, value, step, context);
    }
};

} // namespace Lume
