// The unscaled software blit of one memory image into another, in normal,
// colourised and additive form.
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

template <typename Blend>
void BlendEach(MemoryImage& dest, MemoryImage& source, int x, int y, const TRect<float>& srcRect, Blend blend)
{
    const BlitArea area = MakeArea(dest, source, x, y, srcRect);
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

// A tinted blend: the tint's alpha scales the source alpha exactly (/ 255), while
// `mix` weights the tinted colour by w and answers the RGB.
template <typename Mix> auto TintedOver(uint32_t colorAlpha, Mix mix)
{
    return [=](uint32_t dest, uint32_t pixel) {
        const uint32_t a = Div255(AlphaOf(pixel) * colorAlpha);
        if (a == 0)
            return dest;
        const OverBlend blend = OverBlendWeights(AlphaOf(dest), a);
        return mix(dest, pixel, blend.weight) | blend.alpha << 24;
    };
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
    BitsChanged();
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
    const bool white = color == Color::White;
    if (white && !mHasAlpha && !mHasTrans) {
        CopyRuns(*this, *source, x, y, srcRect);
        return;
    }
    if (white) {
        BlendEach(*this, *source, x, y, srcRect, [](uint32_t dest, uint32_t pixel) {
            const uint32_t a = AlphaOf(pixel);
            return a == 0 ? dest : OverM2(dest, pixel, a);
        });
        return;
    }

    const uint32_t colorAlpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
    const uint32_t tint = ColorRGB(color);
    const uint32_t kr = RedOf(tint);
    const uint32_t kg = GreenOf(tint);
    const uint32_t kb = BlueOf(tint);
    if (kr == kg && kg == kb) {
        const uint32_t k = kr;
        BlendEach(*this, *source, x, y, srcRect,
                  TintedOver(colorAlpha, [=](uint32_t dest, uint32_t pixel, uint32_t w) {
                      const uint32_t red = ((((RedOf(pixel) * k) >> 8) * w) + RedOf(dest) * (256 - w)) >> 8;
                      const uint32_t green =
                          (((GreenOf(pixel) * w * k) >> 8) + GreenOf(dest) * (256 - w)) >> 8;
                      const uint32_t blue =
                          ((((BlueOf(pixel) * k) >> 8) * w) >> 8) + ((BlueOf(dest) * (256 - w)) >> 8);
                      return PackPixel(0, red, green, blue);
                  }));
        return;
    }
    BlendEach(*this, *source, x, y, srcRect,
              TintedOver(colorAlpha, [=](uint32_t dest, uint32_t pixel, uint32_t w) {
                  const uint32_t red = (((RedOf(pixel) * w * kr) >> 8) + RedOf(dest) * (256 - w)) >> 8;
                  const uint32_t green = (((GreenOf(pixel) * w * kg) >> 8) + GreenOf(dest) * (256 - w)) >> 8;
                  const uint32_t blue = ((BlueOf(pixel) * w * kb) >> 16) + ((BlueOf(dest) * (256 - w)) >> 8);
                  return PackPixel(0, red, green, blue);
              }));
}

void MemoryImage::AdditiveBlt(MemoryImage* source, int x, int y, const TRect<float>& srcRect,
                              const Color& color)
{
    const bool sourceHasAlpha = source->mHasAlpha;
    const auto add = [](uint32_t dest, uint32_t red, uint32_t green, uint32_t blue) {
        return PackPixel(AlphaOf(dest), Saturate(RedOf(dest) + red), Saturate(GreenOf(dest) + green),
                         Saturate(BlueOf(dest) + blue));
    };

    if (color == Color::White) {
        if (!sourceHasAlpha) {
            // Every pixel is added in full, clear ones included.
            BlendEach(*this, *source, x, y, srcRect, [&](uint32_t dest, uint32_t pixel) {
                return add(dest, RedOf(pixel), GreenOf(pixel), BlueOf(pixel));
            });
            return;
        }
        BlendEach(*this, *source, x, y, srcRect, [&](uint32_t dest, uint32_t pixel) {
            const uint32_t a = AlphaOf(pixel);
            return add(dest, (RedOf(pixel) * a) >> 8, (GreenOf(pixel) * a) >> 8, (BlueOf(pixel) * a) >> 8);
        });
        return;
    }

    const uint32_t colorAlpha = uint32_t(std::clamp(color.mAlpha, 0, 255));
    const uint32_t tint = ColorRGB(color);
    const uint32_t kr = Div255(RedOf(tint) * colorAlpha);
    const uint32_t kg = Div255(GreenOf(tint) * colorAlpha);
    const uint32_t kb = Div255(BlueOf(tint) * colorAlpha);
    if (!sourceHasAlpha) {
        BlendEach(*this, *source, x, y, srcRect, [&](uint32_t dest, uint32_t pixel) {
            return add(dest, (RedOf(pixel) * kr) >> 8, (GreenOf(pixel) * kg) >> 8, (BlueOf(pixel) * kb) >> 8);
        });
        return;
    }
    BlendEach(*this, *source, x, y, srcRect, [&](uint32_t dest, uint32_t pixel) {
        const uint32_t a = AlphaOf(pixel);
        return add(dest, (RedOf(pixel) * kr * a) >> 16, (GreenOf(pixel) * kg * a) >> 16,
                   (((BlueOf(pixel) * kb) >> 8) * a) >> 8);
    });
}

} // namespace Lume
