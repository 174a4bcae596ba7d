#include "raster/TexturedFill.h"
#include "raster/TexturedFillRoutine.h"

namespace Lume {

namespace {

template <class Format, int kEntry>
bool DrawRowsOf(const FillTexture& texture, const FillColor& color, void* firstPixel, int pitch,
                int64_t count, int64_t rows, uint32_t column, uint32_t row)
{
    using Op = TexturedPixel<Format, kEntry>;
    using Pixel = typename Format::Pixel;
    const int index = TriangleFillBlock(Format::kCode) + kEntry;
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

void PlacePointSampledFills(FillBlock& block, int formatCode, bool spans)
{
    PlaceTexturedFillsOfFormat<16, 18, 20, 22, 24, 26, 28, 30>(block, formatCode, spans);
}

} // namespace Lume
