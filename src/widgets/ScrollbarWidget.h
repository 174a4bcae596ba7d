// The scroll bar: a grey track with a bevelled thumb between two arrow
// buttons, vertical or horizontal. Its value runs from 0 to the maximum less
// the page size; arrows, track presses and thumb drags change it (repeating
// while held) and every change is told to the listener under the bar's id.
#pragma once

#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Widget.h"

namespace Lume {

class ScrollListener;

// An arrow button of a scroll bar: a bevelled grey face with a small
// triangle, pointing by its id (0 up or left, any other down or right).
class ScrollbuttonWidget : public ButtonWidget {
public:
    // Arrow kind 0 points by the id; 1 forces up; 3 forces left; 3 and 4 draw
    // horizontally; 2 changes nothing.
    ScrollbuttonWidget(int id, ButtonListener* listener, int arrowKind);
    ~ScrollbuttonWidget() override;

    void Draw(Graphics* g) override;

    bool mHorizontal = false;
    int mArrowKind;
};

class ScrollbarWidget : public Widget, public ButtonListener {
public:
    // The listener is not owned and may be null. A new bar is disabled.
    ScrollbarWidget(int id, ScrollListener* listener);
    ~ScrollbarWidget() override;

    // True hides the bar and its arrows until there is something to scroll.
    virtual void SetHideWhenUnneeded(bool hide);
    virtual void SetMaxValue(double maxValue);
    virtual void SetPageSize(double pageSize);
    // Tells the listener the clamped value even when it did not change.
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool horizontal);
    // Sizes the bar and places the square arrows at its ends.
    virtual void PlaceScrollbar(int x, int y, int width, int height);
    // Within one unit of the end.
    virtual bool IsAtEnd();
    virtual void ScrollToEnd();
    virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
    // Along the bar's axis, between the arrows.
    virtual int GetTrackLength();
    virtual int GetThumbLength();
    // From the bar's start, the up arrow included.
    virtual int GetThumbOffset();
    // Keeps the value in [0, max - page], enables the bar while there is
    // something to scroll and tells the listener a changed value.
    virtual void ClampValue();
    // The value that puts the thumb at the offset; a thumb filling the track
    // leaves the value.
    virtual void SetThumbOffset(int offset);
    // -1 before the thumb, 0 on it, 1 after it.
    virtual int LocatePoint(int x, int y);

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    void ButtonPress(int id) override;
    void ButtonDepress(int id, int button) override { (void)id, (void)button; }
    void ButtonDownTick(int id) override;

    ScrollbuttonWidget* mUpButton;
    ScrollbuttonWidget* mDownButton;
    bool mHideWhenUnneeded = false;
    int mId;
    double mValue = 0.0;
    double mMaxValue = 0.0;
    double mPageSize = 0.0;
    bool mHorizontal = false;
    bool mPressedOnThumb = false;
    int mMouseDownThumbPos = 0;
    int mMouseDownX = 0;
    int mMouseDownY = 0;
    // 0 none, 1 the track before the thumb is held, 2 the track after it.
    int mUpdateMode = 0;
    int mUpdateAcc = 0;
    int mButtonAcc = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    ScrollListener* mScrollListener;

private:
    void Tell();
};

} // namespace Lume
