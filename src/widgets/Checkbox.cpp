/*
 * The checked state lives in mChecked, which SetChecked assigns and a mouse press flips. Both
 * store the new state before telling the listener, so a listener that calls IsChecked sees it, and
 * both then mark the box dirty. Draw chooses its source from the images and the width of
 * mCheckedRect.
 */
#include "widgets/Checkbox.h"

#include "graphics/Graphics.h"
#include "widgets/CheckboxListener.h"

namespace Lume {

namespace {

TRect<float> ToFloat(const TRect<int>& r)
{
    return TRect<float>(float(r.mX), float(r.mY), float(r.mWidth), float(r.mHeight));
}

} // namespace

Checkbox::Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener)
    : mListener(listener), mId(id), mUncheckedImage(uncheckedImage), mCheckedImage(checkedImage)
{
    SetShowHandCursor(true);
}

void Checkbox::SetChecked(bool checked, bool tellListener)
{
    mChecked = checked;
    if (tellListener && mListener != nullptr)
        mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

void Checkbox::MouseDown(int x, int y, int button, int clicks)
{
    Widget::MouseDown(x, y, button, clicks);
    // The press does not go through SetChecked, so an override of that method does not see it.
    mChecked = !mChecked;
    if (mListener != nullptr)
        mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

void Checkbox::Draw(Graphics* g)
{
    if (mCheckedRect.mWidth == 0 && mUncheckedImage != nullptr && mCheckedImage != nullptr) {
        g->DrawImage(mChecked ? mCheckedImage : mUncheckedImage, 0, 0);
    } else if (mCheckedRect.mWidth != 0 && mUncheckedImage != nullptr) {
        // Both states come from the unchecked image here; the checked image is not used.
        g->DrawImageSrc(mUncheckedImage, 0, 0, ToFloat(mChecked ? mCheckedRect : mUncheckedRect));
    } else if (mUncheckedImage == nullptr && mCheckedImage == nullptr) {
        g->SetColor(mOutlineColor);
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(mBkgColor);
        // The background covers all but a one-pixel border of the outline colour: a box of 20 by
        // 20 gets an inner area of 18 by 18 starting at (1, 1).
        g->FillRect(1, 1, mWidth - 2, mHeight - 2);
        if (mChecked) {
            g->SetColor(mCheckColor);
            g->DrawLine(1, 1, mWidth - 2, mHeight - 2);
            g->DrawLine(mWidth - 1, 1, 1, mHeight - 2);
        }
    }
}

} // namespace Lume
