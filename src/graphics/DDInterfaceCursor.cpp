// The software cursor: the display draws the application's cursor image into
// every presented frame, and between frames the cursor thread moves it on the
// primary surface itself. Two save areas keep the background under it, and a
// move that overlaps the old place is composed there first, so the screen
// never shows the background without the cursor.
//
// The surfaces hold the draw buffer 1:1 and the presenter does any scaling, so
// cursor positions are surface coordinates and the surface's own rectangle is
// where the cursor may be drawn; no window origin is ever added.
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/DisplayHost.h"
#include "graphics/Graphics.h"

namespace Lume {

namespace {
SurfaceRect ToSurfaceRect(const TRect<int>& rect)
{
    return {rect.mX, rect.mY, rect.mX + rect.mWidth, rect.mY + rect.mHeight};
}

bool IsEmpty(const TRect<int>& rect)
{
    return rect.mWidth <= 0 || rect.mHeight <= 0;
}
} // namespace

// The part of a save box that can be drawn, and where that part starts in the area.
struct DDInterface::CursorBox {
    TRect<int> onSurface;
    int areaX = 0;
    int areaY = 0;

    TRect<int> InArea() const { return TRect<int>(areaX, areaY, onSurface.mWidth, onSurface.mHeight); }
};

DDInterface::CursorBox DDInterface::CursorBoxAt(int x, int y) const
{
    const TRect<int> box(x - mCursorWidth / 2, y - mCursorHeight / 2, mCursorWidth, mCursorHeight);
    CursorBox visible;
    visible.onSurface = box.Intersection(TRect<int>(0, 0, mWidth, mHeight));
    visible.areaX = visible.onSurface.mX - box.mX;
    visible.areaY = visible.onSurface.mY - box.mY;
    return visible;
}

bool DDInterface::SetCursorImage(Image* image)
{
    const ScopedLock lock(mCritSect);
    if (image == mCursorImage || (image != nullptr && !mApp->IsResourceImage(image)))
        return false;
    mCursorImage = image;
    return true;
}

void DDInterface::GetCursorCelRect(TRect<float>& rect)
{
    const ScopedLock lock(mCritSect);
    Image* image = mCursorImage;
    const int celWidth = image->GetWidth() / image->mNumCols;
    const int celHeight = image->GetHeight() / image->mNumRows;
    rect = TRect<float>(0.0f, 0.0f, float(celWidth), float(celHeight));
    if (image->mNumCols * image->mNumRows <= 1)
        return;
    const int cel = image->GetAnimCel(mApp->CursorAnimationTime());
    const int columns = image->GetWidth() / celWidth;
    const int column = cel % columns;
    const int row = (cel / columns) % (image->GetHeight() / celHeight);
    rect.mX = float(column * celWidth);
    rect.mY = float(row * celHeight);
}

// Copies the surface's part under the box into the area; a failed copy is tried
// once more with the box cut to the primary surface.
bool DDInterface::SaveCursorBackground(NativeSurface& surface, const CursorBox& box, NativeSurface& area)
{
    if (IsEmpty(box.onSurface))
        return false;
    if (!Failed(area.Blt(ToSurfaceRect(box.InArea()), surface, ToSurfaceRect(box.onSurface), false)))
        return true;
    CursorBox retry = box;
    retry.onSurface =
        box.onSurface.Intersection(TRect<int>(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height()));
    retry.areaX += retry.onSurface.mX - box.onSurface.mX;
    retry.areaY += retry.onSurface.mY - box.onSurface.mY;
    return !IsEmpty(retry.onSurface) &&
           !Failed(area.Blt(ToSurfaceRect(retry.InArea()), surface, ToSurfaceRect(retry.onSurface), false));
}

void DDInterface::DrawCursorCel(DDImage& target, int x, int y)
{
    TRect<float> cel;
    GetCursorCelRect(cel);
    Graphics graphics(&target);
    graphics.DrawImageSrc(mCursorImage, x, y, cel);
}

void DDInterface::DrawCursorTo(NativeSurface& surface)
{
    if (mCursorImage == nullptr || !mPrimarySurface || !mOldCursorArea) {
        mHaveSavedArea = false;
        return;
    }
    const CursorBox box = CursorBoxAt(mCursorX, mCursorY);
    mHaveSavedArea = SaveCursorBackground(surface, box, *mOldCursorArea);
    if (IsEmpty(box.onSurface))
        return;

    TRect<float> cel;
    GetCursorCelRect(cel);
    const int celWidth = int(cel.mWidth);
    const int celHeight = int(cel.mHeight);
    if (&surface == mDrawSurface.get() && !mIs3D && mScreenImage) {
        DrawCursorCel(*mScreenImage, mCursorX - mCursorWidth / 2 + (mCursorWidth - celWidth) / 2,
                      mCursorY - mCursorHeight / 2 + (mCursorHeight - celHeight) / 2);
        return;
    }
    if (!mNewCursorArea)
        return;
    const SurfaceRect visible = ToSurfaceRect(box.InArea());
    mNewCursorArea->Blt(visible, *mOldCursorArea, visible, false);
    DrawCursorCel(*mNewCursorAreaImage, (mCursorWidth - celWidth) / 2, (mCursorHeight - celHeight) / 2);
    surface.Blt(ToSurfaceRect(box.onSurface), *mNewCursorArea, visible, false);
}

void DDInterface::MoveCursorTo(NativeSurface& surface, int x, int y)
{
    if (mCursorImage == nullptr || !mPrimarySurface || !mOldCursorArea || !mNewCursorArea) {
        mHaveSavedArea = false;
        return;
    }
    const CursorBox oldBox = CursorBoxAt(mCursorX, mCursorY);
    const CursorBox newBox = CursorBoxAt(x, y);
    TRect<float> cel;
    GetCursorCelRect(cel);
    const int celLeft = (mCursorWidth - int(cel.mWidth)) / 2;
    const int celTop = (mCursorHeight - int(cel.mHeight)) / 2;
    const int dx = x - mCursorX;
    const int dy = y - mCursorY;

    // The new place's background: where the boxes overlap the surface shows the
    // old cursor, so that part comes from the old area instead.
    const bool saved = SaveCursorBackground(surface, newBox, *mNewCursorArea);
    const TRect<int> wholeArea(0, 0, mCursorWidth, mCursorHeight);
    const TRect<int> overlapInNew = TRect<int>(-dx, -dy, mCursorWidth, mCursorHeight).Intersection(wholeArea);
    if (!IsEmpty(overlapInNew)) {
        const TRect<int> overlapInOld(overlapInNew.mX + dx, overlapInNew.mY + dy, overlapInNew.mWidth,
                                      overlapInNew.mHeight);
        mNewCursorArea->Blt(ToSurfaceRect(overlapInNew), *mOldCursorArea, ToSurfaceRect(overlapInOld), false);
        DrawCursorCel(*mOldCursorAreaImage, celLeft + dx, celTop + dy);
    }
    // Erases the old cursor and shows the part of the new one inside the old box.
    if (!IsEmpty(oldBox.onSurface))
        surface.Blt(ToSurfaceRect(oldBox.onSurface), *mOldCursorArea, ToSurfaceRect(oldBox.InArea()), false);

    const SurfaceRect whole = ToSurfaceRect(wholeArea);
    mOldCursorArea->Blt(whole, *mNewCursorArea, whole, false);
    DrawCursorCel(*mNewCursorAreaImage, celLeft, celTop);
    if (!IsEmpty(newBox.onSurface))
        surface.Blt(ToSurfaceRect(newBox.onSurface), *mNewCursorArea, ToSurfaceRect(newBox.InArea()), false);
    mHaveSavedArea = saved;
    mCursorX = x;
    mCursorY = y;
}

void DDInterface::RestoreCursorArea(NativeSurface& surface)
{
    if (!mHaveSavedArea || !mPrimarySurface)
        return;
    const CursorBox box = CursorBoxAt(mCursorX, mCursorY);
    if (!IsEmpty(box.onSurface))
        surface.Blt(ToSurfaceRect(box.onSurface), *mOldCursorArea, ToSurfaceRect(box.InArea()), false);
    mHaveSavedArea = false;
}

void DDInterface::MoveCursor(int x, int y)
{
    mNextCursorX = x;
    mNextCursorY = y;
    // A presentation under way draws the cursor at the next position itself.
    if (mInRedraw)
        return;
    const ScopedLock lock(mCritSect);
    if (!mInitialized || !mPrimarySurface)
        return;
    // On the device the cursor is drawn over the frame at each showing; only the main
    // thread may use the device, so the move is shown by PresentCursorMove.
    if (PresentsFromDevice()) {
        if (mCursorImage != nullptr)
            mCursorMovedOnScreen = true;
        return;
    }
    if (mHaveSavedArea) {
        MoveCursorTo(*mPrimarySurface, x, y);
    } else {
        mCursorX = x;
        mCursorY = y;
        DrawCursorTo(*mPrimarySurface);
    }
    // Without an image nothing was drawn, and there is nothing new to show.
    if (mCursorImage != nullptr)
        mCursorMovedOnScreen = true;
}

bool DDInterface::PresentCursorMove()
{
    if (!mCursorMovedOnScreen)
        return false;
    const ScopedLock lock(mCritSect);
    mCursorMovedOnScreen = false;
    if (mInitialized && PresentsFromDevice()) {
        mCursorX = mNextCursorX;
        mCursorY = mNextCursorY;
    }
    return mInitialized && !Failed(PresentPrimary());
}

} // namespace Lume
