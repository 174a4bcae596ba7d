// What the widget tests share: a widget that records what it hears into a
// shared log under its name, and a host that records cursor changes.
#pragma once

#include "widgets/Widget.h"
#include "widgets/WidgetHost.h"

#include <functional>
#include <string>
#include <vector>

namespace Lume::Testing {

using Log = std::vector<std::string>;

// Most overrides write one entry, "name what", and some then call the base class so that its own
// handling still takes place. The log is shared by reference, so it must be declared before the
// widgets that use it.
class RecordingWidget : public Widget {
public:
    // The place is written straight into the fields and not through Resize.
    RecordingWidget(std::string name, Log& log, float x = 0, float y = 0, int width = 0, int height = 0)
        : mName(std::move(name)), mLog(log)
    {
        mX = x;
        mY = y;
        mWidth = width;
        mHeight = height;
    }
    ~RecordingWidget() override
    {
        // Off by default. When it is on, the log must still exist as the widget is destroyed.
        if (mLogDestruction)
            Add("destroyed");
    }

    void Update() override
    {
        Widget::Update();
        if (mLogUpdates)
            Add("update");
        if (mOnUpdate)
            mOnUpdate();
    }
    void Draw(Graphics* g) override
    {
        if (mLogDraws)
            Add("draw");
        // The hook runs after the entry, so whatever it triggers is logged after "draw". Tests use
        // it to defer overlays or to look at state in the middle of a draw.
        if (mOnDraw)
            mOnDraw(g);
    }
    void DrawOverlay(Graphics* g, int priority) override { Add("overlay " + std::to_string(priority)); }
    void AddedToManager(WidgetManager* manager) override
    {
        Add("added");
        Widget::AddedToManager(manager);
    }
    void RemovedFromManager(WidgetManager* manager) override
    {
        Add("removed");
        Widget::RemovedFromManager(manager);
    }
    void OrderChanged() override { Add("order"); }
    void MouseEnter() override { Add("enter"); }
    void MouseLeave() override { Add("leave"); }
    void MouseDown(int x, int y, int button, int clicks) override
    {
        // The entry comes first, so events caused by the base class follow it in the log. The
        // release below is logged without a base call.
        Add("down " + Point(x, y) + " " + std::to_string(button) + " " + std::to_string(clicks));
        Widget::MouseDown(x, y, button, clicks);
    }
    void MouseUp(int x, int y, int button, int clicks) override
    {
        Add("up " + Point(x, y) + " " + std::to_string(button) + " " + std::to_string(clicks));
    }
    void MouseUpAt(int x, int y) override { Add("upat " + Point(x, y)); }
    void MouseDrag(int x, int y) override { Add("drag " + Point(x, y)); }
    // Releases are logged, but KeyDown is left to the base class. The Tab test relies on this to
    // move the focus on from a recording widget.
    void KeyUp(int key) override { Add("keyup " + std::to_string(key)); }
    void GotFocus() override
    {
        Add("gotfocus");
        Widget::GotFocus();
    }
    void LostFocus() override
    {
        Add("lostfocus");
        Widget::LostFocus();
    }
    bool HitTest(int x, int y) override
    {
        // The point is kept apart from the log so that hit tests do not fill it. Setting mHit to
        // false makes the widget refuse every point.
        mLastHitTest = Point(x, y);
        return mHit;
    }

    std::string mName;
    Log& mLog;
    bool mLogUpdates = false;
    bool mLogDraws = false;
    bool mLogDestruction = false;
    bool mHit = true;
    std::string mLastHitTest;
    std::function<void()> mOnUpdate;
    std::function<void(Graphics*)> mOnDraw;

private:
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Add(const std::string& what) { mLog.push_back(mName + " " + what); }
};

class RecordingHost final : public WidgetHost {
public:
    bool Is3DAccelerated() const override { return false; }
    void SetCursor(int id) override { mCursors.push_back(id); }
    // With no cursor set yet the answer is 0, which also guards the call to back() on an empty
    // list.
    int GetCursor() const override { return mCursors.empty() ? 0 : mCursors.back(); }
    bool UsesCustomCursors() const override { return false; }
    int DrawWidth() const override { return 100; }
    int DrawHeight() const override { return 100; }
    // The clipboard is a plain string, so tests neither read nor change that of the system.
    std::wstring GetClipboard() override { return mClipboard; }
    void CopyToClipboard(const std::wstring& text) override { mClipboard = text; }

    std::vector<int> mCursors;
    std::wstring mClipboard;
};

} // namespace Lume::Testing
