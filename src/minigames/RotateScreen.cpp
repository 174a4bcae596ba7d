// The rotation puzzle screen's life cycle on the minigame frame: the start
// with the first set-up behind the fade, the set-up of a stage, the stage
// completion, the skip, the leave and the stage index kept in the profile.
#include "minigames/RotateGame.h"

#include "app/LumeAppBase.h"
#include "app/common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "graphics/Image.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"

#include <limits>

namespace {

const sMinigameFrameValues& RotateFrameValues()
{
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("TRotateGame");
    return values;
}

// The board pieces' pictures, in the order the set-up asks for them.
constexpr const char* kRotateBoardImages[] = {"IMAGE_ROTATE_PIPE1", "IMAGE_ROTATE_PIPE2", "IMAGE_ROTATE_BASE",
                                              "IMAGE_ROTATE_WHEEL"};

} // namespace

TRotateGame::TRotateGame(Lume::LumeAppBase* app, const std::string& sceneFile)
    : TakeUseGamesBase(app), msSceneFile(sceneFile)
{
    const sMinigameFrameValues& values = RotateFrameValues();
    mGroup = LookUpGroup(values.group);
    mSubGame.mScene->SetOwner(this);
    SetCurrentSubGame(&mSubGame);
    if (Lume::LumeAppBase* application = AppOrGlobal())
        application->LoadProperties(values.localizedFile, false);
    mSubGame.mScene->Load(msSceneFile);
    mbOneStage = false;
    // A stage past the last one is a finished puzzle; below the first there is none.
    miLevel = ReadProgress(ProfileKey(), values.keyDefault, 0, std::numeric_limits<int32_t>::max());
}

TRotateGame::~TRotateGame() = default;

std::string TRotateGame::ProfileKey() const
{
    return MinigameProfileKey(RotateFrameValues(), msSceneFile);
}

void TRotateGame::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    mbFirstSetUp = true;
    ResetBoard(true);
    QueueGroupLoad(mGroup);
    PlaySound("SND_COMMON_MG_START");
}

void TRotateGame::RemovedFromManager(Lume::WidgetManager* manager)
{
    StopSound("SND_ROT_OIL", false);
    WriteProgress(ProfileKey(), miLevel);
    TakeUseGamesBase::RemovedFromManager(manager);
}

void TRotateGame::Draw(Lume::Graphics* g)
{
    DrawSceneParticlesOverlays(*this, GetCurrentScene(), g);
    TakeUseGamesBase::Draw(g);
}

void TRotateGame::Start()
{
    ResetBoard(false);
}

void TRotateGame::ResetBoard(bool first)
{
    if (!mbFirstSetUp)
        PlaySound("SND_ROT_RESET");
    // The bar keeps its state through the rebuild.
    SetMenuRelayoutOnReset(false);
    if (first) {
        QueueSetUpAfterFade(
            *this, [this] { SetUpBoard(); }, eSetUpForm::Command);
        return;
    }
    // The reset particles come with the board's piece clips.
    GetCommandManager().AddCall([this] { SetUpBoard(); }, 0.0f, kResetSetUpDelay);
}

void TRotateGame::SetUpBoard()
{
    const sMinigameFrameValues& values = RotateFrameValues();
    Reset();
    mbResetLocked = true;
    SetCurrentSubGame(&mSubGame);
    ReportStageStart();
    mbStageDone = false;

    Scene& scene = *mSubGame.mScene;
    scene.Clear();
    scene.Load(msSceneFile);
    PlaceMenu(*this, scene);

    if (!scene.FindObject("_root.Rotate.Pipes") || !scene.FindObject("_root.Rotate.Hinges") ||
        !scene.FindObject("_root.Rotate.FinalTubes"))
        return;

    mResetArea = CreateActiveObjectFromDef("_root", "ResetArea", "ResetAreaDef");
    if (mResetArea)
        mResetArea->mOnClick = [this](ActiveObject&) { OnResetAreaClicked(); };

    for (const char* id : kRotateBoardImages)
        if (LoadBoardImage(id) == nullptr)
            return;

    if (mbOneStage) {
        miLevelCount = 2;
        miLevel = 1;
    } else {
        scene.GetVarInt("Levels", miLevelCount, 1);
    }
    LoadLevel(miLevel);
    if (const Lume::Image* base = LoadBoardImage("IMAGE_ROTATE_BASE")) {
        miCellWidth = base->GetCelWidth();
        miCellHeight = base->GetCelHeight();
    }
    mbBoardLocked = false;

    mbTutorial = TutorialDue(values.tutorialName);

    // The pieces' clips and buttons, the hinges and the tubes are built with
    // the board's pictures; the flow check that follows them needs the pieces.

    HideTutorial();
    ShowMajorHint(mbFirstSetUp);
    ShowRestartControl(*this);

    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    if (menu && mbFirstSetUp)
        menu->SetMode(0);
    if (!mbTutorial) {
        if (menu) {
            if (mbFirstSetUp) {
                menu->ChangeMode(2, [this] { CheckEndButton(); });
            } else {
                menu->ChangeMode(2, nullptr);
                menu->RefreshProgress();
            }
        }
        AddCommand([this] { mbResetLocked = false; }, 0.0f, kResetUnlockDelay);
    } else if (menu) {
        menu->ChangeMode(2, nullptr);
    }

    mbFirstSetUp = false;
    LoadQuestionHintsOnce(*this, values.questionHints0, 0);
}

void TRotateGame::CheckEndButton()
{
    if (!ProfileHasCompleted(RotateFrameValues().tutorialName))
        return;
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}

Lume::Image* TRotateGame::LoadBoardImage(const std::string& id)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::Image* image =
        app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage() : nullptr;
    if (image == nullptr)
        Lume::LogFormat("Error : nie moge zaladowac '%s' ", id.c_str());
    return image;
}

void TRotateGame::OnResetAreaClicked()
{
    if (!mbResetLocked)
        Start();
}

void TRotateGame::CompleteStage(bool withEffects)
{
    if (mbStageDone)
        return;
    ++miLevel;
    mbStageDone = true;
    mbAllDone = miLevel >= miLevelCount;
    if (mOnStage)
        mOnStage(miLevel, mbAllDone);
    if (mResetArea)
        mResetArea->mSetActive(false);
    float delay = 0.0f;
    if (withEffects) {
        // The stage-finish sound and locks; the oil and hinge animations come
        // with the board's pictures.
        if (mbAllDone)
            PlaySoundDelayed(0.5f, "SND_COMMON_MG_FINISH");
        else
            PlaySound("SND_ROT_STAGE_FINISH");
        mbBoardLocked = true;
        mbResetLocked = true;
        delay = kStageFinishTime;
    }
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->HideMinigameEndButton(true);
    if (!mbAllDone && !mbOneStage)
        mNextStage = AddCommand([this] { ResetBoard(false); }, 0.0f, delay);
    else
        AddCommand([this] { Finish(); }, 0.0f, delay);
}

void TRotateGame::Finish()
{
    Leave();
    if (mOnFinish)
        mOnFinish();
}

void TRotateGame::SkipGame()
{
    miLevel = miLevelCount;
    // A skip in the pause between two stages finds the stage done already:
    // the next stage's set-up is called off and the puzzle finishes as from
    // any other stage.
    if (mbStageDone) {
        if (mNextStage)
            mNextStage->SetAlive(false);
        mbStageDone = false;
    }
    CompleteStage(false);
    mbAllDone = false;
}

void TRotateGame::Leave()
{
    std::vector<std::function<void()>> completions;
    if (!IsReopening()) {
        completions.emplace_back([this] { ReportStageEnd(mbAllDone); });
        completions.emplace_back([this] { ReportStatsFlag(mbAllDone); });
    }
    completions.emplace_back([this] { LeaveMinigameScreen(*this); });
    StartLeave(*this, std::move(completions));
    if (mOnExit)
        mOnExit();
}
