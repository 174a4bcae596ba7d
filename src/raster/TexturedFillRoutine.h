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

// The point-sampled fill with alpha and a draw colour (entry 26) lays a texel as the plain fill
// with alpha (entry 24) lays the texel the draw colour makes of it: its colour modulated, its
// alpha scaled by the draw colour's. Scaled by an alpha of at most 256 a texel's alpha never
// grows, so the scaled alpha's test alone tells which pixels are left alone, as the two tests of
// entry 26 do. A triangle that covers many pixels for each texel (a small sprite drawn large)
// draws faster from such a tinted copy, made once, than by tinting every pixel's texel.
// Returns the copy's description (its texels valid until the thread's next call), or nullptr
// where the triangle is better drawn from the texture itself.
const FillTexture* TintedCopy(const FillVertex* vertices, const FillTexture& texture, const Modulation& drawColor,
                              FillTexture& copy);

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
        if constexpr (kEntry == (kFillTextured | kFillAlpha | kFillGlobalColor)) {
            FillTexture copy;
            if (const FillTexture* tinted = TintedCopy(vertices, *texture, drawColor, copy)) {
                const SpanContext context{tinted, {}};
                const SpanDrawer<Pixel> drawer{
                    SpanRoutine(TriangleFillBlock(Format::kCode) + (kFillTextured | kFillAlpha)), context};
                WalkTriangle<Pixel, kFirstField, kFieldCount>(vertices, pixels, pitch, drawer);
                return;
            }
        }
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
