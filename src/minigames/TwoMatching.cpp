/*
 * Runs a pair-finding puzzle screen over a scene and a separate model that holds the levels.
 * Opening and reset both go through Start, which queues SetUpScene behind a fade; the first run
 * loads the scene and the levels, later runs rebuild the current board. Element clicks go to the
 * model, and the Report methods turn its results into points and stage reports. Those reports, the
 * end button's count-down and the step to the next level wait until the profile lists the tutorial
 * as completed. Finish, reached when the levels are done or skipped, queues Leave, and removal
 * from the manager saves the current level.
 */
#include "minigames/TwoMatching.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "minigames/MinigameFrame.h"
#include "minigames/TwoMatchingModel.h"
#include "objects/Inventory.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "widgets/ButtonWidget.h"

namespace {

constexpr const char* kTwoMatchingPointsVariable = "TWO_MATCHING_ELEMENTS";
constexpr const char* kTwoMatchingStartSound = "SND_COMMON_MG_START";
constexpr const char* kTwoMatchingFinishSound = "SND_COMMON_MG_FINISH";

Lume::LumeVector2 TwoMatchingButtonCentre(const Lume::ButtonWidget& button)
{
    // The sides are halved as floats, so a button at 10 with a width of 5 has its centre at 12.5
    // and not at 12.
    return {float(button.mX) + float(button.mWidth) / 2.0f, float(button.mY) + float(button.mHeight) / 2.0f};
}

} // namespace

TwoMatchingMinigame::TwoMatchingMinigame(Lume::LumeAppBase* app, const std::string& levelSet)
    : TakeUseGamesBase(app), msLevelSet(levelSet), mScene(Scene::Create())
{
    mGroup = LookUpGroup(kTypeName);
    Lume::LumeAppBase* application = AppOrGlobal();
    if (application != nullptr && application->mpResourceManager)
        SetFont(application->mpResourceManager->GetFont("FONT_DEFAULT"));
    // The sub-game shares this scene object. SetUpScene later clears and loads it in place, so the
    // pointer stays valid for both.
    mSubGame.mScene = mScene;
    if (application != nullptr)
        application->LoadProperties("properties\\localized\\TwoMatching.xml", false);
    SetCurrentSubGame(&mSubGame);
    // Without an active profile the level keeps its default of 0.
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile()) {
        miSavedLevel = profile->GetInt(ProgressKey(), 0);
        // The profile is a file the player can edit.
        if (miSavedLevel < 0) {
            // LoadLevels casts the level to unsigned, where -1 would become a huge index.
            Lume::LogFormat("TwoMatchingMinigame: stored level %d below 0, taken as 0", miSavedLevel);
            miSavedLevel = 0;
        }
    }
}

TwoMatchingMinigame::~TwoMatchingMinigame() = default;

std::string TwoMatchingMinigame::LevelSetPath(const std::string& levelSet)
{
    return "properties\\MinigameInstances\\TwoMatchingLevels\\" + levelSet + ".xml";
}

bool TwoMatchingMinigame::LoadLevels(const std::string& path)
{
    // The level set gets a temporary scene of its own, apart from the screen's scene; only the
    // children of its board are passed on to the model.
    const std::shared_ptr<Scene> levelScene = Scene::Create();
    const bool loaded = levelScene->Load(path);
    const std::shared_ptr<ClipBase> board = loaded ? levelScene->FindObject("_root.Board") : nullptr;

    // An earlier model's game clip leaves the board first: the board takes no
    // second child of the same name.
    if (mGame && mGame->GetGameClip())
        if (const std::shared_ptr<ClipBase> parent = mGame->GetGameClip()->GetParent())
            parent->RemoveChild(mGame->GetGameClip());
    auto game = std::make_shared<TwoMatchingGame>(nullptr, this);
    game->SetLevelIndex(unsigned(miSavedLevel));
    Scene* own = GetCurrentScene();
    const std::shared_ptr<ClipBase> placed = own != nullptr && own->FindObject("_root.Board")
                                                 ? own->AddClipCopy("_root.Board", game->GetGameClip())
                                                 : nullptr;
    // The model switches to the clip that AddClipCopy returned, because that is the one under the
    // screen's board. Left with its first clip, it would build boards outside the shown scene.
    if (placed)
        game->SetGameClip(placed);
    else
        Lume::LogFormat(
            "TwoMatchingMinigame: the game clip could not be placed under the screen's '_root.Board'; "
            "the board is not shown");
    // The old model takes its buttons and clips with it.
    mGame = std::move(game);

    // The failure checks come after the model has been replaced, so a bad file leaves a new model
    // without levels and not the levels of an earlier set.
    if (!loaded) {
        Lume::LogFormat("TwoMatchingMinigame: the level set '%s' could not be loaded; there are no levels",
                        path.c_str());
        return false;
    }
    if (!board) {
        Lume::LogFormat("TwoMatchingMinigame: the level set '%s' has no '_root.Board'; there are no levels",
                        path.c_str());
        return false;
    }
    for (int i = 0; i < board->GetChildCount(); ++i)
        if (const std::shared_ptr<ClipBase> level = board->GetChild(i))
            mGame->AddLevelFromClip(*level);
    return true;
}

void TwoMatchingMinigame::ContinueAfterMatch()
{
    // During the tutorial this does nothing. The tutorial's last step calls it again once the
    // profile is marked, and the level moves on then.
    if (!mGame || !ProfileHasCompleted(kTypeName))
        return;
    SpawnDust();
    mGame->QueueNextLevel();
}

void TwoMatchingMinigame::ReportMatch(bool correct)
{
    if (!ProfileHasCompleted(kTypeName))
        return;
    // A wrong pair is still reported as a move; only a correct one goes on to earn points.
    ReportMove(correct);
    if (!correct)
        return;
    // GamesBase::AddPoints, not the bar's own: the bar's tick would set its
    // shown points back to the profile's and the pair's points would be lost.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        AddPoints(app->GetVariableInt(kTwoMatchingPointsVariable));
}

void TwoMatchingMinigame::ReportLevelStart(int level)
{
    (void)level;
    if (ProfileHasCompleted(kTypeName))
        ReportStageStart();
}

void TwoMatchingMinigame::ReportLevelDone()
{
    if (!ProfileHasCompleted(kTypeName) || !mGame)
        return;
    // On the last level the stage end is left to Leave, which reports it with true; reporting it
    // here as well would count that stage twice.
    if (!mGame->IsOnLastLevel())
        ReportStageEnd(true);
    else if (GetMenu())
        GetMenu()->HideMinigameEndButton(true);
}

// --- Screen operations ------------------------------------------------------------------

void TwoMatchingMinigame::AddedToManager(Lume::WidgetManager* manager)
{
    GamesBase::AddedToManager(manager);
    Start();
    QueueGroupLoad(mGroup);
}

void TwoMatchingMinigame::RemovedFromManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::RemovedFromManager(manager);
    // The next opening starts from the plain bar, so it plays the start sound.
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu())
        menu->SetMode(0);
    // A screen removed before its first set-up has no model, so nothing is written and the stored
    // level stands.
    if (mGame)
        WriteProgress(ProgressKey(), std::int32_t(mGame->GetLevelIndex()));
}

void TwoMatchingMinigame::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    if (const std::shared_ptr<Inventory>& inventory = GetInventory())
        inventory->UpdateIncomingItems();
    MarkDirty();
}

void TwoMatchingMinigame::Draw(Lume::Graphics* g)
{
    const std::shared_ptr<ClipBase> root = mScene ? mScene->GetRoot() : nullptr;
    if (!root)
        return;
    // Later calls paint over earlier ones: the particles lie above the scene, the overlays above
    // the particles, and the base's drawing on top.
    root->Draw(g);
    DrawParticles(g);
    DrawOverlays(g);
    TakeUseGamesBase::Draw(g);
}

void TwoMatchingMinigame::Reset()
{
    TakeUseGamesBase::Reset();
    Start();
}

void TwoMatchingMinigame::Start()
{
    // The set-up waits for the fade, so after the first Start there is a time without a model.
    // Methods that can run in that time test mGame first.
    QueueSetUpAfterFade(*this, [this] { SetUpScene(); });
}

void TwoMatchingMinigame::Leave()
{
    // Before the first set-up there is no model, and so no last level.
    const bool last = mGame && mGame->IsOnLastLevel();
    // The steps carry a copy of the answer, so both reports agree even if the model's level
    // changes during the fade.
    StartLeave(*this, {[this, last] { ReportStageEnd(last); }, [this, last] { ReportStatsFlag(last); },
                       [this] { LeaveMinigameScreen(*this); }});
}

void TwoMatchingMinigame::SkipGame()
{
    SpawnDust();
    Finish();
}

bool TwoMatchingMinigame::ShowHintNow()
{
    TwoMatchingGame::Elem* first = nullptr;
    TwoMatchingGame::Elem* second = nullptr;
    // The buttons are tested last because both elements are null until FindMatchingPair has filled
    // them in.
    if (!mGame || !mGame->FindMatchingPair(first, second) || !first->mButton || !second->mButton)
        return false;
    SpawnHintParticleTrail(TwoMatchingButtonCentre(*first->mButton),
                           TwoMatchingButtonCentre(*second->mButton));
    return true;
}

void TwoMatchingMinigame::ShowStartHint()
{
    StartTutorialIfNew();
}

void TwoMatchingMinigame::OnButtonEvent(int id)
{
    TakeUseGamesBase::OnButtonEvent(id);
    // The base has already seen the id; those below kButtonBase are not element buttons and stop
    // here.
    if (mGame && id >= TwoMatchingGame::kButtonBase)
        mGame->OnElementClicked(id);
}

void TwoMatchingMinigame::SetUpScene()
{
    const std::shared_ptr<TMenuIntereface> menu = GetMenu();
    // Only an opening finds the bar out of its minigame layout; a reset of
    // the shown screen starts without the sound.
    if (menu && menu->GetMode() == 0)
        PlaySound(kTwoMatchingStartSound, 0, 1.0);
    if (!mGame) {
        TakeUseGamesBase::Reset();
        mScene->SetOwner(this);
        mScene->Clear();
        // The scene must be loaded before LoadLevels runs, since that looks up "_root.Board" in
        // the current scene to place the game clip and would not find it otherwise.
        mScene->Load(kSceneFile);
        PlaceMenu(*this, *mScene);
        SetCurrentSubGame(&mSubGame);
        LoadLevels(LevelSetPath(msLevelSet));
        // The result of LoadLevels is not needed here, because it leaves a model even when it
        // fails; the model then simply has no levels.
        if (mGame) {
            mGame->SetOnAllLevelsDone([this] { Finish(); });
            mGame->StartAtLevel(miSavedLevel);
        }
    } else {
        // Shown again: the model, its level and the stage-slot tokens stay.
        SetCurrentSubGame(&mSubGame);
        // The model's own level is used, not miSavedLevel, which is read once in the constructor
        // and does not follow the play.
        mGame->BuildLevelBoard();
    }
    PrepareSceneImage(*mScene, "_root.Background");
    ShowMajorHint(false);
    LoadQuestionHintsOnce(*this, kQuestionHints, 0);
    ShowRestartControl(*this);
    if (menu) {
        menu->SetTimerBarEnabled(true);
        // Back to the plain mode first, so that the change to mode 2 starts from the same state on
        // an opening and on a reset, when the bar may already be in mode 2.
        menu->SetMode(0);
        // The bar belongs to this screen, so its callback cannot outlive it.
        menu->ChangeMode(2, [this] { OfferEndButton(); });
    }
    StartTutorialIfNew();
}

void TwoMatchingMinigame::Finish()
{
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu()) {
        menu->HideMinigameEndButton(true);
        // No restart while the finished screen waits for its leave.
        menu->SetRestartVisible(false);
    }
    if (mFinishCallback)
        mFinishCallback(true);
    PlaySound(kTwoMatchingFinishSound, 0, 1.0);
    QueueDelayedCall([this] { Leave(); }, kLeaveDelay);
}

// --- Tutorial ---------------------------------------------------------------------------

void TwoMatchingMinigame::ShowTutorialStep(int step)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    const auto text = [app](const char* id) { return app != nullptr ? app->GetString(id) : std::wstring(); };
    TwoMatchingGame::Elem* first = nullptr;
    TwoMatchingGame::Elem* second = nullptr;
    // The pair is looked up again at each step, so no element pointer is kept between steps while
    // the board may change.
    const bool pair = mGame && mGame->FindMatchingPair(first, second) && first->mButton && second->mButton;
    switch (step) {
    case 0:
        ShowTutorialStart(
            text("TWOMATCHING_TUTORIAL_1"), [this] { ShowTutorialStep(1); }, true, true);
        break;
    case 1:
    case 2:
        // A board without a pair has nothing to point at: the last text
        // still closes the tutorial.
        if (!pair) {
            ShowTutorialStep(3);
            return;
        }
        ShowTutorialText(text(step == 1 ? "TWOMATCHING_TUTORIAL_2" : "TWOMATCHING_TUTORIAL_3"), nullptr,
                         false);
        // Steps 1 and 2 share this code: step 1 points at the first picture and leads to step 2,
        // which points at the second and leads to step 3.
        PointTutorialArrowAt((step == 1 ? first : second)->mButton.get(),
                             [this, step] { ShowTutorialStep(step + 1); }, TutorialArrow::kNoPicture);
        break;
    case 3:
        HideTutorial();
        ShowTutorialStart(
            text("TWOMATCHING_TUTORIAL_4"), [this] { ShowTutorialStep(4); }, true, true);
        break;
    case kLastTutorialStep:
        // The name must be marked before the two calls below, because both test for it and would
        // do nothing.
        MarkProfileCompleted(kTypeName);
        OfferEndButton();
        ContinueAfterMatch();
        break;
    default:
        break;
    }
}

void TwoMatchingMinigame::StartTutorialIfNew()
{
    // The profile knows only completed or not, so a tutorial broken off midway begins again at
    // step 0.
    if (!ProfileHasCompleted(kTypeName))
        ShowTutorialStep(0);
}

void TwoMatchingMinigame::OfferEndButton()
{
    // Called by the bar after its mode change and by the tutorial's last step. On a first play the
    // bar's call stops here and the tutorial's call starts the count-down.
    if (!ProfileHasCompleted(kTypeName))
        return;
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}
