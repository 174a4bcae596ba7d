// Matrix and textured-triangle blits on memory images, drawn by the software
// triangle rasterizer straight into the pixel array.
#include "graphics/BlitKernels.h"
#include "graphics/MemoryImage.h"
#include "graphics/TriangleBlitSetup.h"
#include "raster/FillTypes.h"
#include "raster/TexturedFill.h"
#include "raster/TriangleStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Lume {

namespace {

bool IsWhole(float value)
{
    return std::floor(value) == value;
}

// The pixels that the rasterizer covers for a strip that is the source rectangle moved by whole
// pixels, unscaled and unturned: its edges lie half a pixel off the pixels' sample points and
// every sample falls on a texel's centre. The covered columns run from the first sample point
// inside both the strip and the clip up to, not including, the clip's last column (the
// rasterizer's clip bounds are the last column's and row's sample points, and a span ends before
// its right edge), and likewise the rows; pixel (column, row) samples texel
// (column - left + source.mX, row - top + source.mY).
struct UnturnedArea {
    int64_t left = 0;
    int64_t top = 0;
    int64_t firstColumn = 0;
    int64_t endColumn = 0;
    int64_t firstRow = 0;
    int64_t endRow = 0;
};

// False where the strip is not such a rectangle of a source inside the texture.
bool FindUnturnedArea(const std::array<TriVertex, 4>& strip, const MemoryImage& texture,
                      const TRect<int>& source, const TRect<int>& clip, int destWidth, int destHeight,
                      UnturnedArea& area)
{
    const int textureWidth = texture.GetWidth();
    const int textureHeight = texture.GetHeight();
    if (source.mWidth <= 0 || source.mHeight <= 0 || source.mX < 0 || source.mY < 0 ||
        int64_t{source.mX} + source.mWidth > textureWidth || int64_t{source.mY} + source.mHeight > textureHeight)
        return false;
    const TriVertex& topLeft = strip[0];
    const TriVertex& topRight = strip[1];
    const TriVertex& bottomLeft = strip[2];
    const TriVertex& bottomRight = strip[3];
    // Well inside the rasterizer's 16.16 range, where every corner below is exact.
    constexpr float kReach = 8192.0f;
    if (!(std::fabs(topLeft.x) < kReach && std::fabs(topLeft.y) < kReach) || source.mWidth > 8192 ||
        source.mHeight > 8192)
        return false;
    const float left = topLeft.x + 0.5f;
    const float top = topLeft.y + 0.5f;
    if (!IsWhole(left) || !IsWhole(top) || topRight.y != topLeft.y || bottomLeft.x != topLeft.x ||
        topRight.x != topLeft.x + float(source.mWidth) || bottomLeft.y != topLeft.y + float(source.mHeight) ||
        bottomRight.x != topRight.x || bottomRight.y != bottomLeft.y)
        return false;
    area.left = int64_t(left);
    area.top = int64_t(top);
    area.firstColumn = std::max({area.left, int64_t{clip.mX}, int64_t{0}});
    area.endColumn =
        std::min({area.left + source.mWidth, int64_t{clip.mX} + clip.mWidth - 1, int64_t{destWidth}});
    area.firstRow = std::max({area.top, int64_t{clip.mY}, int64_t{0}});
    area.endRow =
        std::min({area.top + source.mHeight, int64_t{clip.mY} + clip.mHeight - 1, int64_t{destHeight}});
    return true;
}

} // namespace

bool CopyUnturnedOpaqueStrip(const std::array<TriVertex, 4>& strip, const MemoryImage& texture,
                             const TRect<int>& source, const TRect<int>& clip, const Color& color,
                             bool bilinear, void* pixels, int pitch, int pixelFormat, int destWidth,
                             int destHeight)
{
    // The opaque textured fill with no colour and no filter writes each covered
    // pixel as its texel with alpha set: over the area of an unturned strip, a copy of rows.
    if (bilinear || (pixelFormat != kPixelFormat8888 && pixelFormat != kPixelFormat888) ||
        texture.mHasAlpha || texture.mHasTrans || color.mRed != 255 || color.mGreen != 255 ||
        color.mBlue != 255 || color.mAlpha != 255)
        return false;
    UnturnedArea area;
    if (!FindUnturnedArea(strip, texture, source, clip, destWidth, destHeight, area))
        return false;
    const int64_t firstColumn = area.firstColumn;
    const int64_t firstRow = area.firstRow;
    const int64_t endColumn = area.endColumn;
    const int64_t endRow = area.endRow;
    if (endColumn <= firstColumn || endRow <= firstRow)
        return true;
    const int textureWidth = texture.GetWidth();
    const int64_t columns = endColumn - firstColumn;
    const auto firstTexel = [&](int64_t row) {
        return (row - area.top + source.mY) * textureWidth + (firstColumn - area.left + source.mX);
    };
    const auto line = [&](int64_t row) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + row * int64_t{pitch}) +
               firstColumn;
    };
    if (!texture.mBits && texture.mColorTable && texture.mColorIndices) {
        // A palettized texture is read through its table: widening the whole picture to 32 bits
        // for good costs a large background more than the copy itself, and four times the memory.
        const BlitKernels* const kernels = BlitKernelsInUse();
        for (int64_t row = firstRow; row < endRow; ++row)
            WidenPaletteRow(kernels, line(row), texture.mColorIndices.get() + firstTexel(row),
                            texture.mColorTable.get(), size_t(columns), 0xFF000000u);
        return true;
    }
    const uint32_t* texels = const_cast<MemoryImage&>(texture).GetBits();
    for (int64_t row = firstRow; row < endRow; ++row) {
        const uint32_t* from = texels + firstTexel(row);
        uint32_t* to = line(row);
        for (int64_t i = 0; i < columns; ++i)
            to[i] = from[i] | 0xFF000000u;
    }
    return true;
}

bool DrawUnturnedAlphaStrip(const std::array<TriVertex, 4>& strip, MemoryImage& texture,
                            const TRect<int>& source, const TRect<int>& clip, const Color& color,
                            bool bilinear, void* pixels, int pitch, int pixelFormat, int destWidth,
                            int destHeight)
{
    texture.CommitBits();
    if (bilinear || (pixelFormat != kPixelFormat8888 && pixelFormat != kPixelFormat888) ||
        !(texture.mHasAlpha || texture.mHasTrans))
        return false;
    UnturnedArea area;
    if (!FindUnturnedArea(strip, texture, source, clip, destWidth, destHeight, area))
        return false;
    FillTexture fill;
    if (!DescribeTexture(texture, &fill))
        return false;
    // A clear texel leaves its pixel as it is: only the rows and columns of the texels that are
    // not clear are drawn, where the texture knows them.
    int64_t firstColumn = area.firstColumn;
    int64_t endColumn = area.endColumn;
    int64_t firstRow = area.firstRow;
    int64_t endRow = area.endRow;
    TRect<int> visible;
    if (texture.VisibleBounds(visible)) {
        const int64_t columnShift = area.left - source.mX;
        const int64_t rowShift = area.top - source.mY;
        firstColumn = std::max(firstColumn, visible.mX + columnShift);
        endColumn = std::min(endColumn, int64_t{visible.mX} + visible.mWidth + columnShift);
        firstRow = std::max(firstRow, visible.mY + rowShift);
        endRow = std::min(endRow, int64_t{visible.mY} + visible.mHeight + rowShift);
    }
    const bool empty = endColumn <= firstColumn || endRow <= firstRow;
    fill.texels = empty ? nullptr : texture.GetBits();
    const FillColor fillColor{color.GetAlpha(), color.GetRed(), color.GetGreen(), color.GetBlue()};
    return DrawPointSampledRows(pixelFormat, fill, fillColor,
                                static_cast<uint8_t*>(pixels) + firstRow * int64_t{pitch} + firstColumn * 4,
                                pitch, empty ? 0 : endColumn - firstColumn, empty ? 0 : endRow - firstRow,
                                uint32_t(firstColumn - area.left + source.mX),
                                uint32_t(firstRow - area.top + source.mY));
}

void MemoryImage::BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                            const Color& color, int drawMode, const TRect<float>& srcRect, bool blend)
{
    if (!image)
        return;
    image->mDrawn = true;
    BltMatrixSoftware(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend, GetBits(), mWidth * 4,
                      RasterFormatFor(*this));
}

void MemoryImage::BltMatrixSoftware(Image* image, float x, float y, const LumeMatrix3& matrix,
                                    const TRect<float>& clipRect, const Color& color, int drawMode,
                                    const TRect<float>& srcRect, bool blend, void* pixels, int pitch, int pixelFormat)
{
    const TRect<int> clip = FloatRectToIntRect(clipRect);
    const TRect<int> source = FloatRectToIntRect(srcRect);
    if (auto* const texture = dynamic_cast<MemoryImage*>(image)) {
        const auto strip = MatrixBltStrip(matrix, x, y, source, texture->mWidth, texture->mHeight);
        texture->CommitBits();
        if (!CopyUnturnedOpaqueStrip(strip, *texture, source, clip, color, blend, pixels, pitch, pixelFormat,
                                     mWidth, mHeight) &&
            !DrawUnturnedAlphaStrip(strip, *texture, source, clip, color, blend, pixels, pitch, pixelFormat,
                                    mWidth, mHeight))
            SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), texture, &color, drawMode, &clip, pixels,
                                      pitch, pixelFormat, blend, false);
    }
    BitsChanged();
}

void MemoryImage::BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                                  const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                                  bool blend)
{
    if (texture)
        texture->mDrawn = true;
    BltTrianglesTexSoftware(texture, triangles, numTriangles, clipRect, color, drawMode, tx, ty, blend, GetBits(),
                            mWidth * 4, RasterFormatFor(*this));
}

void MemoryImage::BltTrianglesTexSoftware(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                                          const TRect<float>& clipRect, const Color& color, int drawMode, float tx,
                                          float ty, bool blend, void* pixels, int pitch, int pixelFormat)
{
    const TRect<int> clip = FloatRectToIntRect(clipRect);
    auto* const memoryTexture = dynamic_cast<MemoryImage*>(texture);
    for (int i = 0; i < numTriangles; ++i) {
        const OffsetTriangle triangle = OffsetTriangleBy(triangles[i], tx, ty);
        SoftwareDrawTriangleStrip(triangle.vertices.data(), 3, memoryTexture, &color, drawMode, &clip, pixels, pitch,
                                  pixelFormat, blend, triangle.vertexColors);
    }
    BitsChanged();
}

} // namespace Lume
