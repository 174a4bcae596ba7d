/*
 * Turns drawing calls into text that a test can compare: every override passes its own name and
 * its printable arguments to Call and appends the line to mCalls, so the order of the log is the
 * order of drawing. Data behind pointers stays out of the text; polygons, spans and triangles show
 * only their count. What a test needs beyond the line is copied into members beside the log: the
 * matrices pile up call by call, while spans and the coverage grid are replaced by the next fill
 * that brings them. CoverageAt then reads that grid by destination position.
 */
#include "support/RecordingImage.h"

#include <sstream>

namespace Lume::TestSupport {

namespace {

// Commas bind the four numbers into one argument, since Call puts spaces between arguments.
// Default stream formatting drops trailing zeros: a rectangle at 0,0 of size 10.5 by 4 becomes
// "0,0,10.5,4".
std::string Text(const TRect<float>& r)
{
    std::ostringstream out;
    out << r.mX << ',' << r.mY << ',' << r.mWidth << ',' << r.mHeight;
    return out.str();
}

std::string Text(const Color& c)
{
    std::ostringstream out;
    out << c.mRed << ',' << c.mGreen << ',' << c.mBlue << ',' << c.mAlpha;
    return out.str();
}

// Joins the arguments with spaces, each in its own short form.
template <typename... Args> std::string Call(const char* name, const Args&... args)
{
    std::ostringstream out;
    out << name << '(';
    // Empty before the first argument and a space from then on. The comma fold runs left to right,
    // so arguments keep their order, and 3 followed by 4 gives "3 4" with no space at either end.
    const char* separator = "";
    ((
         out << separator <<
             [&] {
                 // Args is deduced without const or reference, so the exact type comparison
                 // matches. The branch not taken is discarded at compile time, so neither type
                 // needs a stream operator of its own. Other types print as a stream prints them,
                 // a bool as 1 or 0.
                 if constexpr (std::is_same_v<Args, TRect<float>> || std::is_same_v<Args, Color>)
                     return Text(args);
                 else {
                     std::ostringstream value;
                     value << args;
                     return value.str();
                 }
             }(),
         separator = " "),
     ...);
    out << ')';
    return out.str();
}

} // namespace

RecordingImage::RecordingImage(int width, int height)
{
    // Only the size is set here; the constructor makes no pixel storage.
    mWidth = width;
    mHeight = height;
}

// The line is logged whatever the answer, so a refused polygon still shows in mCalls ahead of
// anything the caller draws in its place.
bool RecordingImage::PolyFill(const TPoint<int>*, int numPoints, const TRect<float>& clipRect,
                              const Color& color, int drawMode, int offsetX, int offsetY, bool convex)
{
    mCalls.push_back(Call("PolyFill", numPoints, clipRect, color, drawMode, offsetX, offsetY, convex));
    return mAcceptPolygons;
}

void RecordingImage::FillRect(const TRect<float>& rect, const Color& color, int drawMode)
{
    mCalls.push_back(Call("FillRect", rect, color, drawMode));
}

void RecordingImage::DrawRect(const TRect<float>& rect, const Color& color, int drawMode)
{
    mCalls.push_back(Call("DrawRect", rect, color, drawMode));
}

void RecordingImage::ClearRect(const TRect<float>& rect)
{
    mCalls.push_back(Call("ClearRect", rect));
}

void RecordingImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    mCalls.push_back(Call("DrawLine", x1, y1, x2, y2, color, drawMode));
}

void RecordingImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    mCalls.push_back(Call("DrawLineAA", x1, y1, x2, y2, color, drawMode));
}

void RecordingImage::FillScanLines(const Span* spans, int numSpans, const Color& color, int drawMode)
{
    mCalls.push_back(Call("FillScanLines", numSpans, color, drawMode));
    // Copied, so the caller's array need not outlive the call. The coverage members are left alone
    // and still describe the last fill that came with coverage.
    mSpans.assign(spans, spans + numSpans);
}

void RecordingImage::FillScanLinesWithCoverage(const Span* spans, int numSpans, const Color& color,
                                               int drawMode, const uint8_t* coverage, int coverX, int coverY,
                                               int coverWidth, int coverHeight)
{
    mCalls.push_back(Call("FillScanLinesWithCoverage", numSpans, color, drawMode, coverX, coverY, coverWidth,
                          coverHeight));
    mSpans.assign(spans, spans + numSpans);
    // The grid is read as coverHeight rows of coverWidth bytes with no padding between them, so
    // coverage must point to at least that many bytes. Both sizes are widened before multiplying,
    // which keeps the product out of int range limits.
    mCoverage.assign(coverage, coverage + size_t(coverWidth) * size_t(coverHeight));
    mCoverX = coverX;
    mCoverY = coverY;
    mCoverWidth = coverWidth;
    mCoverHeight = coverHeight;
}

// Moves the destination position to the grid's origin, then indexes row by row. With the origin at
// 10,5 and a width of 4, pixel 12,6 is byte 1 * 4 + 2 = 6. The position must lie inside the grid:
// at() throws for an index past the end, but it checks the index alone, not the column.
int RecordingImage::CoverageAt(int x, int y) const
{
    return mCoverage.at(size_t(y - mCoverY) * size_t(mCoverWidth) + size_t(x - mCoverX));
}

// The source image is not part of the line, here or in the other image calls, so the log cannot
// tell two sources apart.
void RecordingImage::Blt(Image*, int x, int y, const TRect<float>& srcRect, const Color& color, int drawMode)
{
    mCalls.push_back(Call("Blt", x, y, srcRect, color, drawMode));
}

void RecordingImage::BltF(Image*, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                          const Color& color, int drawMode)
{
    mCalls.push_back(Call("BltF", x, y, srcRect, clipRect, color, drawMode));
}

void RecordingImage::BltRotated(Image*, float x, float y, const TRect<float>& srcRect,
                                const TRect<float>& clipRect, const Color& color, int drawMode, double angle,
                                float centerX, float centerY)
{
    mCalls.push_back(Call("BltRotated", x, y, srcRect, clipRect, color, drawMode, angle, centerX, centerY));
}

void RecordingImage::StretchBlt(Image*, const TRect<float>& destRect, const TRect<float>& srcRect,
                                const TRect<float>& clipRect, const Color& color, int drawMode,
                                bool fastStretch)
{
    mCalls.push_back(Call("StretchBlt", destRect, srcRect, clipRect, color, drawMode, fastStretch));
}

void RecordingImage::BltMatrix(Image*, float x, float y, const LumeMatrix3& matrix,
                               const TRect<float>& clipRect, const Color& color, int drawMode,
                               const TRect<float>& srcRect, bool blend)
{
    // Kept apart from the text: the first matrix belongs to the first BltMatrix line in mCalls,
    // the second to the second, and so on.
    mMatrices.push_back(matrix);
    mCalls.push_back(Call("BltMatrix", x, y, clipRect, color, drawMode, srcRect, blend));
}

void RecordingImage::BltTrianglesTex(Image*, const TriVertex (*)[3], int numTriangles,
                                     const TRect<float>& clipRect, const Color& color, int drawMode, float tx,
                                     float ty, bool blend)
{
    mCalls.push_back(Call("BltTrianglesTex", numTriangles, clipRect, color, drawMode, tx, ty, blend));
}

void RecordingImage::BltMirror(Image*, int x, int y, const TRect<float>& srcRect, const Color& color,
                               int drawMode)
{
    mCalls.push_back(Call("BltMirror", x, y, srcRect, color, drawMode));
}

void RecordingImage::StretchBltMirror(Image*, const TRect<float>& destRect, const TRect<float>& srcRect,
                                      const TRect<float>& clipRect, const Color& color, int drawMode,
                                      bool fastStretch)
{
    mCalls.push_back(Call("StretchBltMirror", destRect, srcRect, clipRect, color, drawMode, fastStretch));
}

} // namespace Lume::TestSupport
