// Matrix and textured-triangle blits on memory images, drawn by the software
// triangle rasterizer straight into the pixel array.
#include "graphics/MemoryImage.h"
#include "graphics/TriangleBlitSetup.h"
#include "raster/TriangleStrip.h"

namespace Lume {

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
        SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), texture, &color, drawMode, &clip, pixels, pitch,
                                  pixelFormat, blend, false);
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
