// The one textured fill routine, instantiated per format and per table entry (16-31) by the
// point-sampled and bilinear fill sources; nothing but the routine's own alpha tests is
// decided per pixel.
#pragma once

#include <cstdint>
#include <type_traits>

#include "raster/FillSpans.h"
#include "raster/GouraudFill.h"
#include "raster/PixelFormat.h"
#include "raster/TexturedPixel.h"
#include "raster/TriangleWalk.h"

namespace Lume {

template <class Format, int kEntry, bool kSpans>
void TexturedFill(FillVertex* vertices, void* pixels, int pitch, const FillTexture* texture,
                  const FillColor* color)
{
    using Op = TexturedPixel<Format, kEntry>;
    using Pixel = typename Format::Pixel;
    constexpr int kFirstField = Op::kVertexColor ? kFieldA : kFieldU;
    constexpr int kFieldCount = Op::kVertexColor ? 6 : 2;
    Modulation drawColor;
    if constexpr (Op::kVertexColor) {
        // The draw colour enters once, at the vertices; the records keep the scaled values.
        if constexpr ((kEntry & kFillGlobalColor) != 0)
            ScaleVertexColors(vertices, *color);
    } else if constexpr (Op::kModulated) {
        drawColor = {static_cast<uint32_t>(color->alpha), static_cast<uint32_t>(color->red),
                     static_cast<uint32_t>(color->green), static_cast<uint32_t>(color->blue)};
    }
    if constexpr (kSpans) {
        const SpanContext context{texture, drawColor};
        const SpanDrawer<Pixel> drawer{SpanRoutine(TriangleFillBlock(Format::kCode) + kEntry), context};
        WalkTriangle<Pixel, kFirstField, kFieldCount>(vertices, pixels, pitch, drawer);
    } else {
        WalkTriangle<Pixel, kFirstField, kFieldCount>(vertices, pixels, pitch, Op{*texture, drawColor});
    }
}

// Entries 16 and 17 write only opaque pixels and are one routine for both 32-bit formats.
template <class Format, int kEntry, bool kSpans> constexpr TriangleFillFunc TexturedFillOf()
{
    if constexpr ((kEntry == 16 || kEntry == 17) && std::is_same_v<Format, Format888>) {
        return &TexturedFill<Format8888, kEntry, kSpans>;
    } else {
        return &TexturedFill<Format, kEntry, kSpans>;
    }
}

// Places the format's routines of the entries in kEntries.
template <class Format, int... kEntries> void PlaceTexturedFills(FillBlock& block, bool spans)
{
    if (spans)
        ((block[kEntries] = TexturedFillOf<Format, kEntries, true>()), ...);
    else
        ((block[kEntries] = TexturedFillOf<Format, kEntries, false>()), ...);
}

template <int... kEntries> void PlaceTexturedFillsOfFormat(FillBlock& block, int formatCode, bool spans)
{
    switch (formatCode) {
    case kPixelFormat888:
        PlaceTexturedFills<Format888, kEntries...>(block, spans);
        break;
    case kPixelFormat565:
        PlaceTexturedFills<Format565, kEntries...>(block, spans);
        break;
    case kPixelFormat555:
        PlaceTexturedFills<Format555, kEntries...>(block, spans);
        break;
    default:
        PlaceTexturedFills<Format8888, kEntries...>(block, spans);
        break;
    }
}

} // namespace Lume
