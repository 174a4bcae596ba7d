// A node of the widget tree: the z-ordered list of children, the links to the
// parent and the manager, the dirty flag, geometry and the flag masks that the
// update, draw and hit traversals carry down the tree. The tree never owns a
// widget: adding links it, removing unlinks it.
#pragma once

#include "graphics/Matrix.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"

#include <list>
#include <vector>

namespace Lume {

class Graphics;
class Widget;
class WidgetManager;

enum WidgetFlags {
    WF_UPDATE = 1,
    WF_MARK_DIRTY = 2,
    WF_DRAW = 4,
    WF_CLIP = 8,
    WF_ALLOW_MOUSE = 16,
    WF_ALLOW_FOCUS = 32,
};

// Added, then removed, from the flags that reach a subtree.
struct WidgetFlagsMod {
    int mAddFlags = 0;
    int mRemoveFlags = 0;

    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

// The two flag words of a traversal: the over flags hold from the modal widget
// on, the under flags before it.
struct TraversalFlags {
    int mOverFlags = 0;
    int mUnderFlags = 0;
    bool mIsPastModal = false;

    int GetFlags() const { return mIsPastModal ? mOverFlags : mUnderFlags; }
};

using WidgetList = std::list<Widget*>;

class WidgetContainer {
public:
    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    // Children still listed keep living and lose their parent link.
    virtual ~WidgetContainer();

    virtual TRect<int> GetRect() const;
    // The two rectangles overlap with positive area.
    virtual bool Intersects(const WidgetContainer* other) const;
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(const Widget* widget) const;
    virtual void ForgetWidget(Widget* widget) { (void)widget; }
    // Removes every child; with doDelete also destroys them, with recursive
    // first empties each child the same way.
    virtual void RemoveAllWidgets(bool doDelete = false, bool recursive = false);
    virtual void SetFocus(Widget* widget) { (void)widget; }
    // Whether a comes before b in drawing order (depth first, parents before children).
    virtual bool IsBelow(const Widget* a, const Widget* b) const;
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void BringToBack(Widget* widget);
    virtual void PlaceBehind(Widget* widget, Widget* reference);
    virtual void PlaceInFront(Widget* widget, Widget* reference);
    virtual TPoint<int> GetAbsPos() const;
    // The redraw rules of the tree: a dirty child spreads to the siblings above
    // it that overlap; the full form also redraws what lies beneath.
    virtual void MarkDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkDirtyFull(WidgetContainer* child);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    // May be heard more than once by a nested widget; overrides must tolerate that.
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(TraversalFlags& flags);
    // The fraction of a step between whole steps.
    virtual void UpdateFrames(float frames) { (void)frames; }
    virtual void UpdateFramesAll(TraversalFlags& flags, float frames);
    // Draws in the container's own coordinates.
    virtual void Draw(Graphics* g) { (void)g; }
    virtual void DrawAll(TraversalFlags& flags, Graphics* g);
    virtual void SysColorChangedAll();
    virtual void SysColorChanged() {}
    virtual void SetTransform(const LumeMatrix3& transform);

    void RemoveFromParent();
    // Adds the widget to the container and removes it from the manager
    // whenever this container leaves the manager.
    void AddTrackedWidget(Widget* widget, WidgetContainer* container);
    // The widget taking the mouse at the point (this container's coordinates)
    // under the flags, with the point relative to it; null when none.
    Widget* FindWidgetAtPoint(int x, int y, int flags, int* widgetX = nullptr, int* widgetY = nullptr);

    std::vector<Widget*> mTrackedWidgets;
    WidgetList mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    // Set when the child at the update position left or moved, so that a
    // running traversal does not step past the element that replaced it.
    bool mUpdateIteratorModified = false;
    // Only when set do children need their exclusive-hit-target flag to be hit.
    bool mExclusiveHitMode = false;
    WidgetList::iterator mUpdateIterator;
    int mLastWMUpdateCount = 0;
    int mUpdateCnt = 0;
    bool mDirty = false;
    float mX = 0.0f;
    float mY = 0.0f;
    LumeMatrix3 mTransform;
    int mWidth = 0;
    int mHeight = 0;
    // Not all pixels are opaque: a redraw also redraws what lies beneath.
    bool mHasAlpha = false;
    bool mClip = true;
    WidgetFlagsMod mWidgetFlagsMod;
    // Overlays deferred at a lower priority are drawn before this container.
    int mPriority = 0;
    int mZOrder = 0;

protected:
    // Inserts the widget before the position the hint leads to, keeping the
    // list sorted by z-order.
    void InsertWidgetHelper(WidgetList::iterator hint, Widget* widget);
    // Unlinks the element, moving the update position past it when it pointed there.
    void EraseWidgetElement(WidgetList::iterator element);
    // The post-order walk that tells a leaving subtree and clears its manager link.
    static void DetachFromManager(Widget* widget);
};

} // namespace Lume
