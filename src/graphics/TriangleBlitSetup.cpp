/*
 * Prepares what the rasterizer draws from: a pixel format, a textured quad placed by a matrix, or
 * a shifted copy of a triangle.
 */
#include "graphics/TriangleBlitSetup.h"

#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "graphics/Vector.h"

namespace Lume {

int RasterFormatFor(const MemoryImage& dest)
{
    return dest.mForcedMode && !dest.mHasAlpha && !dest.mHasTrans ? 0x888 : 0x8888;
}

std::array<TriVertex, 4> MatrixBltStrip(const LumeMatrix3& matrix, float x, float y, const TRect<int>& srcRect,
                                        int textureWidth, int textureHeight)
{
    const float halfWidth = float(srcRect.mWidth) / 2.0f;
    const float halfHeight = float(srcRect.mHeight) / 2.0f;
    // The casts keep the division out of integers: mX 16 and mWidth 32 in a texture 64 wide give
    // 0.25 and 0.75.
    const float left = float(srcRect.mX) / float(textureWidth);
    const float right = float(srcRect.mX + srcRect.mWidth) / float(textureWidth);
    const float top = float(srcRect.mY) / float(textureHeight);
    const float bottom = float(srcRect.mY + srcRect.mHeight) / float(textureHeight);
    const auto corner = [&](float px, float py, float u, float v) {
        // The third component is 1 so that the matrix's own translation counts. With an identity
        // matrix, x 100 and a width of 32, the left edge lands at 100 - 16 - 0.5 = 83.5.
        const LumeVector3 placed = matrix * LumeVector3(px, py, 1.0f);
        return TriVertex{placed.x + x - 0.5f, placed.y + y - 0.5f, u, v, 0xFFFFFFFF};
    };
    return {corner(-halfWidth, -halfHeight, left, top), corner(halfWidth, -halfHeight, right, top),
            corner(-halfWidth, halfHeight, left, bottom), corner(halfWidth, halfHeight, right, bottom)};
}

OffsetTriangle OffsetTriangleBy(const TriVertex (&triangle)[3], float tx, float ty)
{
    // Works on a copy, so the caller's triangle keeps its place.
    OffsetTriangle moved{{triangle[0], triangle[1], triangle[2]}, false};
    for (TriVertex& vertex : moved.vertices) {
        vertex.x += tx;
        vertex.y += ty;
        moved.vertexColors = moved.vertexColors || vertex.color != 0;
    }
    return moved;
}

} // namespace Lume
