#include "raster/TriangleStrip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "graphics/MemoryImage.h"
#include "raster/FixedPoint.h"
#include "raster/GouraudFill.h"
#include "raster/TriangleFillTable.h"

namespace Lume {

namespace {

struct ClipBounds {
    float left, right, top, bottom;

    // Clipped vertices lie on the bounds up to float rounding; huge input can round far past
    // them, and such a polygon is dropped so that nothing lands outside the clip.
    bool Holds(const StripVertex& v) const
    {
        return v.x >= left - 0.5f && v.x <= right + 0.5f && v.y >= top - 0.5f && v.y <= bottom + 0.5f;
    }
};

bool HasFinitePosition(const StripVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

int32_t ToFixed(double value)
{
    return Fixed::ToInt32(value * 65536.0);
}

int32_t ChannelToFixed(uint32_t color, int shift)
{
    return static_cast<int32_t>(((color >> shift) & 0xFF) << 16);
}

// A texture no larger than this is looked at texel by texel on every strip.
constexpr uint32_t kBlackTextureLimit = 16;

// Whether every texel of a small texture is black (its colour channels zero, whatever its
// alpha byte). A nearest fetch outside the texels reads transparent black, so an opaque fill
// of such a texture draws the same colour at every pixel, however its coordinates land.
bool IsSmallBlackTexture(const FillTexture& texture)
{
    if (texture.pixelCount == 0 || texture.pixelCount > kBlackTextureLimit)
        return false;
    for (uint32_t i = 0; i < texture.pixelCount; ++i) {
        if ((texture.texels[i] & 0x00FFFFFF) != 0)
            return false;
    }
    return true;
}

// The opaque point-sampled fill of a black texture without a draw colour (entry 16) writes
// every covered pixel opaque black, as that entry writes a black texel: the fill table's opaque
// Gouraud routine of that one colour draws the same, filling each span without a fetch. The walk
// covers the same pixels whatever fields it carries. (A tinted or translucent fill blends each
// pixel, which the textured routines do as fast.) Such fans, and untextured ones of one opaque
// colour, go to a FlatTriangleBatch, which fills them as that routine does.
void PaintBlack(FillVertex (&fan)[3])
{
    for (FillVertex& corner : fan) {
        corner.a = 255 << 16;
        corner.r = corner.g = corner.b = 0;
    }
}

} // namespace

bool DescribeTexture(const MemoryImage& image, FillTexture* texture)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const uint64_t pixelCount = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height));
    if (width < 0 || height < 0 || pixelCount > UINT32_MAX)
        return false;
    texture->shift =
        width > 0 ? 16 - static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(width)) - 1) : 16;
    texture->uLimit = static_cast<uint32_t>(width - 1) << 16;
    texture->vLimit = static_cast<uint32_t>(height - 1) << 16;
    texture->width = static_cast<uint32_t>(width);
    texture->pixelCount = static_cast<uint32_t>(pixelCount);
    texture->height = static_cast<uint32_t>(height);
    return true;
}

void SoftwareDrawTriangleStrip(const StripVertex* vertices, int count, MemoryImage* texture,
                               const Color* color, int /*drawMode*/, const TRect<int>* clipRect, void* pixels,
                               int pitch, int formatCode, bool bilinear, bool vertexColors)
{
    const ClipBounds bounds{
        static_cast<float>(clipRect->mX), static_cast<float>(int64_t{clipRect->mX} + clipRect->mWidth - 1),
        static_cast<float>(clipRect->mY), static_cast<float>(int64_t{clipRect->mY} + clipRect->mHeight - 1)};
    const FillColor fillColor{color->GetAlpha(), color->GetRed(), color->GetGreen(), color->GetBlue()};
    const bool globalColor =
        fillColor.alpha != 255 || fillColor.red != 255 || fillColor.green != 255 || fillColor.blue != 255;
    const bool textured = texture != nullptr;
    bool alpha = false;
    FillTexture fillTexture;
    if (textured) {
        texture->CommitBits();
        alpha = texture->mHasAlpha || texture->mHasTrans || bilinear;
        if (!DescribeTexture(*texture, &fillTexture))
            return;
    }
    if (count < 3)
        return;

    FlatTriangleBatch flat(formatCode, globalColor, bilinear, fillColor, pixels, pitch);
    const StripVertex* clipped[kClipListSize];
    FillVertex converted[kClipListSize];
    for (int j = 0; j + 2 < count; ++j) {
        // Odd triangles swap their last two corners so that every triangle keeps the strip's winding.
        const StripVertex* const corners[3] = {&vertices[j], &vertices[j + 1 + (j & 1)],
                                               &vertices[j + 2 - (j & 1)]};
        if (!HasFinitePosition(*corners[0]) || !HasFinitePosition(*corners[1]) ||
            !HasFinitePosition(*corners[2])) {
            continue;
        }
        const int n = ClipTriangle(corners, clipped, bounds.left, bounds.right, bounds.top, bounds.bottom);
        bool inside = n >= 3;
        for (int i = 0; i < n && inside; ++i)
            inside = bounds.Holds(*clipped[i]);
        if (!inside)
            continue;

        for (int i = 0; i < n; ++i) {
            const StripVertex& v = *clipped[i];
            FillVertex& record = converted[i];
            record.x = ToFixed(v.x);
            record.y = ToFixed(v.y);
            if (textured) {
                record.u = ToFixed(double{v.u} * double(static_cast<float>(fillTexture.width)));
                record.v = ToFixed(double{v.v} * double(static_cast<float>(fillTexture.height)));
            }
            if (vertexColors) {
                record.a = ChannelToFixed(v.color, 24);
                record.r = ChannelToFixed(v.color, 16);
                record.g = ChannelToFixed(v.color, 8);
                record.b = ChannelToFixed(v.color, 0);
            }
        }
        if (textured)
            fillTexture.texels = texture->GetBits();
        // A screen fade at full strength is a one-pixel black picture stretched over the
        // screen: drawn as black spans, without fetching its texel for every pixel.
        const bool black = textured && !alpha && !vertexColors && !globalColor && !bilinear &&
                           (formatCode == kPixelFormat8888 || formatCode == kPixelFormat888) &&
                           IsSmallBlackTexture(fillTexture);

        for (int k = 2; k < n; ++k) {
            // Routines may scale the records they are handed, so each call gets fresh copies.
            FillVertex fan[3] = {converted[0], converted[k - 1], converted[k]};
            if (black) {
                PaintBlack(fan);
                if (!flat.Take(fan)) {
                    SoftwareDrawTriangle(false, false, true, false, fan, pixels, pitch, nullptr, &fillColor,
                                         formatCode, false);
                }
            } else if (textured || !vertexColors || !flat.Take(fan)) {
                flat.Flush(); // what it holds goes first
                SoftwareDrawTriangle(textured, alpha, vertexColors, globalColor, fan, pixels, pitch, &fillTexture,
                                     &fillColor, formatCode, bilinear);
            }
        }
    }
}

} // namespace Lume
