// The hardware-drawing device as the display and the surface images reach it.
// Until a hardware path exists no device is made, and every image draws in software.
#pragma once

#include "graphics/Color.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"
#include "graphics/TriVertex.h"

namespace Lume {

class Image;
class LumeMatrix3;
class MemoryImage;

class D3DInterface {
public:
    virtual ~D3DInterface() = default;

    virtual void Cleanup() = 0;
    virtual void RemoveImage(MemoryImage* image) = 0;
    // True while nothing is pushed on the transform stack.
    virtual bool TransformStackEmpty() const = 0;

    virtual void FillPoly(const TPoint<int>* points, int numPoints, const TRect<float>& clipRect,
                          const Color& color, int drawMode, int offsetX, int offsetY) = 0;
    virtual void FillRect(const TRect<float>& rect, const Color& color, int drawMode) = 0;
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) = 0;
    virtual void Blt(Image* image, float x, float y, const TRect<float>& srcRect, const Color& color,
                     int drawMode, bool linearFilter) = 0;
    virtual void BltClipF(Image* image, float x, float y, const TRect<float>& srcRect,
                          const TRect<float>& clipRect, const Color& color, int drawMode) = 0;
    virtual void BltRotated(Image* image, float x, float y, const TRect<float>& srcRect,
                            const TRect<float>& clipRect, const Color& color, int drawMode, double angle,
                            float centerX, float centerY) = 0;
    virtual void StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                            const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch,
                            bool mirror) = 0;
    virtual void BltTransformed(Image* image, float x, float y, const LumeMatrix3& matrix,
                                const TRect<float>& clipRect, const Color& color, int drawMode,
                                const TRect<float>& srcRect, bool blend) = 0;
    virtual void DrawTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                                  const TRect<float>& clipRect, const Color& color, int drawMode, float tx,
                                  float ty, bool blend) = 0;
    virtual void BltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color,
                           int drawMode) = 0;
};

} // namespace Lume
