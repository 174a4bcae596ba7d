// The pause menu with its YES/NO question, and the screens the bar opens: the
// trophy room, the notebook, the settings dialog and the question screen.
#include "screens/MenuWidget.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "game/QuestionScreen.h"
#include "game/TakeUseGamesBase.h"
#include "screens/ScreenMakers.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <utility>

namespace {

constexpr const char* kMenuPauseClickSound = "SND_COMMON_MENUCLICK";

// The objects of the pause menu in the menu scene.
constexpr const char* kMenuPauseObjects[] = {"_root.continue",   "_root.settings", "_root.exit",
                                             "_root.MenuSquare", "_root.MenuImg",  "_root.continueIm",
                                             "_root.settingsIm", "_root.exitIm"};

} // namespace

// An empty reference is skipped, so callers can loop over the bar's buttons without checking which
// of them exist.
void TMenuWidget::SetHit(const ButtonRef& button, bool hit)
{
    if (button)
        button->SetHitWhenHidden(hit);
}

// Acts only when the owner is a TakeUseGamesBase. For another kind of owner, or none, the cast
// gives null and nothing happens.
void TMenuWidget::ReturnHeldItem()
{
    if (auto* takeUse = dynamic_cast<TakeUseGamesBase*>(mOwner))
        takeUse->RefreshHeldItem();
}

void TMenuWidget::ShowMenuObjects(bool visible)
{
    for (const char* path : kMenuPauseObjects)
        ShowClip(path, visible);
}

void TMenuWidget::OpenPauseMenu()
{
    // The click is heard even when the menu cannot open.
    PlayOwnerSound(kMenuPauseClickSound);
    if (mInputBlocked)
        return;
    SetMenuOpen(true);
}

// mMenuOpen records whether the menu holds its pauses, while clips and hit areas are set again on
// each call. Opening twice therefore takes one pause, and closing a closed menu releases none.
// ResumeTimer lowers a count shared with the trophy pop-up and the mode change, so an extra call
// would end a pause of theirs.
void TMenuWidget::SetMenuOpen(bool open)
{
    if (open && mInputBlocked)
        return;
    if (open) {
        ReturnHeldItem();
        if (mOwner != nullptr)
            mOwner->ReopenMajorHint();
        // Only the clip is hidden. mTrophyPopupShown keeps its value, and closing the menu uses it
        // to bring an open pop-up back.
        ShowClip("_root.Trophy", false);
        for (const ButtonRef& button : {mContinueButton, mExitButton, mSettingsButton, mCatcherA})
            SetHit(button, true);
        ShowMenuObjects(true);
        if (!mMenuOpen) {
            mMenuOpen = true;
            PauseTimer();
            if (mOwner != nullptr)
                mOwner->SetPaused(true);
            SpinWheels(3, 1.0f);
        }
        return;
    }
    ShowClip("_root.Trophy", mTrophyPopupShown);
    for (const ButtonRef& button : {mContinueButton, mExitButton, mSettingsButton, mCatcherA})
        SetHit(button, false);
    ShowMenuObjects(false);
    if (mMenuOpen) {
        mMenuOpen = false;
        if (mOwner != nullptr)
            mOwner->SetPaused(false);
        ResumeTimer();
    }
}

// Clears the menu's items to make room for the settings dialog or the question. Catcher A stays
// hittable and mMenuOpen stays set, so the pauses taken by SetMenuOpen hold until it is called
// with false.
void TMenuWidget::HideMenuItems()
{
    for (const ButtonRef& button : {mContinueButton, mExitButton, mSettingsButton})
        SetHit(button, false);
    SetHit(mCatcherA, true);
    ShowMenuObjects(false);
}

void TMenuWidget::OnSettingsClicked()
{
    PlayOwnerSound(kMenuPauseClickSound);
    if (!mSettingsDialog) {
        Lume::LogFormat("TMenuWidget: no settings dialog");
        return;
    }
    if (!mMenuOpen)
        return;
    HideMenuItems();
    BringToFront(mSettingsDialog.get());
    mSettingsDialog->SetVisible(true);
}

void TMenuWidget::OnExitClicked()
{
    PlayOwnerSound(kMenuPauseClickSound);
    if (!mMenuOpen)
        return;
    HideMenuItems();
    ShowYesNo(true, Bound(&TMenuWidget::OnExitConfirmed));
}

// Each call replaces the YES callback, so hiding with nullptr also drops the answer set for the
// previous question.
void TMenuWidget::ShowYesNo(bool show, Callback onYes)
{
    ShowClip("_root.YESNO", show);
    for (const ButtonRef& button : {mYesButton, mNoButton}) {
        if (!button)
            continue;
        button->SetVisible(show);
        button->SetHitWhenHidden(show);
    }
    if (mYesButton)
        mYesButton->SetOnClick(std::move(onYes));
    if (show) {
        BringToFront(mYesButton.get());
        BringToFront(mNoButton.get());
    }
}

// SetMenuOpen gives back the menu's timer pause, and it is taken again at once with mMenuOpen set
// by hand. With no other pause held, the count goes from 1 to 0 and back to 1.
void TMenuWidget::OnExitConfirmed()
{
    SetMenuOpen(false);
    // The bar stays frozen while the screen closes.
    mMenuOpen = true;
    PauseTimer();
    if (mOwner != nullptr)
        mOwner->ButtonDepress(TGameBaseWidget::kCloseButtonId, 0);
}

// NO closes the whole menu along with the question; the player does not return to the menu's
// items.
void TMenuWidget::OnNoClicked()
{
    ShowYesNo(false, nullptr);
    SetMenuOpen(false);
    if (mOwner != nullptr)
        mOwner->SetPaused(false);
}

// Puts a caller's question in place of the exit one. The pause menu is opened for its pauses, then
// its items are hidden so that the question stands alone.
void TMenuWidget::AskYesNo(Callback onYes)
{
    if (mSettingsDialog)
        mSettingsDialog->SetVisible(false);
    OpenPauseMenu();
    HideMenuItems();
    ShowYesNo(true, std::move(onYes));
}

void TMenuWidget::CloseAll()
{
    ShowYesNo(false, nullptr);
    SetMenuOpen(false);
}

// --- Opening screens -------------------------------------------------------------------

void TMenuWidget::PushScreenAfterFade(std::shared_ptr<Lume::Widget> screen)
{
    // The owner's fade also blocks the bar's input until the cover is up.
    const float coverTime = mOwner->FadeScreen();
    // The push waits for the time FadeScreen returned. The owner is used unchecked here, as both
    // callers return early without one.
    mOwner->PushScreenAfter(std::move(screen), coverTime, true);
    mOwner->StopTrackedSounds(true);
}

void TMenuWidget::OpenTrophyRoom()
{
    if (mOwner == nullptr)
        return;
    const ScreenMakers::ScreenMaker& maker = GetTrophyRoomMaker();
    if (!maker) {
        PlayOwnerSound(kMenuPauseClickSound);
        Lume::LogFormat("TMenuWidget: no trophy room");
        return;
    }
    mTrophyMinTime = 0.0f;
    // An open pop-up releases its own timer pause here, before the room's pause is taken below.
    ShowTrophyPopup(false);
    PauseTimer();
    ReturnHeldItem();
    PlayOwnerSound(kMenuPauseClickSound);
    std::shared_ptr<GamesBase> room = maker(Bound(&TMenuWidget::ResumeTimer));
    if (!room) {
        // ResumeTimer was handed to the maker to balance the pause above. Without a room, it is
        // balanced here.
        ResumeTimer();
        return;
    }
    PushScreenAfterFade(std::move(room));
}

void TMenuWidget::OpenNotebook()
{
    if (mOwner == nullptr)
        return;
    const ScreenMakers::ScreenMaker& maker = GetNotebookMaker();
    if (!maker) {
        PlayOwnerSound(kMenuPauseClickSound);
        Lume::LogFormat("TMenuWidget: no notebook screen");
        return;
    }
    // For two seconds the icon neither opens nor closes. The leave step follows 0.01 s later and
    // closes an icon left open, as if the pointer had moved away.
    FreezeNoteIcon(2.0f);
    PauseTimer();
    PlayOwnerSound(kMenuPauseClickSound);
    ReturnHeldItem();
    // Read by OnNoteClosed: once cleared, the icon returns to its plain look instead of the
    // new-note glow.
    mNewNoteWaiting = false;
    std::shared_ptr<GamesBase> notebook = maker(Bound(&TMenuWidget::ResumeTimer));
    if (!notebook) {
        ResumeTimer();
        return;
    }
    PushScreenAfterFade(std::move(notebook));
}

void TMenuWidget::OnQuestionClicked()
{
    PlayOwnerSound(kMenuPauseClickSound);
    // The question screen needs both the flag and the screen itself; otherwise the click goes to
    // the owner as a finished step.
    if (mQuestionHints && mQuestionScreen) {
        mQuestionScreen->Show();
        return;
    }
    if (mOwner != nullptr)
        mOwner->OnStepFinished();
}

bool TMenuWidget::IsQuestionScreenVisible() const
{
    return mQuestionScreen && mQuestionScreen->IsVisible();
}
