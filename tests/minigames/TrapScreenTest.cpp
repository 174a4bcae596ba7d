// The trap puzzle's life cycle, opened from the host's opener as a location
// opens it: the start behind the fade with the group, one set-up per opening
// at the stored stage, the passage to the next stage, the skip that ends the
// level, the leave with its callbacks and statistics, and the stage kept.
#include "minigames/Trap.h"

#include "locations/support/FixtureProperties.h"
#include "minigames/support/MinigameTestSupport.h"
#include "minigames/support/TrapFixtures.h"
#include "minigames/support/TrapSolver.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileTestSupport.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class TrapScreenTest : public MinigameHostTest {
protected:
    // The opener whose "Launch" makes the level "H" once, with its won and
    // exit callbacks recorded.
    MinigameOpener& PushTrapOpener()
    {
        return PushOpener([this](MinigameOpener& opener) {
            auto trap = std::make_shared<TrapMiniGame>(&mApp.App(), "H");
            trap->SetImage(mApp.FadeImage());
            trap->SetFinishCallback(opener.Recorder("won"));
            trap->mOnExit = opener.Recorder("exit callback");
            return trap;
        });
    }
    TrapMiniGame* Trap() const { return dynamic_cast<TrapMiniGame*>(mOpener->GetMinigame().get()); }
    // Steps until this many stage starts have reached the statistics.
    bool RunUntilStageStarts(int count, std::vector<std::string>& events)
    {
        return StepUntil([&] {
            for (const std::string& event : TakeStatsEvents())
                events.push_back(event);
            return CountOf(events, "StageStart") >= count;
        });
    }
};

TEST_F(TrapScreenTest, OpenedAtTheStoredStagePassedOnSkippedAndLeftWithTheStageBackAtOne)
{
    // Level H of three stages: the stored second one, then the last.
    MountFixtureProperties(mRun, TrapFixtureFolder());
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"TrapMiniGame"}, {{"HTrapMiniGame", 2}});
    // The board's pictures are there before the set-up.
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("TrapMiniGame"));
    MinigameOpener& opener = PushTrapOpener();
    ProfileTesting::CapturedLog log;
    TakeStatsEvents();
    std::vector<std::string> events;

    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    TrapMiniGame& trap = *Trap();
    EXPECT_EQ(CountOf(log.Lines(), "AddedToManager - TrapMiniGame"), 1);
    EXPECT_EQ(CountOf(mApp.App().mGroupLookUps, "TrapMiniGame"), 1);
    WaitForGroupLoader();
    ResourceGroup* group = mApp.App().mGroupExtractors.Find("TrapMiniGame");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->mQueued || group->mLoaded);
    mApp.Step(100);
    ASSERT_FALSE(RunUntilStageStarts(2, events)) << "the set-up runs once";
    // The stored stage's file, read into a playable board, with the bar in its
    // minigame mode and showing its restart control.
    EXPECT_EQ(trap.GetStage(), 2);
    EXPECT_EQ(trap.GetStagesLeft(), 2);
    EXPECT_GT(trap.GetDimension(), 0);
    EXPECT_FALSE(trap.IsBusy());
    auto* bar = dynamic_cast<TMenuWidget*>(trap.GetMenu().get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMode(), 2);
    EXPECT_TRUE(bar->GetRestartButton()->GetHitWhenHidden());

    // A cleared stage that is not the last: the next stage's set-up 1.5 s later.
    events.clear();
    const float cleared = gGameTimeSeconds;
    trap.AdvanceStage(true);
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    EXPECT_NEAR(gGameTimeSeconds - cleared, TrapMiniGame::kNextStageSetUpDelay, 0.03f);
    EXPECT_EQ(CountOf(events, "StageSolved"), 1);
    EXPECT_EQ(trap.GetStage(), 3);
    EXPECT_EQ(trap.GetStagesLeft(), 1);

    // The skip ends the level as a win of its last stage: the location hears
    // it, the exit callback runs as the leave starts, the stage goes back to 1.
    trap.SkipGame();
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"won", "exit callback"}));
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"won", "exit callback", "exit"}));
    EXPECT_EQ(CountOf(mApp.mScreenLog, "remove later"), 1);
    EXPECT_EQ(profile->GetInt("HTrapMiniGame", 0), 1);
    for (const std::string& event : TakeStatsEvents())
        events.push_back(event);
    EXPECT_EQ(CountOf(events, "StageFailed"), 1) << "a skipped stage is no clean one";
    EXPECT_EQ(CountOf(events, "MinigameLeft"), 1);

    // Opened again: the same object, a fresh set-up at stage 1.
    events.clear();
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    EXPECT_EQ(opener.mMinigamesMade, 1);
    EXPECT_EQ(trap.GetStage(), 1);
    EXPECT_EQ(CountOf(log.Lines(), "AddedToManager - TrapMiniGame"), 2);
}

TEST_F(TrapScreenTest, TheBarsRestartControlSetsTheSameStageUpAgain)
{
    // Level H of three stages, stored at its second.
    MountFixtureProperties(mRun, TrapFixtureFolder());
    UseProfile({"TrapMiniGame"}, {{"HTrapMiniGame", 2}});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("TrapMiniGame"));
    PushTrapOpener();
    TakeStatsEvents();
    std::vector<std::string> events;
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    TrapMiniGame& trap = *Trap();
    auto* bar = dynamic_cast<TMenuWidget*>(trap.GetMenu().get());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !bar->IsInputBlocked() && !bar->IsModeChanging(); }));

    // The restart leaves and pushes the screen again, whose start drops the
    // old stage's pending calls but not its own set-up.
    events.clear();
    PressButton(*bar->GetRestartButton());
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    EXPECT_EQ(mApp.mScreens.back().get(), &trap);
    EXPECT_EQ(trap.GetStage(), 2);
    EXPECT_GT(trap.GetDimension(), 0);
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"exit callback", "exit"}));
}

TEST_F(TrapScreenTest, TheSampleBoardTakesArrowPressesThroughTheWindowAndShowsTheRestartNotice)
{
    UseProfile({"TrapMiniGame"}, {});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("TrapMiniGame"));
    PushOpener([this](MinigameOpener&) {
        auto trap = std::make_shared<TrapMiniGame>(&mApp.App(), "L");
        trap->SetImage(mApp.FadeImage());
        return trap;
    });
    TakeStatsEvents();
    std::vector<std::string> events;
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    TrapMiniGame& trap = *Trap();
    Run(1.0f);
    // The sample scene: a 5 x 5 board of 100-unit cells with four arrows around her.
    ASSERT_EQ(trap.GetDimension(), 5);
    EXPECT_FLOAT_EQ(trap.GetBlockScale(), 1.0f);
    const std::vector<std::shared_ptr<ButtonWidget>> arrows = trap.GetArrowButtons();
    ASSERT_EQ(arrows.size(), 4u);
    WritePicture(std::string(LUME_TRAP_TEST_OUTPUT_DIR) + "/trap-board.png");

    // The first press of the shortest way, clicked on its arrow: she steps.
    const std::optional<std::vector<int>> path = SolveTrap(TrapModelOf(trap));
    ASSERT_TRUE(path && !path->empty());
    const TrapModel after = *TrapModelOf(trap).Step(path->front());
    PressButton(*arrows[size_t(path->front())]);
    Run(0.6f);
    EXPECT_EQ(trap.GetHeroX(), after.heroX);
    EXPECT_EQ(trap.GetHeroY(), after.heroY);

    trap.ShowRestartMessage(2, 2);
    Run(0.5f);
    WritePicture(std::string(LUME_TRAP_TEST_OUTPUT_DIR) + "/trap-restart.png");
    EXPECT_TRUE(trap.IsMessageBoxVisible());
}

} // namespace
} // namespace Lume::Testing
