// The sliding-block puzzle's life cycle, opened from the host's opener as a
// location opens it: the start behind the fade with the group looked up when
// added, one set-up per opening at the stored stage, a stage won and the next
// one loaded after the counter's fade, the skip, the leave with the
// statistics as they stood, and the stage kept.
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersMinigame.h"

#include "minigames/support/MinigameTestSupport.h"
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

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SlidersScreenTest : public MinigameHostTest {
protected:
    SlidersScreenTest()
    {
        mGroupHost.mGroups.Register("SlidersGame", [](ResourceManager*) { return true; });
    }

    // The opener whose "Launch" makes the instance "Second" once.
    MinigameOpener& PushSlidersOpener()
    {
        return PushOpener([this](MinigameOpener& opener) {
            auto sliders = std::make_shared<SlidersMinigame>(&mApp, "Second");
            sliders->SetImage(mApp.GetImage(kBlackImage));
            sliders->SetFinishCallback(opener.Recorder("finish"));
            return sliders;
        });
    }
    SlidersMinigame* Sliders() const { return dynamic_cast<SlidersMinigame*>(mOpener->GetMinigame().get()); }
    // Steps until this many stage starts have reached the statistics.
    bool RunUntilStageStarts(int count, std::vector<std::string>& events, int most = 500)
    {
        return StepUntil(
            [&] {
                for (const std::string& event : TakeStatsEvents())
                    events.push_back(event);
                return CountOf(events, "StageStart") >= count;
            },
            most);
    }
};

TEST_F(SlidersScreenTest, OpenedAtTheStoredStageWonOnceSkippedAndLeftWithTheStageKept)
{
    const std::string key = "SlidersMinigameSecond_LAST_STAGE";
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"SlidersMinigame"}, {{key, 2}});
    // The board's pictures are there before the set-up.
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("SlidersGame"));
    MinigameOpener& opener = PushSlidersOpener();
    ProfileTesting::CapturedLog log;
    TakeStatsEvents();
    std::vector<std::string> events;

    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    SlidersMinigame& sliders = *Sliders();
    EXPECT_EQ(CountOf(log.Lines(), "AddedToManager - SlidersMinigame"), 1);
    EXPECT_EQ(CountOf(mGroupHost.mCalls, "FindGroupExtractor SlidersGame"), 1);
    WaitForGroupLoader();
    ResourceGroup* group = mGroupHost.mGroups.Find("SlidersGame");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->mQueued || group->mLoaded);
    ASSERT_FALSE(RunUntilStageStarts(2, events, 100)) << "the set-up runs once";
    // The stored stage's level read into a board, the bar in its minigame mode.
    EXPECT_EQ(sliders.GetStage(), 2);
    EXPECT_TRUE(EndsWith(sliders.GetLevelFile(), "SlidersMinigameLevel_Second_2.xml"))
        << sliders.GetLevelFile();
    EXPECT_NE(sliders.GetGame(), nullptr);
    EXPECT_EQ(SoundsMade("SND_COMMON_MG_START"), 1);
    auto* bar = dynamic_cast<TMenuWidget*>(sliders.GetMenu().get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMode(), 2);

    // The key in the cubby: the stage's end at once, the next stage's board
    // once the counter has faded in.
    events.clear();
    sliders.OnKeyInCubby(true);
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageSolved"), 1);
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    EXPECT_EQ(sliders.GetStage(), 3);
    EXPECT_TRUE(EndsWith(sliders.GetLevelFile(), "SlidersMinigameLevel_Second_3.xml"))
        << sliders.GetLevelFile();
    EXPECT_TRUE(opener.mCalls.empty());

    // The skip finishes unsolved: the location's callback, the leave, and the
    // statistics with the flags of the moment the leave began.
    events.clear();
    sliders.SkipGame();
    ASSERT_EQ(CallNames(), std::vector<std::string>{"finish"});
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit"}));
    EXPECT_EQ(CountOf(mApp.mScreenLog, "remove later"), 1);
    EXPECT_EQ(profile->GetInt(key, 0), 3);
    for (const std::string& event : TakeStatsEvents())
        events.push_back(event);
    EXPECT_EQ(CountOf(events, "StageFailed"), 1);
    EXPECT_EQ(CountOf(events, "MinigameLeft"), 1);

    // Opened again: the same object, a fresh set-up at the stage reached.
    events.clear();
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    EXPECT_EQ(opener.mMinigamesMade, 1);
    EXPECT_TRUE(EndsWith(sliders.GetLevelFile(), "SlidersMinigameLevel_Second_3.xml"))
        << sliders.GetLevelFile();
}

TEST_F(SlidersScreenTest, ASkipRightAfterTheLastStageIsReportedAsAllDoneAndFinishesOnce)
{
    const std::string key = "SlidersMinigameSecond_LAST_STAGE";
    UseProfile({"SlidersMinigame"}, {{key, 3}});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("SlidersGame"));
    PushSlidersOpener();
    std::vector<std::string> events;
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    SlidersMinigame& sliders = *Sliders();

    // The last key home, then the skip before the finish comes.
    events.clear();
    sliders.OnKeyInCubby(true);
    sliders.SkipGame();
    EXPECT_FALSE(sliders.AreAllStagesDone());
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit"}));
    for (const std::string& event : TakeStatsEvents())
        events.push_back(event);
    EXPECT_EQ(CountOf(events, "StageFailed"), 1);
    EXPECT_EQ(CountOf(events, "MinigameWon"), 1) << "the flag as it was when the skip began";

    // Opened again and played past the old finish's time: no second finish.
    events.clear();
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    mApp.Step(400);
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit"}));
    EXPECT_EQ(mApp.mScreens.back().get(), &sliders);
}

TEST_F(SlidersScreenTest, ANewProfileIsWalkedThroughTheFiveTextsOnceAndNeverAgain)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("SlidersGame"));
    PushSlidersOpener();
    std::vector<std::string> events;
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    SlidersMinigame& sliders = *Sliders();
    auto* bar = dynamic_cast<TMenuWidget*>(sliders.GetMenu().get());
    ASSERT_NE(bar, nullptr);
    const auto pressBlocker = [&](size_t index) {
        const std::shared_ptr<ButtonEx> catcher = sliders.GetBlockers()[index];
        ASSERT_TRUE(catcher && catcher->GetHitWhenHidden()) << "the text takes no click";
        PressButton(*catcher);
    };

    EXPECT_EQ(ShownTutorialText(sliders), mApp.GetString("SLIDERS_TUT_LAUNCH"));
    pressBlocker(4);
    EXPECT_EQ(ShownTutorialText(sliders), mApp.GetString("SLIDERS_TUT_MOVE_BLOCK"));
    // The arrow on the first block that moves: back before forward.
    const auto& blocks = sliders.GetGame()->GetSliders();
    const ButtonWidget* target = nullptr;
    for (const auto& block : blocks) {
        if (block.mpBackButton->mIsExclusiveHitTarget || block.mpForwardButton->mIsExclusiveHitTarget) {
            target = block.mpBackButton->mIsExclusiveHitTarget ? block.mpBackButton.get()
                                                               : block.mpForwardButton.get();
            break;
        }
    }
    ASSERT_NE(target, nullptr) << "the tutorial points at a block's arrow";
    mApp.Step(1);
    PressButton(*target);
    EXPECT_EQ(ShownTutorialText(sliders), mApp.GetString("SLIDERS_TUT_CANTSTOP"));
    pressBlocker(2);
    EXPECT_EQ(ShownTutorialText(sliders), mApp.GetString("SLIDERS_TUT_CUBBY"));
    pressBlocker(2);
    EXPECT_EQ(ShownTutorialText(sliders), mApp.GetString("SLIDERS_TUT_RESET"));
    EXPECT_FALSE(profile->HasCompleted("SlidersMinigame"));
    pressBlocker(2);
    Run(0.5f);
    EXPECT_TRUE(profile->HasCompleted("SlidersMinigame"));
    EXPECT_TRUE(bar->IsFilling() || bar->GetTimeLeft() > 0.0f) << "the end button's count-down runs";

    // Opened again: no tutorial.
    sliders.SkipGame();
    ASSERT_TRUE(RunUntilBack());
    events.clear();
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    EXPECT_EQ(ShownTutorialText(sliders), std::wstring());
}

// A press on a block's arrow through the window slides the block that way
// until the next cell is taken, with the slide's sound; the board's cells
// follow. Either arrow, on a stage where the tutorial is done.
TEST_F(SlidersScreenTest, ABlocksArrowPressedThroughTheWindowSlidesItThatWay)
{
    UseProfile({"SlidersMinigame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("SlidersGame"));
    PushSlidersOpener();
    std::vector<std::string> events;
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    SlidersMinigame& sliders = *Sliders();
    ASSERT_NE(sliders.GetGame(), nullptr);
    const SlidersMinigame::SlidersGame& board = *sliders.GetGame();
    // Free cells in front of a block's end on that side.
    const auto freeRun = [&board](const SlidersMinigame::SlidersGame::sSlider& block, int direction) {
        const int lead = direction > 0 ? block.miLength - 1 : 0;
        int row = block.miRow + (block.mbHorizontal ? 0 : lead);
        int col = block.miCol + (block.mbHorizontal ? lead : 0);
        int free = 0;
        for (;;) {
            row += block.mbHorizontal ? 0 : direction;
            col += block.mbHorizontal ? direction : 0;
            if (board.GetCells()[std::size_t(row)][std::size_t(col)] !=
                SlidersMinigame::SlidersGame::eCellEmpty)
                return free;
            ++free;
        }
    };
    for (const int direction : {-1, 1}) {
        SCOPED_TRACE(direction);
        Run(0.5f); // the arrows stand where their blocks were drawn
        const auto& blocks = board.GetSliders();
        int index = 0;
        while (index < int(blocks.size()) && freeRun(blocks[std::size_t(index)], direction) == 0)
            ++index;
        ASSERT_LT(index, int(blocks.size())) << "a block free to move that way";
        const SlidersMinigame::SlidersGame::sSlider before = blocks[std::size_t(index)];
        const int run = freeRun(before, direction);
        const int moves = SoundsMade("SOUND_SLIDERS_MOVING_BLOCK");
        PressButton(direction > 0 ? *before.mpForwardButton : *before.mpBackButton);
        Run(1.0f);
        const SlidersMinigame::SlidersGame::sSlider& after = board.GetSliders()[std::size_t(index)];
        EXPECT_EQ(after.miRow, before.miRow + (before.mbHorizontal ? 0 : direction * run));
        EXPECT_EQ(after.miCol, before.miCol + (before.mbHorizontal ? direction * run : 0));
        EXPECT_EQ(board.GetCells()[std::size_t(after.miRow)][std::size_t(after.miCol)], index);
        EXPECT_EQ(SoundsMade("SOUND_SLIDERS_MOVING_BLOCK"), moves + 1);
        EXPECT_FALSE(board.IsSliding());
    }
}

} // namespace
} // namespace Lume::Testing
