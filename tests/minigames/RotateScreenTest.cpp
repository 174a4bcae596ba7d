// The rotation puzzle screen's life cycle, opened from the host's opener as a
// location opens it: the start behind the fade with the group and the start
// sound, one set-up per opening, the skip that ends every stage, the leave
// with its callbacks and statistics, and the stage index kept in the profile.
#include "minigames/RotateGame.h"

#include "clips/Scene.h"
#include "minigames/support/MinigameTestSupport.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileTestSupport.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class RotateScreenTest : public MinigameHostTest {
protected:
    RotateScreenTest()
    {
        mGroupHost.mGroups.Register("RotateGame", [](ResourceManager*) { return true; });
    }

    // The opener whose "Launch" makes the puzzle once, with its stage, exit and
    // finish callbacks recorded.
    MinigameOpener& PushRotateOpener()
    {
        return PushOpener([this](MinigameOpener& opener) {
            auto rotate = std::make_shared<TRotateGame>(&mApp, mSceneFile);
            rotate->SetImage(mApp.GetImage(kBlackImage));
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

    const std::string mSceneFile = MinigameFixturePath("rotate_minigame.xml");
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
    EXPECT_EQ(CountOf(mGroupHost.mCalls, "FindGroupExtractor RotateGame"), 1);
    WaitForGroupLoader();
    ResourceGroup* group = mGroupHost.mGroups.Find("RotateGame");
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

} // namespace
} // namespace Lume::Testing
