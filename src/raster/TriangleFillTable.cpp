/*
 * Turns the draw flags and the destination format into one index, which registration and drawing
 * both compute the same way, so a routine stored for a combination is the one later called for it.
 * Start-up builds a block per format and copies it into the shared table. Drawing before that
 * finds null entries and does nothing; running start-up again replaces whatever was registered.
 */
#include "raster/TriangleFillTable.h"

#include "raster/FillSpans.h"
#include "raster/GouraudFill.h"
#include "raster/TexturedFill.h"

namespace Lume {

std::atomic<TriangleFillFunc> gTriangleFillTable[kTriangleFillTableSize];
std::atomic<const SpanTable*> gSpanTable{nullptr};

namespace {

constexpr int kFormatCodes[] = {kPixelFormat8888, kPixelFormat888, kPixelFormat565, kPixelFormat555};

FillBlock MakeBlock(int formatCode, bool spans)
{
    FillBlock block;
    // Must come first: the placing calls overwrite only their own entries, and the array starts
    // uninitialised.
    block.fill(&EmptyTriangleFill);
    PlaceGouraudFills(block, formatCode, spans);
    PlacePointSampledFills(block, formatCode, spans);
    PlaceBilinearFills(block, formatCode, spans);
    return block;
}

} // namespace

int TriangleFillBlock(int formatCode)
{
    switch (formatCode) {
    case kPixelFormat888:
        return 32;
    case kPixelFormat565:
        return 64;
    case kPixelFormat555:
        return 96;
    default:
        // An unknown code thus draws, and registers, in the 0x8888 block.
        return 0;
    }
}

int TriangleFillIndex(bool textured, bool alpha, bool vertexColor, bool globalColor, int formatCode,
                      bool bilinear)
{
    // Each flag has its own bit below 32, so sums never collide: textured, alpha and bilinear on
    // 0x565 give 64 + 16 + 8 + 1 = 89.
    return TriangleFillBlock(formatCode) + (textured ? kFillTextured : 0) + (alpha ? kFillAlpha : 0) +
           (vertexColor ? kFillVertexColor : 0) + (globalColor ? kFillGlobalColor : 0) +
           (bilinear ? kFillBilinear : 0);
}

void EmptyTriangleFill(FillVertex*, void*, int, const FillTexture*, const FillColor*) {}

void InitSoftwareTriangleTable(FillPath path)
{
    const SpanTable* spans = path == FillPath::kFastest ? FastestSpanTable() : nullptr;
    // The span table is in place before any routine that draws with it.
    if (spans != nullptr)
        gSpanTable.store(spans, std::memory_order_relaxed);
    for (const int formatCode : kFormatCodes) {
        // Built locally, so a concurrent draw never meets the empty placeholder where a routine
        // belongs.
        const FillBlock block = MakeBlock(formatCode, spans != nullptr);
        const int base = TriangleFillBlock(formatCode);
        for (int e = 0; e < kFillBlockSize; ++e) {
            gTriangleFillTable[base + e].store(block[e], std::memory_order_relaxed);
        }
    }
}

int SetSoftwareTriangleFunc(bool textured, bool alpha, bool vertexColor, bool globalColor, int formatCode,
                            bool bilinear, TriangleFillFunc func)
{
    const int index = TriangleFillIndex(textured, alpha, vertexColor, globalColor, formatCode, bilinear);
    gTriangleFillTable[index].store(func, std::memory_order_relaxed);
    return index;
}

void SoftwareDrawTriangle(bool textured, bool alpha, bool vertexColor, bool globalColor, FillVertex* vertices,
                          void* pixels, int pitch, const FillTexture* texture, const FillColor* color,
                          int formatCode, bool bilinear)
{
    const int index = TriangleFillIndex(textured, alpha, vertexColor, globalColor, formatCode, bilinear);
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // stores in between.
    const TriangleFillFunc func = gTriangleFillTable[index].load(std::memory_order_relaxed);
    if (func != nullptr)
        func(vertices, pixels, pitch, texture, color);
}

} // namespace Lume
