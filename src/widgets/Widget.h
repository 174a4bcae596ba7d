// A rectangle of the screen that updates once per step, draws itself when
// marked dirty and hears the input its manager routes to it. Its manager
// deletes nothing; owners delete their widgets.
#pragma once

#include <cstdint>

namespace Lume {

class Graphics;
class WidgetManager;

class Widget {
public:
    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    virtual ~Widget();

    // One whole update step.
    virtual void Update() {}
    // A fraction of a step between whole steps, for smooth movement.
    virtual void UpdateF(float fraction) { (void)fraction; }
    // Draws in the widget's own coordinates: the graphics is translated to its position.
    virtual void Draw(Graphics* g) { (void)g; }

    // Input, in the widget's own coordinates. Click codes: 1 left, 2 left
    // double click, -1 right, -2 right double click, 3 middle.
    virtual void MouseDownByClickCount(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
    virtual void MouseUpByClickCount(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
    virtual void MouseMove(int x, int y) { (void)x, (void)y; }
    virtual void MouseDrag(int x, int y) { (void)x, (void)y; }
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseWheel(int delta) { (void)delta; }
    virtual void KeyDown(int key) { (void)key; }
    virtual void KeyUp(int key) { (void)key; }
    virtual void KeyChar(char16_t character) { (void)character; }
    virtual void GotFocus() {}
    virtual void LostFocus() {}
    virtual void SysColorChanged() {}
    // Whether a press on the widget gives it the keyboard.
    virtual bool WantsFocus() { return false; }
    // The point is in the manager's coordinates.
    virtual bool Contains(int x, int y) const;

    void Resize(float x, float y, int width, int height);
    // Asks for a redraw at the next frame.
    void MarkDirty();
    void SetVisible(bool visible);

    float mX = 0.0f;
    float mY = 0.0f;
    int mWidth = 0;
    int mHeight = 0;
    bool mDirty = false;
    bool mVisible = true;
    bool mDisabled = false;
    bool mIsOver = false;
    bool mIsDown = false;
    WidgetManager* mWidgetManager = nullptr;
};

} // namespace Lume
