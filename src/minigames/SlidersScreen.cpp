// The sliding-block puzzle screen's life cycle on the minigame frame: the
// start with the set-up behind the fade, the stage counters, the key's
// arrival and the next stage, the reset, the finish, the skip, the leave and
// the stage kept in the profile.
#include "minigames/SlidersMinigame.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/StringUtils.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "minigames/MinigameFrame.h"
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersHint.h"
#include "objects/ActiveObject.h"
#include "scene/CommandBuilders.h"
#include "scene/CommandManager.h"
#include "scene/ImageExRenderable.h"
#include "widgets/ButtonWidget.h"

#include <boost/lexical_cast.hpp>

#include <memory>
#include <string>

namespace {

// The frame table must have an entry under this name, since the result is dereferenced. The lookup
// runs once, on the first call.
const sMinigameFrameValues& SlidersScreenFrameValues()
{
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("SlidersMinigame");
    return values;
}

// The scene's number of that name into value; a missing value or one that is
// no number keeps value, with a log line naming the scene file and the name.
template <typename T> void SlidersScreenSceneNumber(const Scene& scene, const char* name, T& value)
{
    const std::wstring text = scene.GetWString(name, std::wstring());
    try {
        // The cast throws before the assignment, so value keeps what it had: the default, or the
        // number from an earlier set-up, as the board values outlive the screen. It takes the
        // whole text or nothing, so "8.0" is refused for an int.
        value = boost::lexical_cast<T>(text);
    } catch (const boost::bad_lexical_cast&) {
        Lume::LogFormat("%s: %s '%s' is no number; %s is used", SlidersScreenFrameValues().sceneFile, name,
                        Lume::WStringToString(text).c_str(), std::to_string(value).c_str());
    }
}

// This is the counter's clip, used as a position; its picture is the child found by appending
// ".im".
std::string SlidersScreenCounter(int stage)
{
    return "_root.StageCounter" + std::to_string(stage);
}

// A counter's picture shown: the scene hides the picture itself, not its
// clip, so both are made visible. Null when the clip holds no picture.
std::shared_ptr<Lume::TImageExRenderable> SlidersScreenShowCounter(ClipBase& counter)
{
    counter.SetVisible(true);
    const auto picture = std::dynamic_pointer_cast<Lume::TImageExRenderable>(counter.GetContent());
    if (picture)
        picture->SetVisible(true);
    return picture;
}

} // namespace

SlidersMinigame::SlidersMinigame(Lume::LumeAppBase* app, const std::string& instance)
    : TakeUseGamesBase(app), msInstance(instance)
{
    mSubGame.mScene->SetOwner(this);
    SetCurrentSubGame(&mSubGame);
    mbSolved = false;
    mbAllStagesDone = false;
    mbTemp = msInstance == "TEMP";
    // ProfileKey is built from msInstance, which the initializer list has already set.
    miStage = ReadProgress(ProfileKey(), SlidersScreenFrameValues().keyDefault, 1, kStages);
}

SlidersMinigame::~SlidersMinigame() = default;

std::string SlidersMinigame::ProfileKey() const
{
    return MinigameProfileKey(SlidersScreenFrameValues(), msInstance);
}

void SlidersMinigame::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    // Start leaves SetUpScene to a command due after the fade, so the group's load is queued ahead
    // of it.
    Start();
    mGroup = LookUpGroup(SlidersScreenFrameValues().group);
    QueueGroupLoad(mGroup);
}

void SlidersMinigame::RemovedFromManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::RemovedFromManager(manager);
    // What is kept is the stage to play next: OnKeyInCubby raises miStage as soon as the key is
    // in, so leaving during the fade after stage 1 stores 2. After the last stage it stays 3.
    WriteProgress(ProfileKey(), miStage);
}

void SlidersMinigame::Draw(Lume::Graphics* g)
{
    DrawSceneParticlesOverlays(*this, GetCurrentScene(), g);
    TakeUseGamesBase::Draw(g);
}

void SlidersMinigame::Reset()
{
    SetCurrentSubGame(&mSubGame);
    TakeUseGamesBase::Reset();
    mSubGame.Reset();
    // The sub-game's reset brings a new scene, so the owner set on the previous one has to be set
    // again.
    mSubGame.mScene->SetOwner(this);
}

void SlidersMinigame::Start()
{
    const float duration = FadeIn();
    Reset();
    GetCommandManager().AddCall([this] { SetUpScene(); }, 0.0f, duration);
}

// Order matters here. The scene is loaded before its numbers and objects are looked up, and the
// board values and the reset button must be ready before LoadLevel, which scales the board by the
// former and activates the latter.
void SlidersMinigame::SetUpScene()
{
    const sMinigameFrameValues& values = SlidersScreenFrameValues();
    Reset();
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->LoadProperties(values.localizedFile, false);
    mbSolved = false;
    Scene& scene = *mSubGame.mScene;
    scene.SetOwner(this);
    scene.Load(values.sceneFile);
    SetCurrentSubGame(&mSubGame);
    // The inventory and the item area are placed once they are pictures of
    // their own.
    PlaceMenu(*this, scene);
    PrepareSceneImage(scene, "_root.Background");

    sBoardValues& board = BoardValues();
    SlidersScreenSceneNumber(scene, "BoardCellSize", board.BoardCellSize);
    SlidersScreenSceneNumber(scene, "BoardSize", board.BoardSize);
    SlidersScreenSceneNumber(scene, "SlidingSpeed", board.SlidingSpeed);
    SlidersScreenSceneNumber(scene, "StageCountersFadingTime", mfStageCounterFadeTime);
    SlidersScreenSceneNumber(scene, "NoOfDifferentTiles", board.NoOfDifferentTiles);

    mpResetButton = CreateActiveObjectFromDef("_root", "ResetButton", "ResetDef");
    if (mpResetButton) {
        mpResetButton->mOnClick = [this](ActiveObject&) { OnResetClicked(); };
        // Off until LoadLevel has read a file whole, so a failed read leaves the button inactive.
        mpResetButton->mSetActive(false);
    }
    ShowRestartControl(*this);
    // No delay is needed: the scene is new, so there is no old board to cover the swap.
    LoadLevel(0.0f);
    ShowStageCounters();
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->SetMode(0);
        // For a player who has not completed the tutorial this callback does nothing; the last
        // tutorial step calls OnTutorialDone again.
        menu->ChangeMode(2, [this] { OnTutorialDone(); });
    }
    ShowMajorHint(false);
    if (!mbTemp)
        ShowTutorialStep(0);
    PlaySound("SND_COMMON_MG_START");
    LoadQuestionHintsOnce(*this, values.questionHints0, 0);
}

void SlidersMinigame::OnTutorialDone()
{
    // Called both by the menu's mode change and by tutorial step 5, so the profile decides which
    // of the two starts the count-down.
    if (!ProfileHasCompleted(SlidersScreenFrameValues().tutorialName))
        return;
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}

bool SlidersMinigame::ChooseHint()
{
    return mpGame ? mpGame->ShowHint() : false;
}

void SlidersMinigame::OnButtonEvent(int id)
{
    TakeUseGamesBase::OnButtonEvent(id);
    if (mpGame)
        mpGame->OnButton(id);
}

void SlidersMinigame::ShowTutorialStep(int step)
{
    const std::string name = SlidersScreenFrameValues().tutorialName;
    // Asked again at each step, so a chain of steps stops once the profile has the tutorial as
    // completed.
    if (ProfileHasCompleted(name))
        return;
    Lume::LumeAppBase* app = AppOrGlobal();
    const auto text = [app](const char* id) { return app != nullptr ? app->GetString(id) : std::wstring(); };
    switch (step) {
    case 0:
        ShowTutorialStart(
            text("SLIDERS_TUT_LAUNCH"), [this] { ShowTutorialStep(1); }, true, true);
        break;
    case 1: {
        OpenMajorHint(false);
        ShowTutorialText(text("SLIDERS_TUT_MOVE_BLOCK"), nullptr, false);
        // The first block that can move: its back arrow when it moves back,
        // else its forward arrow.
        Lume::Widget* target = nullptr;
        if (mpGame) {
            const SlidersGame& board = *mpGame;
            // One copy of the cells for each direction. SlideInCells leaves them unchanged when a
            // block cannot move, so every test up to the first that succeeds sees the board as it
            // stands, and the real board is not touched.
            sSlidersState back = sSlidersState::FromGrid({}, board, board.GetCells());
            sSlidersState forward = back;
            const std::vector<SlidersGame::sSlider>& sliders = board.GetSliders();
            for (int i = 0; i < int(sliders.size()) && target == nullptr; ++i) {
                int distance = 0;
                if (back.SlideInCells(back.macCells, i, -1, distance))
                    target = sliders[std::size_t(i)].mpBackButton.get();
                else if (forward.SlideInCells(forward.macCells, i, 1, distance))
                    target = sliders[std::size_t(i)].mpForwardButton.get();
            }
        }
        // target is still null here when there is no board or no block can move.
        PointTutorialArrowAt(
            target, [this] { ShowTutorialStep(2); }, TutorialArrow::kNoPicture);
        break;
    }
    case 2:
        ShowTutorialText(
            text("SLIDERS_TUT_CANTSTOP"), [this] { ShowTutorialStep(3); }, true);
        break;
    case 3: {
        const sBoardValues& values = BoardValues();
        float x = 0.0f;
        // exitCol counts from 1, so this is the right edge of the exit's column: column 4 of 6 on
        // a 420 wide board gives 280. The board's place in the scene is added next.
        if (mpGame && mpGame->GetDimension() > 0)
            x = float(mpGame->GetExitCol()) * values.BoardSize / float(mpGame->GetDimension());
        if (Scene* scene = GetCurrentScene())
            if (const std::shared_ptr<ClipBase> board = scene->FindObject("_root.Board"))
                x += board->GetWorldPosition().x;
        x -= values.BoardCellSize * 0.5f;
        ShowTutorialTextAt(
            text("SLIDERS_TUT_CUBBY"), x, kTutorialCubbyY, [this] { ShowTutorialStep(4); }, true);
        break;
    }
    case 4:
        ShowTutorialTextAt(
            text("SLIDERS_TUT_RESET"), kTutorialResetX, kTutorialResetY, [this] { ShowTutorialStep(5); },
            true);
        break;
    case 5:
        // The profile is marked first because OnTutorialDone returns early while the tutorial is
        // not completed.
        MarkProfileCompleted(name);
        OnTutorialDone();
        break;
    default:
        break;
    }
}

void SlidersMinigame::ShowStageCounters()
{
    Scene* scene = GetCurrentScene();
    if (scene == nullptr)
        return;
    // Stages below the current one are done: at stage 3 the counters 1 and 2 are shown, at stage 1
    // none.
    for (int stage = 1; stage < miStage; ++stage)
        if (const std::shared_ptr<ClipBase> counter = scene->FindObject(SlidersScreenCounter(stage) + ".im"))
            SlidersScreenShowCounter(*counter);
}

// Shows the solved stage's counter, sends the key there, and queues what follows for the end of
// the fade. The counter lookups use miStage and so must come before it is raised.
void SlidersMinigame::OnKeyInCubby(bool solved)
{
    const float fade = mfStageCounterFadeTime;
    // The glow starts one second before the fade ends, but not before now: a fade of 2 gives 1, a
    // fade of 0.5 gives 0.
    const float glow = fade - 1.0f > 0.0f ? fade - 1.0f : 0.0f;
    if (Scene* scene = GetCurrentScene()) {
        if (const std::shared_ptr<ClipBase> counter =
                scene->FindObject(SlidersScreenCounter(miStage) + ".im")) {
            // Its fader starts transparent: the picture shows as the fade goes.
            if (const auto picture = SlidersScreenShowCounter(*counter))
                Lume::QueueFaderCommand(picture->GetFader(), GetCommandManager(), true, 1.5f, glow);
        }
        if (const std::shared_ptr<ClipBase> place = scene->FindObject(SlidersScreenCounter(miStage))) {
            const Lume::LumeVector2 p = place->GetWorldPosition();
            SpawnParticlesDelayed("PARTICLE_SLIDERS_KEY_GLOW_1", p.x, p.y, false, glow);
            if (mpGame)
                mpGame->FlyKeyTo(p.x, p.y);
        }
    }
    // Tracked, so that a skip and a later opening's reset call them off.
    if (miStage >= kStages) {
        mbAllStagesDone = true;
        mpStageStep = AddCommand([this, solved] { Finish(solved); }, 0.0f, fade);
    } else {
        // Raised at once, not in the queued step, so that leaving during the fade keeps the
        // progress. LoadLevel then builds its file path from the new number.
        ++miStage;
        mpStageStep = AddCommand([this] { LoadLevel(kBoardSwapTime); }, 0.0f, fade);
        PlaySoundDelayed(fade, "SOUND_SLIDERS_RESET");
        ReportStageEnd(solved);
    }
    // Until the next LoadLevel activates it again, a reset click cannot load a board while the
    // queued step is waiting.
    if (mpResetButton)
        mpResetButton->mSetActive(false);
}

void SlidersMinigame::Finish(bool solved)
{
    if (mfOnFinish)
        mfOnFinish();
    // Must be set before Leave, which copies the flag for its report.
    mbSolved = solved;
    PlaySound("SND_COMMON_MG_FINISH");
    Leave();
}

void SlidersMinigame::OnResetClicked()
{
    SpawnParticlesAtObjectNamed("PARTICLE_SLIDERS_KNOCKER", "_root.ResetButton");
    // Closes the current attempt as unsolved; LoadLevel reports a new start when the same stage's
    // file has been read again.
    ReportStageEnd(false);
    PlaySound("SOUND_SLIDERS_RESET");
    LoadLevel(kBoardSwapTime);
}

void SlidersMinigame::SkipGame()
{
    // A stage step still waiting on the counter would load a board or finish
    // a second time during the leave's fade.
    if (mpStageStep) {
        // The step is both marked dead and taken out of the manager, then forgotten, so a second
        // skip finds nothing to cancel.
        mpStageStep->SetAlive(false);
        GetCommandManager().Remove(mpStageStep);
        mpStageStep.reset();
    }
    Finish(false);
    // Cleared after Finish because Leave has already taken its copy. A skip during the last
    // counter's fade thus reports the stage as unsolved but all stages as done, while
    // AreAllStagesDone returns false from here on.
    mbAllStagesDone = false;
}

void SlidersMinigame::Leave()
{
    // The flags as they stand when the leave starts.
    const bool solved = mbSolved;
    const bool allDone = mbAllStagesDone;
    // The reports capture the local copies, not the members, since SkipGame clears mbAllStagesDone
    // right after this returns. The removal of the screen stands last in the list, after both
    // reports.
    StartLeave(*this,
               {[this, solved] { ReportStageEnd(solved); }, [this, allDone] { ReportStatsFlag(allDone); },
                [this] { LeaveMinigameScreen(*this); }});
}
