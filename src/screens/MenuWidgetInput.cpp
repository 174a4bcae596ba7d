// The bar's input (button order, locks, the input block, the escape key), its
// update tick and its part of a saved location.
#include "screens/MenuWidget.h"

#include "app/AppGlobals.h"
#include "common/Log.h"
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "profiles/PlayerProfile.h"
#include "registry/ArchiveGuard.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/Command.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// Ticks until the points shown may catch up again; one counter for every bar.
int gMenuInputPointsCountdown = 0;

} // namespace

int TMenuWidget::GetPointsCountdown()
{
    return gMenuInputPointsCountdown;
}

void TMenuWidget::ResetGlobals()
{
    gMenuInputPointsCountdown = 0;
    // Only the shared value changes here; a bar still marked as recharging turns ready at its next
    // HintRechargeStep.
    SetHintRecharge(0.0f);
}

// --- Buttons -------------------------------------------------------------------------

void TMenuWidget::BringToFront(Lume::Widget* widget)
{
    // A widget that is in no window has no manager and is skipped, as is an unset button.
    if (widget == nullptr || widget->mWidgetManager == nullptr)
        return;
    widget->mWidgetManager->BringToFront(widget);
}

// The calls run from back to front, so a widget raised later ends up above the earlier ones.
// mCatcherC goes last because BlockInput relies on it to lie over the buttons and the settings
// dialog.
void TMenuWidget::BringButtonsToFront()
{
    for (const ButtonRef& button : {mSpareButton, mNoteButton, mPauseMenuButton, mHintButton, mQuestionButton,
                                    mRestartButton, mTrophiesButton, mEndButton, mCatcherA, mCatcherB,
                                    mContinueButton, mExitButton, mSettingsButton, mYesButton, mNoButton})
        BringToFront(button.get());
    BringToFront(mSettingsDialog.get());
    BringToFront(mCatcherC.get());
}

// The buttons are invisible and take clicks only through their hit-when-hidden flag, so locking
// clears that flag. Unlike LockHintButtons, this includes the pause menu button.
void TMenuWidget::LockButtons(bool locked)
{
    for (const ButtonRef& button :
         {mNoteButton, mHintButton, mTrophiesButton, mQuestionButton, mPauseMenuButton})
        SetHit(button, !locked);
}

void TMenuWidget::LockHintButtons(bool locked)
{
    for (const ButtonRef& button : {mNoteButton, mHintButton, mTrophiesButton, mQuestionButton})
        SetHit(button, !locked);
}

bool TMenuWidget::AreButtonsLocked() const
{
    // The trophies button answers for the group, since both lock methods set its flag. Before the
    // layout exists the bar counts as locked.
    return !mTrophiesButton || !mTrophiesButton->GetHitWhenHidden();
}

void TMenuWidget::DisableButtons(bool disabled)
{
    for (const ButtonRef& button : {mNoteButton, mHintButton, mTrophiesButton, mQuestionButton}) {
        if (button)
            button->SetDisabled(disabled);
    }
}

void TMenuWidget::RemoveButtons()
{
    if (mOwner == nullptr)
        return;
    for (const ButtonRef& button :
         {mSpareButton, mNoteButton, mPauseMenuButton, mHintButton, mQuestionButton, mRestartButton,
          mTrophiesButton, mEndButton, mCatcherA, mCatcherB, mCatcherC, mContinueButton, mExitButton,
          mSettingsButton, mYesButton, mNoButton})
        mOwner->ReleaseOverlayButton(button);
}

// The newest call sets the end, even an earlier one: 2 s asked at time 10 and 0.5 s asked at 11
// end the block at 11.5. UpdateTick lifts it.
void TMenuWidget::BlockInput(float seconds)
{
    SetHit(mCatcherC, true);
    mInputBlocked = true;
    mInputBlockEnd = Lume::gGameTimeSeconds + seconds;
}

void TMenuWidget::KeyDown(int key)
{
    if (key != kEscapeKey || mInputBlocked)
        return;
    if (mSettingsDialog)
        mSettingsDialog->SetVisible(false);
    // An open question is dropped with no callback before the pause menu is toggled.
    ShowYesNo(false, nullptr);
    SetMenuOpen(!mMenuOpen);
}

// --- Tracked commands ----------------------------------------------------------------

std::shared_ptr<TCommand> TMenuWidget::AddTrackedStep(ModeStep step, float delay, int first, int second)
{
    // Callers get null without an owner and must check before using the command.
    if (mOwner == nullptr)
        return nullptr;
    std::shared_ptr<TCommand> command = mOwner->QueueMenuModeStep(step, first, second, delay);
    if (command)
        mTrackedCommands.push_back(command);
    return command;
}

void TMenuWidget::CancelTrackedCommands()
{
    while (!mTrackedCommands.empty()) {
        // Taken out of the list before the owner is called, so the list stays consistent if
        // cancelling reaches back into the bar; the local pointer keeps the command alive
        // meanwhile.
        std::shared_ptr<TCommand> command = std::move(mTrackedCommands.front());
        mTrackedCommands.erase(mTrackedCommands.begin());
        if (mOwner != nullptr)
            mOwner->CancelCommand(command);
    }
}

// --- The tick --------------------------------------------------------------------------

void TMenuWidget::UpdateTick()
{
    if (mDeferredCallback) {
        // Taken first: the call may set the next one.
        Callback deferred = std::move(mDeferredCallback);
        // A moved-from callable need not be empty, and clearing it after the call would wipe a
        // callback the call had just set.
        mDeferredCallback = nullptr;
        deferred();
    }
    if (mInputBlocked && Lume::gGameTimeSeconds > mInputBlockEnd) {
        mInputBlocked = false;
        SetHit(mCatcherC, false);
    }
    HintRechargeStep();
    TimerStep();
    PointsStep();
    if (mTrophyMinTime > 0.0f) {
        mTrophyMinTime -= kTickSeconds;
        if (mTrophyMinTime < 0.0f)
            mTrophyMinTime = 0.0f;
    }
}

// The whole difference is added at once: with 100 shown and 150 in the profile, one tick adds 50
// and leaves the countdown at 9. It stands still while the points agree, so the next difference
// waits nine ticks and is caught up on the tenth.
void TMenuWidget::PointsStep()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile || profile->miPoints == mPointsShown)
        return;
    if (gMenuInputPointsCountdown == 0) {
        AddPoints(profile->miPoints - mPointsShown);
        gMenuInputPointsCountdown = kPointsCatchUpTicks;
    }
    --gMenuInputPointsCountdown;
}

// --- Saved state ---------------------------------------------------------------------

void TMenuWidget::SaveState(Lume::BinaryOArchive& ar)
{
    const std::int32_t mode = mMode;
    const bool running = mModeChangeRunning;
    const float recharge = GetHintRecharge();
    // LoadState reads in this same order, and the flag tells it whether a callback follows.
    ar << mode << running << recharge;
    if (running)
        Lume::SaveBoostFunction(ar, mPendingModeCallback);
}

void TMenuWidget::LoadState(Lume::BinaryIArchive& ar)
{
    std::int32_t mode = 0;
    bool running = false;
    float recharge = 0.0f;
    ar >> mode;
    if (mode < 0 || mode > 2)
        throw Lume::SavedStateError("menu bar: mode " + std::to_string(mode) + " is not 0, 1 or 2",
                                    ar.GetOffset());
    ar >> running >> recharge;
    // NaN fails every comparison, so the range check below would let it through.
    if (!std::isfinite(recharge))
        throw Lume::SavedStateError("menu bar: the hint recharge is not a finite number", ar.GetOffset());
    // An edited save must not keep the compass off for good.
    if (recharge < 0.0f || recharge > kHintRechargeSeconds)
        throw Lume::SavedStateError("menu bar: the hint recharge " + std::to_string(recharge) +
                                        " is outside 0.." + std::to_string(int(kHintRechargeSeconds)) +
                                        " seconds",
                                    ar.GetOffset());
    // The mode change itself is not resumed: its callback becomes the deferred one, which the next
    // UpdateTick runs.
    if (running) {
        // Read in place: the pointer fix-ups of the record point into this callable.
        Lume::LoadBoostFunction(ar, mDeferredCallback);
    }
    // Must come before SetHintRecharge, because it zeroes the shared recharge.
    ResetHint();
    SetHintRecharge(recharge);
    SetMode(mode);
    // Reads the recharge set above: 30 of 60 seconds spins the wheels at half speed and, of four
    // segments, lights the last two.
    if (recharge > 0.0f)
        ShowCompassRecharging();
}
