// The labyrinth screen: start and set-up behind the fade, the board's scene,
// the start button, pointer input, the exit with or without every key, the
// skip and the leave to the next screen, the hint and the tutorial.
#include "minigames/Labirynth.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "graphics/MemoryImage.h"
#include "minigames/LabLevel.h"
#include "minigames/LabPlayer.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "resources/ResourceManager.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

float TLabirynth::sfLastKeysMessageTime = 0.0f;

namespace {

// The looping sounds the board starts through the screen.
constexpr const char* kLabMovingSound = "SOUND_LAB_MOVING";
constexpr const char* kLabResetSound = "SOUND_LAB_RESET";

// Without an application the text comes back empty, so the messages and tutorial steps built on it
// still run, just without words.
std::wstring LabText(Lume::LumeAppBase* app, const char* id)
{
    return app != nullptr ? app->GetString(id) : std::wstring();
}

// Null when there is no application or no resource manager; SetUpScene tests the tile set for null
// and puts the rock image through a cast that also yields null for a null pointer.
Lume::Image* LabImage(Lume::LumeAppBase* app, const char* id)
{
    if (app == nullptr || !app->mpResourceManager)
        return nullptr;
    return app->mpResourceManager->GetImage(id).GetImage();
}

} // namespace

// The work that needs the application (group, font) is skipped when neither the argument nor the
// global one exists. Nothing is loaded yet: the scene and the board are built by SetUpScene once
// the screen is on a manager.
TLabirynth::TLabirynth(Lume::LumeAppBase* app) : TakeUseGamesBase(app)
{
    Lume::LumeAppBase* application = AppOrGlobal();
    if (application != nullptr)
        mGroup = LookUpGroup(kGroup);
    if (application != nullptr && application->mpResourceManager)
        SetFont(application->mpResourceManager->GetFont("FONT_DEFAULT"));
    // The scene is created empty here and filled by SetUpScene, which dereferences mScene without
    // a test.
    mSubGame.mScene = Scene::Create();
    SetCurrentSubGame(&mSubGame);
}

// The level is shared with the scene and with callers of GetLevel, so it can outlive the screen;
// its plain back pointer is cleared so that it does not point at a destroyed owner.
TLabirynth::~TLabirynth()
{
    if (mLevel)
        mLevel->mpOwner = nullptr;
}

std::shared_ptr<Pfx::pfxParticleSystem> TLabirynth::SpawnParticleAt(const std::string& name, float x, float y)
{
    return SpawnParticles(name, x, y, true);
}

// --- Life cycle ----------------------------------------------------------------------

void TLabirynth::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    // Set before Start because the set-up it queues reads the flag for the menu mode, the major
    // hint and the count-down, then clears it. A later Start on the same visit therefore counts as
    // a repeat.
    mbFirstActivation = true;
    Start();
    QueueGroupLoad(mGroup);
}

void TLabirynth::RemovedFromManager(Lume::WidgetManager* manager)
{
    // The loops are stopped by name while the screen still has its manager, ahead of the base's
    // own removal.
    StopSound(kLabMovingSound, false);
    StopSound(kLabResetSound, false);
    TakeUseGamesBase::RemovedFromManager(manager);
}

// Can run more than once on one screen: the flags go back to their opening values at once, while
// the scene is rebuilt after the fade by the queued SetUpScene.
void TLabirynth::Start()
{
    // A new opening: nothing won, skipped or left yet, the board not locked.
    mbFinished = false;
    mbSkipped = false;
    mbTutorialLock = false;
    mbLeaving = false;
    const float fade = FadeIn();
    Reset();
    AddCommand([this] { SetUpScene(); }, 0.0f, fade);
}

// Builds the scene, wires the board to the screen and then loads the level, in that order. On a
// repeated Start the existing level object is kept and loaded again, so whatever the last run left
// in it has to be put back here.
void TLabirynth::SetUpScene()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    StopSound(kLabMovingSound, false);
    StopSound(kLabResetSound, false);
    PlaySound("SND_COMMON_MG_START", 0, 1.0);
    ReportStageStart();
    if (app != nullptr)
        app->LoadProperties(kLocalizedFile, false);

    if (!mLevel) {
        // Created on the first set-up and reused afterwards; GetLevel returns null until then.
        mLevel = std::make_shared<cLabLevel>(this);
        mLevel->mpOwner = this;
    }

    mSubGame.Reset();
    SetCurrentSubGame(&mSubGame);
    Scene& scene = *mSubGame.mScene;
    scene.SetOwner(this);
    scene.Load(kSceneFile);
    PlaceMenu(*this, scene);
    PrepareSceneImage(scene, "_root.Background");
    scene.PlaceObject("_root.Lab", mLevel, "Lab", true);

    mArrowTutorialPoint = CreateActiveObjectFromDef("_root", "ArrowTutorialPoint", "ArrowTutorialPointDef");
    if (mArrowTutorialPoint)
        mArrowTutorialPoint->mSetActive(false);

    mpTilesetImage = LabImage(app, "IMAGE_LAB_TILESET");
    // Without the tile set the board cannot be drawn, so the set-up ends before the level is
    // loaded and before the tutorial and the start button are made.
    if (mpTilesetImage == nullptr) {
        Lume::LogFormat("Nie mogę załadować %s", "IMAGE_LAB_TILESET");
        return;
    }
    mpRockImage = LabImage(app, "IMAGE_LAB_ROCK");
    if (auto* rock = dynamic_cast<Lume::MemoryImage*>(mpRockImage)) {
        // The board paints the walls into the alpha while it loads the level.
        uint32_t* bits = rock->GetBits();
        // Clears the top byte, the alpha, of each pixel and keeps its colour: 0xFF804020 becomes
        // 0x00804020. It has to happen before LoadFromFile paints the walls, since the image keeps
        // the alpha of an earlier level. BitsChanged then tells the image that its pixels were
        // altered directly.
        const size_t pixels = size_t(rock->GetWidth()) * size_t(rock->GetHeight());
        for (size_t i = 0; i < pixels; ++i)
            bits[i] &= 0x00FFFFFFu;
        rock->BitsChanged();
    } else {
        // Unlike a missing tile set this does not end the set-up; the board is handed a null rock
        // image and carries on.
        Lume::LogFormat("Nie mogę załadować %s", "IMAGE_LAB_ROCK");
        mpRockImage = nullptr;
    }

    cLabLevel& level = *mLevel;
    // Images, callbacks and clips go in ahead of LoadFromFile, so the board has them while it
    // builds the level.
    level.SetTileset(mpTilesetImage);
    level.SetRockImage(mpRockImage);
    level.mArrowParticle = SpawnParticles("PARTICLE_LAB_ARROW", 0.0f, 0.0f, true);
    level.mOnFinished = [this] { OnExitReached(true); };
    level.mOnNotEnoughKeys = [this] { OnExitReached(false); };
    level.mOnResetDone = [this] { EnableStartButton(); };
    level.mKeyClip = scene.FindObject("_root.FancyKey");
    level.mArrowClip = scene.FindObject("_root.FancyArrow");
    if (const std::shared_ptr<ClipBase> shift = scene.FindObject("_root.PlayerShift")) {
        // The shift is cut to whole pixels towards zero: 12.7 becomes 12 and -3.6 becomes -3.
        const Lume::LumeVector2 at = shift->GetPosition();
        level.miPlayerShiftX = int32_t(at.x);
        level.miPlayerShiftY = int32_t(at.y);
    }
    level.LoadFromFile(msLevelFile);
    // A board kept from an earlier opening may have been left mid-run.
    level.mbPlacingAllowed = true;

    mbRightButton = false;
    ShowMajorHint(mbFirstActivation);
    LoadQuestionHintsOnce(*this, kQuestionHints, 0);

    mSubGame.mbMajorHintAutoShow = false;
    GoToSubGame(&mSubGame);

    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->SetMode(mbFirstActivation ? 0 : 2);
        // With the tutorial due the bar is locked and its count-down waits for TutorialEnd.
        // Otherwise, on a first activation, the count-down starts when the bar's mode change calls
        // back, so the two paths do not both start it.
        if (TutorialDue(kTypeName)) {
            menu->ChangeMode(2, nullptr);
            menu->LockButtons(true);
            AddCommand([this] { TutorialStep1(); }, 0.0f, kTutorialDelay);
        } else if (mbFirstActivation) {
            menu->ChangeMode(2, [this] {
                if (const std::shared_ptr<TMenuIntereface>& bar = GetMenu())
                    bar->StartTimer(nullptr, kEndButtonCountdown);
            });
        }
    } else if (TutorialDue(kTypeName)) {
        // The tutorial does not depend on the bar: without one it still runs, and there is no
        // count-down to start.
        AddCommand([this] { TutorialStep1(); }, 0.0f, kTutorialDelay);
    }

    // Cleared only after the hint and menu code above has read it.
    mbFirstActivation = false;
    if (level.mpPlayer)
        level.mpPlayer->mbHalted = false;

    // Unlike other minigames, the labyrinth hides the bar's exit control.
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->SetRestartVisible(false);

    mStartButton = SpawnButton("StartButton", "StartBtnDef");
    if (mStartButton) {
        mStartButton->SetOnClick([this] { StartRun(); });
        // The hit flag serves as the button's on/off switch: StartRun turns it off, and the
        // board's mOnResetDone turns it on again through EnableStartButton.
        mStartButton->SetHitWhenHidden(true);
    }
}

void TLabirynth::StartRun()
{
    if (mLevel)
        mLevel->StartMoving();
    if (mStartButton)
        mStartButton->SetHitWhenHidden(false);
}

void TLabirynth::EnableStartButton()
{
    if (mStartButton)
        mStartButton->SetHitWhenHidden(true);
}

// --- Updates, drawing and input ---------------------------------------------------------

void TLabirynth::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    if (mLevel && !IsPaused()) {
        // In edit mode a held button repeats the click on each tick, so dragging paints. The click
        // comes before UpdateHover and so lands on the cell hovered at the last update.
        if (mLevel->mbEditMode && mbMousePressed)
            mLevel->OnClick(mbRightButton);
        mLevel->UpdateHover(GetCursorX(), GetCursorY());
        mLevel->Update();
    }
    MarkDirty();
}

void TLabirynth::Draw(Lume::Graphics* g)
{
    DrawSceneParticlesOverlays(*this, GetCurrentScene(), g);
    TakeUseGamesBase::Draw(g);
}

// Only records the press and which button it was (1 is the right one); outside edit mode the board
// acts on the release, in MouseUpAt.
void TLabirynth::MouseDown(int x, int y, int button, int clicks)
{
    mbMousePressed = true;
    mbRightButton = button == 1;
    TakeUseGamesBase::MouseDown(x, y, button, clicks);
}

void TLabirynth::MouseUpAt(int x, int y)
{
    if (!mbTutorialLock && mLevel) {
        // The release's own point: the tutorial's press comes between two ticks.
        mLevel->UpdateHover(float(x), float(y));
        mLevel->OnClick(mbRightButton);
        mbMousePressed = false;
    }
    TakeUseGamesBase::MouseUpAt(x, y);
}

// --- The exit, the skip and the leave -----------------------------------------------

void TLabirynth::OnExitReached(bool allKeys)
{
    if (allKeys) {
        // The character may report the exit again while the fade runs. The flags keep mOnFinish
        // and Leave to one call.
        if (!mbFinished && !mbLeaving) {
            if (mOnFinish)
                mOnFinish();
            // Set before Leave, whose completions read it after the fade to choose the next screen
            // and to report a win.
            mbFinished = true;
            Leave();
        }
        PlaySound("SND_COMMON_MG_FINISH", 0, 1.0);
        return;
    }
    const float now = Lume::gGameTimeSeconds;
    // The comparison is strict: after a message at 10.0 s, a try at 12.0 s stays silent and one at
    // 12.1 s shows it again. As the stored time starts at 0, nothing is shown in the first two
    // seconds of application time either.
    if (now > sfLastKeysMessageTime + kKeysMessageInterval) {
        ShowMessage(LabText(AppOrGlobal(), "LABIRYNTH_NOT_ENOUGH_KEYS"), 0.2f);
        FireParticles("_root.FancyKey.Sparkle");
        sfLastKeysMessageTime = now;
    }
}

void TLabirynth::SkipGame()
{
    // Already leaving: a second leave would hand over and count again.
    if (mbLeaving)
        return;
    if (mOnFinish)
        mOnFinish();
    // The walk is halted by hand so that the character does not go on to the exit during the fade.
    if (mLevel && mLevel->mpPlayer) {
        cLabPlayer& player = *mLevel->mpPlayer;
        player.mbMoving = false;
        player.mfVX = 0.0f;
        player.mfVY = 0.0f;
    }
    // A skip is reported as not finished, while mbSkipped still lets Leave hand over to the next
    // screen. The tutorial lock keeps releases during the fade from laying arrows.
    mbFinished = false;
    mbSkipped = true;
    mbTutorialLock = true;
    Leave();
}

// Queues its work in a fixed order for the end of the fade: hand over, remove this screen, then
// the two reports. The closures read mbFinished and mbSkipped when they run, not now. A leave with
// neither flag set, such as a plain exit, removes the screen without pushing mNextScreen.
void TLabirynth::Leave()
{
    mbLeaving = true;
    std::vector<std::function<void()>> completions;
    completions.emplace_back([this] {
        if (mNextScreen && (mbFinished || mbSkipped)) {
            Lume::GetGameHost().ChangeScreen(mNextScreen);
            // Drops this screen's share once the host has the next screen.
            mNextScreen.reset();
        }
    });
    completions.emplace_back([this] { LeaveMinigameScreen(*this); });
    completions.emplace_back([this] { ReportStageEnd(mbFinished); });
    completions.emplace_back([this] { ReportStatsFlag(mbFinished); });
    StartLeave(*this, std::move(completions));
    if (mOnLeave)
        mOnLeave();
}

// --- Hint --------------------------------------------------------------------------

bool TLabirynth::ShowHintNow()
{
    // A new effect is spawned for each hint and passed to the board, separate from the one
    // SetUpScene stored in mArrowParticle.
    if (mLevel)
        mLevel->ShowHint(SpawnParticles("PARTICLE_LAB_ARROW", 0.0f, 0.0f, true));
    return true;
}

bool TLabirynth::ChooseHint()
{
    PlaySound("SOUND_LAB_HINT", 0, 1.0);
    return true;
}

// --- Tutorial ----------------------------------------------------------------------

void TLabirynth::TutorialStep1()
{
    // From here to TutorialEnd, releases do not reach the board, except for the one press that
    // step 4 makes itself.
    mbTutorialLock = true;
    ShowTutorialStart(
        LabText(AppOrGlobal(), "LABIRYNTH_HINT_1"), [this] { TutorialStep2(); }, true, true);
}

void TLabirynth::TutorialStep2()
{
    if (mLevel) {
        const Lume::LumeVector2 key = mLevel->FindFirstKey();
        PointTutorialArrowAtPos(key.x, key.y);
    }
    ShowTutorialText(
        LabText(AppOrGlobal(), "LABIRYNTH_HINT_2"), [this] { TutorialStep3(); }, true);
}

void TLabirynth::TutorialStep3()
{
    if (mArrowTutorialPoint)
        mArrowTutorialPoint->mSetActive(true);
    ShowTutorialText(LabText(AppOrGlobal(), "LABIRYNTH_HINT_3"), nullptr, false);
    // This step moves on when the tutorial arrow's target is used, not from the text, which is why
    // the text gets no callback.
    PointTutorialArrowAtObject(
        mArrowTutorialPoint.get(), [this] { TutorialStep4(); }, TutorialArrow::kNoPicture);
}

void TLabirynth::TutorialStep4()
{
    HideTutorial();
    HideTutorialArrow(nullptr);
    Lume::LumeVector2 at(0.0f, 0.0f);
    // The position is read from the marker in the scene, so moving the marker there moves the
    // arrow the tutorial lays. Without a marker the press goes to (0, 0).
    if (mArrowTutorialPoint) {
        mArrowTutorialPoint->mSetActive(false);
        at = mArrowTutorialPoint->GetPosition();
    }
    // MouseUpAt ignores the board while the lock is set, so it is lifted for this one press and
    // set again right after. The press runs inside the call, so no input from the player gets in
    // between.
    mbTutorialLock = false;
    // The screen's own press lays the arrow as a player's click would.
    MouseDown(int(at.x), int(at.y), 0, 1);
    MouseUpAt(int(at.x), int(at.y));
    mbTutorialLock = true;
    Lume::LumeVector2 start(0.0f, 0.0f);
    if (Scene* scene = mSubGame.mScene.get())
        if (const std::shared_ptr<ClipBase> clip = scene->FindObject("_root.StartButton"))
            start = clip->GetWorldPosition();
    PointTutorialArrowAtPos(start.x, start.y);
    ShowTutorialStart(
        LabText(AppOrGlobal(), "LABIRYNTH_HINT_4"), [this] { TutorialEnd(); }, true, true);
}

// Undoes what the set-up held back for the tutorial: the count-down starts, the bar is unlocked
// and the board takes clicks. Marking the profile keeps TutorialDue from starting the tutorial
// again next time.
void TLabirynth::TutorialEnd()
{
    HideTutorialArrow(nullptr);
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->StartTimer(nullptr, kEndButtonCountdown);
        menu->LockButtons(false);
    }
    MarkProfileCompleted(kTypeName);
    mbTutorialLock = false;
}
