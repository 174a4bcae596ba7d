// The riddle chest's life cycle, opened from the host's opener as a location
// opens it: the start behind the fade with its own group, one set-up per
// opening at the stored riddle, the last riddle solved, the location told at
// once, the leave after the chest's opening, and the riddle index kept.
#include "minigames/RiddleGame.h"

#include "minigames/support/MinigameTestSupport.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileTestSupport.h"
#include "screens/MenuWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class RiddleScreenTest : public MinigameHostTest {
protected:
    RiddleScreenTest()
    {
        // A chest of two riddles, "T", whose texts no file overrides.
        mApp.SetString("QUEST_T_1", L"First?");
        mApp.SetString("ANSWER_T_1", L"AB");
        mApp.SetString("QUEST_T_2", L"Second?");
        mApp.SetString("ANSWER_T_2", L"CD");
        mApp.SetString("QUEST_T_3", L"");
    }

    // The opener whose "Launch" makes the chest once, its finish recorded with
    // the argument it passes.
    MinigameOpener& PushChestOpener()
    {
        return PushOpener([this](MinigameOpener& opener) {
            auto chest = std::make_shared<TRiddleGame>("Riddle_T", "T", &mApp.App(), true);
            chest->SetImage(mApp.FadeImage());
            chest->SetFinishCallback([&opener](bool won) { opener.IntRecorder("finish")(won ? 1 : 0); });
            return chest;
        });
    }
    TRiddleGame* Chest() const { return dynamic_cast<TRiddleGame*>(mOpener->GetMinigame().get()); }
};

TEST_F(RiddleScreenTest, OpenedAtTheStoredRiddleSolvedToTheEndAndLeftAfterTheChestOpens)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"AncientChest"}, {{"TTRiddleGame", 1}});
    MinigameOpener& opener = PushChestOpener();
    ProfileTesting::CapturedLog log;
    TakeStatsEvents();

    PressLaunch();
    ASSERT_TRUE(StepUntil([&] {
        TRiddleGame* chest = Chest();
        return chest != nullptr && mApp.mScreens.back().get() == chest && chest->GetQuestion() == L"Second?";
    }));
    TRiddleGame& chest = *Chest();
    EXPECT_EQ(CountOf(log.Lines(), "AddedToManager - TRiddleGame"), 1);
    EXPECT_EQ(CountOf(mApp.App().mGroupLookUps, "RiddleMinigame"), 1);
    WaitForGroupLoader();
    ResourceGroup* group = mApp.App().mGroupExtractors.Find("RiddleMinigame");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->mQueued || group->mLoaded);
    mApp.Step(100);
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageStart"), 1) << "the set-up runs once";
    EXPECT_EQ(chest.GetRiddleIndex(), 1);
    EXPECT_FALSE(chest.IsSolved());
    EXPECT_FALSE(chest.IsBusy());
    EXPECT_EQ(SoundsMade("SND_COMMON_MG_START"), 1);
    auto* bar = dynamic_cast<TMenuWidget*>(chest.GetMenu().get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMode(), 2);

    // The last riddle solved: the location hears it at once, with 1; the
    // screen leaves once the chest has opened.
    chest.SetLetter(L'D', 1, true);
    ASSERT_EQ(CallNames(), std::vector<std::string>{"finish"});
    EXPECT_EQ(opener.mCalls[0].argument, 1);
    EXPECT_TRUE(chest.IsBusy());
    mApp.Step(int(TRiddleGame::kOpenChestTime * 100.0f) - 10);
    EXPECT_EQ(mApp.mScreens.back().get(), &chest) << "still opening";
    ASSERT_TRUE(RunUntilBack());
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit"}));
    EXPECT_NEAR(opener.mCalls[1].time - opener.mCalls[0].time,
                TRiddleGame::kOpenChestTime + TGameBaseWidget::kScreenFadeTime, 0.03f);
    EXPECT_EQ(CountOf(mApp.mScreenLog, "remove later"), 1);
    // Two riddles solved, the last of them stored.
    EXPECT_EQ(profile->GetInt("TTRiddleGame", 0), 1);
    const std::vector<std::string> events = TakeStatsEvents();
    EXPECT_EQ(CountOf(events, "StageSolved"), 1);
    EXPECT_EQ(CountOf(events, "MinigameWon"), 1);

    // Opened again: the same object and a fresh set-up; a skip now leaves
    // without telling the location a second time.
    PressLaunch();
    ASSERT_TRUE(StepUntil([&] { return CountOf(TakeStatsEvents(), "StageStart") == 1; }));
    EXPECT_EQ(opener.mMinigamesMade, 1);
    chest.SkipGame();
    ASSERT_TRUE(RunUntilBack(1000));
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit", "exit"}));
}

} // namespace
} // namespace Lume::Testing
