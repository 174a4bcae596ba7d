/*
 * Runs a minigame played in stages, from its opening to its leaving. Start drops what the old
 * stage had pending and queues SetUpScene, which reloads the scene and has LoadStage read the
 * stage and build its board. StageCleared plays a timed walk-out that ends in AdvanceStage; this
 * either goes on through Reset, which queues SetUpScene again, or finishes through Leave. miStage
 * is the saved progress, read on construction and written on removal, while miStagesLeft decides
 * whether the current stage is the last.
 */
#include "minigames/Trap.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "minigames/MinigameFrame.h"
#include "resources/ResourceManager.h"
#include "scene/CommandManager.h"
#include "scene/ImageExRenderable.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "widgets/ButtonWidget.h"

#include <limits>

namespace {

const sMinigameFrameValues& TrapFrameValues()
{
    // The look-up runs once, on the first call; later calls reuse the reference, so the entry has
    // to exist and stay in place.
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("TrapMiniGame");
    return values;
}

} // namespace

TrapMiniGame::TrapMiniGame(Lume::LumeAppBase* app, const std::string& level)
    : GamesBase(app), mScene(Scene::Create()), msLevel(level)
{
    mGroup = LookUpGroup(TrapFrameValues().group);
    if (Lume::LumeAppBase* application = AppOrGlobal())
        application->LoadProperties(TrapFrameValues().localizedFile, false);
    // Stages count from 1; the stage file of a stage past the level's last
    // one is missing, which its reader reports.
    miStage = ReadProgress(ProfileKey(), TrapFrameValues().keyDefault, 1, std::numeric_limits<int>::max());
}

TrapMiniGame::~TrapMiniGame() = default;

std::string TrapMiniGame::ProfileKey() const
{
    return MinigameProfileKey(TrapFrameValues(), msLevel);
}

Scene* TrapMiniGame::TrapScene() const
{
    return GetCurrentScene();
}

Lume::Image* TrapMiniGame::TrapImage(const std::string& id) const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                    : nullptr;
}

// --- Life cycle -----------------------------------------------------------------------

void TrapMiniGame::AddedToManager(Lume::WidgetManager* manager)
{
    GamesBase::AddedToManager(manager);
    // Set before Start, because the SetUpScene that Start queues reads it to choose how the menu
    // opens.
    mbFirstStart = true;
    Start();
    // Comes after Start, which empties the command queue; a command queued earlier would be
    // dropped with the old ones.
    QueueGroupLoad(mGroup);
}

void TrapMiniGame::RemovedFromManager(Lume::WidgetManager* manager)
{
    // Saves the stage to resume at. After the last stage AdvanceStage has already put miStage back
    // to 1, so a finished level is stored as a fresh one.
    WriteProgress(ProfileKey(), miStage);
    GamesBase::RemovedFromManager(manager);
}

void TrapMiniGame::Draw(Lume::Graphics* g)
{
    DrawSceneParticlesOverlays(*this, TrapScene(), g);
    GamesBase::Draw(g);
}

void TrapMiniGame::Start()
{
    mvHintMoves.clear();
    mCharacterTree.reset();
    mvArrowButtons.clear();
    mvFireFigures.clear();
    mvFiguresShooting.clear();
    // Every pending call of the old stage goes. Inside an update pass (a
    // restart pushes the screen again from its own leave) a clear would wait
    // for the pass's end and take the set-up queued below with it: there the
    // calls queued so far are called off one by one.
    TCommandManager& commands = GetCommandManager();
    if (commands.IsUpdating()) {
        // A copy is walked, so that Remove can change the manager's own list without disturbing
        // this loop.
        const TCommandVector pending = commands.GetCommands();
        for (const std::shared_ptr<TCommand>& command : pending) {
            command->SetAlive(false);
            commands.Remove(command);
        }
    } else {
        commands.Clear();
    }
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->LoadLayout();
    mbArrowPulseStarted = false;
    // Has to follow the clearing above, or the set-up would be thrown out with the old stage's
    // calls.
    QueueSetUpAfterFade(
        *this, [this] { SetUpScene(); }, eSetUpForm::Command);
}

void TrapMiniGame::SetUpScene()
{
    if (!mScene)
        return;
    const sMinigameFrameValues& values = TrapFrameValues();
    mScene->Clear();
    mScene->Load(values.sceneFile);
    // LoadStage and the methods it leads to reach the scene through GetCurrentScene, so it must be
    // current before they run; without one LoadStage returns at once.
    SetCurrentScene(mScene.get());
    PlaceMenu(*this, *mScene);
    PrepareSceneImage(*mScene, "_root.Background");
    LoadStage();
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        if (mbFirstStart) {
            // The bar's inventory panel at once, then its turn to the minigame's.
            menu->SetMode(0);
            // The callback holds the menu weakly: it does not keep the menu alive, and no timer is
            // started if the menu has gone by then.
            const std::weak_ptr<TMenuIntereface> weakMenu = menu;
            menu->ChangeMode(2, [this, weakMenu] {
                if (IsTutorialActive())
                    return;
                if (const std::shared_ptr<TMenuIntereface> live = weakMenu.lock())
                    live->StartTimer(nullptr, kEndButtonCountdown);
            });
            mbFirstStart = false;
        } else {
            // Later stages go straight to mode 2, without the timed change and the countdown that
            // follows it.
            menu->SetMode(2);
            menu->RefreshProgress();
        }
        // Both sets, each given again at every set-up.
        menu->LoadQuestionHints(values.questionHints0, true, 0);
        menu->LoadQuestionHints(values.questionHints1, true, 1);
    }
    ShowMajorHint(false);
    ShowRestartControl(*this);
    ShowTutorialStep(0);
}

void TrapMiniGame::LoadStage()
{
    if (TrapScene() == nullptr)
        return;
    mCharacterTree = std::make_shared<Lume::TTransformTree>();
    ReadStageFile(StageFilePath());
    ReportStageStart();
    StartStageBolts();
    SpawnLever();
    SetUpBoard();
    StartFireFigures();
    mbBusy = false;
    mbShaking = false;
    mbHintValid = true;
    PlaySound(miStage == 1 ? "SND_COMMON_MG_START" : "SOUND_MINIGAME_TRAP_NEW_STAGE");
}

// Queues the whole ending at once, each part with its own delay from now: the walk at 0.5, 1.0 and
// 1.5, SetStageCleared at 1.8, the crush at 2.5, and AdvanceStage at kStageClearedTime. If a gate
// or the hero's clip is not found, only the walk is left out and the stage still advances.
void TrapMiniGame::StageCleared()
{
    if (TrapScene() == nullptr)
        return;
    // No more input this stage.
    if (mArrowsClip && mCharacterTree) {
        if (const auto arrows = std::dynamic_pointer_cast<Clip>(mArrowsClip))
            arrows->RemoveAllChildren();
        mCharacterTree->ClearChildren();
        mCharacterTree->Reset();
        mCharacterTree.reset();
    }
    mvArrowButtons.clear();

    // She walks out through the gate of the stage just cleared.
    Scene* scene = TrapScene();
    // Gates count up as the stages left count down: 3 left gives gate 1, 2 left gives gate 2, and
    // any other value gives gate 3. With 2 left the ends looked up are "_root.tremble.stage_2a"
    // and "_root.tremble.stage_2b".
    const int gate = miStagesLeft == 3 ? 1 : miStagesLeft == 2 ? 2 : 3;
    const std::string gatePath = "_root.tremble.stage_" + std::to_string(gate);
    const std::shared_ptr<ClipBase> gateA = scene->FindObject(gatePath + "a");
    const std::shared_ptr<ClipBase> gateB = scene->FindObject(gatePath + "b");
    const std::shared_ptr<ClipBase> blocks = scene->FindObject("_root.tremble.BoardBlocks");
    const std::shared_ptr<ClipBase> hero = blocks ? blocks->FindChild(CellName(miHeroX, miHeroY)) : nullptr;
    // The test of miDimension also guards the division below.
    if (gateA && gateB && hero && miDimension > 0) {
        const float cell = mfBoardSize / float(miDimension);
        // The height from the hero to the midpoint of the gate's two ends. With ends at y 100 and
        // 140 and the hero at 90, dy is 30 and the second step is given 60.
        const float dy =
            (gateA->GetWorldPosition().y + gateB->GetWorldPosition().y) / 2.0f - hero->GetWorldPosition().y;
        AnimateHeroStep(hero, Lume::LumeVector2(2.0f * cell - kWalkOutShort, 0.0f), kStepTime, 0.5f, false,
                        false);
        AnimateHeroStep(hero, Lume::LumeVector2(0.0f, 2.0f * dy), kStepTime, 1.0f, false, false);
        // The last stretch grows with each gate; a count outside 1 to 3 gives 0, which leaves the
        // third step out.
        const float last = miStagesLeft == 3   ? 40.0f
                           : miStagesLeft == 2 ? 120.0f
                           : miStagesLeft == 1 ? 240.0f
                                               : 0.0f;
        if (last > 0.0f)
            AnimateHeroStep(hero, Lume::LumeVector2(last, 0.0f), kStepTime, 1.5f, false, false);
    }
    PlaySoundDelayed(0.5f, "SOUND_MINIGAME_TRAP_MOVING", 0, 1.0, true, 1.5f);
    for (const std::shared_ptr<ClipBase>& end : {gateA, gateB})
        if (end) {
            const Lume::LumeVector2 at = end->GetWorldPosition();
            SpawnParticlesDelayed("PARTICLE_TRAP_CRYSTAL_FLARE", at.x, at.y, true, 2.5f);
        }
    PlaySoundDelayed(2.5f, "SOUND_MINIGAME_TRAP_CRYSTAL_CRUSH");
    ShakeTremble("_root.tremble", 2.5f);
    PlaySoundDelayed(2.5f, "SOUND_MINIGAME_TRAP_BRIDGE_CRUSH");
    QueueDelayedCall([this] { SetStageCleared(); }, 1.8f);
    QueueDelayedCall([this] { AdvanceStage(true); }, kStageClearedTime);
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->HideMinigameEndButton(true);
}

// A false clean clears both flags, and the "and" keeps a flag that is already false from turning
// true again. mbNoRestart starts afresh with each next stage, while mbNotSkipped is not set back
// here.
void TrapMiniGame::AdvanceStage(bool clean)
{
    mbNoRestart = mbNoRestart && clean;
    mbNotSkipped = mbNotSkipped && clean;
    // With 1 or 0 stages left the level is over. The stage's end is not reported in this branch,
    // because Leave adds that report to its completions.
    if (miStagesLeft < 2) {
        // A later opening starts the level again.
        miStage = 1;
        if (mOnWon)
            mOnWon();
        PlaySound("SND_COMMON_MG_FINISH");
        Leave();
        return;
    }
    // Reported before miStage goes up and before mbNoRestart is set back, so the flag still
    // belongs to the stage that ended.
    ReportStageEnd(mbNoRestart);
    ++miStage;
    Reset();
    mbNoRestart = true;
}

// Lets go of the old stage's input and figures, but leaves the scene standing for the flares and
// the shake until the queued SetUpScene replaces it. Unlike Start, it does not clear the command
// queue.
void TrapMiniGame::Reset()
{
    mvHintMoves.clear();
    mCharacterTree.reset();
    mvArrowButtons.clear();
    if (Scene* scene = TrapScene()) {
        // The old board's contents flare out as the board shakes.
        const std::shared_ptr<ClipBase> effects = scene->FindObject("_root.tremble.BoardEffects");
        // The board must be complete before the loops index every square of it.
        if (effects && IsBoardComplete()) {
            for (int x = 0; x < miDimension; ++x) {
                for (int y = 0; y < miDimension; ++y) {
                    const int kind = mvBoard[size_t(x)][size_t(y)]->miKind;
                    if (kind == eSquareEmpty || kind == eSquareCharacter)
                        continue;
                    const Lume::LumeVector2 at = CellCentreLocal(x, y);
                    const std::shared_ptr<Pfx::pfxParticleSystem> system =
                        CreateParticleSystem("PARTICLE_TRAP_NEW_LEVEL", at.x, at.y);
                    if (!system)
                        continue;
                    if (const std::shared_ptr<ClipBase> flare =
                            effects->AddChild(std::make_shared<Lume::TParticleControler>(system, false), ""))
                        flare->SetTranslation(at.x, at.y);
                }
            }
        }
        ShakeClip("_root.tremble", 20, 160.0f, 0.0f);
    }
    PlaySound("SOUND_MINIGAME_TRAP_BRIDGE_CRUSH");
    if (Lume::LumeAppBase* app = AppOrGlobal())
        SpawnParticlesDelayed("PARTICLE_TRAP_NEW_BOARD", float(app->DrawWidth()) / 2.0f,
                              float(app->DrawHeight()) / 2.0f, true, 1.0f);
    mvFireFigures.clear();
    mvFiguresShooting.clear();
    GetCommandManager().AddCall([this] { SetUpScene(); }, 0.0f, kNextStageSetUpDelay);
    miHeroFacing = eTrapUp;
}

void TrapMiniGame::SkipGame()
{
    HideTutorial();
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->PauseTimer();
        menu->HideMinigameEndButton(true);
    }
    // Zero sends AdvanceStage down its finishing branch whatever stage was being played, so a skip
    // also calls mOnWon and saves stage 1.
    miStagesLeft = 0;
    AdvanceStage(false);
}

// Hands StartLeave the closing work as a list. With fewer than 2 stages left, the stage's end is
// reported with its real flag, along with whether the game was not skipped; leaving earlier
// reports the stage as false and sends no skip flag.
void TrapMiniGame::Leave()
{
    std::vector<std::function<void()>> completions;
    completions.emplace_back([this] { LeaveMinigameScreen(*this); });
    if (miStagesLeft < 2) {
        completions.emplace_back([this] { ReportStageEnd(mbNoRestart); });
        completions.emplace_back([this] { ReportStatsFlag(mbNotSkipped); });
    } else {
        completions.emplace_back([this] { ReportStageEnd(false); });
    }
    StartLeave(*this, std::move(completions));
    // Called as soon as StartLeave returns, not as one of the completions.
    if (mOnExit)
        mOnExit();
}
