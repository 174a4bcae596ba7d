// The abstract drawable image: a size, a grid of cels, optional animation, and
// the virtual drawing operations through which a drawing context draws into it.
#pragma once

#include "graphics/Color.h"
#include "graphics/ImageAnimInfo.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"
#include "graphics/Span.h"
#include "graphics/TriVertex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Lume {

class LumeMatrix3;

// Draw modes passed through every drawing call.
enum DrawMode { DrawMode_Normal = 0, DrawMode_Additive = 1 };

// One of a run of stretched draws of a whole picture (a particle): the destination rectangle in
// whole pixels, before the drawing context's translation, and the colour it is drawn in.
struct StretchSprite {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Color color;
};

class Image {
public:
    Image();
    // Size, cel grid and a deep copy of the animation; the path and drawn flag start fresh.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // Drawing operations, each a no-op here unless said otherwise.
    // Returns true when the image filled the polygon itself; the base never does.
    virtual bool PolyFill(const TPoint<int>* points, int numPoints, const TRect<float>& clipRect, const Color& color,
                          int drawMode, int offsetX, int offsetY, bool convex);
    virtual void FillRect(const TRect<float>& rect, const Color& color, int drawMode);
    // Four FillRect calls; the outline covers (width + 1) x (height + 1) pixels.
    virtual void DrawRect(const TRect<float>& rect, const Color& color, int drawMode);
    virtual void ClearRect(const TRect<float>& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    // One one-pixel-high FillRect per span.
    virtual void FillScanLines(const Span* spans, int numSpans, const Color& color, int drawMode);
    virtual void FillScanLinesWithCoverage(const Span* spans, int numSpans, const Color& color, int drawMode,
                                           const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                           int coverHeight);
    virtual void Blt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color, int drawMode);
    virtual void BltF(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                      const Color& color, int drawMode);
    virtual void BltRotated(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                            const Color& color, int drawMode, double angle, float centerX, float centerY);
    virtual void StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                            const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch);
    // StretchBlt of the whole of image for each sprite in turn, into (offsetX + x, offsetY + y,
    // width, height) in the sprite's colour. This is that series of calls; a memory image draws
    // the run without a call a sprite.
    virtual void StretchBltSprites(Image* image, const StretchSprite* sprites, size_t count, float offsetX,
                                   float offsetY, const TRect<float>& clipRect, int drawMode,
                                   bool fastStretch);
    virtual void BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                           const Color& color, int drawMode, const TRect<float>& srcRect, bool blend);
    virtual void BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                                 const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                                 bool blend);
    virtual void BltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color, int drawMode);
    virtual void StretchBltMirror(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                                  const TRect<float>& clipRect, const Color& color, int drawMode, bool fastStretch);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetCelWidth() const;
    int GetCelHeight() const;
    TRect<float> GetCelRect(int cel) const;
    TRect<float> GetCelRect(int column, int row) const;
    int GetAnimCel(int time) const;
    // Animated cels run down one column or along the first row.
    TRect<float> GetAnimCelRect(int time) const;
    // Takes the other image's cel grid and a copy of its animation.
    void CopyAttributes(const Image* other);

    // Set by every blit that reads this image as its source.
    bool mDrawn = false;
    std::string mFilePath;
    int mWidth = 0;
    int mHeight = 0;
    int mNumRows = 1;
    int mNumCols = 1;
    std::unique_ptr<ImageAnimInfo> mAnimInfo;
};

} // namespace Lume
