/*
 * Draws a scroll bar and turns presses, drags and held buttons into a scroll value. Every change
 * of value, maximum or page size passes through ClampValue, which corrects the value and switches
 * the bar and both arrows on or off together. Thumb length and offset are computed from the value,
 * maximum and page whenever they are needed, so drawing and hit testing agree. The arrows report
 * back through ButtonPress and ButtonDownTick, while Update repeats paging for a held track.
 * SetHorizontal must come before PlaceScrollbar, which reads the direction.
 */
#include "widgets/ScrollbarWidget.h"

#include "graphics/Graphics.h"
#include "widgets/ScrollListener.h"

#include <climits>
#include <cmath>

namespace Lume {

namespace {

const Color kFace(212, 212, 212, 255);
const Color kLight(255, 255, 255, 255);
const Color kDark(0, 0, 0, 255);
const Color kShade(132, 132, 132, 255);
const Color kTrack(232, 232, 232, 255);
const Color kTrackHeld(48, 48, 48, 255);

// Half up, truncated toward zero, kept inside int.
int Round(double value)
{
    // Adding 0.5 before truncation turns 2.5 into 3 and -2.5 into -2. NaN and values beyond int
    // are caught first because converting them to int is undefined.
    value += 0.5;
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// The highlight and shadow lines of a raised face, without the face itself.
void DrawBevel(Graphics* g, int x, int y, int w, int h)
{
    g->SetColor(kLight);
    g->FillRect(x + 1, y + 1, w - 2, 1);
    g->FillRect(x + 1, y + 1, 1, h - 2);
    g->SetColor(kDark);
    g->FillRect(x, y + h - 1, w, 1);
    g->FillRect(x + w - 1, y, 1, h);
    // The shade goes last, so it takes over the two corner pixels where it meets the light lines.
    g->SetColor(kShade);
    g->FillRect(x + 1, y + h - 2, w - 2, 1);
    g->FillRect(x + w - 2, y + 1, 1, h - 2);
}

} // namespace

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int arrowKind)
    : ButtonWidget(id, listener), mArrowKind(arrowKind)
{
}

ScrollbuttonWidget::~ScrollbuttonWidget() = default;

void ScrollbuttonWidget::Draw(Graphics* g)
{
    const int w = mWidth;
    const int h = mHeight;
    g->SetColor(kFace);
    g->FillRect(0, 0, w, h);
    int p = 0;
    // The pressed look needs the mouse still over the button, so sliding off while holding shows
    // it raised again. A pressed arrow is also shifted one pixel right and down through p.
    if (mIsDown && mIsOver && !mDisabled) {
        g->SetColor(kShade);
        g->DrawRect(0, 0, w - 1, h - 1);
        p = 1;
    } else {
        DrawBevel(g, 0, 0, w, h);
    }
    g->SetColor(mDisabled ? kShade : kDark);
    const bool horizontal = mHorizontal || mArrowKind == 3 || mArrowKind == 4;
    // Four strips of 1, 3, 5 and 7 pixels build the triangle from its tip. With a height of 16, an
    // up arrow fills rows 6 to 9 and a down arrow fills rows 9 back to 6.
    for (int i = 0; i < 4; ++i) {
        const int n = 2 * i + 1;
        if (!horizontal) {
            const bool down = mId != 0 && mArrowKind != 1;
            const int y = down ? (h - 4) / 2 - i + 3 + p : (h - 4) / 2 + i + p;
            g->FillRect(w / 2 - i - 1 + p, y, n, 1);
        } else {
            const bool right = mId != 0 && mArrowKind != 3;
            const int x = right ? (w - 4) / 2 - i + 3 + p : (w - 4) / 2 + i + p;
            g->FillRect(x, h / 2 - i - 1 + p, 1, n);
        }
    }
}

ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener)
    : mUpButton(new ScrollbuttonWidget(0, this, 0)), mDownButton(new ScrollbuttonWidget(1, this, 0)), mId(id),
      mScrollListener(listener)
{
    // Maximum and page both start at 0, so there is nothing to scroll until ClampValue finds a
    // maximum above the page.
    mDisabled = true;
    mUpButton->SetDisabled(true);
    mDownButton->SetDisabled(true);
    AddWidget(mUpButton);
    AddWidget(mDownButton);
}

ScrollbarWidget::~ScrollbarWidget()
{
    RemoveAllWidgets(true, false);
}

void ScrollbarWidget::Tell()
{
    if (mScrollListener != nullptr)
        mScrollListener->ScrollPosition(mId, mValue);
}

void ScrollbarWidget::SetHideWhenUnneeded(bool hide)
{
    // Hiding takes effect at once, even if the bar is needed, and the next ClampValue shows it
    // again. Passing false leaves the current visibility alone.
    mHideWhenUnneeded = hide;
    if (hide) {
        SetVisible(false);
        mUpButton->SetVisible(false);
        mDownButton->SetVisible(false);
    }
}

void ScrollbarWidget::SetMaxValue(double maxValue)
{
    // Shrinking the range can move the value: with page 20 and value 80, lowering the maximum from
    // 100 to 50 pulls the value to 30 and tells the listener.
    mMaxValue = maxValue;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double pageSize)
{
    mPageSize = pageSize;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetValue(double value)
{
    mValue = value;
    ClampValue();
    // ClampValue speaks up only when it corrects something, so this call is what reports a value
    // already in range.
    Tell();
    MarkDirty();
}

void ScrollbarWidget::SetHorizontal(bool horizontal)
{
    mHorizontal = horizontal;
    mUpButton->mHorizontal = horizontal;
    mDownButton->mHorizontal = horizontal;
}

void ScrollbarWidget::PlaceScrollbar(int x, int y, int width, int height)
{
    // Each arrow is a square with the bar's thickness as its side, which lets the track code use
    // the up button's width for either direction.
    Resize(float(x), float(y), width, height);
    if (mHorizontal) {
        mUpButton->ResizeButton(0, 0, height, height);
        mDownButton->ResizeButton(width - height, 0, height, height);
    } else {
        mUpButton->ResizeButton(0, 0, width, width);
        mDownButton->ResizeButton(0, height - width, width, width);
    }
}

bool ScrollbarWidget::IsAtEnd()
{
    // Also true when the page is larger than the maximum, since the difference is then negative.
    return mMaxValue - mPageSize - mValue <= 1.0;
}

void ScrollbarWidget::ScrollToEnd()
{
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int width, int height)
{
    g->SetColor(kFace);
    g->FillRect(x, y, width, height);
    DrawBevel(g, x, y, width, height);
}

int ScrollbarWidget::GetTrackLength()
{
    return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth;
}

int ScrollbarWidget::GetThumbLength()
{
    if (mMaxValue < mPageSize)
        return 0;
    const int track = GetTrackLength();
    // Max and page both 0: the thumb fills the track as for any max = page.
    if (mMaxValue <= mPageSize)
        return track < 8 ? 8 : track;
    // The thumb takes the page's share of the track: a track of 100, page 20 and maximum 80 give
    // 25. The minimum of 8 keeps it large enough to grab in long content.
    const int length = Round(double(track) * mPageSize / mMaxValue);
    return length < 8 ? 8 : length;
}

int ScrollbarWidget::GetThumbOffset()
{
    if (mMaxValue <= mPageSize)
        return mUpButton->mWidth;
    // Scales the value over the free travel, not the whole track. With track 100, thumb 25,
    // maximum 80, page 20, value 30 and arrows of 16, 75 * 30 / 60 is 37.5, rounded to 38, giving
    // offset 54.
    const double travel = double(GetTrackLength() - GetThumbLength());
    return Round(travel * mValue / (mMaxValue - mPageSize)) + mUpButton->mWidth;
}

void ScrollbarWidget::ClampValue()
{
    const double before = mValue;
    // The upper bound comes first: when the page exceeds the maximum it makes the value negative,
    // and the lower bound then brings it to 0.
    if (mMaxValue - mPageSize < mValue)
        mValue = mMaxValue - mPageSize;
    if (mValue < 0.0)
        mValue = 0.0;
    const bool needed = mMaxValue > mPageSize;
    SetDisabled(!needed);
    mUpButton->SetDisabled(!needed);
    mDownButton->SetDisabled(!needed);
    if (mHideWhenUnneeded) {
        SetVisible(needed);
        mUpButton->SetVisible(needed);
        mDownButton->SetVisible(needed);
    }
    if (mValue != before)
        Tell();
}

void ScrollbarWidget::SetThumbOffset(int offset)
{
    // The inverse of GetThumbOffset, without rounding: offset 54 in the example there gives 60 *
    // 38 / 75, or 30.4. Offsets beyond the track are left to SetValue to clamp.
    const int travel = GetTrackLength() - GetThumbLength();
    if (travel <= 0)
        return;
    SetValue((mMaxValue - mPageSize) * double(offset - mUpButton->mWidth) / double(travel));
}

int ScrollbarWidget::LocatePoint(int x, int y)
{
    const int along = mHorizontal ? x : y;
    const int offset = GetThumbOffset();
    if (along < offset)
        return -1;
    if (along >= offset + GetThumbLength())
        return 1;
    return 0;
}

void ScrollbarWidget::Update()
{
    Widget::Update();
    if (mUpdateMode == 0)
        return;
    const int where = LocatePoint(mLastMouseX, mLastMouseY);
    // Paging stops once the thumb reaches or passes the mouse. The mode is then cleared, so moving
    // away again does not resume it without a new press.
    if ((mUpdateMode == 1 && where != -1) || (mUpdateMode == 2 && where != 1)) {
        mUpdateMode = 0;
        MarkDirty();
        return;
    }
    // The press itself already paged once. The first repeat comes after 25 updates, and restarting
    // from 20 makes later ones come every 5.
    if (++mUpdateAcc >= 25) {
        SetValue(mUpdateMode == 1 ? mValue - mPageSize : mValue + mPageSize);
        mUpdateAcc = 20;
    }
}

void ScrollbarWidget::Draw(Graphics* g)
{
    const int length = GetThumbLength();
    const int offset = GetThumbOffset();
    const Color& first = mUpdateMode == 1 ? kTrackHeld : kTrack;
    const Color& second = mUpdateMode == 2 ? kTrackHeld : kTrack;
    if (mHorizontal) {
        g->SetColor(first);
        g->FillRect(0, 0, offset, mHeight);
        // With no thumb the length is 0 and the two track strips meet at the offset, covering the
        // whole bar.
        if (length > 0)
            DrawThumb(g, offset, 0, length, mHeight);
        g->SetColor(second);
        g->FillRect(offset + length, 0, mWidth - offset - length, mHeight);
    } else {
        g->SetColor(first);
        g->FillRect(0, 0, mWidth, offset);
        if (length > 0)
            DrawThumb(g, 0, offset, mWidth, length);
        g->SetColor(second);
        g->FillRect(0, offset + length, mWidth, mHeight - offset - length);
    }
}

void ScrollbarWidget::MouseDown(int x, int y, int button, int clicks)
{
    Widget::MouseDown(x, y, button, clicks);
    if (!mDisabled) {
        switch (LocatePoint(x, y)) {
        case -1:
            SetValue(mValue - mPageSize);
            mUpdateMode = 1;
            mUpdateAcc = 0;
            break;
        case 0:
            mPressedOnThumb = true;
            // Dragging is measured from the thumb offset and mouse position at the press, so the
            // grabbed point stays under the mouse and rounding does not build up.
            mMouseDownThumbPos = GetThumbOffset();
            mMouseDownX = x;
            mMouseDownY = y;
            break;
        default:
            SetValue(mValue + mPageSize);
            mUpdateMode = 2;
            mUpdateAcc = 0;
            break;
        }
    }
    // Update compares this position with the moving thumb, so MouseDrag has to keep it current
    // while the button is held.
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseUp(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)button, (void)clicks;
    mUpdateMode = 0;
    mPressedOnThumb = false;
    MarkDirty();
}

void ScrollbarWidget::MouseDrag(int x, int y)
{
    if (mPressedOnThumb) {
        if (mHorizontal)
            SetThumbOffset(mMouseDownThumbPos + x - mMouseDownX);
        else
            SetThumbOffset(mMouseDownThumbPos + y - mMouseDownY);
    }
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::ButtonPress(int id)
{
    mButtonAcc = 0;
    SetValue(id == 0 ? mValue - 1.0 : mValue + 1.0);
}

void ScrollbarWidget::ButtonDownTick(int id)
{
    // Falling back to 24 makes every tick after the first 25 step by one unit, unlike the slower
    // paging in Update.
    if (++mButtonAcc >= 25) {
        SetValue(id == 0 ? mValue - 1.0 : mValue + 1.0);
        mButtonAcc = 24;
    }
}

} // namespace Lume
