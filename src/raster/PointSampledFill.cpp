/*
 * Installs the point-sampled textured routines in a format's block and provides two shortcuts
 * around them. One draws unscaled rows of texels without a triangle walk: the format and draw
 * colour pick a template, which asks the fill table what is installed and runs the matching span
 * routine or pixel operation on each row. The other tints a whole texture once for a large
 * triangle, into a per-thread buffer that the modulated span fill then samples.
 */
#include "raster/TexturedFill.h"
#include "raster/TexturedFillRoutine.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Lume {

namespace {

// The pixels a triangle must cover for each texel of its texture to be drawn from a tinted copy.
constexpr double kTintedCopyCoverage = 4.0;

template <class Format, int kEntry>
bool DrawRowsOf(const FillTexture& texture, const FillColor& color, void* firstPixel, int pitch,
                int64_t count, int64_t rows, uint32_t column, uint32_t row)
{
    using Op = TexturedPixel<Format, kEntry>;
    using Pixel = typename Format::Pixel;
    const int index = TriangleFillBlock(Format::kCode) + kEntry;
    // The installed routine is compared with both instantiations before any pixel is written, so a
    // refusal leaves the destination untouched.
    const TriangleFillFunc installed = gTriangleFillTable[index].load(std::memory_order_relaxed);
    const bool spans = installed == TexturedFillOf<Format, kEntry, true>();
    if (!spans && installed != TexturedFillOf<Format, kEntry, false>())
        return false;
    // The draw colour as the fill takes it.
    Modulation drawColor;
    if constexpr (Op::kModulated)
        drawColor = {static_cast<uint32_t>(color.alpha), static_cast<uint32_t>(color.red),
                     static_cast<uint32_t>(color.green), static_cast<uint32_t>(color.blue)};
    const uint32_t step[2] = {0x10000, 0};
    const SpanContext context{&texture, drawColor};
    const Op op{texture, drawColor};
    const SpanFunc span = spans ? SpanRoutine(index) : nullptr;
    for (int64_t r = 0; r < rows; ++r) {
        auto* const pixel =
            reinterpret_cast<Pixel*>(static_cast<uint8_t*>(firstPixel) + r * static_cast<int64_t>(pitch));
        // Adding 0x8000 samples the texel's centre: column 3 becomes 0x38000, or 3.5. With a step
        // of 0x10000 pixel i then reads column 3 + i, while v stays fixed along the row.
        const uint32_t value[2] = {column << 16 | 0x8000, (row + static_cast<uint32_t>(r)) << 16 | 0x8000};
        if (span != nullptr) {
            span(pixel, count, value, step, context);
            continue;
        }
        uint32_t fields[2] = {value[0], value[1]};
        for (int64_t i = 0; i < count; ++i, fields[0] += step[0])
            op(pixel + i, fields);
    }
    return true;
}

template <class Format>
bool DrawRowsOfFormat(const FillTexture& texture, const FillColor& color, void* firstPixel, int pitch,
                      int64_t count, int64_t rows, uint32_t column, uint32_t row)
{
    const bool white = color.alpha == 255 && color.red == 255 && color.green == 255 && color.blue == 255;
    return white ? DrawRowsOf<Format, kFillTextured | kFillAlpha>(texture, color, firstPixel, pitch, count,
                                                                  rows, column, row)
                 : DrawRowsOf<Format, kFillTextured | kFillAlpha | kFillGlobalColor>(
                       texture, color, firstPixel, pitch, count, rows, column, row);
}

} // namespace

const FillTexture* TintedCopy(const FillVertex* vertices, const FillTexture& texture, const Modulation& drawColor,
                              FillTexture& copy)
{
    // Twice the triangle's area in pixels, against the texels the copy tints.
    const int64_t ax = int64_t{vertices[1].x} - vertices[0].x;
    const int64_t ay = int64_t{vertices[1].y} - vertices[0].y;
    const int64_t bx = int64_t{vertices[2].x} - vertices[0].x;
    const int64_t by = int64_t{vertices[2].y} - vertices[0].y;
    // The differences are 16.16, so their products carry 32 fraction bits, which the division by
    // 2^32 removes. Doubles hold products that could overflow int64_t, and the absolute value
    // accepts either winding.
    const double doubleArea = std::fabs(double(ax) * double(by) - double(bx) * double(ay)) / 4294967296.0;
    // For 256 texels the limit is 2048: a right triangle with legs of 64 and 32 pixels just
    // reaches it and gets a copy. A pixelCount of 0 would make the limit 0, which any area passes,
    // hence its own test.
    if (drawColor.a > 256 || texture.texels == nullptr || texture.pixelCount == 0 ||
        doubleArea < kTintedCopyCoverage * 2.0 * double(texture.pixelCount))
        return nullptr;
    // The buffer grows but is not shrunk here; growing may move it, which invalidates the texels
    // of earlier copies.
    thread_local std::vector<uint32_t> tinted;
    if (tinted.size() < texture.pixelCount)
        tinted.resize(texture.pixelCount);
    const uint32_t* const from = texture.texels;
    uint32_t* const to = tinted.data();
    const uint32_t a = drawColor.a;
    const uint32_t r = drawColor.r;
    const uint32_t g = drawColor.g;
    const uint32_t b = drawColor.b;
    for (uint32_t i = 0; i < texture.pixelCount; ++i) {
        const uint32_t texel = from[i];
        to[i] = (((texel >> 24) * a) >> 8) << 24 | ModulateColor(texel, r, g, b);
    }
    // The other fields carry over, so the copy is indexed exactly like its source.
    copy = texture;
    copy.texels = to;
    return &copy;
}

bool DrawPointSampledRows(int formatCode, const FillTexture& texture, const FillColor& color,
                          void* firstPixel, int pitch, int64_t count, int64_t rows, uint32_t column,
                          uint32_t row)
{
    switch (formatCode) {
    case kPixelFormat8888:
        return DrawRowsOfFormat<Format8888>(texture, color, firstPixel, pitch, count, rows, column, row);
    case kPixelFormat888:
        return DrawRowsOfFormat<Format888>(texture, color, firstPixel, pitch, count, rows, column, row);
    default:
        return false;
    }
}

// DrawRowsOf recognises entries 24 and 26 by the addresses placed here, so a different routine for
// them must be matched there or its rows are refused.
void PlacePointSampledFills(FillBlock& block, int formatCode, bool spans)
{
    PlaceTexturedFillsOfFormat<16, 18, 20, 22, 24, 26, 28, 30>(block, formatCode, spans);
}

} // namespace Lume
