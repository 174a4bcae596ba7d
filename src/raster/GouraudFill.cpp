#include "raster/GouraudFill.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "raster/FillSpans.h"
#include "raster/PixelFormat.h"
#include "raster/TriangleWalk.h"

namespace Lume {

namespace {

// Channel of a 16.16 value: bits 23-16, no clamping.
uint32_t Channel(uint32_t value)
{
    return (value >> 16) & 0xFF;
}

// The source term of a blended Gouraud pixel: the straight 16.16 colour scaled by sa.
template <class Format> uint32_t SourceTerm(uint32_t sa, uint32_t r, uint32_t g, uint32_t b)
{
    if constexpr (Format::kCode == kPixelFormat8888) {
        // Red keeps all 16 fraction bits, green the top 8, blue none.
        return (((r * sa) >> 24) << 16) | (((((g >> 8) * sa) >> 16) & 0xFF) << 8) |
               ((((b >> 16) * sa) >> 8) & 0xFF);
    } else {
        return ((Channel(r) * sa) >> 8) << 16 | ((Channel(g) * sa) >> 8) << 8 | ((Channel(b) * sa) >> 8);
    }
}

// Above 240.0 opaque, above 8.0 blended with sa = a >> 16, otherwise left alone. An alpha
// stepped just below zero is a huge unsigned value and so writes opaquely.
template <class Format> struct GouraudPixel {
    void operator()(typename Format::Pixel* pixel, const uint32_t* fields) const
    {
        const uint32_t a = fields[0];
        const uint32_t r = fields[1];
        const uint32_t g = fields[2];
        const uint32_t b = fields[3];
        if (a > 0xF00000) {
            *pixel = Format::OpaqueFixed(r, g, b);
        } else if (a > 0x80000) {
            const uint32_t sa = a >> 16;
            *pixel = Format::Blend(*pixel, sa, SourceTerm<Format>(sa, r, g, b));
        }
    }
};

// The span drawer of a translucent triangle whose three corners share one colour: every pixel
// gets the corners' fields, so the walk interpolates none, and the spans go to the span routines
// a batch at a time (a triangle's rows never overlap, so the order they are drawn in is free).
template <typename Pixel> class FlatSpanDrawer {
public:
    FlatSpanDrawer(FlatSpansFunc func, const SpanContext& context, const FillVertex& corner)
        : mFunc(func),
          mContext(context), mValue{static_cast<uint32_t>(corner.a), static_cast<uint32_t>(corner.r),
                                    static_cast<uint32_t>(corner.g), static_cast<uint32_t>(corner.b)}
    {
    }
    FlatSpanDrawer(const FlatSpanDrawer&) = delete;
    FlatSpanDrawer& operator=(const FlatSpanDrawer&) = delete;
    ~FlatSpanDrawer() { Flush(); }

    void Span(Pixel* pixel, int64_t count, const uint32_t*, const uint32_t*)
    {
        mRuns[mRunCount++] = {pixel, count};
        if (mRunCount == kBatch)
            Flush();
    }

private:
    static constexpr int kBatch = 64;
    void Flush()
    {
        if (mRunCount > 0)
            mFunc(mRuns, mRunCount, mValue, mContext);
        mRunCount = 0;
    }

    FlatSpansFunc mFunc;
    const SpanContext& mContext;
    uint32_t mValue[4];
    SpanRun mRuns[kBatch];
    // Not int64_t: a count stored into a run could then alias it and force a reload every row.
    int mRunCount = 0;
};

// The fields of a pixel of a triangle of one colour, as the pixel operation reads them.
std::array<uint32_t, 4> FlatFields(const FillVertex& corner)
{
    return {static_cast<uint32_t>(corner.a), static_cast<uint32_t>(corner.r), static_cast<uint32_t>(corner.g),
            static_cast<uint32_t>(corner.b)};
}

bool SameColor(const FillVertex& p, const FillVertex& q)
{
    return p.a == q.a && p.r == q.r && p.g == q.g && p.b == q.b;
}

// The one pixel value the Gouraud routine fills a triangle with, when its corners (scaled by
// the draw colour, if any) are one colour and opaque.
template <class Format> bool FlatOpaquePixel(const FillVertex* corners, uint32_t& pixel)
{
    if (!SameColor(corners[0], corners[1]) || !SameColor(corners[0], corners[2]))
        return false;
    const auto [a, r, g, b] = FlatFields(corners[0]);
    if (a <= 0xF00000)
        return false;
    pixel = Format::OpaqueFixed(r, g, b);
    return true;
}

template <class Format, bool kWithDrawColor, bool kSpans>
void GouraudFill(FillVertex* vertices, void* pixels, int pitch, const FillTexture*, const FillColor* color)
{
    using Pixel = typename Format::Pixel;
    if constexpr (kWithDrawColor)
        ScaleVertexColors(vertices, *color);
    if constexpr (kSpans) {
        // One span routine serves every Gouraud entry of the format: the draw colour is already in.
        const SpanContext context;
        const int block = TriangleFillBlock(Format::kCode);
        // Equal corners give every gradient zero: each pixel takes the corners' values as they are.
        if (SameColor(vertices[0], vertices[1]) && SameColor(vertices[0], vertices[2])) {
            const SpanTable& table = *gSpanTable.load(std::memory_order_relaxed);
            const auto [a, r, g, b] = FlatFields(vertices[0]);
            if (a > 0xF00000) {
                const FlatFillFunc fill = table.flatFill[static_cast<size_t>(block / kFillBlockSize)];
                fill(vertices, pixels, pitch, Format::OpaqueFixed(r, g, b));
                return;
            }
            FlatSpanDrawer<Pixel> drawer(table.flatGouraud[static_cast<size_t>(block / kFillBlockSize)],
                                         context, vertices[0]);
            WalkTriangle<Pixel, kFieldA, 0>(vertices, pixels, pitch, drawer);
            return;
        }
        const SpanDrawer<Pixel> drawer{SpanRoutine(block + kFillVertexColor), context};
        WalkTriangle<Pixel, kFieldA, 4>(vertices, pixels, pitch, drawer);
    } else {
        WalkTriangle<Pixel, kFieldA, 4>(vertices, pixels, pitch, GouraudPixel<Format>{});
    }
}

template <class Format, bool kSpans> void Place(FillBlock& block)
{
    for (const int alpha : {0, int{kFillAlpha}}) {
        for (const int bilinear : {0, int{kFillBilinear}}) {
            block[kFillVertexColor + alpha + bilinear] = &GouraudFill<Format, false, kSpans>;
            block[kFillVertexColor + kFillGlobalColor + alpha + bilinear] = &GouraudFill<Format, true, kSpans>;
        }
    }
}

template <class Format> void Place(FillBlock& block, bool spans)
{
    if (spans)
        Place<Format, true>(block);
    else
        Place<Format, false>(block);
}

// The span routine the start-up fill puts in a format's untextured vertex-colour entry, and the
// test of a triangle it fills with one opaque pixel value.
struct FlatRoutines {
    TriangleFillFunc spanFill;
    bool (*opaquePixel)(const FillVertex* corners, uint32_t& pixel);
};

template <class Format> FlatRoutines FlatRoutinesOf(bool globalColor)
{
    return {globalColor ? &GouraudFill<Format, true, true> : &GouraudFill<Format, false, true>,
            &FlatOpaquePixel<Format>};
}

FlatRoutines FlatRoutinesFor(int formatCode, bool globalColor)
{
    switch (formatCode) {
    case kPixelFormat888:
        return FlatRoutinesOf<Format888>(globalColor);
    case kPixelFormat565:
        return FlatRoutinesOf<Format565>(globalColor);
    case kPixelFormat555:
        return FlatRoutinesOf<Format555>(globalColor);
    default:
        return FlatRoutinesOf<Format8888>(globalColor);
    }
}

uint32_t Scale(int32_t value, int32_t factor)
{
    return (static_cast<uint32_t>(value) * static_cast<uint32_t>(factor)) >> 8;
}

} // namespace

void ScaleVertexColors(FillVertex* vertices, const FillColor& color)
{
    for (int i = 0; i < 3; ++i) {
        FillVertex& v = vertices[i];
        v.a = static_cast<int32_t>(Scale(v.a, color.alpha));
        v.r = static_cast<int32_t>(Scale(v.r, color.red));
        v.g = static_cast<int32_t>(Scale(v.g, color.green));
        v.b = static_cast<int32_t>(Scale(v.b, color.blue));
    }
}

FlatTriangleBatch::FlatTriangleBatch(int formatCode, bool globalColor, bool bilinear, const FillColor& color,
                                     void* pixels, int pitch)
    : mScale(globalColor), mColor(color), mPixels(pixels), mPitch(pitch)
{
    const SpanTable* spans = gSpanTable.load(std::memory_order_relaxed);
    const int block = TriangleFillBlock(formatCode);
    const TriangleFillFunc entry =
        gTriangleFillTable[TriangleFillIndex(false, false, true, globalColor, formatCode, bilinear)].load(
            std::memory_order_relaxed);
    const FlatRoutines routines = FlatRoutinesFor(formatCode, globalColor);
    mOpaquePixel = routines.opaquePixel;
    if (spans != nullptr && entry == routines.spanFill)
        mFill = spans->flatFillTriangles[static_cast<size_t>(block / kFillBlockSize)];
}

bool FlatTriangleBatch::Take(const FillVertex* corners)
{
    if (mFill == nullptr)
        return false;
    FillVertex* const copy = mVertices + 3 * mCount;
    copy[0] = corners[0];
    copy[1] = corners[1];
    copy[2] = corners[2];
    if (mScale)
        ScaleVertexColors(copy, mColor);
    uint32_t pixel = 0;
    if (!mOpaquePixel(copy, pixel)) {
        Flush();
        return false;
    }
    if (mCount > 0 && pixel != mPixel) {
        FillVertex held[3] = {copy[0], copy[1], copy[2]};
        Flush();
        std::copy(held, held + 3, mVertices);
    }
    mPixel = pixel;
    if (++mCount == kFlatFillTriangles)
        Flush();
    return true;
}

void FlatTriangleBatch::Flush()
{
    if (mCount > 0)
        mFill(mVertices, mCount, mPixels, mPitch, mPixel);
    mCount = 0;
}

void PlaceGouraudFills(FillBlock& block, int formatCode, bool spans)
{
    switch (formatCode) {
    case kPixelFormat888:
        Place<Format888>(block, spans);
        break;
    case kPixelFormat565:
        Place<Format565>(block, spans);
        break;
    case kPixelFormat555:
        Place<Format555>(block, spans);
        break;
    default:
        Place<Format8888>(block, spans);
        break;
    }
}

} // namespace Lume
