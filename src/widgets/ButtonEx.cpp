/*
 * Each of the four mouse handlers first runs its callback, if one is set, and then the base
 * button's handling, which notifies the listener. Enter then saves the host's cursor, applies the
 * over cursor and fills the owner's tooltip. Leave undoes this from what enter recorded,
 * mSavedCursor and mShownTooltip, so the two work as a pair.
 */
#include "widgets/ButtonEx.h"

#include "widgets/CursorTooltip.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Lume {

namespace {
constexpr double kTooltipSeconds = 5.0;
}

ButtonEx::ButtonEx(int id, ButtonListener* listener) : ButtonWidget(id, listener) {}

ButtonEx::~ButtonEx()
{
    mTooltipText.clear();
    mOnMouseLeave = nullptr;
    mOnMouseEnter = nullptr;
    mOnClick = nullptr;
    mOnRightDown = nullptr;
    mOnLeftDown = nullptr;
}

WidgetHost* ButtonEx::Host() const
{
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        return mWidgetManager->mApp;
    return GetWidgetHost();
}

void ButtonEx::SetOverCursor(int cursor)
{
    // Clearing does not turn the hand cursor back on. An over cursor already applied still goes
    // away at MouseLeave, which looks only at mSavedCursor.
    if (cursor < 0) {
        mOverCursor = -1;
        return;
    }
    mOverCursor = cursor;
    const WidgetHost* host = Host();
    if (host != nullptr && host->UsesCustomCursors())
        SetShowHandCursor(false);
}

void ButtonEx::MouseEnter()
{
    if (mOnMouseEnter)
        mOnMouseEnter();
    ButtonWidget::MouseEnter();

    WidgetHost* host = Host();
    if (mOverCursor != -1 && host != nullptr) {
        // With cursor 0 showing and over cursor 3, this saves 0 and sets 3. MouseLeave then
        // restores 0 and resets the saved value to -1, so another leave changes no cursor.
        mSavedCursor = host->GetCursor();
        host->SetCursor(mOverCursor);
    }
    if (mOwnerScene != nullptr && !mTooltipText.empty()) {
        const std::shared_ptr<CursorTooltip> tooltip = mOwnerScene->GetCursorTooltip();
        if (tooltip) {
            tooltip->SetText(mTooltipText);
            tooltip->Show(kTooltipSeconds);
            // Remembered so that MouseLeave hides the tooltip only if this button filled it.
            mShownTooltip = tooltip;
        }
    }
}

void ButtonEx::MouseLeave()
{
    if (mOnMouseLeave)
        mOnMouseLeave();
    ButtonWidget::MouseLeave();

    WidgetHost* host = Host();
    if (mSavedCursor != -1 && host != nullptr) {
        host->SetCursor(mSavedCursor);
        mSavedCursor = -1;
    }
    if (mOwnerScene != nullptr) {
        const std::shared_ptr<CursorTooltip> shown = mShownTooltip.lock();
        // A tooltip the owner has since replaced belongs to someone else now.
        if (shown && shown == mOwnerScene->GetCursorTooltip()) {
            shown->Hide(false);
            mShownTooltip.reset();
        }
    }
}

void ButtonEx::MouseDown(int x, int y, int button, int clicks)
{
    if (button == 0 && mOnLeftDown)
        mOnLeftDown();
    else if (button == 1 && mOnRightDown)
        mOnRightDown();
    ButtonWidget::MouseDown(x, y, button, clicks);
}

void ButtonEx::MouseUp(int x, int y, int button, int clicks)
{
    if (button == 0 && mOnClick)
        mOnClick();
    ButtonWidget::MouseUp(x, y, button, clicks);
}

} // namespace Lume
