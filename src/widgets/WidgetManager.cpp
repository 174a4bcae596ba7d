/*
 * Runs the update, drawing, overlay and modal passes of the widget tree from its root. Updating
 * and drawing start from traversal flags built out of the widget flags, the window's focus state
 * and the modal mask. Drawing publishes its graphics in mCurrentG, which the overlay queue needs,
 * and DrawScreen flushes that queue by ascending priority before it ends. Modal changes go through
 * SetModalWidget, which takes hover, capture and focus from the widgets below, while a stack of
 * records lets a pop bring the earlier state back.
 */
#include "widgets/WidgetManager.h"

#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/Widget.h"
#include "widgets/WidgetHost.h"

namespace Lume {

namespace {
// Recurses through the whole subtree but cuts only the manager link: nothing is removed from its
// parent or deleted.
void ClearManagerLinks(WidgetContainer& container)
{
    for (Widget* child : container.mWidgets) {
        child->mWidgetManager = nullptr;
        ClearManagerLinks(*child);
    }
}
} // namespace

WidgetManager::WidgetManager(WidgetHost* host) : mApp(host)
{
    // The root links to itself. SetFocus compares a widget's link with this manager and refuses
    // widgets that belong to another.
    mWidgetManager = this;
}

WidgetManager::~WidgetManager()
{
    // Widgets that outlive the manager must not reach back to it.
    ClearManagerLinks(*this);
    mModalStack.clear();
    mDeferredOverlayWidgets.clear();
}

void WidgetManager::RemoveWidget(Widget* widget)
{
    // Cleared before the base class takes the widget out, so ForgetWidget can no longer see it as
    // the capture widget and send it releases. The bits in mDownButtons stay; MouseUp clears them
    // even with no capture widget.
    if (widget == mCaptureWidget)
        mCaptureWidget = nullptr;
    WidgetContainer::RemoveWidget(widget);
}

void WidgetManager::Resize(const TRect<int>& screenRect, const TRect<int>& mouseSourceRect)
{
    mScreenRect = screenRect;
    mMouseSourceRect = mouseSourceRect;
    // A screen rectangle of 800 by 600 at (112, 84) gives 800 + 2 * 112 = 1024 by 600 + 2 * 84 =
    // 768.
    mWidth = screenRect.mWidth + 2 * screenRect.mX;
    mHeight = screenRect.mHeight + 2 * screenRect.mY;
}

int WidgetManager::GetWidgetFlags() const
{
    // Hit testing, updating and drawing all take their flags from here, so the lost-focus mask
    // affects all three while the window is inactive.
    return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

void WidgetManager::InitTraversalFlags(TraversalFlags& flags) const
{
    // With no modal widget the walk counts as past it from the start. Otherwise a loop over the
    // widgets has to set the flag when it reaches the modal one.
    flags.mIsPastModal = mModalWidget == nullptr;
    flags.mOverFlags = GetWidgetFlags();
    flags.mUnderFlags = mUnderModalFlagsMod.Apply(flags.mOverFlags);
}

bool WidgetManager::UpdateFrame()
{
    TraversalFlags flags;
    InitTraversalFlags(flags);
    // The manager's own count is current, so it never updates itself.
    ++mUpdateCnt;
    mLastWMUpdateCount = mUpdateCnt;
    UpdateAll(flags);
    return mDirty;
}

bool WidgetManager::UpdateFrameFraction(float frames)
{
    TraversalFlags flags;
    InitTraversalFlags(flags);
    // Unlike UpdateFrame, this advances neither mUpdateCnt nor mLastWMUpdateCount itself.
    UpdateFramesAll(flags, frames);
    return mDirty;
}

bool WidgetManager::DrawScreen()
{
    // Nothing to draw into yet: the dirty widgets wait for the screen image.
    if (mImage == nullptr)
        return false;
    TraversalFlags flags;
    InitTraversalFlags(flags);
    int dirtyCount = 0;
    // Invisible widgets are counted as well, so a positive count only means that the loop is worth
    // entering; drewSomething gives the real answer.
    for (const Widget* widget : mWidgets)
        if (widget->mDirty)
            ++dirtyCount;
    // Overlays deferred before this pass are dropped. INT_MAX as the minimum stands for an empty
    // queue.
    mDeferredOverlayWidgets.clear();
    mMinDeferredOverlayPriority = INT_MAX;

    Graphics screen(mImage);
    mCurrentG = &screen;
    // Clears the current graphics and unlocks the surface however drawing ends.
    struct DrawingScope {
        // Declared after the screen graphics and so destroyed before it: mCurrentG is null again
        // before the object it points to is gone.
        WidgetManager& manager;
        DDImage* lockedImage = nullptr;
        ~DrawingScope()
        {
            if (lockedImage != nullptr)
                lockedImage->UnlockSurface();
            manager.mCurrentG = nullptr;
        }
    } scope{*this};
    // Only a DDImage has a surface to lock. When the lock fails, lockedImage stays null, so the
    // scope does not unlock what was never locked, and drawing goes on.
    if (auto* surfaceImage = dynamic_cast<DDImage*>(mImage); surfaceImage != nullptr && surfaceImage->LockSurface())
        scope.lockedImage = surfaceImage;

    bool drewSomething = false;
    if (dirtyCount > 0) {
        Graphics shifted(screen);
        // Widget coordinates cover the application area, while the image holds just the screen
        // rectangle. With the rectangle at x 112, a widget at x 112 lands in image column 0.
        shifted.Translate(-mScreenRect.mX, -mScreenRect.mY);
        const bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
        for (Widget* widget : mWidgets) {
            // Tested before the skip below, because a clean or hidden modal widget must still
            // switch the flags for the widgets after it.
            if (widget == mModalWidget)
                flags.mIsPastModal = true;
            // An invisible widget keeps its dirty flag until it shows again.
            if (!widget->mDirty || !widget->mVisible)
                continue;
            Graphics widgetGraphics(shifted);
            widgetGraphics.SetFastStretch(!is3D);
            widgetGraphics.SetLinearBlend(is3D);
            widgetGraphics.TranslateF(widget->mX, widget->mY);
            widget->DrawAll(flags, &widgetGraphics);
            drewSomething = true;
            widget->mDirty = false;
        }
    }
    // Has to run while mCurrentG is still set. Overlays don't count towards the answer.
    DrawDeferredOverlays(INT_MAX);
    return drewSomething;
}

void WidgetManager::DrawWidgetsTo(Graphics* g)
{
    mCurrentG = g;
    struct CurrentGraphicsScope {
        WidgetManager& manager;
        ~CurrentGraphicsScope() { manager.mCurrentG = nullptr; }
    } scope{*this};
    TraversalFlags flags;
    InitTraversalFlags(flags);
    for (Widget* widget : mWidgets) {
        if (!widget->mVisible)
            continue;
        Graphics widgetGraphics(*g);
        widgetGraphics.SetFastStretch(true);
        // No screen offset is taken off, so the graphics' origin is the corner of the application
        // area. Positions are cut to whole pixels here, and the dirty flags stay set for the next
        // DrawScreen.
        widgetGraphics.Translate(int(widget->mX), int(widget->mY));
        widget->DrawAll(flags, &widgetGraphics);
    }
}

void WidgetManager::DeferOverlay(Widget* widget, int priority)
{
    mDeferredOverlayWidgets.emplace_back(widget, priority);
    if (priority < mMinDeferredOverlayPriority)
        mMinDeferredOverlayPriority = priority;
}

void WidgetManager::DrawDeferredOverlays(int priorityLimit)
{
    // Overlays go into a copy of the drawing under way; outside one they wait.
    if (mCurrentG == nullptr)
        return;
    // Each pass draws the overlays of the lowest priority and finds the next one. For pending
    // priorities 5, 2, 5 the first pass draws the 2 and finds 5, and the second draws both 5s in
    // the order they were deferred. With a limit of 5 the call returns after the first pass and
    // leaves the 5s queued.
    for (;;) {
        int nextPriority = INT_MAX;
        // By index: an overlay may defer another while it draws.
        for (size_t index = 0; index < mDeferredOverlayWidgets.size(); ++index) {
            auto& [widget, priority] = mDeferredOverlayWidgets[index];
            if (widget == nullptr)
                continue;
            if (priority == mMinDeferredOverlayPriority) {
                // Copied and struck out before drawing: a DeferOverlay call from inside
                // DrawOverlay may reallocate the vector and leave these references dangling. The
                // null entry also keeps the overlay from being drawn twice, and erasing it would
                // shift the indices.
                Widget* overlayWidget = widget;
                const int overlayPriority = priority;
                widget = nullptr;
                Graphics overlay(*mCurrentG);
                overlay.Translate(-mScreenRect.mX, -mScreenRect.mY);
                overlay.Translate(int(overlayWidget->mX), int(overlayWidget->mY));
                overlay.SetFastStretch(!overlay.mIs3D);
                overlay.SetLinearBlend(overlay.mIs3D);
                overlayWidget->DrawOverlay(&overlay, overlayPriority);
            } else if (priority < nextPriority) {
                nextPriority = priority;
            }
        }
        mMinDeferredOverlayPriority = nextPriority;
        if (nextPriority == INT_MAX) {
            mDeferredOverlayWidgets.clear();
            return;
        }
        if (nextPriority >= priorityLimit)
            return;
    }
}

void WidgetManager::SetPopupWidget(Widget* widget)
{
    mPopupWidget = widget;
    AddWidget(widget);
}

void WidgetManager::RemovePopupWidget()
{
    if (mPopupWidget == nullptr)
        return;
    // The member is cleared first, so a nested call made while the widget is being removed returns
    // at once.
    Widget* popup = mPopupWidget;
    mPopupWidget = nullptr;
    RemoveWidget(popup);
}

void WidgetManager::SetModalWidget(Widget* widget, const WidgetFlagsMod& belowModalFlagsMod)
{
    mModalWidget = widget;
    mUnderModalFlagsMod = belowModalFlagsMod;
    const int removed = belowModalFlagsMod.mRemoveFlags;
    // Hover, capture and focus follow one pattern: the member is cleared before the widget is
    // told, so its handler already sees the new state. Each is taken only if the mask removes the
    // matching flag and the widget is below the modal one.
    if (mOverWidget != nullptr && (removed & WF_ALLOW_MOUSE) != 0 && IsBelow(mOverWidget, widget)) {
        Widget* left = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(left);
    }
    if (mCaptureWidget != nullptr && (removed & WF_ALLOW_MOUSE) != 0 && IsBelow(mCaptureWidget, widget)) {
        Widget* released = mCaptureWidget;
        // Saved because the member is zeroed before the releases are sent.
        const int buttons = mDownButtons;
        mDownButtons = 0;
        mCaptureWidget = nullptr;
        SendButtonReleases(released, buttons);
    }
    if (mFocusWidget != nullptr && (removed & WF_ALLOW_FOCUS) != 0 && IsBelow(mFocusWidget, widget)) {
        Widget* unfocused = mFocusWidget;
        mFocusWidget = nullptr;
        unfocused->LostFocus();
    }
}

void WidgetManager::PushModalWidget(Widget* widget, const WidgetFlagsMod& belowModalFlagsMod)
{
    // Recorded before SetModalWidget runs, since that call overwrites the modal widget and its
    // mask and may clear the focus.
    mModalStack.push_back({widget, mModalWidget, mFocusWidget, mUnderModalFlagsMod});
    SetModalWidget(widget, belowModalFlagsMod);
}

void WidgetManager::PushModalWidget(Widget* widget)
{
    PushModalWidget(widget, mDefaultBelowModalFlagsMod);
}

void WidgetManager::PopModalWidget(Widget* widget)
{
    if (mModalStack.empty() || mModalStack.back().mModalWidget != widget)
        return;
    for (;;) {
        // A copy, because mPrevModalWidget is still read after the record has been popped.
        const ModalRecord record = mModalStack.back();
        SetModalWidget(record.mPrevModalWidget, record.mPrevBelowModalFlagsMod);
        // Focus gained in the meantime wins; the saved focus widget returns only when nobody holds
        // the focus.
        if (mFocusWidget == nullptr) {
            mFocusWidget = record.mPrevFocusWidget;
            if (mFocusWidget != nullptr)
                mFocusWidget->GotFocus();
        }
        // Push A, then B: popping B restores A and stops. If A was forgotten in between, B's
        // record holds null, so the loop goes on to A's record and restores what preceded A.
        mModalStack.pop_back();
        // A null previous modal widget may be one that left the tree since:
        // the state from before it is restored too.
        if (record.mPrevModalWidget != nullptr || mModalStack.empty())
            return;
    }
}

void WidgetManager::ForgetModalRecordsOf(const Widget* widget)
{
    // Records are kept and only their pointers nulled, so the stack still matches the pushes and
    // PopModalWidget can step past the gap.
    for (ModalRecord& record : mModalStack) {
        if (record.mPrevModalWidget == widget)
            record.mPrevModalWidget = nullptr;
        if (record.mPrevFocusWidget == widget)
            record.mPrevFocusWidget = nullptr;
    }
}

} // namespace Lume
