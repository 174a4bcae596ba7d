// The lane operations and span loop of the vector span routines, compiled once per instruction
// set by each FillSpans<format>.cpp. Every lane does, in 32-bit unsigned arithmetic, exactly what
// the scalar pixel operations of GouraudFill.cpp and TexturedPixel.h do; branches become
// masks.

// Included once per target: the guard flips with HWY_TARGET_TOGGLE.
#if defined(LUME_RASTER_FILL_SPANS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LUME_RASTER_FILL_SPANS_INL_H_
#undef LUME_RASTER_FILL_SPANS_INL_H_
#else
#define LUME_RASTER_FILL_SPANS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <utility>

#include "raster/FillSpans.h"
#include "raster/PixelFormat.h"
#include "raster/TexturedPixel.h"
#include "raster/TriangleWalk.h"

HWY_BEFORE_NAMESPACE();
namespace Lume::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Plain scalar targets draw with the scalar routines; they get no table of their own.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

// Spans of a few pixels are drawn with vectors no wider than kNarrowLanes: a wider vector would
// do most of its work for lanes that are thrown away.
constexpr size_t kNarrowLanes = 8;

namespace narrow {
using D = hn::CappedTag<uint32_t, kNarrowLanes>;
// The narrow lanes draw spans of one vector at most (DrawSpan below).
constexpr bool kShortSpans = true;
#include "raster/FillSpanLanes-inl.h"
} // namespace narrow

namespace wide {
using D = hn::ScalableTag<uint32_t>;
constexpr bool kShortSpans = false;
#include "raster/FillSpanLanes-inl.h"
} // namespace wide

// Draws a span with the narrow lanes when it fits them and they are narrower than the widest.
template <class Format, class NarrowLanes, class WideLanes>
void DrawSpan(void* pixels, int64_t count, const uint32_t* value, const uint32_t* step,
              const SpanContext& context)
{
    if constexpr (hn::MaxLanes(wide::D()) > kNarrowLanes) {
        if (count <= static_cast<int64_t>(kNarrowLanes)) {
            narrow::DrawSpan<Format, NarrowLanes>(pixels, count, value, step, context);
            return;
        }
    }
    wide::DrawSpan<Format, WideLanes>(pixels, count, value, step, context);
}

template <class Format>
void GouraudSpan(void* pixels, int64_t count, const uint32_t* value, const uint32_t* step,
                 const SpanContext& context)
{
    DrawSpan<Format, narrow::GouraudLanes<Format>, wide::GouraudLanes<Format>>(pixels, count, value, step,
                                                                               context);
}

// A translucent triangle of one colour: one blend over every span (an opaque one is filled by
// FlatFillTriangle).
template <class Format>
void FlatGouraudSpans(const SpanRun* runs, int64_t runCount, const uint32_t* value,
                      const SpanContext& context)
{
    static constexpr uint32_t kNoStep[4] = {};
    for (int64_t i = 0; i < runCount; ++i)
        GouraudSpan<Format>(runs[i].pixels, runs[i].count, value, kNoStep, context);
}

// The walk's operation of an opaque triangle of one colour. Each span is filled as the walk
// finds it, rather than gathered a batch at a time: the walk's arithmetic then runs while the
// stores of the span before it drain.
template <typename Pixel> struct FlatFillSpan {
    Pixel value;
    void Span(Pixel* pixel, int64_t count, const uint32_t*, const uint32_t*) const
    {
        wide::FillPixels(pixel, count, value);
    }
};

template <class Format>
void FlatFillTriangle(const FillVertex* vertices, void* pixels, int pitch, uint32_t pixel)
{
    using Pixel = typename Format::Pixel;
    WalkTriangle<Pixel, kFieldA, 0>(vertices, pixels, pitch, FlatFillSpan<Pixel>{static_cast<Pixel>(pixel)});
}

// Textured spans over an empty texture read nothing: the scalar operation draws them.
template <class Format, int kEntry>
void TexturedSpan(void* pixels, int64_t count, const uint32_t* value, const uint32_t* step,
                  const SpanContext& context)
{
    if (context.texture->pixelCount == 0) {
        using Scalar = TexturedPixel<Format, kEntry>;
        constexpr int kFields = Scalar::kVertexColor ? 6 : 2;
        const Scalar op{*context.texture, context.drawColor};
        uint32_t fields[kFields];
        std::copy(value, value + kFields, fields);
        auto* pixel = static_cast<typename Format::Pixel*>(pixels);
        for (int64_t n = 0; n < count; ++n, ++pixel) {
            op(pixel, fields);
            for (int f = 0; f < kFields; ++f)
                fields[f] += step[f];
        }
        return;
    }
    if constexpr (wide::TexturedLanes<Format, kEntry>::kLaysOneTexel) {
        if (wide::LayOneTexel<Format, kEntry>(pixels, count, value, step, context))
            return;
    }
    DrawSpan<Format, narrow::TexturedLanes<Format, kEntry>, wide::TexturedLanes<Format, kEntry>>(
        pixels, count, value, step, context);
}

template <class Format> void PlaceFormat(SpanTable& table)
{
    const int block = TriangleFillBlock(Format::kCode);
    for (const int e : {4, 5, 6, 7, 12, 13, 14, 15})
        table[static_cast<size_t>(block + e)] = &GouraudSpan<Format>;
    table.flatGouraud[static_cast<size_t>(block / kFillBlockSize)] = &FlatGouraudSpans<Format>;
    table.flatFill[static_cast<size_t>(block / kFillBlockSize)] = &FlatFillTriangle<Format>;
    [&]<int... kOffsets>(std::integer_sequence<int, kOffsets...>) {
        ((table[static_cast<size_t>(block + 16 + kOffsets)] = &TexturedSpan<Format, 16 + kOffsets>), ...);
    }(std::make_integer_sequence<int, 16>{});
}

#endif

} // namespace
} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
