// A rectangle of the screen in the widget tree: visibility, enablement, the
// keyboard focus, the mouse state and every input and drawing hook that
// screens and controls override. Owners keep their widgets alive and remove
// them from their parent before destroying them.
#pragma once

#include "graphics/Color.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"
#include "widgets/WidgetContainer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Lume {

class Image;

class Widget : public WidgetContainer {
public:
    Widget() = default;
    ~Widget() override;

    // Told by the screen stack that another screen is about to be shown over this one.
    virtual void ScreenCovered(Widget* screen) { (void)screen; }
    // Told by the screen stack that this widget has become the top screen.
    virtual void ScreenShown() {}
    // Told after a reorder moved this widget.
    virtual void OrderChanged() {}
    virtual void SetVisible(bool visible);
    virtual void SetDisabled(bool disabled);
    // Cursor 1 (the hand) for true, 0 for false, while the widget is in a tree.
    virtual void SetHandCursor(bool hand);
    virtual void Resize(const TRect<int>& rect);
    virtual void Resize(float x, float y, int width, int height);
    virtual void Move(float x, float y);
    // Whether a press on the widget gives it the keyboard.
    virtual bool WantsFocus() { return mWantsFocus; }
    virtual void DrawOverlay(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g) { (void)g; }
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char16_t character) { (void)character; }
    // Tab moves the focus to the next tab widget, Shift+Tab to the previous one.
    virtual void KeyDown(int key);
    virtual void KeyUp(int key) { (void)key; }
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    // Mouse points are relative to the widget.
    virtual void MouseMove(int x, int y) { (void)x, (void)y; }
    // Button 0 left, 1 right, 2 middle. A left press calls the click callback.
    virtual void MouseDown(int x, int y, int button, int clicks);
    // Click codes: 1 left, 2 left double click, -1 right, -2 right double click, 3 middle.
    virtual void MouseDownByClickCount(int x, int y, int clickCode);
    virtual void MouseUp(int x, int y, int button, int clicks) { (void)x, (void)y, (void)button, (void)clicks; }
    // MouseUpAt, then MouseUp with the decoded button.
    virtual void MouseUpByClickCount(int x, int y, int clickCode);
    virtual void MouseUpAt(int x, int y) { (void)x, (void)y; }
    virtual void MouseDrag(int x, int y) { (void)x, (void)y; }
    virtual void MouseWheel(int delta) { (void)delta; }
    // Refines the hit inside the inset rectangle; the point is relative to the widget.
    virtual bool HitTest(int x, int y) { (void)x, (void)y; return true; }
    virtual void SetShowHandCursor(bool show) { mShowHandCursor = show; }
    virtual bool GetShowHandCursor() const { return mShowHandCursor; }
    // Half-open, in the parent's coordinates.
    virtual bool Contains(int x, int y) const;
    // The rectangle, shrunk by the insets, in which the widget takes the mouse.
    virtual TRect<int> GetInsetRect() const;

    void SetHitWhenHidden(bool hitWhenHidden) { mHitWhenHidden = hitWhenHidden; }
    bool GetHitWhenHidden() const { return mHitWhenHidden; }
    // Draws DrawOverlay after the widgets of lower priority.
    void DeferOverlay(int priority = 0);

    // The colour table: a missing entry reads as opaque black.
    void SetColors(const int (*colors)[4], int count);
    void SetColors(const int (*colors)[3], int count);
    // Grows the table with opaque black up to the index.
    virtual void SetColor(int index, const Color& color);
    Color GetColor(int index, const Color& fallback) const;
    const Color& GetColor(int index) const;

    // The text centred on the widget's width with the context's font, baseline at y;
    // answers the box drawn into.
    TRect<int> WriteCenteredLine(Graphics* g, int y, const std::wstring& text);
    // The shadow first, in its colour at the offset; the context keeps the text colour.
    TRect<int> WriteCenteredLine(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                                 const Color& shadowColor, const TPoint<int>& shadowOffset);
    // The context's writers with the ^RRGGBB^ colour codes on for the call.
    int WidgetWriteString(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                          bool draw = true, int offset = 0, int length = -1);
    int WriteWordWrapped(Graphics* g, const TRect<int>& rect, const std::wstring& text, int lineSpacing,
                         int justification);
    int WidgetWrappedHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing);
    // Decimal digits; 1 for everything below 10.
    static int GetNumDigits(int value);
    // The number from a strip of the ten digits in equal cells, the spacing between cells drawn.
    void WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing);

    // Places and sizes this widget relative to its parent or a sibling: the flag
    // bits apply in increasing order, each seeing the lower ones' results; bits
    // 2, 3 and 22 up do nothing. Resizes once.
    void Layout(int flags, Widget* reference, int left, int top, int width, int height);

    using WidgetContainer::MarkDirty;
    using WidgetContainer::MarkDirtyFull;

    bool mShowHandCursor = false;
    // Filled in by an owner that holds the widget through a shared pointer.
    std::weak_ptr<Widget> mWeakSelf;
    bool mVisible = true;
    // When false the mouse can still reach the children, not the widget itself.
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mIsExclusiveHitTarget = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    // The widget does not cover its whole rectangle.
    bool mHasTransparencies = false;
    std::vector<Color> mColors;
    int mMouseInsetLeft = 0;
    int mMouseInsetTop = 0;
    int mMouseInsetRight = 0;
    int mMouseInsetBottom = 0;
    bool mWantsFocus = false;
    std::function<void(Widget*)> mClickCallback;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
    bool mHitWhenHidden = false;
};

} // namespace Lume
