// A rectangle of the screen that updates once per step and draws itself when
// marked dirty. Its manager deletes nothing; owners delete their widgets.
#pragma once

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
    WidgetManager* mWidgetManager = nullptr;
};

} // namespace Lume
