// A destination image for drawing-context tests: it draws nothing and logs every
// virtual drawing call, with its arguments, as one line of text.
#pragma once

#include "graphics/Image.h"
#include "graphics/Matrix.h"

#include <string>
#include <vector>

namespace Lume::TestSupport {

class RecordingImage : public Image {
public:
    RecordingImage(int width, int height);

    bool PolyFill(const TPoint<int>* points, int numPoints, const TRect<float>& clipRect, const Color& color,
                  int drawMode, int offsetX, int offsetY, bool convex) override;
    void FillRect(const TRect<float>& rect, const Color& color, int drawMode) override;
    void DrawRect(const TRect<float>& rect, const Color& color, int drawMode) override;
    void ClearRect(const TRect<float>& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillScanLines(const Span* spans, int numSpans, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const Span* spans, int numSpans, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                   int coverHeight) override;
    void Blt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color,
             int drawMode) override;
    void BltF(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
              const Color& color, int drawMode) override;
    void BltRotated(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                    const Color& color, int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                    const TRect<float>& clipRect, const Color& color, int drawMode,
                    bool fastStretch) override;
    void BltMatrix(Image* image, float x, float y, const LumeMatrix3& matrix, const TRect<float>& clipRect,
                   const Color& color, int drawMode, const TRect<float>& srcRect, bool blend) override;
    void BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int numTriangles,
                         const TRect<float>& clipRect, const Color& color, int drawMode, float tx, float ty,
                         bool blend) override;
    void BltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color,
                   int drawMode) override;
    void StretchBltMirror(Image* image, const TRect<float>& destRect, const TRect<float>& srcRect,
                          const TRect<float>& clipRect, const Color& color, int drawMode,
                          bool fastStretch) override;

    // What PolyFill answers: true plays a destination that fills polygons itself.
    bool mAcceptPolygons = false;
    std::vector<std::string> mCalls;
    // The matrix of each BltMatrix call, in order.
    std::vector<LumeMatrix3> mMatrices;
    // The spans and coverage grid of the last span fill.
    std::vector<Span> mSpans;
    std::vector<uint8_t> mCoverage;
    int mCoverX = 0;
    int mCoverY = 0;
    int mCoverWidth = 0;
    int mCoverHeight = 0;

    // The coverage byte of a destination pixel in the last grid.
    int CoverageAt(int x, int y) const;
};

} // namespace Lume::TestSupport
