// The game screen's tutorial box, tutorial arrows, highlight, the blockers
// and the major-hint screen, buttons spawned from scene definitions and the
// bar's yes/no question.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "app/GameScreenSize.h"
#include "app/LumeAppBase.h"
#include "registry/Binders.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneDefinitions.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/OverlayScreens.h"
#include "game/TutorialArrow.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "objects/BaseObject.h"
#include "scene/Command.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The anchor of an arrow pointing at v on one axis: 120 pixels off towards
// the middle of the screen (back from the middle itself).
float ArrowAnchorTowardsMiddle(float v, float middle)
{
    // With a middle of 512, a target at 300 gets its anchor at 420 and one at 700 gets 580; a
    // target at exactly 512 takes the second branch and gets 392.
    return v < middle ? v + 120.0f : v - 120.0f;
}

} // namespace

// --- Tutorial box ---------------------------------------------------------------

float GamesBase::ShowTutorialBox(const std::wstring& text, int seconds, float fade, Callback onClosed)
{
    // Portrait, dimming and centre go back to their defaults on each call, so a caller that wants
    // something else has to set it after this method returns, as ShowTutorialStart does.
    mTutorialPortrait = true;
    mTutorialDim = true;
    mTutorialCentreX = mDefaultTutorialCentreX;
    mTutorialCentreY = mDefaultTutorialCentreY;
    // With no text the box is just told to expire through a queued call. onClosed is neither
    // stored nor called here, and the callback of an earlier box stays in place.
    if (text.empty()) {
        QueueDelayedCall(Lume::BindMember(&GamesBase::mExpireTutorialBox, this), 0.0f);
        return 0.0f;
    }
    if (mScreenBlocker3) {
        mScreenBlocker3->SetHitWhenHidden(true);
        // The blocker is invisible but takes the click that closes the box. CloseTutorialBox
        // switches its hits off again, so it stops catching input once the box is done.
        mScreenBlocker3->SetOnClick([this] { CloseTutorialBox(); });
    }
    if (mTutorialBox) {
        mTutorialBox->SetWrapWidth(kTutorialBoxWrapWidth);
        mTutorialBox->SetText(text);
    }
    if (IsPaused()) {
        // Commands wait while the screen is paused: this one runs when the pause ends.
        QueueDelayedCall(Lume::BindMember(&GamesBase::mShowTutorialBoxFor, this, std::int32_t(seconds)), 0.0f);
    } else {
        mShowTutorialBoxFor(seconds);
    }
    if (mTutorialBox)
        mTutorialBox->SetFadeTime(fade);
    // This overwrites the callback of a box that is still open without calling it. Where the
    // earlier callback must still run, close that box first, as ShowTutorialStart does.
    mOnTutorialClosed = std::move(onClosed);
    // A highlight asked for by an earlier box must not appear when this one closes.
    // ShowTutorialBoxAt sets the flag again after this call.
    mHighlightAfterTutorial = false;
    ReopenMajorHint();
    if (mMenu)
        mMenu->LockButtons(true);
    return float(seconds);
}

// The time on screen comes from the length of the text, and no callback is set. Empty text gives
// 0, as in ShowTutorialBox.
float GamesBase::ShowTutorialBoxFor(const std::wstring& text, float fade)
{
    return ShowTutorialBox(text, TutorialBoxSecondsFor(text.size()), fade, nullptr);
}

// The point is highlighted when the box closes, not while it is up. The three fields are written
// after the box is shown because ShowTutorialBox clears the flag; setting them earlier would lose
// the highlight.
float GamesBase::ShowTutorialBoxAt(float x, float y, const std::wstring& text, float fade)
{
    const float seconds = ShowTutorialBoxFor(text, fade);
    mHighlightAfterTutorial = true;
    mHighlightAfterTutorialX = x;
    mHighlightAfterTutorialY = y;
    return seconds;
}

// Shows a box with kForeverSeconds as its time, without portrait or dimming. With
// keepOpenRequested and closeOnClick both true, a click closes it; with closeOnClick false,
// CloseTutorialBox leaves it visible until CloseTutorial lifts the hold. Without keepOpenRequested
// the blocker is switched off and clicks go past it, whatever closeOnClick says.
void GamesBase::ShowTutorialStart(const std::wstring& text, Callback onClosed, bool keepOpenRequested,
                                  bool closeOnClick)
{
    // Closing first lets the previous box's callback run before the new one takes its place.
    CloseTutorialBox();
    ShowTutorialBox(text, kForeverSeconds, 0.2f, std::move(onClosed));
    if (mMenu)
        mMenu->LockButtons(true);
    // These come after ShowTutorialBox, which has just set the first two to true.
    mTutorialPortrait = false;
    mTutorialDim = false;
    mTutorialKeepOpen = false;
    if (keepOpenRequested)
        mTutorialKeepOpen = !closeOnClick;
    else if (mScreenBlocker3)
        mScreenBlocker3->SetHitWhenHidden(false);
}

void GamesBase::CloseTutorialBox()
{
    if (mScreenBlocker3)
        mScreenBlocker3->SetHitWhenHidden(false);
    // mTutorialKeepOpen holds back just the hiding and its notification. The steps below, the
    // stored callback among them, run either way.
    if (IsTutorialBoxVisible() && !mTutorialKeepOpen) {
        mTutorialBox->Hide(true);
        sMessageLayout& globals = EditMessageLayout();
        // Several closes at the same game time report OnMessageClosed once, since the time of the
        // last report is kept in the shared layout data.
        if (Lume::gGameTimeMs != globals.lastTutorialCloseMs) {
            globals.lastTutorialCloseMs = Lume::gGameTimeMs;
            OnMessageClosed();
        }
    }
    // A box closed early still has its timed close pending; left alone, that command would close
    // whichever box is open by then.
    if (mTutorialCloseCommand) {
        CancelCommand(mTutorialCloseCommand);
        mTutorialCloseCommand = nullptr;
    }
    // The member is emptied before the call because the callback may open the next box and store
    // its own callback. Clearing it afterwards would wipe out that new one.
    const Callback onClosed = std::exchange(mOnTutorialClosed, nullptr);
    if (onClosed)
        onClosed();
    if (mMenu)
        mMenu->LockButtons(false);
    // This is checked after the callback: if that opened a new box with text, ShowTutorialBox has
    // cleared the flag and the highlight is dropped.
    if (mHighlightAfterTutorial) {
        const float x = mHighlightAfterTutorialX;
        const float y = mHighlightAfterTutorialY;
        HighlightPoint(x, y, 2.0f, 170, 250, 0.2f);
        // HideHintAndMenu later undoes both the blocker and the particles, so the two belong to
        // the highlight's lifetime.
        SetHintBlocker(true);
        if (mMenu)
            mMenu->ShowHoleParticles(x, y, true);
        mHighlightAfterTutorial = false;
    }
}

// Closes the box even when it was asked to stay open: the hold has to be lifted before
// CloseTutorialBox tests it.
void GamesBase::CloseTutorial()
{
    mTutorialKeepOpen = false;
    CloseTutorialBox();
    if (mMenu)
        mMenu->LockButtons(false);
}

// Callbacks are dropped before anything is closed. Otherwise CloseTutorialBox would run the stored
// one and could start the next tutorial step while the state is being cleared.
void GamesBase::ClearTutorialState()
{
    mOnArrowTarget = nullptr;
    // The target may already be gone with the screen.
    mArrowTarget = nullptr;
    mOnTutorialClosed = nullptr;
    mOnMessageClosed = nullptr;
    if (mTutorialArrow2)
        mTutorialArrow2->Hide();
    SwitchExclusiveInputOff();
    HideTutorial();
    CloseTutorial();
}

void GamesBase::DrawTutorialBox(Lume::Graphics* g)
{
    if (!IsTutorialBoxVisible())
        return;
    Lume::LumeAppBase* app = AppOrGlobal();
    const int width = app != nullptr ? app->miWidth : Lume::kGameScreenWidth;
    const int height = app != nullptr ? app->miHeight : Lume::kGameScreenHeight;
    const int alpha = mTutorialBox->GetAlpha();
    const int cx = mTutorialCentreX;
    const int cy = mTutorialCentreY;
    g->SetColorizeImages(true);
    // The veil fades along with the box at 65 percent of its alpha: a box at 255 gives
    // int(165.75), so 165.
    g->SetColor(Lume::Color(0, 0, 0, int(float(alpha) * 0.65f)));
    if (mTutorialDim)
        g->FillRect(0, 0, width, height);
    g->SetColor(Lume::Color(255, 255, 255, std::clamp(alpha, 0, 255)));
    const sMessageLayout& globals = GetMessageLayout();
    if (Lume::Image* frame = globals.tutorialFrame) {
        const int fw = frame->GetWidth();
        // The frame is stretched to at least 100 pixels high and stays centred on cy. A frame 60
        // high is drawn 100 high from cy - 50; one 240 high keeps its size and starts at cy - 120.
        const int length = std::max(frame->GetHeight(), 100);
        g->DrawImageStretch(frame, cx - fw / 2, cy - length / 2, fw, length);
    }
    if (globals.tutorialPortrait != nullptr && mTutorialPortrait)
        g->DrawImage(globals.tutorialPortrait, 100, 713 - globals.tutorialPortrait->GetHeight());
    mTutorialBox->DrawAt(g, cx - mTutorialBox->GetWidth() / 2, cy);
}

// --- Tutorial arrows ------------------------------------------------------------

void GamesBase::PointTutorialArrowAtPos(float x, float y)
{
    if (!mTutorialArrow2)
        return;
    mTutorialArrow2->SetPicture(TutorialArrow::kNoPicture);
    // For a target at (300, 600) the anchor is (420, 480). No button is taken over here, so input
    // is left as it was.
    mTutorialArrow2->Point(ArrowAnchorTowardsMiddle(x, 512.0f), ArrowAnchorTowardsMiddle(y, 384.0f), x,
                           y, float(kForeverSeconds), true);
}

// Takes over a button until it is clicked: it becomes an exclusive hit target, and its click
// action is replaced by one that hides the arrow and then runs onTarget. With a null button or no
// arrow nothing happens, and onTarget is neither stored nor called.
void GamesBase::PointTutorialArrowAt(Lume::Widget* button, Callback onTarget, int picture)
{
    if (button == nullptr || !mTutorialArrow2)
        return;
    if (mMenu)
        mMenu->LockButtons(true);
    // The flag is remembered just when the target changes. Pointing at the same button again would
    // otherwise record the true set below and lose the button's own value.
    if (button != mArrowTarget) {
        mArrowTarget = button;
        mArrowTargetWasExclusive = button->mIsExclusiveHitTarget;
    }
    button->mIsExclusiveHitTarget = true;
    // The replaced action is moved into a member and not destroyed, since this call may come from
    // inside it. HideTutorialArrow empties the button's action and does not put the old one back.
    mRetiredArrowAction = std::exchange(button->mClickCallback, [this](Lume::Widget* target) {
        HideTutorialArrow(target);
    });
    if (mWidgetManager != nullptr)
        mWidgetManager->mExclusiveHitMode = true;
    const float cx = button->mX + float(button->mWidth) / 2.0f;
    const float cy = button->mY + float(button->mHeight) / 2.0f;
    mTutorialArrow2->SetPicture(picture);
    mTutorialArrow2->Point(ArrowAnchorTowardsMiddle(cx, 512.0f), ArrowAnchorTowardsMiddle(cy, 384.0f),
                           cx, cy, float(kForeverSeconds), true);
    mOnArrowTarget = std::move(onTarget);
}

void GamesBase::PointTutorialArrowAtObject(BaseObject* object, Callback onTarget, int picture)
{
    if (object != nullptr)
        PointTutorialArrowAt(object->GetButton().get(), std::move(onTarget), picture);
}

// Reached from the target's click or called directly. With a null button the arrow hides and the
// callback runs, but the button's action, its flag and mArrowTarget are left alone.
void GamesBase::HideTutorialArrow(Lume::Widget* button)
{
    if (!mTutorialArrow2)
        return;
    SwitchExclusiveInputOff();
    if (button != nullptr) {
        // The action may be the one running now: it lives on until the next arrow.
        mRetiredArrowAction = std::exchange(button->mClickCallback, nullptr);
        // A flag its owner changed while the arrow was on it stays as the owner left it.
        if (button == mArrowTarget) {
            if (button->mIsExclusiveHitTarget)
                button->mIsExclusiveHitTarget = mArrowTargetWasExclusive;
            mArrowTarget = nullptr;
        }
    }
    mTutorialArrow2->SetFadeTime(0.2f);
    mTutorialArrow2->Hide();
    // Emptied before the call, so that the callback can point the arrow at another target and
    // store a new callback that survives.
    const Callback onTarget = std::exchange(mOnArrowTarget, nullptr);
    if (onTarget)
        onTarget();
    if (mMenu)
        mMenu->LockButtons(false);
}

// --- Hints and highlight --------------------------------------------------------

void GamesBase::StartHighlight(float duration, std::uint8_t maximumAlpha, float fadeIn)
{
    // The caller's duration is not passed on here; it sets when the hide command below runs, and
    // that command ends the hint.
    if (mHighlighting)
        mHighlighting->Start(3600.0f, maximumAlpha, fadeIn);
    // Without this the hide command of an earlier hint would cut the new one short.
    if (mHintCommand)
        CancelCommand(mHintCommand);
    mHintCommand = AddCommand(Lume::BindMember(&GamesBase::mHideHintAndMenu, this), 0.0f, duration);
    mHintActive = true;
}

void GamesBase::HighlightPoint(float x, float y, float duration, std::uint8_t maximumAlpha, int spotSize,
                               float fadeIn)
{
    // The bar is locked just for the first of several overlapping hints, which matches the single
    // unlock in HideHintAndMenu.
    if (mMenu && !mHintActive)
        mMenu->LockButtons(true);
    if (mHighlighting) {
        mHighlighting->Start(3600.0f, maximumAlpha, fadeIn);
        mHighlighting->AddSpot(int(x), int(y), spotSize);
    }
    if (mHintCommand)
        CancelCommand(mHintCommand);
    mHintCommand = AddCommand(Lume::BindMember(&GamesBase::mHideHintAndMenu, this), 0.0f, duration);
    mHintActive = true;
}

int GamesBase::AddHighlightSpot(int x, int y, int size)
{
    // The return value is -1 when there is no highlighting object to hold the spot.
    return mHighlighting ? mHighlighting->AddSpot(x, y, size) : -1;
}

void GamesBase::SetHintBlocker(bool catches)
{
    if (mHintBlocker)
        mHintBlocker->SetHitWhenHidden(catches);
}

// Ends a hint, whether its time is up or the player clicked mHintBlocker. mHintActive is tested
// first and cleared last: cleared any earlier, the bar would stay locked.
void GamesBase::HideHintAndMenu()
{
    if (mMenu && mHintActive)
        mMenu->LockButtons(false);
    if (mHintCommand) {
        CancelCommand(mHintCommand);
        mHintCommand = nullptr;
    }
    if (mHighlighting)
        mHighlighting->BeginFadeOut();
    if (mHintBlocker)
        mHintBlocker->SetHitWhenHidden(false);
    if (mMenu)
        mMenu->ShowHoleParticles(0.0f, 0.0f, false);
    mHintActive = false;
}

// --- Blockers and the major hint -----------------------------------------------

void GamesBase::DropOverlayButton(const std::shared_ptr<Lume::ButtonEx>& button)
{
    // Pass a pointer held outside mOverlayButtons, as PrepareBlocker does with its members: it
    // keeps the button alive through both erases, and erase compares against it while moving
    // elements.
    if (!button)
        return;
    if (button->mWidgetManager != nullptr && button->mParent != nullptr)
        button->mParent->RemoveWidget(button.get());
    std::erase(mTrackedWidgets, static_cast<Lume::Widget*>(button.get()));
    std::erase(mOverlayButtons, button);
}

void GamesBase::PrepareBlocker(std::shared_ptr<Lume::ButtonEx>& blocker, bool recreate, float x, float y,
                               float width, float height)
{
    if (!blocker || recreate) {
        DropOverlayButton(blocker);
        blocker = CreateOverlayButton("", "", "", 0);
    }
    // A blocker prepared while the screen has no widget manager stays without a parent and is
    // added by a later call.
    if (mWidgetManager != nullptr && blocker->mParent == nullptr)
        AddTrackedWidget(blocker.get(), mWidgetManager);
    // The button's hit rectangle follows: a plain resize would leave it empty.
    blocker->ResizeButton(int(x), int(y), int(width), int(height));
    // The button is invisible for good; whether it catches clicks is decided elsewhere through
    // SetHitWhenHidden.
    blocker->SetVisible(false);
    blocker->mIsExclusiveHitTarget = true;
    if (mWidgetManager != nullptr)
        mWidgetManager->BringToFront(blocker.get());
}

void GamesBase::OpenMajorHint(bool recreate)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    const float width = app != nullptr ? float(app->miWidth) : float(Lume::kGameScreenWidth);
    const float height = app != nullptr ? float(app->miHeight) : float(Lume::kGameScreenHeight);
    // Each call brings its blocker to the front, so the order here is the stacking order, with
    // mScreenBlocker3 above the other four. The screens and then the bar's buttons are raised
    // above them at the end.
    PrepareBlocker(mScreenBlocker1, recreate, 0.0f, 0.0f, width, height);
    PrepareBlocker(mMessageBlocker, recreate, mMessageRectX, mMessageRectY, mMessageRectWidth, mMessageRectHeight);
    PrepareBlocker(mScreenBlocker2, recreate, 0.0f, 0.0f, width, height);
    PrepareBlocker(mHintBlocker, recreate, 0.0f, 0.0f, width, height);
    // Through the virtual call: a screen's own HideHintAndMenu applies.
    mHintBlocker->SetOnClick([this] { HideHintAndMenu(); });
    // A recreated blocker has no click action until ShowTutorialBox gives it one.
    PrepareBlocker(mScreenBlocker3, recreate, 0.0f, 0.0f, width, height);
    if (!mMajorHintScreen) {
        mMajorHintScreen = std::make_shared<cFadingSceneScreen>();
        AddScreen("MajorHint", mMajorHintScreen);
    }
    mMajorHintScreen->Init();
    if (mScreens)
        mScreens->BringAllToFront();
    if (mMenu)
        mMenu->BringButtonsToFront();
}

void GamesBase::ShowMajorHint(bool menuToModeZero)
{
    if (mMenu && menuToModeZero)
        mMenu->SetMode(0);
    OpenMajorHint(true);
    mSaveRequested = true;
    mMajorHintShown = true;
}

void GamesBase::SetMajorHintScene(std::shared_ptr<Scene> scene)
{
    if (!scene)
        return;
    float displayTime = kDefaultMajorHintDisplayTime;
    scene->GetVarFloat("DisplayTime", displayTime, kDefaultMajorHintDisplayTime);
    // The screen must exist before it gets a time and a scene. Passing false keeps the blockers
    // already there, along with their click actions.
    if (!mMajorHintScreen)
        OpenMajorHint(false);
    mMajorHintScreen->SetDisplayTime(displayTime);
    mMajorHintScreen->SetScene(std::move(scene));
    // Queued, so on a paused screen the scene appears once the pause ends.
    QueueDelayedCall(Lume::BindMember(&GamesBase::mShowMajorHintScene, this), 0.0f);
}

void GamesBase::mShowMajorHintScene()
{
    if (mMajorHintScreen)
        mMajorHintScreen->Show();
}

void GamesBase::mExpireTutorialBox()
{
    if (mTutorialBox)
        mTutorialBox->Expire();
}

void GamesBase::mShowTutorialBoxFor(int seconds)
{
    // The box gets extra time beyond the close command below, so that the command ends it, with
    // its callback and the unlocking of the bar, before the box runs out by itself.
    if (mTutorialBox)
        mTutorialBox->Show(seconds + kTutorialBoxExtraSeconds);
    mTutorialCloseCommand = AddCommand(Lume::BindMember(&GamesBase::mCloseTutorialBox, this), 0.0f, float(seconds));
}

std::vector<std::shared_ptr<Lume::ButtonEx>> GamesBase::GetBlockers() const
{
    // Listed in the stacking order of OpenMajorHint. Entries are null until the blockers have been
    // prepared.
    return {mScreenBlocker1, mMessageBlocker, mScreenBlocker2, mHintBlocker, mScreenBlocker3};
}

// --- Buttons from definitions -------------------------------------------------

std::shared_ptr<Lume::ButtonEx> GamesBase::SpawnButton(const std::string& clip, const std::string& definition)
{
    SceneButtonDefinition button;
    // Without a current scene the button is built from an empty definition.
    if (Scene* scene = GetCurrentScene())
        scene->GetButtonDefinition(definition.c_str(), button, SceneButtonDefinition{});
    std::shared_ptr<Lume::ButtonEx> spawned =
        CreateOverlayButton(button.image, button.overImage, button.onImage, button.id);
    spawned->SetAlphaHitTest(button.useMask);
    spawned->SetHitWhenHidden(true);
    spawned->SetOwnerScene(this);
    spawned->SetTooltipText(button.context);
    const std::string path = "_root." + clip;
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> target = scene != nullptr ? scene->FindObject(path) : nullptr;
    // A missing clip is logged, and the caller still gets a working pointer, but the button is not
    // attached to the scene.
    if (!target) {
        Lume::LogFormat("Spawnbutton: nie znalazlem klipu '%s'", path.c_str());
        return spawned;
    }
    target->SetContent(std::shared_ptr<Lume::TClipContent>(std::make_shared<Lume::TWidgetControler>(spawned)));
    return spawned;
}

// --- Questions through the bar -------------------------------------------------

void GamesBase::AskYesNo(Callback onYes)
{
    // Without a bar nothing could answer and end the pause.
    if (!mMenu)
        return;
    mMenu->AskYesNo(std::move(onYes));
    // The pause also holds back this screen's commands, timed closes included, while the question
    // is open.
    SetPaused(true);
}

void GamesBase::ClearPause()
{
    SetPaused(false);
}
