// Mouse, keyboard and focus routing of the widget manager.
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Lume {

namespace {
// Click codes below 0 are the right button, 3 the middle one, all others the left.
int ButtonBit(int clickCode)
{
    if (clickCode < 0)
        return 2;
    if (clickCode == 3)
        return 4;
    return 1;
}

int Truncate(float value)
{
    return int(value);
}
} // namespace

void WidgetManager::MapMousePoint(int& x, int& y) const
{
    const TRect<int>& source = mMouseSourceRect;
    const TRect<int>& screen = mScreenRect;
    if (source.mWidth <= 0 || source.mHeight <= 0)
        return;
    x = (x - source.mX) * screen.mWidth / source.mWidth + screen.mX;
    y = (y - source.mY) * screen.mHeight / source.mHeight + screen.mY;
}

Widget* WidgetManager::GetWidgetAt(int x, int y) const
{
    // Below a modal widget nothing takes the mouse.
    auto first = mWidgets.begin();
    if (mModalWidget != nullptr) {
        const auto modal = std::find(mWidgets.begin(), mWidgets.end(), mModalWidget);
        if (modal != mWidgets.end())
            first = modal;
    }
    for (auto it = mWidgets.end(); it != first;) {
        Widget* widget = *--it;
        if (widget->mVisible && widget->Contains(x, y))
            return widget->mDisabled ? nullptr : widget;
    }
    return nullptr;
}

void WidgetManager::EnterWidget(Widget* widget)
{
    widget->mIsOver = true;
    widget->MouseEnter();
}

void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
}

void WidgetManager::SetMousePosition(int x, int y)
{
    const int previousX = mLastMouseX;
    const int previousY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    Widget* widget = GetWidgetAt(x, y);
    if (widget != mOverWidget) {
        Widget* left = mOverWidget;
        mOverWidget = nullptr;
        if (left != nullptr)
            LeaveWidget(left);
        mOverWidget = widget;
        if (widget != nullptr) {
            EnterWidget(widget);
            widget->MouseMove(x - Truncate(widget->mX), y - Truncate(widget->mY));
        }
    } else if (widget != nullptr && (x != previousX || y != previousY)) {
        widget->MouseMove(x - Truncate(widget->mX), y - Truncate(widget->mY));
    }
}

bool WidgetManager::MouseMove(int x, int y)
{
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
    if (mCaptureWidget != nullptr) {
        Widget* capture = mCaptureWidget;
        capture->MouseDrag(x - Truncate(capture->mX), y - Truncate(capture->mY));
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
}

bool WidgetManager::MouseDown(int x, int y, int clickCode)
{
    const int bit = ButtonBit(clickCode);
    mActualDownButtons |= bit;
    SetMousePosition(x, y);
    // Another button already held keeps the press with the widget that took the first.
    Widget* widget = mCaptureWidget != nullptr ? mCaptureWidget : GetWidgetAt(x, y);
    mDownButtons |= bit;
    mCaptureWidget = widget;
    if (widget != nullptr) {
        if (widget->WantsFocus())
            SetFocus(widget);
        widget->mIsDown = true;
        widget->MouseDownByClickCount(x - Truncate(widget->mX), y - Truncate(widget->mY), clickCode);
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
        if (mDownButtons == 0)
            mCaptureWidget = nullptr;
        capture->mIsDown = false;
        capture->MouseUpByClickCount(Truncate(float(x) - capture->mX), Truncate(float(y) - capture->mY),
                                     clickCode);
    } else {
        mDownButtons &= ~bit;
    }
    SetMousePosition(x, y);
    return true;
}

void WidgetManager::SendButtonReleases(Widget* widget, int buttons)
{
    static constexpr int kCodes[3][2] = {{1, 1}, {2, -1}, {4, 3}};
    for (const auto& [bit, code] : kCodes) {
        if ((buttons & bit) == 0)
            continue;
        widget->mIsDown = false;
        widget->MouseUpByClickCount(Truncate(float(mLastMouseX) - widget->mX),
                                    Truncate(float(mLastMouseY) - widget->mY), code);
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
    if (mFocusWidget != nullptr)
        mFocusWidget->MouseWheel(delta);
}

bool WidgetManager::KeyDown(int key)
{
    if (key >= 0 && key < kKeyCount)
        mKeyDown[size_t(key)] = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    if (key >= 0 && key < kKeyCount)
        mKeyDown[size_t(key)] = false;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::KeyChar(char16_t character)
{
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
    mActualDownButtons = 0;
    // The focus widget hears the release of every key it saw go down.
    for (int key = 0; key < kKeyCount; ++key)
        if (mKeyDown[size_t(key)])
            KeyUp(key);
    mHasFocus = false;
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
}

void WidgetManager::SysColorChangedAll()
{
    for (Widget* widget : std::vector<Widget*>(mWidgets))
        widget->SysColorChanged();
}

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
    if (widget != nullptr && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        if (mHasFocus)
            widget->GotFocus();
    } else {
        mFocusWidget = nullptr;
    }
}

void WidgetManager::PushModalWidget(Widget* widget)
{
    mModalStack.push_back({widget, mModalWidget, mFocusWidget});
    mModalWidget = widget;
    // Whatever lies below the modal widget loses the mouse and the keyboard.
    if (mOverWidget != nullptr && mOverWidget != widget &&
        GetWidgetAt(mLastMouseX, mLastMouseY) != mOverWidget) {
        Widget* left = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(left);
    }
    if (mCaptureWidget != nullptr && mCaptureWidget != widget) {
        Widget* capture = mCaptureWidget;
        const int buttons = mDownButtons;
        mCaptureWidget = nullptr;
        mDownButtons = 0;
        SendButtonReleases(capture, buttons);
    }
    SetFocus(widget);
}

void WidgetManager::PopModalWidget(Widget* widget)
{
    const auto record = std::find_if(mModalStack.rbegin(), mModalStack.rend(),
                                     [widget](const ModalRecord& entry) { return entry.widget == widget; });
    if (record == mModalStack.rend())
        return;
    const ModalRecord popped = *record;
    mModalStack.erase(std::next(record).base());
    if (mModalWidget == widget)
        mModalWidget = popped.previousModal;
    // A widget that left in the meantime was dropped from the record by ForgetWidget.
    if (mFocusWidget == widget || mFocusWidget == nullptr)
        SetFocus(popped.previousFocus);
}

void WidgetManager::ForgetWidget(Widget* widget)
{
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
    for (ModalRecord& record : mModalStack) {
        if (record.previousFocus == widget)
            record.previousFocus = nullptr;
        if (record.previousModal == widget)
            record.previousModal = nullptr;
    }
}

} // namespace Lume
