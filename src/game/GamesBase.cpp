// The game screen's construction, life cycle in the window, updates, drawing
// and the process-wide values it keeps.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "objects/HiddenObjectsList.h"
#include "profiles/GameStatsCollector.h"
#include "profiles/PlayerProfile.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "widgets/WidgetManager.h"

#include <boost/core/demangle.hpp>

#include <typeinfo>


namespace {

// The process-wide values of the game screens.
struct GamesBaseGlobals {
    // Shared by the screens, so a pop-up still waiting when one screen leaves is shown by a later
    // one.
    GamesBase::NoticeQueue notices;
    // The application clock at the previous UpdateFrames; 0 before the first.
    float previousClock = 0.0f;
    std::int32_t instanceCount = 0;
};

GamesBaseGlobals& Globals()
{
    // Built at the first call, so it does not depend on the order in which static objects of
    // different files are constructed.
    static GamesBaseGlobals globals;
    return globals;
}

// Null without an active profile, so callers test the result before they report.
std::shared_ptr<GameStatsCollector> ActiveStatistics()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    return profile ? profile->GetStatsCollector() : nullptr;
}

} // namespace

GamesBase::GamesBase(Lume::LumeAppBase* app) : TGameBaseWidget(app)
{
    if (app != nullptr) {
        mObservablePoints = app->GetVariableInt("OBSERVABLE_REVEALED");
        mTracePoints = app->GetVariableInt("CHILD_TRACE_REVEALED");
    }
    // The first screen gets 1; destroying a screen does not lower the count, so later screens do
    // not take its number.
    mInstanceNumber = ++Globals().instanceCount;
    mScreens = std::make_shared<cScreensManager>(this);
    mScene = nullptr;
    mHighlighting = std::make_shared<Highlighting>();
    mHoleHint = std::make_shared<HoleHint>();
    // The message and tutorial boxes have no background and stay hidden until shown.
    mMessageBox = std::make_shared<Hint>();
    mMessageBox->SetKind(0);
    mMessageBox->SetTimed(true);
    mTutorialBox = std::make_shared<Hint>();
    mTutorialBox->SetKind(0);
    mTutorialBox->SetTimed(true);
    mTutorialBox->SetWrapWidth(kTutorialWrapWidth);
    mCursorTooltip = std::make_shared<Hint>();
    // Cutscene and hidden-object runs point at nothing.
    if (!Lume::gStartCutscene && !Lume::gHiddenObjectTest) {
        mTutorialArrow1 = std::make_shared<TutorialArrow>();
        mTutorialArrow2 = std::make_shared<TutorialArrow>();
    }
    // The bar is just created here; its layout is loaded when the screen enters a window.
    if (TMenuSpawner* spawner = GetMenuSpawner())
        mMenu = spawner->CreateMenu(this);
}

GamesBase::~GamesBase()
{
    // The bar may outlive the screen (a scene's clip can hold it): it must not
    // reach back into a screen that is gone, nor leave its widgets behind.
    if (mMenu)
        mMenu->Detach();
    ReleaseTrackedSounds();
    SwitchExclusiveInputOff();
    // Stopping the path also frees the cursor, which would otherwise stay confined after the
    // screen is gone.
    if (IsCursorPathRunning())
        StopCursorPath();
    mTimers.clear();
    Lume::LogFormat("Gamebase destructor");
    // Another screen may have become the host meanwhile, so the pointer is cleared just when it
    // still leads to this object.
    if (Lume::GetParticleHost() == static_cast<Lume::ParticleHost*>(this))
        Lume::SetParticleHost(nullptr);
    if (mExitPending)
        SaveActiveProfile();
}

// --- Life cycle --------------------------------------------------------------

void GamesBase::AddedToManager(Lume::WidgetManager* manager)
{
    TGameBaseWidget::AddedToManager(manager);
    if (mMenu)
        mMenu->LoadLayout();
    if (const std::shared_ptr<GameStatsCollector> stats = ActiveStatistics())
        stats->LevelStart(this);
    // Gives the player time to settle in: a front pop-up with 1 s left now has 11 s.
    DelayNotices(kNoticeArrivalDelay);
    Lume::LogFormat("AddedToManager - %s", GetTypeName().c_str());
    // Cleared last, so that the steps above can still tell a reopening from a first arrival.
    mIsReopening = false;
}

void GamesBase::RemovedFromManager(Lume::WidgetManager* manager)
{
    TGameBaseWidget::RemovedFromManager(manager);
    if (const std::shared_ptr<GameStatsCollector> stats = ActiveStatistics())
        stats->LevelRemove(this);
    if (manager != nullptr)
        manager->mExclusiveHitMode = false;
    // The callback is kept after the call, so it runs again if the screen is added and removed
    // once more.
    if (mOnRemoved)
        mOnRemoved();
    if (mMenu)
        mMenu->CloseAll();
    ClearTutorialState();
    if (IsCursorPathRunning())
        StopCursorPath();
    StopTrackedSounds(true);
    // A screen that has already become current keeps its place as particle host.
    if (GetCurrent() == this)
        Lume::SetParticleHost(nullptr);
    Lume::LogFormat("RemovedFromManager - %s", GetTypeName().c_str());
}

void GamesBase::ScreenCovered(Lume::Widget* screen)
{
    (void)screen;
    SaveIfRequested();
}

void GamesBase::SaveIfRequested()
{
    // The request is not cleared here; Reset or RequestSave(false) takes it back.
    if (mSaveRequested)
        SaveLocation();
}

void GamesBase::Close()
{
    // Saved before the closing flag is set, so that the flag this call raises is not yet visible
    // to the save.
    SaveLocation();
    mIsClosing = true;
    mIsReopening = false;
    TGameBaseWidget::Close();
}

void GamesBase::Reopen()
{
    // Closing and reopening exclude each other, so each of the two methods clears the other's flag
    // before the screen leaves.
    mIsClosing = false;
    mIsReopening = true;
    Leave();
}

void GamesBase::FinishLeave()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app == nullptr)
        return;
    if (mIsReopening) {
        // Taken off the stack and pushed again: added to the window anew, it starts again.
        std::shared_ptr<Lume::Widget> self = mWeakSelf.lock();
        if (!self)
            return;
        // The stack may hold the last other reference; self keeps the screen alive between the
        // removal and the push.
        app->RemoveScreen(this);
        app->PushScreen(std::move(self), false);
        return;
    }
    // Reached by a leave that is not a reopening, whether or not mIsClosing is set.
    app->PopToFirstScreen();
}

// --- Updates and drawing ------------------------------------------------------

void GamesBase::RefreshCursorPosition()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    // Without an application the last known position stays.
    if (app == nullptr)
        return;
    mCursorX = static_cast<float>(app->miLastMouseX.load());
    mCursorY = static_cast<float>(app->miLastMouseY.load());
}

bool GamesBase::IsFaderShown() const
{
    const std::shared_ptr<Lume::TWidgetFader>& fader = GetScreenFader();
    return fader && fader->mVisible;
}

bool GamesBase::IsBusyForNotice() const
{
    if (mMenu && (mMenu->IsMenuOpen() || mMenu->IsTrophyPopupShown() || mMenu->IsQuestionScreenVisible()))
        return true;
    if ((mMessageBox && mMessageBox->IsVisible()) || (mTutorialBox && mTutorialBox->IsVisible()))
        return true;
    if (mMajorHintScreen && mMajorHintScreen->IsVisible())
        return true;
    return mHintActive || IsFaderShown();
}

void GamesBase::UpdateTick()
{
    RefreshCursorPosition();
    NoticeQueue& notices = Globals().notices;
    // Only the front entry counts down, and only while a bar with unlocked buttons exists. The
    // entries behind it keep their full delays until they reach the front.
    if (!notices.empty() && mMenu && !mMenu->AreButtonsLocked()) {
        sNewTrophyInfo& front = *notices.front();
        // A shown pop-up (delay exactly 0) waits for PopShownNotice.
        if (front.delay > 0.0f) {
            // A tick counts as 0.01 s, so a delay of 1 s runs out after about 100 ticks.
            front.delay -= 0.01f;
            if (front.delay <= 0.0f) {
                if (IsBusyForNotice()) {
                    // The delay is at or just below 0 here, so the next try comes in about 1 s, or
                    // about 6 s when the fader is the reason.
                    front.delay += kNoticeBusyDelay;
                    if (IsFaderShown())
                        front.delay += kNoticeFaderExtraDelay;
                } else {
                    mMenu->ShowTrophy(front.name);
                    // Drops the small negative remainder of the subtraction. The entry stays at
                    // the front as shown, and the test above no longer counts it down.
                    front.delay = 0.0f;
                    SetPaused(true);
                }
            }
        }
    }
    if (mMenu)
        mMenu->UpdateTick();
    if (mScreens)
        mScreens->Update();
    // Renewed at each tick, so a screen that was covered becomes current again once it is ticked,
    // without a call of its own.
    Lume::SetParticleHost(this);
}

void GamesBase::UpdateFrames(float frames)
{
    RefreshCursorPosition();
    TGameBaseWidget::UpdateFrames(frames);
    // Finished tracked commands leave the list once the pass is over.
    std::erase_if(mTrackedCommands, [](const std::shared_ptr<TCommand>& command) {
        return command->IsAlive() && command->IsFinished();
    });
    GamesBaseGlobals& globals = Globals();
    const float now = Lume::gGameTimeSeconds;
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    // Play time needs a profile, an earlier clock reading and a closed menu. With readings of 20.0
    // and 20.5, 0.5 s goes to the profile, its statistics and the named timers; when the test
    // fails, the timers stand still too.
    if (profile && globals.previousClock != 0.0f && !(mMenu && mMenu->IsMenuOpen())) {
        const float elapsed = now - globals.previousClock;
        profile->AddActiveTime(elapsed);
        if (const std::shared_ptr<GameStatsCollector> stats = profile->GetStatsCollector())
            stats->AddTime(elapsed);
        for (sSimpleTimer& timer : mTimers)
            timer.value += elapsed;
    }
    // A list may register or drop lists while it updates: walk a copy.
    const std::vector<std::weak_ptr<HiddenObjectsList>> lists = mHiddenObjectsLists;
    for (const std::weak_ptr<HiddenObjectsList>& weak : lists) {
        // The locked reference keeps the list alive through its own update, even if its owner lets
        // go of it meanwhile; a list already gone is skipped.
        if (const std::shared_ptr<HiddenObjectsList> list = weak.lock())
            list->Update();
    }
    // Stored even when no time was counted. After a menu open from 20 s to 50 s, the next frame
    // therefore adds just its own share and not the 30 s.
    globals.previousClock = now;
    // A hundred frames make a second: 2.5 frames give 0.025 s.
    const float dt = frames * 0.01f;
    if (mScene != nullptr) {
        // The local reference keeps the root alive should its update make the scene drop it.
        if (const std::shared_ptr<ClipBase> root = mScene->GetRoot())
            root->Update(dt);
    }
    if (mMenu)
        mMenu->UpdateScene(dt);
}

void GamesBase::Draw(Lume::Graphics* g)
{
    TGameBaseWidget::Draw(g);
    RefreshCursorPosition();
}

void GamesBase::DrawOverlays(Lume::Graphics* g)
{
    Lume::Font* const hintFont = Hint::GetHintFont();
    if (mCursorTooltip && hintFont != nullptr && mCursorTooltip->IsVisible()) {
        // Raises the box by half its text height and one font height. With 3 lines of 15, a font
        // height of 16 and the cursor at 400, the integer half is 22 and y becomes 362.
        const float y = mCursorY - float(mCursorTooltip->GetLineCount() * mCursorTooltip->GetLineHeight() / 2) -
                        float(hintFont->GetHeight());
        mCursorTooltip->DrawAt(g, int(mCursorX), int(y));
    }
    if (mHighlighting)
        mHighlighting->Draw(g);
    // Keeps graphics state set by the boxes and arrows from reaching the overlay screens and the
    // bar. The order matters, as later drawing covers earlier: the tutorial box lies over the
    // arrows, and the arrows over the message.
    g->PushState();
    DrawMessageBox(g);
    for (const std::shared_ptr<TutorialArrow>& arrow : {mTutorialArrow1, mTutorialArrow2})
        if (arrow)
            arrow->Draw(g);
    DrawTutorialBox(g);
    g->PopState();
    if (mScreens)
        mScreens->Draw(g);
    if (mMenu)
        mMenu->DrawOverlay(g);
}

void GamesBase::KeyDown(int key)
{
    TGameBaseWidget::KeyDown(key);
}

void GamesBase::MouseMove(int x, int y)
{
    (void)x, (void)y;
}

void GamesBase::MouseUpAt(int x, int y)
{
    // The right and bottom edges lie outside: a box at x 100 with width 50 is hit at 149 but not
    // at 150.
    if (IsMessageBoxVisible() && mMessageClickClosable && GetMessageRect().Contains(float(x), float(y)))
        CloseMessages();
    // Copied as in UpdateFrames, since a handler that registers or drops a list would invalidate
    // the iteration.
    const std::vector<std::weak_ptr<HiddenObjectsList>> lists = mHiddenObjectsLists;
    for (const std::weak_ptr<HiddenObjectsList>& weak : lists) {
        if (const std::shared_ptr<HiddenObjectsList> list = weak.lock())
            list->OnMouseUp();
    }
}

void GamesBase::Reset()
{
    mSaveRequested = false;
    mMajorHintShown = false;
    // A path cancelled with the tracked commands would leave the cursor confined.
    if (IsCursorPathRunning())
        StopCursorPath();
    TGameBaseWidget::Reset();
    // Gone before the next pass: not run by the pass that applies the removals.
    for (const std::shared_ptr<TCommand>& command : mTrackedCommands) {
        command->SetAlive(false);
        GetCommandManager().Remove(command);
    }
    mTrackedCommands.clear();
    // Drops just the registrations; the lists are held weakly and live on with their owners.
    mHiddenObjectsLists.clear();
    if (mMenuRelayoutOnReset && mMenu)
        mMenu->LoadLayout();
    SwitchExclusiveInputOff();
    // Switching the layout off holds for one reset: SetMenuRelayoutOnReset(false) skips it above,
    // and the next reset lays the bar out again.
    mMenuRelayoutOnReset = true;
    ReleaseTrackedSounds();
    if (IsStarting()) {
        if (const std::shared_ptr<GameStatsCollector> stats = ActiveStatistics())
            stats->OnLevelReset();
    }
    // Forgotten last, so the steps above still find the scene. UpdateFrames then updates no scene
    // until one is set again.
    mScene = nullptr;
}

float GamesBase::FadeScreen()
{
    const float coverTime = TGameBaseWidget::FadeScreen();
    // The block outlasts the cover a little: a cover of 0.5 s blocks the bar for 0.6 s, so no
    // click slips in as it closes.
    if (mMenu)
        mMenu->BlockInput(coverTime + 0.1f);
    DelayNotices(kNoticeFadeDelay);
    return coverTime;
}

void GamesBase::SwitchExclusiveInputOff()
{
    // Reset and the destructor also come here, possibly when the screen is in no window, hence the
    // test.
    if (mWidgetManager != nullptr)
        mWidgetManager->mExclusiveHitMode = false;
}

void GamesBase::RespawnMenuWidget()
{
    // The outgoing bar takes its widgets out of the window and out of this
    // screen, and the callbacks it handed out stop reaching it: only the new
    // bar answers the pointer. Its steps still queued are dropped by the
    // generation.
    if (mMenu)
        mMenu->Detach();
    TMenuSpawner* spawner = GetMenuSpawner();
    // Raised before the new bar is made, so that steps queued during its creation carry the new
    // number. A step queued under generation 0 then finds 1 and is dropped.
    ++mMenuGeneration;
    mMenu = spawner != nullptr ? spawner->CreateMenu(this) : nullptr;
    if (mMenu)
        mMenu->LoadLayout();
}

// --- Names and hooks ----------------------------------------------------------

std::string GamesBase::GetTypeName() const
{
    // Dereferencing makes typeid look up the object's dynamic class, so a derived screen gets its
    // own name without an override. While this class's constructor or destructor runs, the answer
    // is GamesBase.
    return boost::core::demangle(typeid(*this).name());
}

const char* GamesBase::GetStatsTypeName() const
{
    // Stored in a member because the caller gets a bare pointer, valid until the next call on this
    // screen or its destruction.
    mStatsTypeName = GetTypeName();
    return mStatsTypeName.c_str();
}

std::shared_ptr<Pfx::pfxParticleSystem> GamesBase::SpawnParticles(const std::string& id, float x, float y,
                                                                 bool managerDraws)
{
    // The qualified name reaches the base version directly; an unqualified call would come back
    // here without end.
    return TGameBaseWidget::SpawnParticles(id, x, y, managerDraws);
}

std::shared_ptr<Pfx::pfxParticleSystem> GamesBase::CreateParticleSystem(const std::string& id, float x, float y)
{
    return TGameBaseWidget::CreateParticleSystem(id, x, y);
}

// --- Process-wide values ------------------------------------------------------

GamesBase* GamesBase::GetCurrent()
{
    // The cast answers null both without a host and for a host that is not a game screen, so
    // callers must test the result.
    return dynamic_cast<GamesBase*>(Lume::GetParticleHost());
}

void GamesBase::ResetProcessState()
{
    // A particle host of another kind is left in place.
    if (GetCurrent() != nullptr)
        Lume::SetParticleHost(nullptr);
    GamesBaseGlobals& globals = Globals();
    globals.notices.clear();
    // Zero makes the next UpdateFrames take a first clock reading without adding time.
    globals.previousClock = 0.0f;
    globals.instanceCount = 0;
}

std::int32_t GamesBase::GetInstanceCount()
{
    return Globals().instanceCount;
}

void GamesBase::RestoreInstanceCount(std::int32_t count)
{
    // The next screen constructed gets this count plus one.
    Globals().instanceCount = count;
}

GamesBase::NoticeQueue& GamesBase::GetNoticeQueue()
{
    // The live queue and not a copy: a caller's changes take effect at the next tick.
    return Globals().notices;
}

// --- Boxes and overlay screens -----------------------------------------------

std::shared_ptr<Lume::CursorTooltip> GamesBase::GetCursorTooltip()
{
    return mCursorTooltip;
}

std::shared_ptr<cScreen> GamesBase::AddScreen(const char* name, std::shared_ptr<cScreen> screen)
{
    if (!mScreens)
        return nullptr;
    return mScreens->AddScreen(name, std::move(screen));
}

std::shared_ptr<Lume::ButtonEx> GamesBase::CreateOverlayButtonForScreen(const char* image, const char* overImage,
                                                                       const char* downImage)
{
    // Constructing a std::string from a null pointer is undefined, so null becomes the empty id,
    // which stands for no image.
    const auto id = [](const char* name) { return std::string(name != nullptr ? name : ""); };
    return CreateOverlayButton(id(image), id(overImage), id(downImage), 0);
}
