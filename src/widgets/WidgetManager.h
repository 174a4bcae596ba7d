// The root of the widget tree: the top-level widgets, the screen image they
// are drawn into, and the routing of mouse and keyboard input: the widget
// under the mouse, the one holding it while a button is down, the one with the
// keyboard, and the modal one that takes all input.
#pragma once

#include "graphics/Rect.h"

#include <array>
#include <vector>

namespace Lume {

class ImageHost;
class MemoryImage;
class Widget;

class WidgetManager {
public:
    static constexpr int kKeyCount = 255;

    // The host answers whether drawing goes through the 3-D side.
    explicit WidgetManager(ImageHost* host);
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;
    ~WidgetManager();

    // Widgets are drawn first to last; the manager does not own them.
    void AddWidget(Widget* widget);
    void RemoveWidget(Widget* widget);
    const std::vector<Widget*>& Widgets() const { return mWidgets; }

    // The screen rectangle sits centred in the application area, so the area is
    // the rectangle's size plus twice its offset.
    void Resize(const TRect<int>& screenRect, const TRect<int>& mouseSourceRect);
    void MarkAllDirty();
    // One whole step of every widget; answers whether any widget asked for a redraw.
    bool UpdateFrame();
    bool UpdateFrameFraction(float fraction);
    // Draws the dirty visible widgets into the screen image; answers whether
    // anything was drawn.
    bool DrawScreen();

    void ClearKeysDown() { mKeyDown.fill(false); }

    // Input from the application. Points are in widget coordinates (see
    // MapMousePoint); click codes as for Widget::MouseDownByClickCount.
    void MapMousePoint(int& x, int& y) const;
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y, int clickCode);
    bool MouseUp(int x, int y, int clickCode);
    bool MouseExit(int x, int y);
    void MouseWheel(int delta);
    bool KeyDown(int key);
    bool KeyUp(int key);
    bool KeyChar(char16_t character);
    // The application window became active or inactive.
    void GotFocus();
    void LostFocus();
    // Ends a press that will not see its release.
    void ReleaseMouseButtons();
    void SysColorChangedAll();
    void SetFocus(Widget* widget);
    // The modal widget takes all input until it is popped.
    void PushModalWidget(Widget* widget);
    void PopModalWidget(Widget* widget);
    // The widget taking the mouse at the point (manager coordinates), null when none.
    Widget* GetWidgetAt(int x, int y) const;
    // A widget that leaves or is disabled stops being over, captured, focused or modal.
    void ForgetWidget(Widget* widget);

    bool IsLeftButtonDown() const { return (mActualDownButtons & 1) != 0; }
    bool IsRightButtonDown() const { return (mActualDownButtons & 2) != 0; }
    bool IsMiddleButtonDown() const { return (mActualDownButtons & 4) != 0; }

    ImageHost* mHost;
    MemoryImage* mImage = nullptr;
    std::array<bool, kKeyCount> mKeyDown{};
    // Bit 0 left, bit 1 right, bit 2 middle: the presses that went to the
    // capture widget, and the buttons physically held.
    int mDownButtons = 0;
    int mActualDownButtons = 0;
    Widget* mFocusWidget = nullptr;
    Widget* mCaptureWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mModalWidget = nullptr;
    bool mHasFocus = true;
    bool mMouseIn = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    TRect<int> mScreenRect;
    TRect<int> mMouseSourceRect;
    int mWidth = 0;
    int mHeight = 0;
    int mUpdateCnt = 0;
    // Some top-level widget was marked dirty; nothing here clears it.
    bool mDirty = false;

private:
    struct ModalRecord {
        Widget* widget;
        Widget* previousModal;
        Widget* previousFocus;
    };

    void SetMousePosition(int x, int y);
    void MouseDrag(int x, int y);
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    void SendButtonReleases(Widget* widget, int buttons);

    std::vector<Widget*> mWidgets;
    std::vector<ModalRecord> mModalStack;
};

} // namespace Lume
