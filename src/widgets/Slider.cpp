/*
 * Keeps a slider position as a fraction from 0 to 1 and converts it to a real range only on
 * request. Mouse handling and drawing share GetGeometry, which gives the track length, its margin
 * and the thumb length. A press on the thumb records the grab point and starts a drag; a press
 * elsewhere moves the value without starting one. Setters do not notify the listener, while
 * MouseDrag reports changes and MouseUpAt reports the final value.
 */
#include "widgets/Slider.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/SliderListener.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace Lume {

namespace {

constexpr int kCursorPointer = 0;
constexpr int kCursorDrag = 2;

TRect<float> Source(int x, int y, int width, int height)
{
    return TRect<float>(float(x), float(y), float(width), float(height));
}

// Truncated toward zero, kept inside int.
int TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast because converting a double outside int is undefined.
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

} // namespace

Slider::Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(trackImage), mThumbImage(thumbImage)
{
}

void Slider::SetValue(double value)
{
    // std::clamp would pass NaN through, and it would then spread into every thumb position.
    if (std::isnan(value))
        return;
    mVal = std::clamp(value, 0.0, 1.0);
    MarkDirtyFull();
}

void Slider::SetRange(double minimum, double maximum)
{
    // The stored fraction stays, so the real value moves with the range: at 0.5, changing 0 to 1
    // into 0 to 200 turns 0.5 into 100.
    mMin = minimum;
    mMax = maximum;
}

void Slider::SetRealValue(double realValue)
{
    if (mMax == mMin)
        return;
    // In a range of 50 to 150, a real value of 75 is stored as 0.25. Values outside the range end
    // at the nearer end.
    SetValue((realValue - mMin) / (mMax - mMin));
}

double Slider::GetRealValue()
{
    return mMin + (mMax - mMin) * mVal;
}

Slider::Geometry Slider::GetGeometry() const
{
    Geometry geometry;
    // A horizontal slider 200 wide with scale 0.8 has a track of 160 and a margin of 20 on each
    // side.
    geometry.length = float(mHorizontal ? mWidth : mHeight) * mTrackScale;
    // The vertical slider takes its margin from the width too.
    geometry.margin = (1.0f - mTrackScale) * float(mWidth) * 0.5f;
    geometry.thumb = mThumbImage == nullptr ? 0 : mHorizontal ? mThumbImage->GetWidth() : mThumbImage->GetHeight();
    return geometry;
}

int Slider::TrackPosition(const Geometry& geometry, int x, int y) const
{
    // Can be negative for a point before the track, which callers compare and clamp as it is.
    return TruncateToInt(double(float(mHorizontal ? x : y) - geometry.margin));
}

int Slider::ThumbStart(const Geometry& geometry) const
{
    // The thumb's far edge must stop at the track's end, so the value scales the length less the
    // thumb. Track 160, thumb 20 and value 0.25 give 35, measured from the track's start as
    // TrackPosition is.
    return TruncateToInt(double(geometry.length - float(geometry.thumb)) * mVal);
}

bool Slider::IsOnThumb(int x, int y) const
{
    const Geometry geometry = GetGeometry();
    const int position = TrackPosition(geometry, x, y);
    const int thumbStart = ThumbStart(geometry);
    // Without a thumb image the length is 0 and no point matches.
    return position >= thumbStart && position < thumbStart + geometry.thumb;
}

void Slider::SetCursor(int id)
{
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursor(id);
}

void Slider::MouseDownByClickCount(int x, int y, int clickCode)
{
    (void)clickCode;
    const Geometry geometry = GetGeometry();
    const int position = TrackPosition(geometry, x, y);
    const int thumbStart = ThumbStart(geometry);
    if (position < thumbStart || position >= thumbStart + geometry.thumb) {
        // A track of no length has no point to jump to.
        if (mHorizontal && geometry.length > 0.0f)
            SetValue(double(position) / double(geometry.length));
        else if (!mHorizontal && mHeight > 0)
            SetValue(double(position) / double(mHeight));
        return;
    }
    SetCursor(kCursorDrag);
    // Remembering where the thumb was grabbed keeps it from jumping to the mouse on the first
    // drag.
    if (mHorizontal)
        mRelX = position - thumbStart;
    else
        mRelY = position - thumbStart;
    mDragging = true;
}

void Slider::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    const Geometry geometry = GetGeometry();
    const double travel = double(geometry.length - float(geometry.thumb));
    // A thumb as long as the track cannot move.
    if (travel == 0.0)
        return;
    const int position = TrackPosition(geometry, x, y);
    // With a track of 160, a thumb of 20 and a grab point of 10, position 80 gives 70 / 140, or
    // 0.5.
    const double value = std::clamp(double(position - (mHorizontal ? mRelX : mRelY)) / travel, 0.0, 1.0);
    // Pulling past either end keeps giving the same clamped value, so the listener is not told
    // again.
    if (value == mVal)
        return;
    mVal = value;
    // The slider is still used after this call, so the listener must not delete it from here.
    if (mListener != nullptr)
        mListener->SliderValueChanged(mId, mVal, GetRealValue());
    MarkDirtyFull();
}

void Slider::MouseUpAt(int x, int y)
{
    (void)x, (void)y;
    // Cleared before the listener is told, so it already sees the drag as over.
    mDragging = false;
    SetCursor(kCursorPointer);
    if (mListener == nullptr)
        return;
    mListener->SliderValueChanged(mId, mVal, GetRealValue());
    mListener->SliderReleased(mId);
}

void Slider::MouseMove(int x, int y)
{
    SetCursor(IsOnThumb(x, y) ? kCursorDrag : kCursorPointer);
}

void Slider::MouseLeave()
{
    // A drag may run outside the widget, and the drag cursor stays until release.
    if (!mDragging)
        SetCursor(kCursorPointer);
}

void Slider::DrawTrack(Graphics* g)
{
    if (mHorizontal) {
        const int part = mTrackImage->GetWidth() / 3;
        const int height = mTrackImage->GetHeight();
        // An image narrower than its three parts has nothing to repeat.
        if (part <= 0)
            return;
        const int y = (mHeight - height) / 2;
        g->DrawImageSrc(mTrackImage, 0, y, Source(0, 0, part, height));
        // The clip is set on a copy, so the end part drawn through g afterwards is not cut off.
        Graphics middle(*g);
        middle.ClipRect(part, y, mWidth - 2 * part, height);
        // Rounds up so the middle is fully covered. Width 100 with parts of 30 gives 69 / 30, or 2
        // tiles over 30 to 90, and the clip cuts them at 70 where the end part begins.
        const int count = (mWidth - part - 1) / part;
        for (int i = 0; i < count; ++i)
            middle.DrawImageSrc(mTrackImage, part + i * part, y, Source(part, 0, part, height));
        g->DrawImageSrc(mTrackImage, mWidth - part, y, Source(2 * part, 0, part, height));
        return;
    }
    const int width = mTrackImage->GetWidth();
    const int part = mTrackImage->GetHeight() / 3;
    if (part <= 0)
        return;
    g->DrawImageSrc(mTrackImage, 0, 0, Source(0, 0, width, part));
    Graphics middle(*g);
    middle.ClipRect(0, part, width, mHeight - 2 * part);
    const int count = (mHeight - part - 1) / part;
    for (int i = 0; i < count; ++i)
        middle.DrawImageSrc(mTrackImage, 0, part + i * part, Source(0, part, width, part));
    g->DrawImageSrc(mTrackImage, 0, mHeight - part, Source(0, 2 * part, width, part));
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage != nullptr)
        DrawTrack(g);

    if (mThumbImage != nullptr) {
        const Geometry geometry = GetGeometry();
        // Drawing uses widget coordinates, so the margin that ThumbStart leaves out is added here.
        const int along = TruncateToInt(double(geometry.margin) + double(geometry.length - float(geometry.thumb)) * mVal);
        if (mHorizontal)
            g->DrawImage(mThumbImage, along, (mHeight - mThumbImage->GetHeight()) / 2);
        else
            g->DrawImage(mThumbImage, (mWidth - mThumbImage->GetWidth()) / 2, along);
    }

    if (mDrawOutline) {
        g->SetColor(mTextColor);
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }

    if (mShowValue && mValueFont != nullptr) {
        // The caller's font is put back afterwards because g is shared with whatever draws next.
        Font* const oldFont = g->GetFont();
        g->SetFont(mValueFont);
        g->SetColor(mTextColor);
        // The fraction is dropped, so 7.9 is shown as 7.
        const std::wstring text = std::to_wstring(TruncateToInt(GetRealValue()));
        g->DrawString(text, (mWidth - mValueFont->StringWidth(text)) / 2, mValueFont->GetDescent() + mHeight / 2);
        g->SetFont(oldFont);
    }
}

} // namespace Lume
