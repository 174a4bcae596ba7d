// Where each drawing call of a surface image goes: the hardware device when the
// image is its target, the surface when the picture is opaque, and the memory
// copy in software otherwise.
#include "graphics/DDImage.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"

#include <algorithm>
#include <vector>

namespace Lume {

namespace {

// Null covers both an image of another kind and a surface image that currently has no surface, so
// callers need only one test.
DDImage* SurfaceImage(Image* image)
{
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    return surfaceImage && surfaceImage->mSurface ? surfaceImage : nullptr;
}

} // namespace

// Only the device path fills polygons here. False means nothing was drawn, so the caller can tell
// that the polygon is still outstanding.
bool DDImage::PolyFill(const TPoint<int>* points, int numPoints, const TRect<float>& clipRect,
                       const Color& color, int drawMode, int offsetX, int offsetY, bool /*convex*/)
{
    if (!IsDirect3DTarget())
        return false;
    mDisplay->mD3DInterface->FillPoly(points, numPoints, clipRect, color, drawMode, offsetX, offsetY);
    return true;
}

void DDImage::FillRect(const TRect<float>& rect, const Color& color, int drawMode)
{
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->FillRect(rect, color, drawMode);
        return;
    }
    CommitBits();
    // The surface is asked for last, so it is not requested when the image has alpha or a key or
    // the display is in 3D mode. Any of these sends the fill to the memory copy.
    if (mHasAlpha || mHasTrans || mDisplay->mIs3D || !GetSurface()) {
        MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    if (drawMode == DrawMode_Normal)
        NormalFillRect(rect, color);
    else if (drawMode == DrawMode_Additive)
        AdditiveFillRect(rect, color);
    // The surface has just been written behind the memory side's back, so copies made from it
    // earlier no longer match and must not be read again.
    DropMemoryCopies();
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    CommitBits();
    if (mHasAlpha || mHasTrans || mDisplay->mIs3D || !GetSurface()) {
        MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (y1 == y2) {
        // Both end points belong to the line, hence the + 1: from x = 3 to x = 7 the rectangle is
        // 5 wide. FillRect drops the memory copies itself, so this branch does not.
        FillRect(TRect<float>(float(std::min(x1, x2)), float(y1),
                              float(std::max(x1, x2) - std::min(x1, x2) + 1), 1),
                 color, drawMode);
    } else if (x1 == x2) {
        FillRect(TRect<float>(float(x1), float(std::min(y1, y2)), 1,
                              float(std::max(y1, y2) - std::min(y1, y2) + 1)),
                 color, drawMode);
    } else {
        // Only truly diagonal lines arrive here, which the walking routines rely on to have a
        // direction along both axes.
        if (drawMode == DrawMode_Normal)
            NormalDrawLine(x1, y1, x2, y2, color);
        else if (drawMode == DrawMode_Additive)
            AdditiveDrawLine(x1, y1, x2, y2, color);
        DropMemoryCopies();
    }
}

void DDImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    if (IsDirect3DTarget()) {
        // The device gets the same call as for a plain line; the two kinds differ only in software
        // and on surfaces.
        mDisplay->mD3DInterface->DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    CommitBits();
    if (mHasAlpha || mHasTrans || mDisplay->mIs3D || !GetSurface()) {
        MemoryImage::DrawLineAA(x1, y1, x2, y2, color, drawMode);
        return;
    }
    // Horizontal and vertical lines have no staircase to smooth, so they take the plain route and
    // end up as one-pixel-wide rectangle fills.
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, drawMode);
    } else {
        if (drawMode == DrawMode_Normal)
            NormalDrawLineAA(x1, y1, x2, y2, color);
        else if (drawMode == DrawMode_Additive)
            AdditiveDrawLineAA(x1, y1, x2, y2, color);
        DropMemoryCopies();
    }
}

void DDImage::FillScanLinesWithCoverage(const Span* spans, int numSpans, const Color& color, int drawMode,
                                        const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                        int coverHeight)
{
    // Besides saving work, this guards the read of spans[0] that seeds the bounding box below.
    if (numSpans <= 0)
        return;
    if (IsDirect3DTarget()) {
        // The device has no coverage fill: the spans are filled into a small memory
        // image covering their box, which is then blitted.
        int left = spans[0].x, top = spans[0].y, right = left, bottom = top + 1;
        // Right and bottom are exclusive edges. Spans at (5, 2) of width 3 and (3, 3) of width 4
        // give left 3, right 8, top 2 and bottom 4, a box of 5 x 2.
        for (int i = 0; i < numSpans; ++i) {
            left = std::min(left, spans[i].x);
            right = std::max(right, spans[i].x + spans[i].width);
            top = std::min(top, spans[i].y);
            bottom = std::max(bottom, spans[i].y + 1);
        }
        // The caller's spans are const, so a copy is moved into the box's own coordinates.
        std::vector<Span> shifted(spans, spans + numSpans);
        for (Span& span : shifted) {
            span.x -= left;
            span.y -= top;
        }
        MemoryImage box(mApp);
        box.Create(right - left, bottom - top);
        // The coverage origin moves by the same offset as the spans, so each pixel still meets the
        // same coverage value: (x - left) - (coverX - left) is x - coverX.
        box.MemoryImage::FillScanLinesWithCoverage(shifted.data(), numSpans, color, drawMode, coverage,
                                                   coverX - left, coverY - top, coverWidth, coverHeight);
        // The colour is already in the box's pixels, so the blit uses white; passing the colour
        // again would tint and fade them twice. Blt finds the device target again and hands the
        // box to it.
        Blt(&box, left, top, TRect<float>(0, 0, float(right - left), float(bottom - top)), Color::White,
            drawMode);
        return;
    }
    if (!GetSurface()) {
        MemoryImage::FillScanLinesWithCoverage(spans, numSpans, color, drawMode, coverage, coverX, coverY,
                                               coverWidth, coverHeight);
        return;
    }
    FillSpansWithCoverage(spans, numSpans, color, coverage, coverX, coverY, coverWidth);
    DropMemoryCopies();
}

void DDImage::Blt(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color, int drawMode)
{
    image->mDrawn = true;
    const TRect<int> rect = FloatRectToIntRect(srcRect);
    CommitBits();
    if (IsDirect3DTarget()) {
        DDImage* source = SurfaceImage(image);
        // A plain surface copy cannot apply a transform, a tint, alpha or an additive mode, so all
        // of them must be absent. Anything else is drawn by the device.
        if (source && mDisplay->mD3DInterface->TransformStackEmpty() && drawMode == DrawMode_Normal &&
            color == Color::White && !source->mHasAlpha)
            BltSurfaceToSurface(source, x, y, rect);
        else
            mDisplay->mD3DInterface->Blt(image, float(x), float(y), srcRect, color, drawMode, false);
        return;
    }
    // The cursor area may be drawn on its surface even while the display is in 3D mode; other
    // images then use the memory copy.
    if (!mHasAlpha && !mHasTrans && (!mDisplay->mIs3D || IsCursorArea()) && GetSurface()) {
        if (drawMode == DrawMode_Normal)
            NormalBlt(image, x, y, srcRect, color);
        else if (drawMode == DrawMode_Additive)
            AdditiveBlt(image, x, y, srcRect, color);
        DropMemoryCopies();
        return;
    }
    MemoryImage::Blt(image, x, y, srcRect, color, drawMode);
}

void DDImage::BltF(Image* image, float x, float y, const TRect<float>& srcRect, const TRect<float>& clipRect,
                   const Color& color, int drawMode)
{
    image->mDrawn = true;
    if (!IsDirect3DTarget()) {
        // The software path reuses the rotating blit with angle and centre at zero, which takes
        // care of the fractional position and the clipping.
        BltRotated(image, x, y, srcRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
        return;
    }
    // The clipping is worked out in double because the equality test below compares a difference
    // of edges with the original size. Float sums could round and make an unclipped picture look
    // clipped.
    const double destX = x, destY = y, width = srcRect.mWidth, height = srcRect.mHeight;
    const double left = std::max(destX, double(clipRect.mX));
    const double top = std::max(destY, double(clipRect.mY));
    const double right = std::min(destX + width, double(clipRect.mX) + clipRect.mWidth);
    const double bottom = std::min(destY + height, double(clipRect.mY) + clipRect.mHeight);
    const double overlapWidth = right > left && bottom > top ? right - left : 0;
    const double overlapHeight = right > left && bottom > top ? bottom - top : 0;
    // A picture wholly inside the clip rectangle takes the simpler call, a partial one is clipped,
    // and one outside draws nothing. With x = 90, width 20 and a clip ending at 100, the overlap
    // is 10 of 20, so it is clipped.
    if (overlapWidth == width && overlapHeight == height)
        mDisplay->mD3DInterface->Blt(image, x, y, srcRect, color, drawMode, true);
    else if (overlapWidth != 0 && overlapHeight != 0)
        mDisplay->mD3DInterface->BltClipF(image, x, y, srcRect, clipRect, color, drawMode);
}

void DDImage::BltMirror(Image* image, int x, int y, const TRect<float>& srcRect, const Color& color,
                        int drawMode)
{
    CommitBits();
    if (IsDirect3DTarget()) {
        mDisplay->mD3DInterface->BltMirror(image, x, y, srcRect, color, drawMode);
        return;
    }
    if (!GetSurface()) {
        MemoryImage::BltMirror(image, x, y, srcRect, color, drawMode);
        return;
    }
    if (drawMode == DrawMode_Normal)
        NormalBltMirror(image, x, y, srcRect, color);
    else if (drawMode == DrawMode_Additive)
        AdditiveBltMirror(image, x, y, srcRect, color);
    DropMemoryCopies();
}

// Copies without scaling, trying the device first and falling back to a surface blit if the device
// declines. If either surface is missing, nothing is copied. SurfaceRect holds edges, not sizes: a
// 10 x 20 block at (4, 6) becomes 4, 6, 14, 26.
void DDImage::BltSurfaceToSurface(DDImage* source, int x, int y, const TRect<int>& sourceRect)
{
    if (IsDirect3DTarget() && source->GetSurface() &&
        mDisplay->mD3DInterface->BltSurface(source->mSurface, SurfaceRect{sourceRect.mX, sourceRect.mY,
                                                                        sourceRect.mX + sourceRect.mWidth,
                                                                        sourceRect.mY + sourceRect.mHeight},
                                            x, y, source->mHasTrans))
        return;
    NativeSurface* dest = GetSurface();
    NativeSurface* from = source->GetSurface();
    if (!dest || !from)
        return;
    // A surface cannot be blitted onto while locked: a lock held by the caller is
    // lifted around the blit and taken again, the count unchanged.
    if (mLockCount > 0)
        dest->Unlock();
    const SurfaceRect destRect{x, y, x + sourceRect.mWidth, y + sourceRect.mHeight};
    const SurfaceRect fromRect{sourceRect.mX, sourceRect.mY, sourceRect.mX + sourceRect.mWidth,
                               sourceRect.mY + sourceRect.mHeight};
    dest->Blt(destRect, *from, fromRect, source->mHasTrans);
    // The lock is restored even though the blit's outcome is not examined, so the caller's later
    // unlock still balances. Pixel pointers obtained under the earlier lock must not be kept
    // across this call.
    if (mLockCount > 0)
        dest->Lock(mLockedDesc);
}

} // namespace Lume
