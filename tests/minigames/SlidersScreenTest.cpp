// The sliding-block puzzle's life cycle, opened from the host's opener as a
// location opens it: the start behind the fade with the group looked up when
// added, one set-up per opening at the stored stage, a stage won and the next
// one loaded after the counter's fade, the skip, the leave with the
// statistics as they stood, and the stage kept.
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersHint.h"
#include "minigames/SlidersMinigame.h"

#include "minigames/support/MinigameTestSupport.h"
#include "objects/ActiveObject.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileTestSupport.h"
#include "scene/ImageExRenderable.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// The screen with the key's arrivals counted and its reset object at hand.
class SlidersArrivalScreen : public SlidersMinigame {
public:
    using SlidersMinigame::SlidersMinigame;
    void OnKeyInCubby(bool solved) override
    {
        ++mArrivals;
        SlidersMinigame::OnKeyInCubby(solved);
    }
    const std::shared_ptr<ActiveObject>& ResetObject() const { return mpResetButton; }
    int mArrivals = 0;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SlidersScreenTest : public MinigameHostTest {
protected:
    // The opener whose "Launch" makes the instance ("Second" unless named) once.
    MinigameOpener& PushSlidersOpener(const std::string& instance = "Second")
    {
        return PushOpener([this, instance](MinigameOpener& opener) {
            auto sliders = std::make_shared<SlidersArrivalScreen>(&mApp.App(), instance);
            sliders->SetImage(mApp.FadeImage());
            sliders->SetFinishCallback(opener.Recorder("finish"));
            return sliders;
        });
    }
    SlidersArrivalScreen* Sliders() const
    {
        return dynamic_cast<SlidersArrivalScreen*>(mOpener->GetMinigame().get());
    }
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
    // The blocks' arrows placed as drawn, then the hint search's first slide
    // pressed on its block's arrow and waited out, until the key has arrived;
    // false when the search finds nothing or the key is not home after most
    // presses.
    ::testing::AssertionResult PlayToTheCubby(SlidersArrivalScreen& sliders, int most = 12)
    {
        const int arrivals = sliders.mArrivals;
        for (int press = 0; press < most; ++press) {
            Run(0.1f);
            const std::shared_ptr<SlidersMinigame::SlidersGame> board = sliders.GetGame();
            eSearchState result = eSearchIdle;
            const std::vector<sSlidersMove> moves = FindSlidersHintMoves(*board, result);
            if (result != eSearchFound || moves.empty())
                return ::testing::AssertionFailure() << "press " << press << ": the search ended in "
                                                     << result << " with " << moves.size() << " slides";
            const SlidersMinigame::SlidersGame::sSlider& block =
                board->GetSliders()[std::size_t(moves[0].miSlider)];
            const std::pair<int, int> before(block.miRow, block.miCol);
            PressButton(moves[0].mbForward ? *block.mpForwardButton : *block.mpBackButton);
            if (!StepUntil([&] { return sliders.mArrivals > arrivals || !board->IsSliding(); }, 200))
                return ::testing::AssertionFailure() << "press " << press << ": the slide never ended";
            if (moves.size() == 1)
                return StepUntil([&] { return sliders.mArrivals > arrivals; }, 10)
                           ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << "the key's last slide did not take it home";
            if (before == std::make_pair(block.miRow, block.miCol))
                return ::testing::AssertionFailure()
                       << "press " << press << ": block " << moves[0].miSlider << " did not move";
        }
        return ::testing::AssertionFailure() << "not home after " << most << " presses";
    }
    std::string PicturePath(const char* name) const
    {
        return std::string(LUME_SLIDERS_TEST_OUTPUT_DIR) + "/" + name;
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
    EXPECT_EQ(CountOf(mApp.App().mGroupLookUps, "SlidersGame"), 1);
    WaitForGroupLoader();
    ResourceGroup* group = mApp.App().mGroupExtractors.Find("SlidersGame");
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

// "TEMP" plays without the tutorial even for a new profile, which keeps it due.
TEST_F(SlidersScreenTest, TheTempInstanceNeverShowsTheTutorial)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile();
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("SlidersGame"));
    PushSlidersOpener("TEMP");
    std::vector<std::string> events;
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    SlidersMinigame& sliders = *Sliders();
    EXPECT_TRUE(EndsWith(sliders.GetLevelFile(), "SlidersMinigameLevel_TEMP_1.xml"));
    EXPECT_EQ(ShownTutorialText(sliders), std::wstring());
    Run(1.0f);
    EXPECT_EQ(ShownTutorialText(sliders), std::wstring());
    EXPECT_FALSE(profile->HasCompleted("SlidersMinigame"));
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

// "Zero" played from a profile that has done the tutorial: the hint asked
// once on stage 1 and its slide made, each stage then won by the search's
// slides pressed on the blocks' arrows. From the key's arrival on stage 1 the
// arrows are off, the key flies to counter 1 in 0.75 s, the counter fades in
// at once (the sample's counter time, at most 1 s, leaves no glow before it),
// after the counter time stage 2 comes with its sound, the old board shown
// above it for 0.5 s, and the key's landing sounds at 1.55 s. Stage 2 is reset
// once; stage 3 finishes the game.
TEST_F(SlidersScreenTest, ZeroIsPlayedThroughWithTheKeysFlightTheCounterAndTheSwapOnTime)
{
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"SlidersMinigame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("SlidersGame"));
    PushSlidersOpener("Zero");
    std::vector<std::string> events;
    PressLaunch();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    SlidersArrivalScreen& sliders = *Sliders();
    ASSERT_EQ(sliders.GetStage(), 1);
    ASSERT_TRUE(EndsWith(sliders.GetLevelFile(), "SlidersMinigameLevel_Zero_1.xml"));
    Scene& scene = *sliders.GetCurrentScene();
    float counterTime = 0.0f;
    ASSERT_TRUE(scene.GetVarFloat("StageCountersFadingTime", counterTime, 0.0f));
    ASSERT_GT(counterTime, 0.0f);
    ASSERT_LE(counterTime, 1.0f) << "a longer counter time glows first";
    const int counterSteps = int(std::lround(counterTime * 100.0f));
    Run(0.5f);
    WritePicture(PicturePath("sliders-stage1.png"));

    // The hint, once: as many arrows as the list asks for, the first at its
    // block and gliding; the slide it shows is the one the arrow makes.
    {
        SCOPED_TRACE("hint");
        const std::shared_ptr<SlidersMinigame::SlidersGame> board = sliders.GetGame();
        eSearchState result = eSearchIdle;
        const std::vector<sSlidersMove> moves = FindSlidersHintMoves(*board, result);
        ASSERT_EQ(result, eSearchFound);
        ASSERT_FALSE(moves.empty());
        auto* bar = dynamic_cast<TMenuWidget*>(sliders.GetMenu().get());
        ASSERT_TRUE(bar != nullptr && bar->GetHintButton());
        const std::shared_ptr<ClipBase> arrow = scene.FindObject("_root.Hint1");
        ASSERT_NE(arrow, nullptr);
        PressButton(*bar->GetHintButton());
        EXPECT_EQ(board->GetHintCommands().size(), std::size_t(5 * SlidersHintArrowCount(moves.size())))
            << "a glide and four emitter switches per arrow";
        const SlidersMinigame::SlidersGame::sSlider before =
            board->GetSliders()[std::size_t(moves[0].miSlider)];
        const LumeVector2 blockAt = before.mpClip->GetWorldPosition();
        const LumeVector2 arrowAt = arrow->GetWorldPosition();
        // The arrow starts at the block's leading end on the slide's axis.
        EXPECT_NEAR(before.mbHorizontal ? arrowAt.y : arrowAt.x, before.mbHorizontal ? blockAt.y : blockAt.x,
                    1.0f);
        Run(0.2f);
        const LumeVector2 gliding = arrow->GetWorldPosition();
        const float along = before.mbHorizontal ? gliding.x - arrowAt.x : gliding.y - arrowAt.y;
        EXPECT_GT(moves[0].mbForward ? along : -along, 1.0f) << "gliding the slide's way";

        PressButton(moves[0].mbForward ? *before.mpForwardButton : *before.mpBackButton);
        ASSERT_TRUE(StepUntil([&] { return !board->IsSliding(); }, 200));
        const SlidersMinigame::SlidersGame::sSlider& after =
            board->GetSliders()[std::size_t(moves[0].miSlider)];
        const int step = (moves[0].mbForward ? 1 : -1) * moves[0].miDistance;
        EXPECT_EQ(after.miRow, before.miRow + (before.mbHorizontal ? 0 : step));
        EXPECT_EQ(after.miCol, before.miCol + (before.mbHorizontal ? step : 0));
    }

    // Stage 1 to the key's arrival, then its time line in 10 ms steps.
    TakeStatsEvents();
    ASSERT_TRUE(PlayToTheCubby(sliders));
    EXPECT_EQ(CountOf(TakeStatsEvents(), "StageSolved"), 1) << "reported at the arrival";
    const std::shared_ptr<SlidersMinigame::SlidersGame> first = sliders.GetGame();
    for (const auto& block : first->GetSliders()) {
        EXPECT_TRUE(block.mpBackButton->mDisabled);
        EXPECT_TRUE(block.mpForwardButton->mDisabled);
    }
    ASSERT_NE(sliders.ResetObject(), nullptr);
    const std::shared_ptr<ClipBase> counter = scene.FindObject("_root.StageCounter1");
    const std::shared_ptr<ClipBase> counterImage = scene.FindObject("_root.StageCounter1.im");
    const std::shared_ptr<ClipBase> flying = scene.FindObject("_root.FlyingKey");
    ASSERT_TRUE(counter && counterImage && flying);
    const auto picture = std::dynamic_pointer_cast<TImageExRenderable>(counterImage->GetContent());
    ASSERT_TRUE(picture && picture->GetFader());
    const auto distanceToCounter = [&] {
        const LumeVector2 a = flying->GetWorldPosition();
        const LumeVector2 b = counter->GetWorldPosition();
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    const float startDistance = distanceToCounter();
    EXPECT_GT(startDistance, 50.0f);

    const int onPlaceBefore = SoundsMade("SOUND_SLIDERS_KEY_ON_PLACE");
    const int resetBefore = SoundsMade("SOUND_SLIDERS_RESET");
    int onPlaceAt = -1;
    int resetSoundAt = -1;
    int stageStartAt = -1;
    int counterShownAt = -1;
    int resetActiveAt = -1;
    int oldBoardFrom = -1;
    int oldBoardTo = -1;
    float distanceAtLanding = -1.0f;
    for (int step = 1; step <= 320; ++step) {
        mApp.Step(1);
        if (onPlaceAt < 0 && SoundsMade("SOUND_SLIDERS_KEY_ON_PLACE") > onPlaceBefore)
            onPlaceAt = step;
        if (resetSoundAt < 0 && SoundsMade("SOUND_SLIDERS_RESET") > resetBefore)
            resetSoundAt = step;
        if (stageStartAt < 0 && CountOf(TakeStatsEvents(), "StageStart") > 0)
            stageStartAt = step;
        if (counterShownAt < 0 && picture->IsVisible() && picture->GetFader()->GetAlpha() > 0.0f)
            counterShownAt = step;
        if (resetActiveAt < 0 && sliders.ResetObject()->IsActive())
            resetActiveAt = step;
        if (step == 76)
            distanceAtLanding = distanceToCounter();
        if (scene.FindObject("_root.BoardTemp")->GetChildCount() > 0) {
            if (oldBoardFrom < 0) {
                oldBoardFrom = step;
                // The old floor where it was, under the old blocks.
                const std::shared_ptr<ClipBase> oldFloor =
                    scene.FindObject("_root.BoardBackgroundTemp")->GetChild(0);
                ASSERT_NE(oldFloor, nullptr);
                const LumeVector2 floorAt = scene.FindObject("_root.BoardBackground")->GetWorldPosition();
                EXPECT_NEAR(oldFloor->GetWorldPosition().x, floorAt.x, 0.5f);
                EXPECT_NEAR(oldFloor->GetWorldPosition().y, floorAt.y, 0.5f);
            }
            oldBoardTo = step;
        }
        if (step == counterSteps + 25)
            WritePicture(PicturePath("sliders-swap.png"));
    }
    EXPECT_LT(distanceAtLanding, 2.0f) << "the key at the counter after 0.75 s";
    EXPECT_NEAR(counterShownAt, 0, 2) << "counter 1 fades in at once";
    EXPECT_NEAR(onPlaceAt, 155, 2);
    EXPECT_NEAR(stageStartAt, counterSteps, 2);
    EXPECT_NEAR(resetSoundAt, counterSteps, 2);
    EXPECT_NEAR(resetActiveAt, counterSteps, 2) << "the reset is off from the arrival to the next load";
    EXPECT_NEAR(oldBoardFrom, counterSteps, 2);
    EXPECT_NEAR(oldBoardTo - oldBoardFrom, 50, 2) << "the old board above the new one for 0.5 s";
    EXPECT_NEAR(picture->GetFader()->GetAlpha(), 1.0f, 0.01f);
    EXPECT_EQ(sliders.GetStage(), 2);
    EXPECT_TRUE(EndsWith(sliders.GetLevelFile(), "SlidersMinigameLevel_Zero_2.xml"));
    EXPECT_NE(sliders.GetGame(), first);
    EXPECT_TRUE(std::filesystem::exists(PicturePath("sliders-stage1.png")));
    EXPECT_TRUE(std::filesystem::exists(PicturePath("sliders-swap.png")));

    // A reset on stage 2 after a slide: the knocker, the stage reported as
    // lost, the file read again into a new board at its start, the old
    // board shown for 0.5 s.
    {
        SCOPED_TRACE("reset");
        const std::shared_ptr<SlidersMinigame::SlidersGame> board = sliders.GetGame();
        std::vector<std::pair<int, int>> start;
        for (const auto& block : board->GetSliders())
            start.emplace_back(block.miRow, block.miCol);
        Run(0.1f);
        eSearchState result = eSearchIdle;
        const std::vector<sSlidersMove> moves = FindSlidersHintMoves(*board, result);
        ASSERT_FALSE(moves.empty());
        const auto& moved = board->GetSliders()[std::size_t(moves[0].miSlider)];
        PressButton(moves[0].mbForward ? *moved.mpForwardButton : *moved.mpBackButton);
        ASSERT_TRUE(StepUntil([&] { return !board->IsSliding(); }, 200));
        const std::shared_ptr<ClipBase> resetClip = scene.FindObject("_root.ResetButton");
        ASSERT_NE(resetClip, nullptr);
        const int knockersBefore = resetClip->GetChildCount();
        TakeStatsEvents();
        ASSERT_TRUE(sliders.ResetObject()->GetButton());
        PressButton(*sliders.ResetObject()->GetButton());
        const std::vector<std::string> reported = TakeStatsEvents();
        EXPECT_EQ(CountOf(reported, "StageFailed"), 1);
        EXPECT_EQ(CountOf(reported, "StageStart"), 1);
        EXPECT_EQ(resetClip->GetChildCount(), knockersBefore + 1) << "the knocker's effect on the button";
        EXPECT_NE(sliders.GetGame(), board);
        EXPECT_EQ(sliders.GetStage(), 2);
        std::vector<std::pair<int, int>> again;
        for (const auto& block : sliders.GetGame()->GetSliders())
            again.emplace_back(block.miRow, block.miCol);
        EXPECT_EQ(again, start);
        EXPECT_GT(scene.FindObject("_root.BoardTemp")->GetChildCount(), 0);
        Run(0.45f);
        EXPECT_GT(scene.FindObject("_root.BoardTemp")->GetChildCount(), 0);
        Run(0.1f);
        EXPECT_EQ(scene.FindObject("_root.BoardTemp")->GetChildCount(), 0);
    }

    // Stages 2 and 3, then the finish: the callback, its sound, the leave
    // with the stage and the flag reported as won, and 3 stored.
    ASSERT_TRUE(PlayToTheCubby(sliders));
    events.clear();
    ASSERT_TRUE(RunUntilStageStarts(1, events));
    EXPECT_EQ(sliders.GetStage(), 3);
    TakeStatsEvents();
    ASSERT_TRUE(PlayToTheCubby(sliders));
    EXPECT_TRUE(CallNames().empty()) << "the finish waits for the counter's fade";
    ASSERT_TRUE(RunUntilBack());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"finish", "exit"}));
    EXPECT_EQ(SoundsMade("SND_COMMON_MG_FINISH"), 1);
    EXPECT_TRUE(sliders.IsSolved());
    EXPECT_TRUE(sliders.AreAllStagesDone());
    const std::vector<std::string> atTheEnd = TakeStatsEvents();
    EXPECT_EQ(CountOf(atTheEnd, "StageSolved"), 1);
    EXPECT_EQ(CountOf(atTheEnd, "MinigameWon"), 1);
    EXPECT_EQ(CountOf(atTheEnd, "StageFailed"), 0);
    EXPECT_EQ(profile->GetInt("SlidersMinigameZero_LAST_STAGE", 0), 3);
}

// The stage kept for the next opening: left after stage 2 a new object
// starts at stage 3 with counters 1 and 2 shown; a stored number out of
// range (the profile is the player's file) is brought into 1..3 with a log
// line.
TEST_F(SlidersScreenTest, ANewObjectOpensAtTheStoredStageWithTheCountersOfTheStagesBefore)
{
    const std::string key = "SlidersMinigameZero_LAST_STAGE";
    const std::shared_ptr<PlayerProfile> profile = UseProfile({"SlidersMinigame"});
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources("SlidersGame"));
    std::vector<std::string> events;
    {
        SCOPED_TRACE("left after stage 2");
        profile->SetInt(key, 2);
        PushSlidersOpener("Zero");
        PressLaunch();
        ASSERT_TRUE(RunUntilStageStarts(1, events));
        ASSERT_EQ(Sliders()->GetStage(), 2);
        ASSERT_TRUE(PlayToTheCubby(*Sliders()));
        // Skipped while the counter fades: stage 3's board never comes.
        Sliders()->SkipGame();
        ASSERT_TRUE(RunUntilBack());
        EXPECT_EQ(profile->GetInt(key, 0), 3);
    }
    const struct {
        const char* name;
        int stored;
        int stage;
        bool logged;
    } cases[] = {{"as left", 3, 3, false}, {"9 in the file", 9, 3, true}, {"0 in the file", 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profile->SetInt(key, c.stored);
        ProfileTesting::CapturedLog log;
        PushSlidersOpener("Zero");
        PressLaunch();
        events.clear();
        ASSERT_TRUE(RunUntilStageStarts(1, events));
        SlidersArrivalScreen& sliders = *Sliders();
        EXPECT_EQ(sliders.GetStage(), c.stage);
        EXPECT_TRUE(
            EndsWith(sliders.GetLevelFile(), "SlidersMinigameLevel_Zero_" + std::to_string(c.stage) + ".xml"))
            << sliders.GetLevelFile();
        EXPECT_EQ(log.Contains("'" + key + "'"), c.logged);
        for (int stage = 1; stage <= SlidersMinigame::kStages; ++stage) {
            const auto counter = std::dynamic_pointer_cast<Clip>(
                sliders.GetCurrentScene()->FindObject("_root.StageCounter" + std::to_string(stage) + ".im"));
            ASSERT_NE(counter, nullptr);
            const auto picture = std::dynamic_pointer_cast<TImageExRenderable>(counter->GetContent());
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(counter->IsVisible() && picture->IsVisible(), stage < c.stage) << "counter " << stage;
        }
        sliders.SkipGame();
        ASSERT_TRUE(RunUntilBack());
    }
}

} // namespace
} // namespace Lume::Testing
