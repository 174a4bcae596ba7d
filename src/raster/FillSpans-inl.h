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
#include <cstddef>
#include <cstdint>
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

// The span of a row between two edges, as the walk cuts it.
HWY_INLINE void EdgeSpan(const SpanEdges& e, int64_t& start, int64_t& end)
{
    start = std::max<int64_t>(Fixed::RoundUp(e.left), e.minColumn);
    end = std::min<int64_t>(Fixed::RoundUp(e.right), e.endColumn);
}

HWY_INLINE void StepEdges(SpanEdges& e)
{
    e.left = Fixed::Add(e.left, e.leftStep);
    e.right = Fixed::Add(e.right, e.rightStep);
}

// Sorts spans by start, empty ones (end <= start) anywhere: exchanges at fixed places.
template <int kCount> HWY_INLINE void SortSpans(int64_t* starts, int64_t* ends)
{
    for (int pass = 0; pass + 1 < kCount; ++pass) {
        for (int i = 0; i + 1 < kCount - pass; ++i) {
            const bool swap = starts[i + 1] < starts[i];
            const int64_t s0 = swap ? starts[i + 1] : starts[i];
            const int64_t s1 = swap ? starts[i] : starts[i + 1];
            const int64_t e0 = swap ? ends[i + 1] : ends[i];
            const int64_t e1 = swap ? ends[i] : ends[i + 1];
            starts[i] = s0;
            starts[i + 1] = s1;
            ends[i] = e0;
            ends[i + 1] = e1;
        }
    }
}

// Fills rows rows from row on, each with the union of the spans of kCount pairs of edges: spans
// that meet or overlap are filled as one. A fixed count keeps the edges in registers.
template <int kCount, typename Pixel>
void FillBand(const SpanEdges* from, Pixel* row, std::ptrdiff_t stride, int64_t rows, Pixel pixel)
{
    SpanEdges edges[kCount];
    for (int i = 0; i < kCount; ++i)
        edges[i] = from[i];
    if constexpr (kCount > 2) {
        // Left to right along the first row.
        for (int i = 1; i < kCount; ++i) {
            const SpanEdges e = edges[i];
            int j = i;
            for (; j > 0 && edges[j - 1].left > e.left; --j)
                edges[j] = edges[j - 1];
            edges[j] = e;
        }
    }
    for (; rows > 0; --rows, row += stride) {
        int64_t starts[kCount];
        int64_t ends[kCount];
        for (int i = 0; i < kCount; ++i) {
            EdgeSpan(edges[i], starts[i], ends[i]);
            StepEdges(edges[i]);
        }
        if constexpr (kCount == 1) {
            if (ends[0] > starts[0])
                wide::FillPixels(row + starts[0], ends[0] - starts[0], pixel);
        } else if constexpr (kCount == 2) {
            const bool hasA = ends[0] > starts[0];
            const bool hasB = ends[1] > starts[1];
            if (hasA && hasB && starts[0] <= ends[1] && starts[1] <= ends[0]) {
                const int64_t start = std::min(starts[0], starts[1]);
                wide::FillPixels(row + start, std::max(ends[0], ends[1]) - start, pixel);
                continue;
            }
            if (hasA)
                wide::FillPixels(row + starts[0], ends[0] - starts[0], pixel);
            if (hasB)
                wide::FillPixels(row + starts[1], ends[1] - starts[1], pixel);
        } else {
            // In the order of the band's first row the spans mostly stay: merged in that order
            // when they do, else sorted first.
            bool ordered = true;
            int64_t previous = INT64_MIN;
            for (int i = 0; i < kCount; ++i) {
                if (ends[i] > starts[i]) {
                    ordered &= starts[i] >= previous;
                    previous = starts[i];
                }
            }
            if (!ordered)
                SortSpans<kCount>(starts, ends);
            int64_t start = INT64_MAX;
            int64_t end = INT64_MIN;
            for (int i = 0; i < kCount; ++i) {
                if (ends[i] <= starts[i])
                    continue;
                if (starts[i] > end) {
                    if (end > start)
                        wide::FillPixels(row + start, end - start, pixel);
                    start = starts[i];
                    end = ends[i];
                } else {
                    end = std::max(end, ends[i]);
                }
            }
            if (end > start)
                wide::FillPixels(row + start, end - start, pixel);
        }
    }
}

// The same for any count up to kFlatFillTriangles, the spans sorted by insertion.
template <typename Pixel>
void FillBand(SpanEdges* edges, int count, Pixel* row, std::ptrdiff_t stride, int64_t rows, Pixel pixel)
{
    switch (count) {
    case 1:
        return FillBand<1>(edges, row, stride, rows, pixel);
    case 2:
        return FillBand<2>(edges, row, stride, rows, pixel);
    case 3:
        return FillBand<3>(edges, row, stride, rows, pixel);
    case 4:
        return FillBand<4>(edges, row, stride, rows, pixel);
    default:
        break;
    }
    for (; rows > 0; --rows, row += stride) {
        int64_t starts[kFlatFillTriangles];
        int64_t ends[kFlatFillTriangles];
        int spans = 0;
        for (int i = 0; i < count; ++i) {
            int64_t start, end;
            EdgeSpan(edges[i], start, end);
            StepEdges(edges[i]);
            if (end <= start)
                continue;
            int j = spans++;
            for (; j > 0 && starts[j - 1] > start; --j) {
                starts[j] = starts[j - 1];
                ends[j] = ends[j - 1];
            }
            starts[j] = start;
            ends[j] = end;
        }
        for (int i = 0; i < spans;) {
            const int64_t start = starts[i];
            int64_t end = ends[i];
            for (++i; i < spans && starts[i] <= end; ++i)
                end = std::max(end, ends[i]);
            wide::FillPixels(row + start, end - start, pixel);
        }
    }
}

// Joins pairs of edges of a band of rows that share their middle edge (the right edge of one
// is the left edge of the other, value and step): in every row their spans then meet exactly at
// it, and make the one span between the outer edges as long as neither span is cut to its
// columns and the shared edge stays between the outer two. The edges are straight and their sums
// must not wrap, so both hold throughout the band when they hold at its ends. Returns the count
// left.
inline int JoinSharedEdges(SpanEdges* edges, int count, int64_t rows)
{
    const auto roundUp = [](int64_t x) { return (x + 0xFFFF) >> 16; };
    // The edge's values at the band's ends, false where a sum could wrap.
    const auto ends = [rows](int32_t x, int32_t step, int64_t& first, int64_t& last) {
        first = x;
        last = first + (rows - 1) * int64_t{step};
        constexpr int64_t kHighest = INT32_MAX - 0xFFFF;
        return last >= INT32_MIN && last <= kHighest && first <= kHighest;
    };
    const auto joinable = [&](const SpanEdges& a, const SpanEdges& b) {
        if (a.right != b.left || a.rightStep != b.leftStep)
            return false;
        int64_t left[2], middle[2], right[2];
        if (!ends(a.left, a.leftStep, left[0], left[1]) || !ends(a.right, a.rightStep, middle[0], middle[1]) ||
            !ends(b.right, b.rightStep, right[0], right[1])) {
            return false;
        }
        for (int e = 0; e < 2; ++e) {
            if (left[e] > middle[e] || middle[e] > right[e] || roundUp(left[e]) < a.minColumn ||
                roundUp(middle[e]) > a.endColumn || roundUp(middle[e]) < b.minColumn ||
                roundUp(right[e]) > b.endColumn) {
                return false;
            }
        }
        return true;
    };
    for (bool joined = true; joined && count > 1;) {
        joined = false;
        for (int i = 0; i < count && !joined; ++i) {
            for (int j = 0; j < count && !joined; ++j) {
                if (i == j || !joinable(edges[i], edges[j]))
                    continue;
                edges[i] = {edges[i].left, edges[i].leftStep, edges[j].right, edges[j].rightStep,
                            edges[i].minColumn, edges[j].endColumn};
                edges[j] = edges[--count];
                joined = true;
            }
        }
    }
    return count;
}

// Opaque triangles of one pixel value (the fan triangles of a strip): each row takes the spans
// every triangle covers in it, as FlatFillTriangle covers them, and spans that meet or overlap
// are filled as one, so that a quad's rows are filled once each rather than in two parts that
// meet at its diagonal. The rows go in bands over which the same triangles cover them between the
// same edges.
template <class Format>
void FlatFillTriangles(const FillVertex* vertices, int triangleCount, void* pixels, int pitch, uint32_t value)
{
    using Pixel = typename Format::Pixel;
    TriangleRows triangles[kFlatFillTriangles];
    int count = 0;
    for (int i = 0; i < triangleCount; ++i) {
        const TriangleRows rows(vertices + 3 * i);
        if (rows.RowsLeft() > 0)
            triangles[count++] = rows;
    }
    constexpr int kPixelShift = sizeof(Pixel) == 4 ? 2 : 1;
    const std::ptrdiff_t stride = static_cast<uint32_t>(pitch) >> kPixelShift;
    const Pixel pixel = static_cast<Pixel>(value);
    int64_t row = INT64_MAX;
    for (int i = 0; i < count; ++i)
        row = std::min(row, triangles[i].Row());
    while (count > 0) {
        // The triangles that cover this row, and how many rows on they still do, with the same edges.
        SpanEdges edges[kFlatFillTriangles];
        int active = 0;
        int64_t rows = INT64_MAX;
        int64_t next = INT64_MAX;
        for (int i = 0; i < count; ++i) {
            const TriangleRows& t = triangles[i];
            if (t.Row() == row) {
                edges[active++] = t.Edges();
                rows = std::min(rows, t.PartRows());
            } else {
                next = std::min(next, t.Row());
            }
        }
        if (active == 0) {
            row = next;
            continue;
        }
        rows = std::min(rows, next - row);
        const int spans = JoinSharedEdges(edges, active, rows);
        FillBand(edges, spans, static_cast<Pixel*>(pixels) + row * stride, stride, rows, pixel);
        for (int i = 0; i < count;) {
            TriangleRows& t = triangles[i];
            if (t.Row() == row) {
                t.Skip(rows);
                if (t.RowsLeft() == 0) {
                    t = triangles[--count];
                    continue;
                }
            }
            ++i;
        }
        row += rows;
    }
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
    table.flatFillTriangles[static_cast<size_t>(block / kFillBlockSize)] = &FlatFillTriangles<Format>;
    [&]<int... kOffsets>(std::integer_sequence<int, kOffsets...>) {
        ((table[static_cast<size_t>(block + 16 + kOffsets)] = &TexturedSpan<Format, 16 + kOffsets>), ...);
    }(std::make_integer_sequence<int, 16>{});
}

#endif

} // namespace
} // namespace Lume::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
