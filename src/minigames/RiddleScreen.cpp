// The riddle chest's life cycle on the minigame frame: the start with the
// set-up behind the fade, the solved riddle and the next one, the finish,
// the skip, the leave and the riddle index kept in the profile.
#include "minigames/RiddleGame.h"

#include "app/LumeAppBase.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "minigames/MinigameFrame.h"

#include <algorithm>

namespace {

const sMinigameFrameValues& RiddleFrameValues()
{
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("TRiddleGame");
    return values;
}

} // namespace

TRiddleGame::TRiddleGame(const std::string& riddleName, const std::string& letter, Lume::LumeAppBase* app,
                         bool ownGroup)
    : TakeUseGamesBase(app), msRiddleName(riddleName), msLetter(letter), mbOwnGroup(ownGroup)
{
    if (mbOwnGroup)
        mGroup = LookUpGroup(RiddleFrameValues().group);
    mSubGame.mScene->SetOwner(this);
    if (app) {
        app->LoadProperties("properties\\localized\\" + msRiddleName + ".xml", false);
        app->LoadProperties("properties\\localized\\Riddle_Common.xml", false);
    }
    ReadRiddles();
    mbWon = false;
    mbPrepared = false;
    // The stored index is kept within the riddles read.
    const int32_t last = std::max<int32_t>(int32_t(mRiddles.size()) - 1, 0);
    miRiddle = ReadProgress(ProfileKey(), RiddleFrameValues().keyDefault, 0, last);
}

TRiddleGame::~TRiddleGame() = default;

std::string TRiddleGame::ProfileKey() const
{
    return MinigameProfileKey(RiddleFrameValues(), msLetter);
}

void TRiddleGame::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    Start();
    if (mbOwnGroup)
        QueueGroupLoad(mGroup);
}

void TRiddleGame::RemovedFromManager(Lume::WidgetManager* manager)
{
    // At most the last riddle read, as the constructor reads it back.
    const int32_t last = std::max<int32_t>(int32_t(mRiddles.size()) - 1, 0);
    WriteProgress(ProfileKey(), std::min<int32_t>({miRiddle, kMaxRiddles - 1, last}));
    TakeUseGamesBase::RemovedFromManager(manager);
}

void TRiddleGame::Draw(Lume::Graphics* g)
{
    DrawSceneParticlesOverlays(*this, GetCurrentScene(), g);
    TakeUseGamesBase::Draw(g);
}

void TRiddleGame::Start()
{
    QueueSetUpAfterFade(
        *this, [this] { SetUp(); }, eSetUpForm::Command);
}

void TRiddleGame::SetUp()
{
    const sMinigameFrameValues& values = RiddleFrameValues();
    Reset();
    mbBusy = false;
    Scene& scene = *mSubGame.mScene;
    scene.Clear();
    scene.Load("properties\\SceneRiddle_" + msLetter + ".xml");
    SetCurrentSubGame(&mSubGame);
    // The lit signs of the solved riddles, the teeth and the letter buttons
    // come with the chest's pictures.
    PlaceMenu(*this, scene);
    NewRiddle(!mbPrepared);
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->ChangeMode(2, [this] { CheckEndButton(); });
    ShowMajorHint(false);
    ShowRestartControl(*this);
    LoadQuestionHintsOnce(*this, values.questionHints0, 0);
    PlaySound("SND_COMMON_MG_START");
    mbPrepared = true;
}

void TRiddleGame::CheckEndButton()
{
    if (!ProfileHasCompleted(RiddleFrameValues().tutorialName))
        return;
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}

void TRiddleGame::RiddleSolved(bool report)
{
    mbBusy = true;
    ++miRiddle;
    // A chest whose texts hold fewer riddles is done after its last one.
    if (miRiddle >= kMaxRiddles || miRiddle >= int32_t(mRiddles.size())) {
        PlaySoundDelayed(0.5f, "SND_COMMON_MG_FINISH");
        Finish(report);
        return;
    }
    PlaySoundDelayed(0.5f, "SOUND_ANCIENT_CHEST_LEVEL_FINISHED");
    ReportStageEnd(report);
    GetCommandManager().AddCall([this] { StartNextRiddle(); }, 0.0f, kNextRiddleDelay);
}

void TRiddleGame::StartNextRiddle()
{
    GetCommandManager().AddCall(
        [this] {
            NewRiddle(true);
            mbBusy = false;
        },
        0.0f, 0.0f);
    PlaySound("SOUND_ANCIENT_CHEST_NEW_RIDDLE");
}

void TRiddleGame::Finish(bool won)
{
    mbBusy = true;
    // The location is told once, before the chest opens.
    if (mOnFinish) {
        const std::function<void(bool)> onFinish = std::move(mOnFinish);
        mOnFinish = nullptr;
        onFinish(true);
    }
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->HideMinigameEndButton(true);
        menu->PauseTimer();
    }
    mbWon = won;
    GetCommandManager().AddCall([this] { Leave(); }, 0.0f, kOpenChestTime);
}

void TRiddleGame::SkipGame()
{
    Finish(false);
}

void TRiddleGame::Leave()
{
    StartLeave(*this, {[this] { LeaveMinigameScreen(*this); }, [this] { ReportStageEnd(mbWon); },
                       [this] { ReportStatsFlag(mbWon); }});
}
