// Rotated, stretched and mirrored-stretched blits into a surface image, and the
// matrix and triangle blits handed to the software rasterizer on the locked surface.
#include "graphics/DDImage.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"

namespace Lume {

void DDImage::BltRotated(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                         const Color& color, int drawMode, double angle, float centerX, float centerY)
{
    image->mDrawn = true;
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->BltRotated(image, x, y, srcRect, clipRect, color, drawMode, angle, centerX, centerY);
        return;
    }
    if (mNoLock)
        return;
    CommitBits();
    MemoryImage::BltRotated(image, x, y, srcRect, clipRect, color, drawMode, angle, centerX, centerY);
}

void DDImage::StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                         const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch)
{
    image->mDrawn = true;
    CommitBits();
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, fastStretch, false);
        return;
    }
    MemoryImage::StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, fastStretch);
}

void DDImage::StretchBltMirror(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                               const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch)
{
    image->mDrawn = true;
    CommitBits();
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, fastStretch, true);
        return;
    }
    MemoryImage::StretchBltMirror(image, destRect, srcRect, clipRect, color, drawMode, fastStretch);
}

void DDImage::BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                        const Color& color, int drawMode, const TRect<float>& srcRect, bool blend)
{
    image->mDrawn = true;
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->BltTransformed(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
        return;
    }
    MemoryImage::BltMatrix(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
}

void DDImage::BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                              const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                              bool blend)
{
    texture->mDrawn = true;
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->DrawTrianglesTex(texture, triangles, numTriangles, clipRect, color, drawMode, tx, ty,
                                                  blend);
        return;
    }
    MemoryImage::BltTrianglesTex(texture, triangles, numTriangles, clipRect, color, drawMode, tx, ty, blend);
}

void DDImage::StretchSoftware(MemoryImage*, int, int, int, int, double, double, double, double, const Color&, int,
                              bool)
{
}

} // namespace Lume
