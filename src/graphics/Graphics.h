// The drawing context: a destination image plus the current translation, scale,
// clip, colour, font and mode. Each draw becomes one call of the destination's
// own drawing operation, already translated and clipped.
#pragma once

#include "graphics/Color.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"
#include "graphics/TriVertex.h"

#include <memory>
#include <string>
#include <vector>

namespace Lume {

class Font;
class Image;
struct StretchSprite;
class LumeMatrix3;
class TransformBuilder2D;

// True when the image is a surface drawn through the 3-D device.
bool IsImage3D(const Image* image);

class GraphicsState {
public:
    // Never null: a context made on no image draws into a placeholder that ignores everything.
    Image* mDestImage = nullptr;
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    // Used by the plain image draws only (and the cel, animation and transform draws built on them).
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    // In destination coordinates.
    float mScaleOrigX = 0.0f;
    float mScaleOrigY = 0.0f;
    // In destination coordinates; every primitive is cut to it.
    TRect<float> mClipRect;
    Color mColor;
    Font* mFont = nullptr;
    int mDrawMode = 0;
    // When false, image draws pass opaque white, which means no tint.
    bool mColorizeImages = false;
    bool mFastStretch = false;
    // Enables the ^RRGGBB^ colour codes of WriteString and WriteWordWrapped.
    bool mWriteColoredString = true;
    bool mLinearBlend = false;
    bool mIs3D = false;
};

class Graphics : public GraphicsState {
public:
    explicit Graphics(Image* destImage = nullptr);
    // Copies the whole state; the copy's stack starts empty.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    std::unique_ptr<Graphics> Create() const;

    void PushState();
    // Does nothing when the stack is empty.
    void PopState();

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color);
    const Color& GetColor() const { return mColor; }
    Color& GetColor() { return mColor; }
    void SetDrawMode(int drawMode) { mDrawMode = drawMode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetColorizeImages(bool colorize) { mColorizeImages = colorize; }
    bool GetColorizeImages() const { return mColorizeImages; }
    void SetFastStretch(bool fastStretch) { mFastStretch = fastStretch; }
    bool GetFastStretch() const { return mFastStretch; }
    void SetLinearBlend(bool linear) { mLinearBlend = linear; }
    bool GetLinearBlend() const { return mLinearBlend; }

    void Translate(int dx, int dy);
    void TranslateF(float dx, float dy);
    // The origin is stored in destination coordinates: the translation of this moment is added.
    void SetScale(float scaleX, float scaleY, float originX, float originY);

    void ClipRect(int x, int y, int width, int height);
    void ClipRect(const TRect<float>& rect);
    void SetClipRect(int x, int y, int width, int height);
    void SetClipRect(const TRect<float>& rect);
    void ClearClipRect();

    void FillRect(int x, int y, int width, int height);
    void FillRect(const TRect<float>& rect);
    // The outline covers (width + 1) x (height + 1) pixels.
    void DrawRect(int x, int y, int width, int height);
    void DrawRect(const TRect<float>& rect);
    void ClearRect(int x, int y, int width, int height);
    void ClearRect(const TRect<float>& rect);
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawLineAA(int x1, int y1, int x2, int y2);
    // Cuts the segment to the clip, whose right and bottom edges are exclusive; the
    // points may come back swapped. False when nothing remains.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

    // Even-odd fills of a polygon in context coordinates; the hard-edged and the
    // anti-aliased form. The convex flag only lets the destination take it whole.
    void PolyFill(const TPoint<int>* vertices, int numVertices, bool convex);
    void PolyFillAA(const TPoint<int>* vertices, int numVertices, bool convex);

    // Image draws; a null image draws nothing.
    void DrawImage(Image* image, int x, int y);
    void DrawImageSrc(Image* image, int x, int y, const TRect<float>& srcRect);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageF(Image* image, float x, float y, const TRect<float>& srcRect);
    void DrawImageStretch(Image* image, int x, int y, int width, int height);
    void DrawImageStretchSrc(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect);
    // DrawImageStretch of image for each sprite in turn, in the sprite's colour where images are
    // colourised (else in white); the context's colour is left as it is.
    void DrawImageStretchSprites(Image* image, const StretchSprite* sprites, size_t count);
    void DrawImageMirror(Image* image, int x, int y, bool mirror = true);
    void DrawImageMirror(Image* image, int x, int y, const TRect<float>& srcRect, bool mirror = true);
    void DrawImageMirror(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                         bool mirror = true);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                           const TRect<float>& srcRect);
    // Turns about the centre of the image or of the source rectangle.
    void DrawImageRotatedF(Image* image, float x, float y, double angle);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, const TRect<float>& srcRect);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                          const TRect<float>& srcRect);
    void DrawImageRotated(Image* image, int x, int y, double angle);
    void DrawImageRotated(Image* image, int x, int y, double angle, const TRect<float>& srcRect);
    void DrawImageMatrix(Image* image, const LumeMatrix3& matrix, float x, float y);
    void DrawImageMatrixRect(Image* image, const LumeMatrix3& matrix, const TRect<float>& srcRect, float x,
                             float y);
    // Picks the cheapest draw that the transform allows: matrix, rotation, mirror,
    // stretch or plain blit. The F forms keep sub-pixel positions.
    void DrawImageTransform(Image* image, TransformBuilder2D& transform, float x, float y);
    void DrawImageTransform(Image* image, TransformBuilder2D& transform, const TRect<float>& srcRect, float x,
                            float y);
    void DrawImageTransformF(Image* image, TransformBuilder2D& transform, float x, float y);
    void DrawImageTransformF(Image* image, TransformBuilder2D& transform, const TRect<float>& srcRect,
                             float x, float y);
    void DrawTriangleTex(Image* texture, const TriVertex& v1, const TriVertex& v2, const TriVertex& v3);
    void DrawTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles);
    // Nothing for a column or row outside the image's cel grid.
    void DrawImageCel(Image* image, int x, int y, int column, int row);
    void DrawImageCel(Image* image, const TRect<float>& destRect, int column, int row);
    void DrawImageCel(Image* image, int x, int y, int cel);
    void DrawImageCel(Image* image, const TRect<float>& destRect, int cel);
    void DrawImageAnim(Image* image, int x, int y, int time);
    // A nine-part box: the corners keep their size, the edges and the centre are tiled.
    void DrawImageBox(const TRect<float>& destRect, Image* image);
    void DrawImageBoxSrc(const TRect<float>& srcRect, const TRect<float>& destRect, Image* image);

    // Text. Without a font nothing is drawn and the measuring forms answer 0.
    void DrawString(const std::wstring& text, int x, int y);
    int StringWidth(const std::wstring& text);
    // Draws and/or measures a string with ^RRGGBB^ and ^oldclr^ colour codes; "^^" is
    // one caret. Justification 0 centres within width, 1 right-aligns, others leave x.
    // A length below 0 means to the end; an old colour of -1 means the current colour.
    // Answers the width; the context keeps the last code's colour.
    int WriteString(const std::wstring& text, int x, int y, int width, int justification, bool draw = true,
                    int offset = 0, int length = -1, int oldColor = -1);
    int WriteString(const std::wstring& text, int x, int y, int oldColor = -1);
    // WriteString of at most the characters before the budget; -1, drawing nothing,
    // when none of the substring is left.
    int WriteStringClamped(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                           int offset, int length, int oldColor, int budget);
    // Breaks the text into lines of the rectangle's width and draws them; answers the
    // height. A line spacing of -1 is the font's, a budget below 0 the whole text.
    // The last width carries a line over from an earlier call and receives the last line's width.
    int WriteWordWrapped(const TRect<float>& rect, const std::wstring& text, int lineSpacing = -1,
                         int justification = -1, int* maxWidth = nullptr, int budget = -1,
                         int* lastWidth = nullptr);
    // The first line's baseline lies at y.
    int WriteWordWrappedAt(const std::wstring& text, int x, int y, int width, int lineSpacing = -1,
                           int justification = -1, int* maxWidth = nullptr);
    int GetWordWrappedHeight(int width, const std::wstring& text, int lineSpacing = -1,
                             int* maxWidth = nullptr);

private:
    // False when the translation or scale is NaN or infinite, or the translation
    // is beyond any image (a billion pixels): nothing is drawn then.
    bool HasUsableTransform() const;
    // The state's colour when colorizing images, else opaque white.
    const Color& ImageColor() const;
    TRect<float> WholeImage(const Image* image) const;
    // The end points moved by the translation and cut to the clip.
    bool ClipTranslatedLine(int x1, int y1, int x2, int y2, double (&points)[4]) const;
    bool ClipToCelGrid(const Image* image, int column, int row, TRect<float>& srcRect) const;
    // The F form keeps sub-pixel positions where the plain form truncates.
    void DrawTransformed(Image* image, TransformBuilder2D& transform, const TRect<float>& srcRect, float x,
                         float y, bool subPixel);
    void FillPolygon(const TPoint<int>* vertices, int numVertices, bool convex, bool antiAlias);

    std::vector<GraphicsState> mStateStack;
};

// Height of the text wrapped to the width in the font; 0 without a font.
int GetWordWrappedHeight(Font* font, int width, const std::wstring& text, int lineSpacing = -1,
                         int* maxWidth = nullptr);

} // namespace Lume
