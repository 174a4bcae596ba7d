// The unscaled software blit of one memory image into another, in normal,
// colourised and additive form.
#include "graphics/BlitRules.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelBlend.h"
#include "graphics/SourcePixels.h"

#include <algorithm>

namespace Lume {

namespace {

struct BlitArea {
    uint32_t* dest;
    size_t destStride;
    size_t sourceStride;
    // The source pixel that lands on dest[0].
    size_t sourceOrigin;
    int width;
    int height;
};

BlitArea MakeArea(MemoryImage& dest, const MemoryImage& source, int x, int y, const TRect<float>& srcRect)
{
    const TRect<int> s = FloatRectToIntRect(srcRect);
    const size_t destStride = size_t(dest.mWidth);
    const size_t sourceStride = size_t(source.mWidth);
    return BlitArea{dest.GetBits() + size_t(y) * destStride + size_t(x), destStride, sourceStride,
                    size_t(s.mY) * sourceStride + size_t(s.mX),          s.mWidth,   s.mHeight};
}

// Calls blend(dest pixel, source pixel) for every pixel; it answers the new dest pixel.
template <typename Pixels, typename Blend>
void BlendEach(const BlitArea& area, const Pixels& pixels, Blend blend)
{
    for (int row = 0; row < area.height; ++row) {
        uint32_t* const dest = area.dest + size_t(row) * area.destStride;
        const size_t source = area.sourceOrigin + size_t(row) * area.sourceStride;
        for (int x = 0; x < area.width; ++x)
            dest[x] = blend(dest[x], pixels[source + size_t(x)]);
    }
}

// The rows of a 32-bit source go through the vector row blend of look where there is one (it
// draws what blend draws); a palettized source, and a blit of an image onto itself, take blend
// pixel by pixel.
template <typename Blend>
void BlendEach(MemoryImage& dest, MemoryImage& source, int x, int y, const TRect<float>& srcRect,
               const BlitLook& look, Blend blend)
{
    const BlitArea area = MakeArea(dest, source, x, y, srcRect);
    const BlitKernels* const kernels = BlitKernelsInUse();
    if (kernels && !source.mColorTable && &source != &dest && area.width > 0) {
        const uint32_t* const bits = source.GetBits();
        for (int row = 0; row < area.height; ++row) {
            uint32_t* const line = area.dest + size_t(row) * area.destStride;
            const uint32_t* const pixels = bits + area.sourceOrigin + size_t(row) * area.sourceStride;
            for (size_t j = BlendWholeRow(*kernels, line, pixels, size_t(area.width), look); j < size_t(area.width);
                 ++j)
                line[j] = blend(line[j], pixels[j]);
        }
        return;
    }
    WithSourcePixels(source, [&](const auto& pixels) { BlendEach(area, pixels, blend); });
}

// Opaque destination, no tint: whole runs of clear pixels are skipped and runs of
// opaque ones copied, with the source's run-length alpha table.
template <typename Pixels> void CopyRuns(const BlitArea& area, const Pixels& pixels, const uint8_t* runs)
{
    for (int row = 0; row < area.height; ++row) {
        uint32_t* const dest = area.dest + size_t(row) * area.destStride;
        const size_t source = area.sourceOrigin + size_t(row) * area.sourceStride;
        for (int x = 0; x < area.width;) {
            const int count = std::min(int(runs[source + size_t(x)]), area.width - x);
            const uint32_t alpha = AlphaOf(pixels[source + size_t(x)]);
            if (alpha == 255) {
                for (int i = x; i < x + count; ++i)
                    dest[i] = pixels[source + size_t(i)];
            } else if (alpha != 0) {
                for (int i = x; i < x + count; ++i) {
                    const uint32_t pixel = pixels[source + size_t(i)];
                    dest[i] = BlendM2(dest[i], pixel, AlphaOf(pixel), 0xFF);
                }
            }
            x += count;
        }
    }
}

void CopyRuns(MemoryImage& dest, MemoryImage& source, int x, int y, const TRect<float>& srcRect)
{
    const uint8_t* const runs = source.GetRLAlphaData();
    const BlitArea area = MakeArea(dest, source, x, y, srcRect);
    WithSourcePixels(source, [&](const auto& pixels) { CopyRuns(area, pixels, runs); });
}

} // namespace

void MemoryImage::Blt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color,
                      int drawMode)
{
    if (!image)
        return;
    image->mDrawn = true;
    auto* const source = dynamic_cast<MemoryImage*>(image);
    if (!source)
        return;
    if (drawMode == DrawMode_Normal)
        NormalBlt(source, x, y, srcRect, color);
    else if (drawMode == DrawMode_Additive)
        AdditiveBlt(source, x, y, srcRect, color);
    else
        return;
    // Only the blitted rectangle changed; the flags stay as they are until the next commit.
    const TRect<int> drawn = FloatRectToIntRect(srcRect);
    BitsChangedIn(TRect<int>(x, y, drawn.mWidth, drawn.mHeight));
}

void MemoryImage::BltF(Image* image, float x, float y, const TRect<float>& srcRect,
                       const TRect<float>& clipRect, const Color& color, int drawMode)
{
    if (!image)
        return;
    image->mDrawn = true;
    BltRotated(image, x, y, srcRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::NormalBlt(MemoryImage* source, int x, int y, const TRect<float>& srcRect,
                            const Color& color)
{
    if (color == Color::White && !mHasAlpha && !mHasTrans) {
        CopyRuns(*this, *source, x, y, srcRect);
        return;
    }
    const BlitLook look = MakeBlitLook(DrawMode_Normal, color, source->mHasAlpha);
    WithBlitRule(look, [&](auto rule) { BlendEach(*this, *source, x, y, srcRect, look, rule); });
}

void MemoryImage::AdditiveBlt(MemoryImage* source, int x, int y, const TRect<float>& srcRect,
                              const Color& color)
{
    const BlitLook look = MakeBlitLook(DrawMode_Additive, color, source->mHasAlpha);
    WithBlitRule(look, [&](auto rule) { BlendEach(*this, *source, x, y, srcRect, look, rule); });
}

} // namespace Lume
