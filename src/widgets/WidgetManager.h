// The root of the widget tree: the top-level widgets, the screen image they
// are drawn into, and the routing of mouse and keyboard input: the widget
// under the mouse, the one holding it while a button is down, the one with the
// keyboard, and the modal one that widgets below lose the mouse and focus to.
#pragma once

#include "graphics/Rect.h"
#include "widgets/WidgetContainer.h"

#include <array>
#include <climits>
#include <list>
#include <utility>
#include <vector>

namespace Lume {

class Graphics;
class MemoryImage;
class Widget;
class WidgetHost;

// The state that PopModalWidget restores.
struct ModalRecord {
    Widget* mModalWidget = nullptr;
    Widget* mPrevModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    WidgetFlagsMod mPrevBelowModalFlagsMod;
};

class WidgetManager : public WidgetContainer {
public:
    static constexpr int kKeyCount = 255;
    // WF_UPDATE, WF_DRAW, WF_CLIP, WF_ALLOW_MOUSE and WF_ALLOW_FOCUS.
    static constexpr int kDefaultWidgetFlags = 0x3D;

    // The host answers the cursor and 3-D questions; null means no cursor
    // changes and 2-D drawing.
    explicit WidgetManager(WidgetHost* host);
    // The widgets still in the tree lose their links to it and are not told.
    ~WidgetManager() override;

    // Releases no mouse button: a capture widget removed here hears nothing.
    void RemoveWidget(Widget* widget) override;
    // Drops the widget as over, capture, focus and modal widget.
    void ForgetWidget(Widget* widget) override;
    // A widget of another manager, or null, clears the focus.
    void SetFocus(Widget* widget) override;

    // The screen rectangle sits centred in the application area, so the area is
    // the rectangle's size plus twice its offset.
    void Resize(const TRect<int>& screenRect, const TRect<int>& mouseSourceRect);
    // Converts a window point into widget coordinates.
    void MapMousePoint(int& x, int& y) const;

    // Input from the application, points in widget coordinates. Click codes:
    // 1 left, 2 left double click, -1 right, -2 right double click, 3 middle.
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
    void ClearKeysDown() { mKeyDown.fill(false); }

    // One whole step of the tree; answers whether anything asked for a redraw.
    bool UpdateFrame();
    bool UpdateFrameFraction(float frames);
    // Draws the dirty visible top-level widgets into the screen image; answers
    // whether any was drawn.
    bool DrawScreen();
    // Draws every visible top-level widget into the graphics, dirty or not.
    void DrawWidgetsTo(Graphics* g);

    // Widgets below the modal widget get the masks.
    void SetModalWidget(Widget* widget, const WidgetFlagsMod& belowModalFlagsMod);
    void PushModalWidget(Widget* widget, const WidgetFlagsMod& belowModalFlagsMod);
    void PushModalWidget(Widget* widget);
    // Does nothing unless the widget was the last pushed.
    void PopModalWidget(Widget* widget);
    // A top-level widget that closes when the mouse is pressed outside it.
    void SetPopupWidget(Widget* widget);
    void RemovePopupWidget();

    // The widget taking the mouse at the point, with the point relative to it;
    // GetWidgetAt answers null for a disabled one.
    Widget* FindWidgetAt(int x, int y, int* widgetX = nullptr, int* widgetY = nullptr);
    Widget* GetWidgetAt(int x, int y, int* widgetX = nullptr, int* widgetY = nullptr);
    // Moves the over widget to the one under the point.
    void SetMousePosition(int x, int y);
    // Called after anything that may change the widget under the mouse.
    void RecheckMouse();

    bool IsLeftButtonDown() const { return (mActualDownButtons & 1) != 0; }
    bool IsRightButtonDown() const { return (mActualDownButtons & 2) != 0; }
    bool IsMiddleButtonDown() const { return (mActualDownButtons & 4) != 0; }

    int GetWidgetFlags() const;
    void InitTraversalFlags(TraversalFlags& flags) const;
    void DeferOverlay(Widget* widget, int priority);
    // Draws the pending overlays in ascending priority while it is below the limit.
    void DrawDeferredOverlays(int priorityLimit);
    // A widget leaving the tree is dropped from the saved modal states.
    void ForgetModalRecordsOf(const Widget* widget);

    // Receives the Tab character typed with Ctrl held.
    Widget* mDefaultTab = nullptr;
    // The graphics of the drawing under way; null outside DrawScreen and DrawWidgetsTo.
    Graphics* mCurrentG = nullptr;
    WidgetHost* mApp;
    MemoryImage* mImage = nullptr;
    Widget* mPopupWidget = nullptr;
    std::vector<std::pair<Widget*, int>> mDeferredOverlayWidgets;
    int mMinDeferredOverlayPriority = INT_MAX;
    // The application window is active.
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mCaptureWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mModalWidget = nullptr;
    WidgetFlagsMod mLostFocusFlagsMod;
    WidgetFlagsMod mUnderModalFlagsMod;
    // Below a modal widget: no mouse, no focus.
    WidgetFlagsMod mDefaultBelowModalFlagsMod{0, WF_ALLOW_MOUSE | WF_ALLOW_FOCUS};
    std::list<ModalRecord> mModalStack;
    TRect<int> mScreenRect;
    TRect<int> mMouseSourceRect;
    bool mMouseIn = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    // Bit 1 left, 2 right, 4 middle: the presses that went to the capture
    // widget, and the buttons physically held.
    int mDownButtons = 0;
    int mActualDownButtons = 0;
    std::array<bool, kKeyCount> mKeyDown{};
    int mWidgetFlags = kDefaultWidgetFlags;

private:
    void MouseDrag(int x, int y);
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    void SendButtonReleases(Widget* widget, int buttons);
};

} // namespace Lume
