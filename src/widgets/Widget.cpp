/*
 * Provides the default behaviour of a widget: its state and geometry changes, Tab navigation, and
 * the translation of click codes into button and click count. Changes to visibility, size or the
 * disabled state first compare with the current value, then mark the widget dirty and let the
 * manager update its idea of what is under the mouse. The manager is tested before each use, so
 * these calls also work on a widget that has none.
 */
#include "widgets/Widget.h"

#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Lume {

namespace {
constexpr int kKeyTab = 9;
constexpr int kKeyShift = 16;

struct DecodedClick {
    int button;
    int clicks;
};

// 3 is always the middle button, a code below 0 the right one, any other the left one.
DecodedClick DecodeClickCode(int clickCode)
{
    // Tested before the general case, so 3 can't be taken for a triple left click. A code of -2
    // becomes a right double click.
    if (clickCode == 3)
        return {2, 1};
    if (clickCode < 0)
        return {1, -clickCode};
    return {0, clickCode};
}
} // namespace

Widget::~Widget()
{
    // Still in a tree: leave it now, while the manager can be told.
    RemoveFromParent();
    mColors.clear();
    mClickCallback = nullptr;
    mWeakSelf.reset();
}

void Widget::SetVisible(bool visible)
{
    if (mVisible == visible)
        return;
    mVisible = visible;
    if (visible)
        MarkDirty();
    else
        MarkDirtyFull();
    if (mWidgetManager != nullptr)
        mWidgetManager->RecheckMouse();
}

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    mDisabled = disabled;
    if (disabled && mWidgetManager != nullptr)
        mWidgetManager->ForgetWidget(this);
    MarkDirty();
    // Enabled under the mouse: the mouse finds it again at once.
    if (!disabled && mWidgetManager != nullptr &&
        Contains(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY))
        mWidgetManager->SetMousePosition(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
}

void Widget::SetHandCursor(bool hand)
{
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursor(hand ? 1 : 0);
}

void Widget::Resize(const TRect<int>& rect)
{
    Resize(float(rect.mX), float(rect.mY), rect.mWidth, rect.mHeight);
}

void Widget::Resize(float x, float y, int width, int height)
{
    // Without a change there is neither a redraw nor a new mouse check.
    if (x == mX && y == mY && width == mWidth && height == mHeight)
        return;
    // The full mark is made while the old rectangle is still in place and the second one after the
    // new values are stored.
    MarkDirtyFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager != nullptr)
        mWidgetManager->RecheckMouse();
}

void Widget::Move(float x, float y)
{
    Resize(x, y, mWidth, mHeight);
}

// The default ignores the priority, so a widget that needs just one overlay can override the
// version without it.
void Widget::DrawOverlay(Graphics* g, int priority)
{
    (void)priority;
    DrawOverlay(g);
}

void Widget::GotFocus()
{
    mHasFocus = true;
}

void Widget::LostFocus()
{
    mHasFocus = false;
}

void Widget::KeyDown(int key)
{
    if (key != kKeyTab || mWidgetManager == nullptr)
        return;
    // Shift held down reverses the direction. Without a neighbour on that side the focus stays
    // where it is.
    Widget* target = mWidgetManager->mKeyDown[kKeyShift] ? mTabPrev : mTabNext;
    if (target != nullptr)
        mWidgetManager->SetFocus(target);
}

void Widget::MouseDown(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)clicks;
    // Only the left button triggers the callback, on the press and not on the release.
    if (button == 0 && mClickCallback)
        mClickCallback(this);
}

void Widget::MouseDownByClickCount(int x, int y, int clickCode)
{
    const DecodedClick click = DecodeClickCode(clickCode);
    MouseDown(x, y, click.button, click.clicks);
}

void Widget::MouseUpByClickCount(int x, int y, int clickCode)
{
    MouseUpAt(x, y);
    const DecodedClick click = DecodeClickCode(clickCode);
    MouseUp(x, y, click.button, click.clicks);
}

bool Widget::Contains(int x, int y) const
{
    // The right and bottom edges are exclusive, so at x = 10 and width 5 the columns 10 to 14 are
    // inside and adjacent widgets don't share a pixel.
    return float(x) >= mX && float(x) < mX + float(mWidth) && float(y) >= mY && float(y) < mY + float(mHeight);
}

TRect<int> Widget::GetInsetRect() const
{
    // The left and top insets move the corner, and both insets of an axis shrink the size: x =
    // 10.5 and width 50 with insets 2 and 3 give x = 12 and width 45.
    return TRect<int>(int(mX + float(mMouseInsetLeft)), int(mY + float(mMouseInsetTop)),
                      mWidth - mMouseInsetRight - mMouseInsetLeft, mHeight - mMouseInsetBottom - mMouseInsetTop);
}

void Widget::DeferOverlay(int priority)
{
    if (mWidgetManager != nullptr)
        mWidgetManager->DeferOverlay(this, priority);
}

} // namespace Lume
