/*
 * Links widgets into a tree of z-sorted child lists and walks that tree to update, draw and
 * hit-test it. Adding hands the manager link down through AddedToManager; removing tells the
 * subtree, children first, while the links still stand, and then unlinks it. Dirty marks climb
 * through the parents to the root, which alone spreads them among overlapping siblings, and
 * DrawAll clears them again. The update walks keep their position in mUpdateIterator, so code that
 * takes a child out of the list has to go through EraseWidgetElement.
 */
#include "widgets/WidgetContainer.h"

#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Lume {

namespace {
// Puts both flag words back however the traversal leaves, exceptions included.
class FlagWordsGuard {
public:
    explicit FlagWordsGuard(TraversalFlags& flags)
        : mFlags(flags), mOverFlags(flags.mOverFlags), mUnderFlags(flags.mUnderFlags)
    {
    }
    FlagWordsGuard(const FlagWordsGuard&) = delete;
    FlagWordsGuard& operator=(const FlagWordsGuard&) = delete;
    ~FlagWordsGuard()
    {
        // mIsPastModal stays as the traversal left it: once a subtree has met the modal widget,
        // whatever is visited afterwards goes by the over flags too.
        mFlags.mOverFlags = mOverFlags;
        mFlags.mUnderFlags = mUnderFlags;
    }

private:
    TraversalFlags& mFlags;
    int mOverFlags;
    int mUnderFlags;
};

// Masks both words, because the modal widget may turn up deeper in the subtree and switch the walk
// from the under to the over flags. Removal wins over adding: 5 with 8 added and 1 removed gives
// (5 | 8) & ~1 = 12.
void ApplyMasks(TraversalFlags& flags, const WidgetFlagsMod& mod)
{
    flags.mOverFlags = mod.Apply(flags.mOverFlags);
    flags.mUnderFlags = mod.Apply(flags.mUnderFlags);
}

// 0 when neither is met, 1 when a comes first, 2 when b does.
int FindFirstOf(const WidgetContainer& container, const Widget* a, const Widget* b)
{
    for (const Widget* child : container.mWidgets) {
        if (child == a)
            return 1;
        if (child == b)
            return 2;
        if (const int found = FindFirstOf(*child, a, b); found != 0)
            return found;
    }
    return 0;
}
} // namespace

// mWidgets is declared before mUpdateIterator, so the list already exists when its end is taken.
WidgetContainer::WidgetContainer() : mUpdateIterator(mWidgets.end())
{
    mTransform.LoadIdentity();
}

WidgetContainer::~WidgetContainer()
{
    RemoveFromParent();
    mTrackedWidgets.clear();
    // The children outlive this list; a child destroyed later must not reach back here.
    for (Widget* child : mWidgets)
        if (child->mParent == this)
            child->mParent = nullptr;
    mWidgets.clear();
    mUpdateIterator = mWidgets.end();
}

TRect<int> WidgetContainer::GetRect() const
{
    // The casts cut toward zero: 10.7 becomes 10 and -0.5 becomes 0.
    return TRect<int>(int(mX), int(mY), mWidth, mHeight);
}

bool WidgetContainer::Intersects(const WidgetContainer* other) const
{
    const TRect<int> mine = GetRect();
    const TRect<int> theirs = other->GetRect();
    // Strict comparisons, so touching edges do not count: a width of 10 at x 0 and a neighbour at
    // x 10 fail on 10 < 10. Both positions must be relative to the same parent.
    return theirs.mX + theirs.mWidth > mine.mX && theirs.mY + theirs.mHeight > mine.mY &&
           theirs.mX < mine.mX + mine.mWidth && theirs.mY < mine.mY + mine.mHeight;
}

// The hint only decides the place among equal z-orders. For a new 1 in 0, 0, 1, 2, the end hint
// steps back over the 2 and lands above the old 1; the begin hint steps forward over both zeros
// and lands below it.
void WidgetContainer::InsertWidgetHelper(WidgetList::iterator hint, Widget* widget)
{
    const int zOrder = widget->mZOrder;
    auto position = hint;
    while (position != mWidgets.end() && (*position)->mZOrder < zOrder)
        ++position;
    if (position != mWidgets.end() && (position == mWidgets.begin() || (*position)->mZOrder == zOrder)) {
        mWidgets.insert(position, widget);
        return;
    }
    while (position != mWidgets.begin() && (*std::prev(position))->mZOrder > zOrder)
        --position;
    mWidgets.insert(position, widget);
}

void WidgetContainer::EraseWidgetElement(WidgetList::iterator element)
{
    // Erasing a list element invalidates only iterators to that element, so the update position
    // needs care just in this case. The flag tells the running loop that the position already
    // stands on the next child.
    if (element == mUpdateIterator) {
        mUpdateIterator = std::next(element);
        mUpdateIteratorModified = true;
    }
    mWidgets.erase(element);
}

bool WidgetContainer::HasWidget(const Widget* widget) const
{
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

void WidgetContainer::AddWidget(Widget* widget)
{
    if (HasWidget(widget))
        return;
    // The end hint puts the newcomer on top of its equals in z-order.
    InsertWidgetHelper(mWidgets.end(), widget);
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager != nullptr) {
        // The parent and manager links are set by now, so the hook can use them, and the dirty
        // mark below can climb through the parent.
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyFull();
        mWidgetManager->RecheckMouse();
    }
    MarkDirty();
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    if (!HasWidget(widget))
        return;
    // Comes before the parent link is cleared, because the redraw mark made while detaching climbs
    // through mParent to reach what lay beneath the widget.
    DetachFromManager(widget);
    widget->mParent = nullptr;
    // The leaving widget's hooks may have moved it; look it up again.
    const auto element = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (element != mWidgets.end())
        EraseWidgetElement(element);
}

void WidgetContainer::DetachFromManager(Widget* widget)
{
    WidgetManager* manager = widget->mWidgetManager;
    if (manager == nullptr)
        return;
    // A copy, since the hooks called further down may change the child list.
    const std::vector<Widget*> children(widget->mWidgets.begin(), widget->mWidgets.end());
    for (Widget* child : children)
        DetachFromManager(child);
    manager->ForgetWidget(widget);
    manager->ForgetModalRecordsOf(widget);
    // The base hook walks the subtree again after the children were detached on their own, so a
    // grandchild of the leaving widget can hear it three times.
    widget->RemovedFromManager(manager);
    widget->MarkDirtyFull(widget);
    // Cleared last, so that the hook and the redraw mark above still find the manager.
    widget->mWidgetManager = nullptr;
}

void WidgetContainer::RemoveAllWidgets(bool doDelete, bool recursive)
{
    // Ends only because RemoveWidget takes the front child out of the list; an override has to do
    // so too.
    while (!mWidgets.empty()) {
        Widget* child = mWidgets.front();
        RemoveWidget(child);
        if (recursive)
            child->RemoveAllWidgets(doDelete, recursive);
        // Without recursive, the grandchildren survive this: the child's destructor just clears
        // their parent link.
        if (doDelete)
            delete child;
    }
}

bool WidgetContainer::IsBelow(const Widget* a, const Widget* b) const
{
    // False also when neither widget is found; this container itself is not compared.
    return FindFirstOf(*this, a, b) == 1;
}

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mWidgets) {
        // Set before the recursion, so that the child's own MarkDirty call finds it already dirty
        // in MarkDirty(child) and returns without climbing or testing overlaps again.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

// Raises the widget only above its equals; a sibling with a higher z-order stays in front.
void WidgetContainer::BringToFront(Widget* widget)
{
    const auto element = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (element == mWidgets.end())
        return;
    EraseWidgetElement(element);
    InsertWidgetHelper(mWidgets.end(), widget);
    widget->OrderChanged();
}

void WidgetContainer::BringToBack(Widget* widget)
{
    const auto element = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (element == mWidgets.end())
        return;
    EraseWidgetElement(element);
    // The begin hint leads to the place below all siblings of equal z-order.
    InsertWidgetHelper(mWidgets.begin(), widget);
    widget->OrderChanged();
}

void WidgetContainer::PlaceBehind(Widget* widget, Widget* reference)
{
    const auto element = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (element == mWidgets.end())
        return;
    EraseWidgetElement(element);
    // The reference is looked up after the erase, so no iterator to the erased element is used. A
    // reference that is not listed, or is the widget itself, gives the end hint: the widget goes
    // on top of its equals.
    InsertWidgetHelper(std::find(mWidgets.begin(), mWidgets.end(), reference), widget);
    widget->OrderChanged();
}

void WidgetContainer::PlaceInFront(Widget* widget, Widget* reference)
{
    const auto element = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (element == mWidgets.end())
        return;
    EraseWidgetElement(element);
    auto hint = std::find(mWidgets.begin(), mWidgets.end(), reference);
    // One past the reference, as insertion goes before the hint; the end must not be advanced.
    if (hint != mWidgets.end())
        ++hint;
    InsertWidgetHelper(hint, widget);
    widget->OrderChanged();
}

TPoint<int> WidgetContainer::GetAbsPos() const
{
    // Each level is cut to whole pixels on its own, as in DrawAll: 0.6 inside 0.6 gives 0, not 1.
    TPoint<int> position{int(mX), int(mY)};
    if (mParent != nullptr) {
        const TPoint<int> parent = mParent->GetAbsPos();
        position.mX += parent.mX;
        position.mY += parent.mY;
    }
    return position;
}

void WidgetContainer::MarkDirty()
{
    if (mParent != nullptr)
        mParent->MarkDirty(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirty(WidgetContainer* child)
{
    // A dirty child has passed its mark on already. This also ends the recursion between
    // overlapping siblings, so the flag has to be set before the spreading starts.
    if (child->mDirty)
        return;
    MarkDirty();
    child->mDirty = true;
    // Overlap only matters among top-level widgets: the manager redraws them whole.
    if (mParent != nullptr)
        return;
    if (child->mHasAlpha) {
        MarkDirtyFull(child);
        return;
    }
    auto above = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (above == mWidgets.end())
        return;
    // Later siblings are drawn over the child. The recursive call carries the mark on to whatever
    // overlaps them in turn.
    for (++above; above != mWidgets.end(); ++above) {
        Widget* widget = *above;
        if (widget->mVisible && widget->Intersects(child))
            MarkDirty(widget);
    }
}

void WidgetContainer::MarkDirtyFull()
{
    if (mParent != nullptr)
        mParent->MarkDirtyFull(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirtyFull(WidgetContainer* child)
{
    // Unlike MarkDirty(child), this goes on for a child that is already dirty, because what lies
    // beneath it may not be marked yet.
    MarkDirtyFull();
    child->mDirty = true;
    if (mParent != nullptr)
        return;
    const auto element = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (element == mWidgets.end())
        return;

    // Downward to the first opaque sibling that covers the child's visible area.
    const TRect<int> covered = child->GetRect().Intersection(TRect<int>(0, 0, mWidth, mHeight));
    for (auto below = element; below != mWidgets.begin();) {
        Widget* widget = *--below;
        if (!widget->mVisible)
            continue;
        // Contains is half-open, so the far corner is the last pixel inside: an area at 10, 10 of
        // 20 by 20 is tested at 10, 10 and 29, 29.
        if (!widget->mHasTransparencies && !widget->mHasAlpha && widget->Contains(covered.mX, covered.mY) &&
            widget->Contains(covered.mX + covered.mWidth - 1, covered.mY + covered.mHeight - 1)) {
            widget->MarkDirty();
            // The opaque sibling hides everything further down in that area.
            break;
        }
        if (widget->Intersects(child))
            MarkDirty(widget);
    }
    // Starts at the child itself, which is dirty by now, so MarkDirty returns at once for it.
    for (auto above = element; above != mWidgets.end(); ++above) {
        Widget* widget = *above;
        if (widget->mVisible && widget->Intersects(child))
            MarkDirty(widget);
    }
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets) {
        // AddWidget links only the added widget; its descendants get their manager here. An
        // override that leaves out the base call leaves them without one.
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
    }
    MarkDirty();
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    const std::vector<Widget*> children(mWidgets.begin(), mWidgets.end());
    for (Widget* child : children) {
        manager->ForgetWidget(child);
        child->RemovedFromManager(manager);
        child->mWidgetManager = nullptr;
    }
    if (manager->mPopupWidget == this)
        manager->mPopupWidget = nullptr;
    // Tracked widgets may hang under another container, so they are taken out through the manager.
    // The copy guards the loop against changes to the list, whose entries are kept.
    const std::vector<Widget*> tracked = mTrackedWidgets;
    for (Widget* widget : tracked)
        manager->RemoveWidget(widget);
}

void WidgetContainer::Update()
{
    ++mUpdateCnt;
}

void WidgetContainer::UpdateAll(TraversalFlags& flags)
{
    const FlagWordsGuard guard(flags);
    ApplyMasks(flags, mWidgetFlagsMod);
    const int effective = flags.GetFlags();
    if ((effective & WF_MARK_DIRTY) != 0)
        MarkDirty();
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr)
        return;
    // At most one Update for each manager count, even if a child moved to the front is met a
    // second time in the same pass.
    if ((effective & WF_UPDATE) != 0 && manager->mUpdateCnt != mLastWMUpdateCount) {
        mLastWMUpdateCount = manager->mUpdateCnt;
        Update();
    }
    // Children may remove or move themselves and their siblings while they update.
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        // Cleared for each child, so that it reports only what happened during that child's
        // update.
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        // A disabled child is skipped with its whole subtree, and does not switch the flags even
        // when it is the modal widget.
        if (!child->mDisabled) {
            if (child == manager->mModalWidget)
                flags.mIsPastModal = true;
            child->UpdateAll(flags);
        }
        // The child may be gone by now, so only the iterator and the flag are used here.
        if (!mUpdateIteratorModified)
            ++mUpdateIterator;
    }
    // If this walk ran inside another one over the same container, the outer loop now sees the
    // position at the end and must not advance it.
    mUpdateIteratorModified = true;
}

void WidgetContainer::UpdateFramesAll(TraversalFlags& flags, float frames)
{
    const FlagWordsGuard guard(flags);
    ApplyMasks(flags, mWidgetFlagsMod);
    if ((flags.GetFlags() & WF_UPDATE) != 0)
        UpdateFrames(frames);
    // Unlike UpdateAll, this walk goes on without a manager; the null then matches no child.
    const Widget* modal = mWidgetManager != nullptr ? mWidgetManager->mModalWidget : nullptr;
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        if (!child->mDisabled) {
            if (child == modal)
                flags.mIsPastModal = true;
            child->UpdateFramesAll(flags, frames);
        }
        if (!mUpdateIteratorModified)
            ++mUpdateIterator;
    }
    mUpdateIteratorModified = true;
}

void WidgetContainer::DrawAll(TraversalFlags& flags, Graphics* g)
{
    WidgetManager* manager = mWidgetManager;
    if (manager != nullptr && mPriority > manager->mMinDeferredOverlayPriority)
        manager->DrawDeferredOverlays(mPriority);
    const FlagWordsGuard guard(flags);
    ApplyMasks(flags, mWidgetFlagsMod);
    const int effective = flags.GetFlags();
    if (mClip && (effective & WF_CLIP) != 0)
        g->ClipRect(0, 0, mWidth, mHeight);
    if (mWidgets.empty()) {
        // Nothing is drawn through g after this, so its state needs no saving.
        if ((effective & WF_DRAW) != 0)
            Draw(g);
        return;
    }
    if ((effective & WF_DRAW) != 0) {
        // Keeps state changes made in Draw from reaching the children, whose contexts are copied
        // from g.
        g->PushState();
        Draw(g);
        g->PopState();
    }
    const Widget* modal = manager != nullptr ? manager->mModalWidget : nullptr;
    for (Widget* child : mWidgets) {
        if (!child->mVisible)
            continue;
        if (child == modal)
            flags.mIsPastModal = true;
        // A fresh copy for each child, so that offsets do not add up from sibling to sibling.
        Graphics childGraphics(*g);
        childGraphics.Translate(int(child->mX), int(child->mY));
        child->DrawAll(flags, &childGraphics);
        // Must be cleared, or MarkDirty(child) would ignore later changes. A hidden child is
        // skipped above and keeps its flag.
        child->mDirty = false;
    }
}

void WidgetContainer::SysColorChangedAll()
{
    SysColorChanged();
    // Walks the live list, so a SysColorChanged override must not unlink widgets from it.
    for (Widget* child : mWidgets)
        child->SysColorChangedAll();
}

void WidgetContainer::SetTransform(const LumeMatrix3& transform)
{
    mTransform = transform;
}

void WidgetContainer::RemoveFromParent()
{
    if (mParent == nullptr)
        return;
    // Only widgets are ever added to a container, so a container with a parent is one.
    mParent->RemoveWidget(static_cast<Widget*>(this));
    // RemoveWidget returns early when the parent does not list this widget; the link is cleared
    // even then.
    mParent = nullptr;
}

void WidgetContainer::AddTrackedWidget(Widget* widget, WidgetContainer* container)
{
    // Recorded here but linked there: the widget's parent is the given container, not this one.
    mTrackedWidgets.push_back(widget);
    container->AddWidget(widget);
}

Widget* WidgetContainer::FindWidgetAtPoint(int x, int y, int flags, int* widgetX, int* widgetY)
{
    flags = mWidgetFlagsMod.Apply(flags);
    const WidgetManager* manager = mWidgetManager;
    bool pastModal = false;
    // Backward through the drawing order, so the topmost widget is asked first.
    for (auto element = mWidgets.rbegin(); element != mWidgets.rend(); ++element) {
        Widget* child = *element;
        int childFlags = child->mWidgetFlagsMod.Apply(flags);
        // pastModal is set only when a manager exists, so the pointer is valid here.
        if (pastModal)
            childFlags = manager->mUnderModalFlagsMod.Apply(childFlags);
        // A child that fails this test hides its whole subtree from the mouse.
        const bool candidate = (childFlags & WF_ALLOW_MOUSE) != 0 && (child->mVisible || child->mHitWhenHidden) &&
                               !child->mDisabled && (!mExclusiveHitMode || child->mIsExclusiveHitTarget);
        if (candidate) {
            const int childX = int(float(x) - child->mX);
            const int childY = int(float(y) - child->mY);
            // Descendants go first and without a bounds test, so one that sticks out of its parent
            // can still be hit.
            if (Widget* found = child->FindWidgetAtPoint(childX, childY, childFlags, widgetX, widgetY))
                return found;
            const TRect<int> inset = child->GetInsetRect();
            // The inset rectangle is in this container's coordinates, hence x and y; HitTest takes
            // the point relative to the child.
            if (child->mMouseVisible && x >= inset.mX && x < inset.mX + inset.mWidth && y >= inset.mY &&
                y < inset.mY + inset.mHeight && child->HitTest(childX, childY)) {
                if (widgetX != nullptr)
                    *widgetX = childX;
                if (widgetY != nullptr)
                    *widgetY = childY;
                return child;
            }
        }
        // Set after the modal widget was tested, so the extra mask applies only to the siblings
        // beneath it.
        if (manager != nullptr && child == manager->mModalWidget)
            pastModal = true;
    }
    return nullptr;
}

} // namespace Lume
