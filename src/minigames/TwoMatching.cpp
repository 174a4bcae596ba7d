#include "minigames/TwoMatching.h"

#include "app/LumeAppBase.h"
#include "app/common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "minigames/TwoMatchingModel.h"
#include "profiles/PlayerProfile.h"

namespace {

constexpr const char* kTwoMatchingPointsVariable = "TWO_MATCHING_ELEMENTS";

} // namespace

TwoMatchingMinigame::TwoMatchingMinigame(Lume::LumeAppBase* app, const std::string& levelSet)
    : TakeUseGamesBase(app), msLevelSet(levelSet), mScene(Scene::Create())
{
    if (Lume::LumeAppBase* application = AppOrGlobal())
        application->LoadProperties("properties\\localized\\TwoMatching.xml", false);
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile()) {
        miSavedLevel = profile->GetInt(ProgressKey(), 0);
        // The profile is a file the player can edit.
        if (miSavedLevel < 0) {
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
    if (placed)
        game->SetGameClip(placed);
    else
        Lume::LogFormat(
            "TwoMatchingMinigame: the game clip could not be placed under the screen's '_root.Board'; "
            "the board is not shown");
    // The old model takes its buttons and clips with it.
    mGame = std::move(game);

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
    if (!mGame || !ProfileHasCompleted(kTypeName))
        return;
    SpawnDust();
    mGame->QueueNextLevel();
}

void TwoMatchingMinigame::ReportMatch(bool correct)
{
    if (!ProfileHasCompleted(kTypeName))
        return;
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
    if (!mGame->IsOnLastLevel())
        ReportStageEnd(true);
    else if (GetMenu())
        GetMenu()->HideMinigameEndButton(true);
}
