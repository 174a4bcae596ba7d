// Mouse, keyboard and focus routing of the widget manager.
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Lume {

namespace {
// Used both as a key code in KeyUp and as the typed character in KeyChar.
constexpr int kKeyTab = 9;
constexpr int kKeyControl = 17;

// Click codes below 0 are the right button, 3 the middle one, all others the left.
int ButtonBit(int clickCode)
{
    if (clickCode < 0)
        return 2;
    if (clickCode == 3)
        return 4;
    // Click code 2, the left double click, ends up here too and shares bit 1 with the single
    // click.
    return 1;
}
// A release point relative to the widget wherever it is nested: its parents'
// places as a drag counts them, its own unrounded, as for a top-level widget.
TPoint<int> PointInWidget(const Widget& widget, int x, int y)
{
    TPoint<int> parent{0, 0};
    if (widget.mParent != nullptr)
        parent = widget.mParent->GetAbsPos();
    // The fraction of the widget's own place is kept until the end: with the parent at 100, the
    // widget at 10.5 and x at 115, the result is 15 - 10.5 = 4.5, cut to 4.
    return {int(float(x - parent.mX) - widget.mX), int(float(y - parent.mY) - widget.mY)};
}
} // namespace

void WidgetManager::MapMousePoint(int& x, int& y) const
{
    const TRect<int>& source = mMouseSourceRect;
    const TRect<int>& screen = mScreenRect;
    // Before the first Resize there is nothing to map by.
    if (source.mWidth <= 0 || source.mHeight <= 0)
        return;
    // Multiplying before dividing keeps the integer precision. With a source 1600 wide at 0 and a
    // screen 800 wide at 112, x 801 becomes 801 * 800 / 1600 = 400, plus 112 makes 512.
    x = (x - source.mX) * screen.mWidth / source.mWidth + screen.mX;
    y = (y - source.mY) * screen.mHeight / source.mHeight + screen.mY;
}

Widget* WidgetManager::FindWidgetAt(int x, int y, int* widgetX, int* widgetY)
{
    return FindWidgetAtPoint(x, y, GetWidgetFlags(), widgetX, widgetY);
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* widgetX, int* widgetY)
{
    Widget* widget = FindWidgetAt(x, y, widgetX, widgetY);
    // A disabled widget still covers what lies beneath it: the answer is null, not the next widget
    // down.
    return widget != nullptr && widget->mDisabled ? nullptr : widget;
}

void WidgetManager::EnterWidget(Widget* widget)
{
    // Set before MouseEnter, so the handler already finds the widget marked as over. Callers set
    // mOverWidget beforehand.
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->GetShowHandCursor())
        widget->SetHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->GetShowHandCursor())
        widget->SetHandCursor(false);
}

void WidgetManager::SetMousePosition(int x, int y)
{
    const int previousX = mLastMouseX;
    const int previousY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int widgetX = 0;
    int widgetY = 0;
    Widget* widget = GetWidgetAt(x, y, &widgetX, &widgetY);
    if (widget != mOverWidget) {
        // The old widget is left before the new one is entered, and mOverWidget is null in
        // between, so the two are never over at once.
        Widget* left = mOverWidget;
        mOverWidget = nullptr;
        if (left != nullptr)
            LeaveWidget(left);
        mOverWidget = widget;
        if (widget != nullptr) {
            EnterWidget(widget);
            widget->MouseMove(widgetX, widgetY);
        }
    } else if (widget != nullptr && (x != previousX || y != previousY)) {
        // RecheckMouse passes the last point again; comparing the positions keeps a mouse at rest
        // from producing move events.
        widget->MouseMove(widgetX, widgetY);
    }
}

void WidgetManager::RecheckMouse()
{
    if (mCaptureWidget != nullptr) {
        // While the mouse is held only the capture widget may be over, and only under the mouse.
        if (mOverWidget != nullptr && GetWidgetAt(mLastMouseX, mLastMouseY) != mCaptureWidget) {
            Widget* left = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(left);
        }
        return;
    }
    // After MouseExit no widget becomes over until the mouse moves or is pressed again.
    if (mMouseIn)
        SetMousePosition(mLastMouseX, mLastMouseY);
}

bool WidgetManager::MouseMove(int x, int y)
{
    // Held buttons turn every move into a drag, even when the press hit no widget. In that case
    // nothing is entered until the release.
    if (mDownButtons != 0) {
        MouseDrag(x, y);
        return true;
    }
    mMouseIn = true;
    SetMousePosition(x, y);
    return true;
}

void WidgetManager::MouseDrag(int x, int y)
{
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget != nullptr && mOverWidget != mCaptureWidget) {
        Widget* left = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(left);
    }
    if (mCaptureWidget == nullptr)
        return;
    // Kept in a local because the handler may end the press and clear mCaptureWidget.
    Widget* capture = mCaptureWidget;
    const TPoint<int> position = capture->GetAbsPos();
    // The point may lie outside the widget: with the widget at x 100 and the mouse at 90, it gets
    // -10.
    capture->MouseDrag(x - position.mX, y - position.mY);
    // While buttons are held only the capture widget can be under the mouse.
    if (GetWidgetAt(x, y) == capture) {
        if (mOverWidget == nullptr) {
            mOverWidget = capture;
            EnterWidget(capture);
        }
    } else if (mOverWidget != nullptr) {
        Widget* left = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(left);
    }
}

bool WidgetManager::MouseDown(int x, int y, int clickCode)
{
    const int bit = ButtonBit(clickCode);
    mActualDownButtons |= bit;
    // Brings the over widget up to date first, so a widget is entered before it is pressed, even
    // if no move came before.
    SetMousePosition(x, y);
    // Done before the hit test below, so the press that closes the popup also reaches the widget
    // under the point.
    if (mPopupWidget != nullptr && !mPopupWidget->Contains(x, y))
        RemovePopupWidget();
    int widgetX = x;
    int widgetY = y;
    Widget* widget = GetWidgetAt(x, y, &widgetX, &widgetY);
    // Another button already held keeps the press with the widget that took the first.
    if (mCaptureWidget != nullptr)
        widget = mCaptureWidget;
    // Recorded even when no widget was hit, which is what makes MouseMove treat the following
    // moves as drags.
    mDownButtons |= bit;
    mCaptureWidget = widget;
    if (widget != nullptr) {
        // Focus moves before the press is delivered, so the widget handles the press with the
        // keyboard already its own.
        if (widget->WantsFocus())
            SetFocus(widget);
        widget->mIsDown = true;
        widget->MouseDownByClickCount(widgetX, widgetY, clickCode);
    }
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCode)
{
    const int bit = ButtonBit(clickCode);
    mActualDownButtons &= ~bit;
    if (mCaptureWidget != nullptr && (mDownButtons & bit) != 0) {
        Widget* capture = mCaptureWidget;
        mDownButtons &= ~bit;
        // The capture lasts until the last button is up. With left and right down the mask is 3;
        // releasing left leaves 2 and keeps the widget, and releasing right gives 0 and lets go.
        // It is cleared before the handler runs.
        if (mDownButtons == 0)
            mCaptureWidget = nullptr;
        capture->mIsDown = false;
        const TPoint<int> at = PointInWidget(*capture, x, y);
        capture->MouseUpByClickCount(at.mX, at.mY, clickCode);
    } else {
        mDownButtons &= ~bit;
    }
    // Comes last, so once the capture has ended the widget now under the mouse is entered.
    SetMousePosition(x, y);
    return true;
}

void WidgetManager::SendButtonReleases(Widget* widget, int buttons)
{
    // Pairs of button bit and release click code. A mask of 5, left and middle, sends code 1 and
    // then 3, each at the last known mouse point. The button masks are left to the callers, and
    // mActualDownButtons stays because the buttons may still be physically held.
    static constexpr int kReleases[3][2] = {{1, 1}, {2, -1}, {4, 3}};
    for (const auto& [bit, code] : kReleases) {
        if ((buttons & bit) == 0)
            continue;
        widget->mIsDown = false;
        const TPoint<int> at = PointInWidget(*widget, mLastMouseX, mLastMouseY);
        widget->MouseUpByClickCount(at.mX, at.mY, code);
    }
}

void WidgetManager::ReleaseMouseButtons()
{
    if (mCaptureWidget == nullptr || mDownButtons == 0)
        return;
    SendButtonReleases(mCaptureWidget, mDownButtons);
    mDownButtons = 0;
    mCaptureWidget = nullptr;
}

bool WidgetManager::MouseExit(int, int)
{
    // Capture and mDownButtons are kept, so a drag goes on when the next move arrives.
    mMouseIn = false;
    if (mOverWidget != nullptr) {
        Widget* left = mOverWidget;
        LeaveWidget(left);
        mOverWidget = nullptr;
    }
    return true;
}

void WidgetManager::MouseWheel(int delta)
{
    // The wheel goes to the widget with the keyboard, not to the one under the mouse.
    if (mFocusWidget != nullptr)
        mFocusWidget->MouseWheel(delta);
}

bool WidgetManager::KeyDown(int key)
{
    // A key outside 0 to 254 is still passed on, but it isn't remembered, so LostFocus sends no
    // release for it.
    if (key >= 0 && key < kKeyCount)
        mKeyDown[size_t(key)] = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    // Cleared before the Ctrl+Tab test returns early; otherwise Tab would stay marked as down.
    if (key >= 0 && key < kKeyCount)
        mKeyDown[size_t(key)] = false;
    // The Ctrl+Tab that moved between windows is not the focus widget's.
    if (key == kKeyTab && mKeyDown[kKeyControl])
        return true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::KeyChar(char16_t character)
{
    // The character is used up here even when mDefaultTab is null, so the focus widget never
    // receives it.
    if (character == kKeyTab && mKeyDown[kKeyControl]) {
        if (mDefaultTab != nullptr)
            mDefaultTab->KeyChar(character);
        return true;
    }
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyChar(character);
    return true;
}

void WidgetManager::GotFocus()
{
    if (mHasFocus)
        return;
    mHasFocus = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->GotFocus();
}

void WidgetManager::LostFocus()
{
    if (!mHasFocus)
        return;
    // Just the physical state is reset; a press under way is ended by ReleaseMouseButtons.
    mActualDownButtons = 0;
    // The focus widget hears the release of every key it saw go down.
    for (int key = 0; key < kKeyCount; ++key)
        if (mKeyDown[size_t(key)])
            KeyUp(key);
    // Set after the key releases and before the focus widget is told, so it hears its keys come up
    // first and then the loss of focus.
    mHasFocus = false;
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
}

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
    if (widget != nullptr && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        // In an inactive window the widget is only remembered; the manager's GotFocus tells it
        // once the window is active again.
        if (mHasFocus)
            widget->GotFocus();
    } else {
        mFocusWidget = nullptr;
    }
}

void WidgetManager::ForgetWidget(Widget* widget)
{
    // The widget must still be alive, because its leave, release and focus handlers run from here.
    // Each member is cleared before its handler is called, so a nested ReleaseMouseButtons, for
    // example, finds no capture widget and returns.
    if (widget == mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(widget);
    }
    if (widget == mCaptureWidget) {
        mCaptureWidget = nullptr;
        SendButtonReleases(widget, mDownButtons);
        mDownButtons = 0;
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == mModalWidget)
        mModalWidget = nullptr;
}

} // namespace Lume
