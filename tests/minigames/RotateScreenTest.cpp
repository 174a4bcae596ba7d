// The rotation puzzle screen's life cycle, opened from the host's opener as a
// location opens it: the start behind the fade with the group and the start
// sound, one set-up per opening, the skip that ends every stage, the leave
// with its callbacks and statistics, and the stage index kept in the profile.
#include "minigames/RotateGame.h"

#include "app/AppGlobals.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "graphics/Color.h"
#include "graphics/MemoryImage.h"
#include "minigames/MinigameFrame.h"
#include "minigames/support/MinigameTestSupport.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileTestSupport.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class RotateScreenTest : public MinigameHostTest {
protected:
    // The opener whose "Launch" makes the puzzle once, with its stage, exit and
    // finish callbacks recorded.
    MinigameOpener& PushRotateOpener()
    {
        return PushOpener([this](MinigameOpener& opener) {
            auto rotate = std::make_shared<TRotateGame>(&mApp.App(), mSceneFile);
            rotate->SetImage(mApp.FadeImage());
            rotate->mOnStage = [&opener](int stage, bool allDone) {
                opener.IntRecorder(allDone ? "stage, all done" : "stage")(stage);
            };
            rotate->mOnExit = opener.Recorder("exit callback");
            rotate->SetFinishCallback(opener.Recorder("finish"));
            return rotate;
        });
    }
    TRotateGame* Rotate() const { return dynamic_cast<TRotateGame*>(mOpener->GetMinigame().get()); }
    // The puzzle is on top and its set-up has placed the bar.
    bool RunUntilSetUp()
    {
        return StepUntil([&] {
            TRotateGame* rotate = Rotate();
            return rotate != nullptr && mApp.mScreens.back().get() == rotate && rotate->mResetArea != nullptr;
        });
    }
    // Set up, uncovered and past the bar's input block: clicks reach the board.
    bool RunUntilRotatePlaying()
    {
        return RunUntilSetUp() && StepUntil([&] {
                   TRotateGame* rotate = Rotate();
                   const std::shared_ptr<TMenuIntereface>& bar = rotate->GetMenu();
                   const std::shared_ptr<TWidgetFader>& fader = rotate->GetScreenFader();
                   return !(bar && bar->IsInputBlocked()) && !(fader && fader->mVisible) &&
                          !(bar && bar->IsModeChanging());
               });
    }

    // --- Play through the window ---
    // The stage's solution: for each cell of the hint path, the quarter turns
    // that open it towards the cell before and the cell after it (the inlet
    // and the outlet at the ends).
    std::map<std::pair<int, int>, int> SolveTurns(const TRotateGame& rotate) const
    {
        std::vector<std::pair<int, int>> path; // (row, column) in step order
        for (const auto& [step, at] : rotate.mHintSteps)
            path.emplace_back(int(at.second), int(at.first));
        const auto towards = [&](const sRotateCell& from, const sRotateCell* to) {
            for (int d = 0; d < 4; ++d)
                if (from.mpNeighbours[std::size_t(d)] == to)
                    return d;
            return -1;
        };
        std::map<std::pair<int, int>, int> turns;
        for (std::size_t k = 0; k < path.size(); ++k) {
            const sRotateCell& cell = rotate.mGrid.Cell(path[k].first, path[k].second);
            const sRotateCell* before =
                k == 0 ? &rotate.mStart : &rotate.mGrid.Cell(path[k - 1].first, path[k - 1].second);
            const sRotateCell* after = k + 1 == path.size()
                                           ? &rotate.mEnd
                                           : &rotate.mGrid.Cell(path[k + 1].first, path[k + 1].second);
            const std::set<int> wanted{towards(cell, before), towards(cell, after)};
            for (int t = 0; t < 4; ++t)
                if (std::set<int>{(cell.miOpenA + t) % 4, (cell.miOpenB + t) % 4} == wanted)
                    turns[path[k]] = t;
        }
        return turns;
    }
    Widget& CellButton(const TRotateGame& rotate, int row, int col) const
    {
        return *rotate.mCellButtons.at(std::size_t(row * rotate.miCols + col));
    }
    // Each pipe of the path clicked the turns it needs, each turn waited out
    // (the last only until its flow check); nothing more once the stage is won.
    void SolveStage(TRotateGame& rotate)
    {
        for (const auto& [at, count] : SolveTurns(rotate))
            for (int t = 0; t < count; ++t) {
                if (rotate.mbStageDone)
                    return;
                PressButton(CellButton(rotate, at.first, at.second));
                const sRotateCell& cell = rotate.mGrid.Cell(at.first, at.second);
                if (!StepUntil([&] { return !cell.mbTurning; }, 30))
                    return;
                mApp.Step(2);
            }
    }
    // The text box of the tutorial, closed with a click on the blocker that takes it.
    std::wstring TutorialShown()
    {
        mApp.Step(30);
        TRotateGame& rotate = *Rotate();
        if (rotate.IsTutorialBoxVisible())
            return rotate.GetTutorialBox()->GetText();
        if (rotate.IsMessageBoxVisible())
            return rotate.GetMessageBox()->GetText();
        return {};
    }
    void CloseTutorialText()
    {
        TRotateGame& rotate = *Rotate();
        const std::shared_ptr<ButtonEx> catcher = rotate.GetBlockers()[rotate.IsTutorialBoxVisible() ? 4 : 2];
        ASSERT_TRUE(catcher && catcher->GetHitWhenHidden()) << "the tutorial text takes no click";
        PressButton(*catcher);
    }
    std::shared_ptr<ClipBase> Object(const std::string& path) const
    {
        return Rotate()->GetCurrentScene()->FindObject(path);
    }
    bool Visible(const std::string& path) const
    {
        const auto clip = std::dynamic_pointer_cast<Clip>(Object(path));
        if (!clip || !clip->IsVisible())
            return false;
        const auto image = std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent());
        return !image || image->mbVisible;
    }
    Color TintOf(const std::string& path) const
    {
        const std::shared_ptr<ClipBase> clip = Object(path);
        const auto image = clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
        return image ? image->GetBaseColor() : Color(0, 0, 0, 0);
    }
    // The window's picture in the build tree.
    void WritePicture(const std::string& name)
    {
        MemoryImage picture;
        picture.Create(1024, 768);
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        const std::string path = std::string(LUME_ROTATE_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    int ParticlesAlive() const { return int(Rotate()->GetParticleManager()->GetCount()); }
    // The window drawn once with 0.1 s gone since the last frame: cell
    // animations advance while drawing.
    void DrawFrameAfter100Ms()
    {
        MemoryImage picture;
        picture.Create(1024, 768);
        const int elapsedBefore = gFrameElapsedMs;
        gFrameElapsedMs = 100;
        mApp.DrawWidgets(picture);
        gFrameElapsedMs = elapsedBefore;
    }
    TImageExRenderable* ImageOf(const std::string& path) const
    {
        const std::shared_ptr<ClipBase> clip = Object(path);
        return clip ? dynamic_cast<TImageExRenderable*>(clip->GetContent().get()) : nullptr;
    }
    TMenuWidget& Bar() const { return dynamic_cast<TMenuWidget&>(*Rotate()->GetMenu()); }
    bool EndButtonOut() const { return Bar().IsEndButtonOut() && Bar().GetEndButton()->GetHitWhenHidden(); }

    std::string mSceneFile = MinigameFixturePath("rotate_minigame.xml");
};

TEST_F(RotateScreenTest, OpenedSetUpOnceSkippedLeftAndTheStageIndexKept)
{
    const std::shared_ptr<PlayerProfile> profile =
        UseProfile({"TRotateGame"}, {{mSceneFile + "TRotateGame", 1}});
    // The board's pictures are there before the set-up, which otherwise may
    // come before the background load has brought them.
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    MinigameOpener& opener = PushRotateOpener();
    ProfileTesting::CapturedLog log;
    TakeStatsEvents();

    PressLaunch();
    ASSERT_TRUE(RunUntilSetUp());
    TRotateGame& rotate = *Rotate();
    EXPECT_EQ(CountOf(log.Lines(), "AddedToManager - TRotateGame"), 1);
    EXPECT_EQ(CountOf(mApp.App().mGroupLookUps, "RotateGame"), 1);
    WaitForGroupLoader();
    ResourceGroup* group = mApp.App().mGroupExtractors.Find("RotateGame");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->mQueued || group->mLoaded);
    mApp.Step(100);
    // One set-up, at the stored stage of the scene's two, with the bar in the
    // scene, in the minigame mode and showing its restart control.
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageStart"), 1) << "the set-up runs once";
    EXPECT_EQ(rotate.miLevel, 1);
    EXPECT_EQ(rotate.miLevelCount, 2);
    EXPECT_FALSE(rotate.mbTutorial);
    const std::shared_ptr<ClipBase> menuClip = rotate.GetCurrentScene()->FindObject("_root.Menu");
    ASSERT_NE(menuClip, nullptr);
    EXPECT_EQ(menuClip->GetContent(), rotate.GetMenu());
    auto* bar = dynamic_cast<TMenuWidget*>(rotate.GetMenu().get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMode(), 2);
    EXPECT_TRUE(bar->GetRestartButton()->GetHitWhenHidden());
    EXPECT_EQ(SoundsMade("SND_COMMON_MG_START"), 1);

    // The skip counts every stage done: the location hears the end, the
    // puzzle leaves with the exit callback at once and the finish after it.
    rotate.SkipGame();
    ASSERT_EQ(CallNames(), std::vector<std::string>{"stage, all done"});
    EXPECT_EQ(opener.mCalls[0].argument, 3);
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"stage, all done", "exit callback", "finish", "exit"}));
    EXPECT_EQ(CountOf(mApp.mScreenLog, "remove later"), 1);
    EXPECT_EQ(profile->GetInt(mSceneFile + "TRotateGame", 0), 3);
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "StageFailed"), 1) << "a skip is no completed stage";
    EXPECT_EQ(CountOf(events, "StageSolved"), 0);
    EXPECT_EQ(CountOf(events, "MinigameLeft"), 1);

    // Opened again: the same object, a fresh set-up at the stored stage.
    PressLaunch();
    ASSERT_TRUE(StepUntil([&] { return CountOf(TakeStatsEvents(), "StageStart") == 1; }));
    EXPECT_EQ(opener.mMinigamesMade, 1);
    EXPECT_EQ(rotate.miLevel, 3);
    EXPECT_EQ(CountOf(log.Lines(), "AddedToManager - TRotateGame"), 2);
}

TEST_F(RotateScreenTest, ASkipInThePauseAfterAWonStageFinishesInsteadOfSettingUpTheNext)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"TRotateGame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    PushRotateOpener();
    PressLaunch();
    ASSERT_TRUE(RunUntilSetUp());
    mApp.Step(10);
    TakeStatsEvents();
    TRotateGame& rotate = *Rotate();
    ASSERT_EQ(rotate.miLevel, 0);

    rotate.CompleteStage(true);
    EXPECT_TRUE(rotate.mbBoardLocked);
    EXPECT_TRUE(rotate.mbResetLocked);
    // Late in the pause: the next stage's set-up would fall inside the leave.
    mApp.Step(int(TRotateGame::kStageFinishTime * 100.0f) - 20);
    rotate.SkipGame();
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(),
              (std::vector<std::string>{"stage", "stage, all done", "exit callback", "finish", "exit"}));
    EXPECT_EQ(mOpener->mCalls[0].argument, 1);
    EXPECT_EQ(mOpener->mCalls[1].argument, 3);
    // The next stage's set-up never comes, not even after its pause.
    mApp.Step(400);
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageStart"), 0);
    EXPECT_EQ(profile->GetInt(mSceneFile + "TRotateGame", 0), 3);
}

// A new profile on a scene of two stages: the tutorial runs, the
// in-test solver's clicks win both stages through the window, and the
// stage-finish animation, the next stage and the finish follow in time.
TEST_F(RotateScreenTest, TutorialThenBothStagesSolvedThroughTheWindow)
{
    mSceneFile = MinigameFixturePath("rotate_two_stages.xml");
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    PushRotateOpener();
    PressLaunch();
    ASSERT_TRUE(RunUntilSetUp());
    TRotateGame& rotate = *Rotate();
    ASSERT_EQ(rotate.miLevel, 0);
    ASSERT_TRUE(rotate.mbTutorial);
    ASSERT_EQ(rotate.mCellButtons.size(), 9u);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            EXPECT_NE(
                Object("_root.Rotate.Pipes.Pipe[" + std::to_string(row) + "][" + std::to_string(col) + "]"),
                nullptr);
            EXPECT_EQ(rotate.mCellButtons[std::size_t(row * 3 + col)]->mId, 2000 + row * 3 + col);
        }

    // The tutorial: the first text, the arrow on the first pipe whose click
    // turns it, then the reset area, the hinge, the question button and the
    // bottom of the screen.
    EXPECT_EQ(TutorialShown(), L"Turn the pipes so that they join from one end to the other. Click to go on.");
    CloseTutorialText();
    EXPECT_EQ(TutorialShown(), L"Click a pipe to turn it.");
    mApp.Step(100);
    EXPECT_EQ(TutorialShown(), L"Click a pipe to turn it.") << "only the click on the pipe moves on";
    EXPECT_TRUE(rotate.mbTutorialMode);
    EXPECT_TRUE(rotate.mFirstButton->mIsExclusiveHitTarget) << "the arrow marks the first pipe";
    EXPECT_FLOAT_EQ(rotate.GetTutorialArrow(2)->GetTargetX(),
                    rotate.mFirstButton->mX + rotate.mFirstButton->mWidth / 2.0f);
    Widget& firstPipe = CellButton(rotate, 0, 0);
    const int openA = rotate.mGrid.Cell(0, 0).miOpenA;
    PressButton(*rotate.mFirstButton);
    EXPECT_EQ(rotate.mGrid.Cell(0, 0).miOpenA, (openA + 1) % 4) << "the tutorial's click turns the pipe";
    EXPECT_EQ(TutorialShown(), L"This button sets every pipe back as it was.");
    CloseTutorialText();
    EXPECT_EQ(TutorialShown(), L"A hinge glows when the pipes beside it are joined.");
    CloseTutorialText();
    EXPECT_EQ(TutorialShown(), L"Stuck? The question mark gives a hint.");
    // The arrow shows the question button, but neither it nor the first pipe
    // takes a click of its own while the text is up.
    EXPECT_EQ(rotate.mFirstButton, nullptr);
    EXPECT_FALSE(firstPipe.mIsExclusiveHitTarget);
    ASSERT_NE(Bar().GetQuestionButton(), nullptr);
    EXPECT_FALSE(Bar().GetQuestionButton()->mIsExclusiveHitTarget);
    EXPECT_TRUE(rotate.GetTutorialArrow(2)->IsVisible());
    const int openFirst = rotate.mGrid.Cell(0, 0).miOpenA;
    PressButton(*Bar().GetQuestionButton());
    EXPECT_EQ(TutorialShown(), L"The bar down here shows how you are doing.") << "a click on the button shown closes the text";
    EXPECT_EQ(rotate.mGrid.Cell(0, 0).miOpenA, openFirst);
    // The last arrow points at the middle of the screen's bottom.
    EXPECT_FLOAT_EQ(rotate.GetTutorialArrow(2)->GetTargetX(), 512.0f);
    EXPECT_FLOAT_EQ(rotate.GetTutorialArrow(2)->GetTargetY(), 708.0f);
    EXPECT_FALSE(profile->HasCompleted("TRotateGame"));
    EXPECT_FALSE(Bar().IsFilling() || Bar().IsDraining()) << "no count-down during the tutorial";
    CloseTutorialText();
    mApp.Step(30);
    EXPECT_TRUE(profile->HasCompleted("TRotateGame"));
    // The tutorial's end starts the end button's 60 s count-down.
    EXPECT_TRUE(Bar().IsFilling() || Bar().IsDraining());
    EXPECT_FLOAT_EQ(Bar().GetTimeLimit(), 60.0f);
    EXPECT_TRUE(rotate.mbResetLocked) << "a tutorial stage keeps the reset area locked";

    // Stage 0 solved by the clicks.
    mApp.Step(30);
    WritePicture("rotate-stage0.png");
    SolveStage(rotate);
    ASSERT_EQ(CallNames(), std::vector<std::string>{"stage"});
    EXPECT_EQ(mOpener->mCalls[0].argument, 1);
    EXPECT_EQ(TintOf("_root.Rotate.FinalTubes.Tube1"), Color(180, 230, 50, 255));
    EXPECT_EQ(SoundsMade("SND_ROT_STAGE_FINISH"), 1);
    EXPECT_TRUE(rotate.mbBoardLocked);
    // The spout's pour: a strip of four cels, played once from the first,
    // one cel each 0.1 s, staying on the last.
    TImageExRenderable* pour = ImageOf("_root.Rotate.OilAnim");
    ASSERT_NE(pour, nullptr);
    ASSERT_NE(pour->GetImage(), nullptr);
    EXPECT_EQ(pour->miCellCount, 4);
    EXPECT_EQ(pour->GetImage()->GetWidth(), 4 * pour->GetImage()->GetCelWidth());
    EXPECT_TRUE(Visible("_root.Rotate.OilAnim"));
    EXPECT_FALSE(Visible("_root.Rotate.Spout"));
    std::vector<int> cels;
    for (int k = 0; k < 5; ++k) {
        DrawFrameAfter100Ms();
        cels.push_back(pour->miCurrentCell);
    }
    EXPECT_EQ(cels, (std::vector<int>{0, 1, 2, 3, 3}));
    // A click after the win turns nothing and plays nothing.
    const int turnsBefore = SoundsMade("SND_ROT_TURN");
    const int openBefore = rotate.mGrid.Cell(1, 1).miOpenA;
    PressButton(CellButton(rotate, 1, 1));
    EXPECT_EQ(SoundsMade("SND_ROT_TURN"), turnsBefore);
    EXPECT_EQ(rotate.mGrid.Cell(1, 1).miOpenA, openBefore);
    EXPECT_FALSE(Visible("_root.Rotate.Out.OilAnim"));
    mApp.Step(80);
    EXPECT_TRUE(Visible("_root.Rotate.Out.OilAnim")) << "the outlet's oil after 0.75 s";
    mApp.Step(45);
    EXPECT_FALSE(Visible("_root.Rotate.Out.OilAnim"));
    EXPECT_TRUE(Visible("_root.Rotate.Out.Oil"));
    EXPECT_FALSE(Visible("_root.Rotate.Hinges.Hinge1"));
    mApp.Step(30);
    EXPECT_TRUE(Visible("_root.Rotate.Hinges.Hinge1")) << "hinge 1 opens at 1.5 s";
    EXPECT_EQ(SoundsMade("SND_ROT_RESET"), 0);
    const int resetParticlesBefore = ParticlesAlive();
    ASSERT_TRUE(StepUntil([&] { return SoundsMade("SND_ROT_RESET") == 1; }, 200));
    EXPECT_GE(ParticlesAlive() - resetParticlesBefore, 9) << "reset particles on every cell";
    ASSERT_TRUE(StepUntil([&] { return rotate.miCols == 4 && !rotate.mbStageDone; }, 30));
    EXPECT_EQ(rotate.miLevel, 1);
    EXPECT_TRUE(Visible("_root.Rotate.Hinges.Hinge1")) << "the stage before's hinge stays open";
    EXPECT_FALSE(rotate.mbTutorial);
    EXPECT_FALSE(rotate.mbTutorialMode) << "the set-up stops the tutorial";

    // Stage 1 solved: the finish sound after 0.5 s, the leave after 3.0 s.
    SolveStage(rotate);
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"stage", "stage, all done"}));
    mApp.Step(20);
    WritePicture("rotate-won.png");
    EXPECT_EQ(mOpener->mCalls[1].argument, 2);
    EXPECT_EQ(SoundsMade("SND_COMMON_MG_FINISH"), 0);
    mApp.Step(55);
    EXPECT_EQ(SoundsMade("SND_COMMON_MG_FINISH"), 1);
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(),
              (std::vector<std::string>{"stage", "stage, all done", "exit callback", "finish", "exit"}));
    EXPECT_EQ(profile->GetInt(mSceneFile + "TRotateGame", 0), 2);
}

// The bar's end button, out 60 s after the first set-up of a player who has
// seen the tutorial: hidden during the pause after a won stage, back with the
// next stage, and pressed there it ends every stage at once (the location
// hears count + 1), leaves, and the statistics get no completed stage.
TEST_F(RotateScreenTest, TheBarsEndButtonSkipsThePuzzleAndIsHiddenBetweenStages)
{
    mSceneFile = MinigameFixturePath("rotate_two_stages.xml");
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"TRotateGame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    PushRotateOpener();
    PressLaunch();
    ASSERT_TRUE(RunUntilRotatePlaying());
    TRotateGame& rotate = *Rotate();
    ASSERT_FALSE(rotate.mbTutorial);
    mApp.Step(5500);
    EXPECT_FALSE(EndButtonOut()) << "not before the 60 s count-down ends";
    ASSERT_TRUE(StepUntil([&] { return EndButtonOut(); }, 700));
    mApp.Step(60);

    // Stage 0 won: the button goes for the pause; a click where it was
    // skips nothing and the next stage comes.
    SolveStage(rotate);
    ASSERT_EQ(CallNames(), std::vector<std::string>{"stage"});
    mApp.Step(60);
    EXPECT_FALSE(Bar().GetEndButton()->GetHitWhenHidden());
    PressButton(*Bar().GetEndButton());
    EXPECT_EQ(CallNames(), std::vector<std::string>{"stage"});
    ASSERT_TRUE(
        StepUntil([&] { return rotate.miLevel == 1 && !rotate.mbStageDone && rotate.miCols == 4; }, 400));
    TakeStatsEvents();

    ASSERT_TRUE(StepUntil([&] { return EndButtonOut(); }, 100)) << "the end button is back with stage 1";
    mApp.Step(60);
    PressButton(*Bar().GetEndButton());
    // The finish comes at once: the leave's exit callback, then the finish.
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"stage", "stage, all done", "exit callback", "finish"}));
    EXPECT_EQ(mOpener->mCalls[1].argument, 3) << "count + 1";
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageStart"), 0) << "no stage after the skip";
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(),
              (std::vector<std::string>{"stage", "stage, all done", "exit callback", "finish", "exit"}));
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "StageFailed"), 1) << "a skip is no completed stage";
    EXPECT_EQ(CountOf(events, "StageSolved"), 0);
    EXPECT_EQ(profile->GetInt(mSceneFile + "TRotateGame", 0), 3);
}

// Location A's casket plays one stage: index 1 with hinges 1 and 3 open at
// once, then the finish. A half-finished two-stage scene resumes at its stored stage
// with the hinge before it open.
TEST_F(RotateScreenTest, OneStageModeAndAResumedSceneOpenTheEarlierHinges)
{
    struct sCase {
        std::string scene;
        bool oneStage;
        int stored;
        int stages;
        std::vector<bool> hingesOpen;
    };
    const sCase cases[] = {
        {"properties/SceneA_Rotate.xml", true, 0, 2, {true, false, true}},
        {MinigameFixturePath("rotate_two_stages.xml"), false, 1, 2, {true, false, false}},
    };
    UseProfile({"TRotateGame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.scene);
        mSceneFile = c.scene;
        WriteProgress(mSceneFile + "TRotateGame", c.stored);
        const bool oneStage = c.oneStage;
        PushOpener([this, oneStage](MinigameOpener& opener) {
            auto rotate = std::make_shared<TRotateGame>(&mApp.App(), mSceneFile);
            rotate->SetImage(mApp.FadeImage());
            rotate->mbOneStage = oneStage;
            rotate->mOnStage = [&opener](int stage, bool allDone) {
                opener.IntRecorder(allDone ? "stage, all done" : "stage")(stage);
            };
            rotate->SetFinishCallback(opener.Recorder("finish"));
            return rotate;
        });
        PressLaunch();
        ASSERT_TRUE(RunUntilRotatePlaying());
        TRotateGame& rotate = *Rotate();
        EXPECT_EQ(rotate.miLevel, 1);
        EXPECT_EQ(rotate.miLevelCount, c.stages);
        for (int hinge = 1; hinge <= 3; ++hinge)
            EXPECT_EQ(Visible("_root.Rotate.Hinges.Hinge" + std::to_string(hinge)), c.hingesOpen[hinge - 1])
                << "hinge " << hinge;

        SolveStage(rotate);
        ASSERT_TRUE(rotate.mbStageDone) << "the solver's clicks win the stage";
        ASSERT_TRUE(RunUntilBack());
        EXPECT_EQ(CallNames(), (std::vector<std::string>{"stage, all done", "finish", "exit"}));
        EXPECT_EQ(mOpener->mCalls[0].argument, 2);
    }
}

// The reset area: locked for 4.0 s after a set-up, then a click sets the
// same stage up again with the reset sound and a new scramble.
TEST_F(RotateScreenTest, TheResetAreaRebuildsTheStageOnlyAfterItsLock)
{
    UseProfile({"TRotateGame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    PushRotateOpener();
    PressLaunch();
    ASSERT_TRUE(RunUntilRotatePlaying());
    TakeStatsEvents();
    TRotateGame& rotate = *Rotate();
    ASSERT_TRUE(rotate.mResetArea && rotate.mResetArea->GetButton());
    EXPECT_TRUE(rotate.mbResetLocked);

    PressButton(*rotate.mResetArea->GetButton());
    mApp.Step(50);
    EXPECT_EQ(SoundsMade("SND_ROT_RESET"), 0) << "locked in the first 4.0 s";
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageStart"), 0);

    mApp.Step(400);
    ASSERT_FALSE(rotate.mbResetLocked);
    const std::shared_ptr<Clip> oldPipe = rotate.mGrid.Cell(0, 0).mPipeClip;
    // A piece still turning when the board is rebuilt: its end of turn and
    // flow check must not reach the cells that are gone (ASan).
    PressButton(CellButton(rotate, 0, 0));
    PressButton(*rotate.mResetArea->GetButton());
    EXPECT_EQ(SoundsMade("SND_ROT_RESET"), 1);
    ASSERT_TRUE(StepUntil([&] { return CountOf(TakeStatsEvents(), "StageStart") == 1; }, 30));
    EXPECT_EQ(rotate.miLevel, 0) << "the same stage";
    EXPECT_NE(rotate.mGrid.Cell(0, 0).mPipeClip, oldPipe) << "a new board";
    EXPECT_EQ(rotate.mCellButtons.size(), 2u) << "the old buttons left the window";
    mApp.Step(40);
    EXPECT_FALSE(rotate.mGrid.Cell(0, 0).mbTurning);
    EXPECT_TRUE(rotate.mbResetLocked);
}

// Bad scene data stops the set-up after the bar is placed: no board, no
// buttons, and the pause menu still leaves.
TEST_F(RotateScreenTest, ASceneWithoutHingesOrAMissingPictureBuildsNoBoard)
{
    struct sCase {
        const char* fixture;
        const char* deletedImage;
        const char* logLine;
    };
    const sCase cases[] = {
        {"rotate_no_hinges.xml", "", ""},
        {"rotate_minigame.xml", "IMAGE_ROTATE_WHEEL", "Error : nie moge zaladowac 'IMAGE_ROTATE_WHEEL' "},
    };
    UseProfile({"TRotateGame"});
    // The game's group loaded and held: the minigame's own queueing of a
    // loaded group loads nothing again, so a deleted picture stays missing.
    ResourceGroupRef group = mApp.App().FindGroupExtractor("RotateGame");
    ASSERT_FALSE(group.IsEmpty());
    QueueGroupLoad(group);
    WaitForGroupLoader();
    ASSERT_TRUE(group.GetGroup()->mLoaded);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        mSceneFile = MinigameFixturePath(c.fixture);
        if (*c.deletedImage != '\0')
            ASSERT_TRUE(mApp.mpResourceManager->DeleteImage(c.deletedImage));
        ProfileTesting::CapturedLog log;
        PushRotateOpener();
        PressLaunch();
        ASSERT_TRUE(StepUntil([&] {
            return Rotate() != nullptr && Rotate()->GetCurrentScene() != nullptr &&
                   Rotate()->GetCurrentScene()->FindObject("_root.Menu") &&
                   Rotate()->GetCurrentScene()->FindObject("_root.Menu")->GetContent();
        }));
        mApp.Step(50);
        TRotateGame& rotate = *Rotate();
        EXPECT_EQ(rotate.GetCurrentScene()->FindObject("_root.Menu")->GetContent(), rotate.GetMenu());
        EXPECT_TRUE(rotate.mCellButtons.empty());
        EXPECT_EQ(rotate.mFirstButton, nullptr);
        if (*c.logLine != '\0')
            EXPECT_EQ(CountOf(log.Lines(), c.logLine), 1);
        // The pause menu still leaves.
        PressButton(*Bar().GetPauseMenuButton());
        PressButton(*Bar().GetExitButton());
        PressButton(*Bar().GetYesButton());
        EXPECT_TRUE(rotate.IsClosingScreen());
        ASSERT_TRUE(StepUntil([&] {
            return std::none_of(mApp.mScreens.begin(), mApp.mScreens.end(),
                                [&](const auto& screen) { return screen.get() == &rotate; });
        }));
    }
}

// Clicks on a piece: a quarter turn per click over 0.25 s, the flow checked
// after it; a click while the piece turns does nothing; four restore it.
TEST_F(RotateScreenTest, ClicksTurnAPieceOnceAtATimeAndFourRestoreIt)
{
    UseProfile({"TRotateGame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    PushRotateOpener();
    PressLaunch();
    ASSERT_TRUE(RunUntilRotatePlaying());
    TRotateGame& rotate = *Rotate();
    ASSERT_EQ(rotate.miCols, 2);
    const sRotateCell& cell = rotate.mGrid.Cell(0, 1);
    const int openA = cell.miOpenA;
    const int openB = cell.miOpenB;
    const float angle = cell.mPipeClip->GetRotation();
    const int sounds = SoundsMade("SND_ROT_TURN");

    PressButton(CellButton(rotate, 0, 1));
    EXPECT_TRUE(cell.mbTurning);
    PressButton(CellButton(rotate, 0, 1));
    EXPECT_EQ(SoundsMade("SND_ROT_TURN"), sounds + 1) << "a turning piece takes no click";
    EXPECT_EQ(cell.miOpenA, (openA + 1) % 4);
    mApp.Step(30);
    EXPECT_FALSE(cell.mbTurning);
    for (int k = 0; k < 3; ++k) {
        PressButton(CellButton(rotate, 0, 1));
        mApp.Step(30);
    }
    EXPECT_EQ(SoundsMade("SND_ROT_TURN"), sounds + 4);
    EXPECT_EQ(cell.miOpenA, openA);
    EXPECT_EQ(cell.miOpenB, openB);
    const float turned = std::fmod(cell.mPipeClip->GetRotation() - angle + 720.0f, 360.0f);
    EXPECT_TRUE(turned < 1.0f || turned > 359.0f) << "four turns bring the picture back: " << turned;
}

// The hint sparks at every step of the path, the k-th after k × "HintDelay";
// a stage without hint rows gives none, and the hint still counts as given.
struct sRotateHintCase {
    const char* fixture; // empty: the test's own fixture scene
    int stage;
    int sparks;
};

class RotateHintTest : public RotateScreenTest, public ::testing::WithParamInterface<sRotateHintCase> {};

TEST_P(RotateHintTest, SparksAlongThePathOneStepAfterTheOther)
{
    const sRotateHintCase& c = GetParam();
    if (*c.fixture != '\0')
        mSceneFile = MinigameFixturePath(c.fixture);
    UseProfile({"TRotateGame"}, {{mSceneFile + "TRotateGame", c.stage}});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("RotateGame"));
    PushRotateOpener();
    PressLaunch();
    ASSERT_TRUE(RunUntilSetUp());
    mApp.Step(50);
    TRotateGame& rotate = *Rotate();
    ASSERT_EQ(rotate.miLevel, c.stage);
    ASSERT_EQ(int(rotate.mHintSteps.size()), c.sparks);
    const int before = ParticlesAlive();
    EXPECT_TRUE(rotate.ShowHintNow());
    // Half a delay in: each check falls between two sparks.
    mApp.Step(5);
    for (int k = 1; k <= c.sparks; ++k) {
        mApp.Step(10);
        EXPECT_EQ(ParticlesAlive() - before, k) << "spark " << k << " after " << k << " delays";
    }
    mApp.Step(50);
    EXPECT_EQ(ParticlesAlive() - before, c.sparks);
}

INSTANTIATE_TEST_SUITE_P(Stages, RotateHintTest,
                         ::testing::Values(sRotateHintCase{"rotate_two_stages.xml", 0, 5},
                                           sRotateHintCase{"rotate_two_stages.xml", 1, 6},
                                           sRotateHintCase{"", 0, 0}));

} // namespace
} // namespace Lume::Testing
