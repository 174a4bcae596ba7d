// The menu bar of a minigame opened a second time, with the bar that its
// first opening left in the minigame panel: each set-up that starts from the
// inventory panel shows it at once, animates from it to the minigame panel
// and runs its end-button check when the switch ends; the memory board, a
// location of its own, shows the minigame panel at once while its game runs.
#include "app/AppGlobals.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "minigames/Labirynth.h"
#include "minigames/MemoBoard.h"
#include "minigames/RiddleGame.h"
#include "minigames/RotateGame.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/Trap.h"
#include "minigames/TwoMatching.h"
#include "minigames/Wheels2D.h"
#include "minigames/support/MinigameTestSupport.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// How the player comes to the minigame's second set-up.
enum class eRoad {
    // The bar's restart control: the screen is taken off the stack and pushed again.
    Restart,
    // The screen leaves; the location, which kept it, pushes it again.
    Relaunch,
};

struct sReopenCase {
    const char* name;
    // Loaded before the first opening, as the opening locations hold it.
    const char* group;
    // Tutorials done (so that each check offers the end button) and stored values.
    std::vector<std::string> completed;
    std::map<std::string, int> values;
    std::function<std::shared_ptr<GamesBase>(LumeAppBase*)> make;
    eRoad road;
    // The bar's mode when the second set-up comes: what the road (and the
    // screen's own removal and arrival) left.
    int modeBefore;
    // Panel 0 at once and the switch to the minigame panel; else that panel at once.
    bool animated;
    // The end-button count-down that the check starts.
    float countdown;
};

void PrintTo(const sReopenCase& c, std::ostream* out)
{
    *out << c.name;
}

template <class T, class... Args> std::function<std::shared_ptr<GamesBase>(LumeAppBase*)> Maker(Args... args)
{
    return [=](LumeAppBase* app) -> std::shared_ptr<GamesBase> { return std::make_shared<T>(app, args...); };
}

std::shared_ptr<GamesBase> MakeRiddleChestG(LumeAppBase* app)
{
    return std::make_shared<TRiddleGame>("Riddle_G", "G", app, true);
}

// The memory board's game running, as the profile keeps it.
const std::map<std::string, int> kMemoGameRunning = {
    {TMemoBoard::kKeySaved, 1},   {TMemoBoard::kKeyInGame, 1},         {TMemoBoard::kKeyCount, 2},
    {TMemoBoard::kKeyCrystal, 1}, {TMemoBoard::kKeyVerifyTutorial, 1}, {TMemoBoard::kKeyPickupTutorial, 1}};

const std::vector<sReopenCase>& ReopenCases()
{
    // clang-format off
    static const std::vector<sReopenCase> cases = {
        {"Riddle", "RiddleMinigame", {"AncientChest"}, {}, &MakeRiddleChestG,
         eRoad::Restart, 2, true, TRiddleGame::kEndButtonCountdown},
        {"Wheels", "WheelsMinigame2D", {"TMinigameWheels2D"}, {}, Maker<TMinigameWheels2D>(std::string("D")),
         eRoad::Restart, 2, true, 3.0f},
        // Its removal puts the bar back to panel 0.
        {"TwoMatching", "TwoMatchingMinigame", {"TwoMatchingMinigame"}, {}, Maker<TwoMatchingMinigame>(std::string("First")),
         eRoad::Restart, 0, true, TwoMatchingMinigame::kEndButtonCountdown},
        {"Trap", "TrapMiniGame", {"TrapMiniGame"}, {}, Maker<TrapMiniGame>(std::string("H")),
         eRoad::Restart, 2, true, TrapMiniGame::kEndButtonCountdown},
        // Its arrival puts the bar back to panel 0, before the set-up.
        {"Rotation", "RotateGame", {"TRotateGame"}, {}, Maker<TRotateGame>(std::string("properties/SceneL_Rotate.xml")),
         eRoad::Restart, 0, true, TRotateGame::kEndButtonCountdown},
        {"Sliders", "SlidersGame", {"SlidersMinigame"}, {}, Maker<SlidersMinigame>(std::string("Second")),
         eRoad::Restart, 2, true, SlidersMinigame::kEndButtonCountdown},
        // The labyrinth hides the restart control; every opening is a first activation.
        {"Labyrinth", TLabirynth::kGroup, {TLabirynth::kTypeName}, {}, Maker<TLabirynth>(),
         eRoad::Relaunch, 2, true, TLabirynth::kEndButtonCountdown},
        // Arrived at with its game running: the minigame panel and the count-down at once.
        {"MemoryBoard", TMemoBoard::kGroup, {TMemoBoard::kTutorialName}, kMemoGameRunning, Maker<TMemoBoard>(),
         eRoad::Relaunch, 2, false, TMemoBoard::kEndButtonSeconds},
    };
    // clang-format on
    return cases;
}

class MinigameReopenBarTest : public MinigameHostTest, public ::testing::WithParamInterface<sReopenCase> {
protected:
    GamesBase* Screen() const { return mOpener ? mOpener->GetMinigame().get() : nullptr; }
    TMenuWidget& Bar() const
    {
        auto* bar = Screen() != nullptr ? dynamic_cast<TMenuWidget*>(Screen()->GetMenu().get()) : nullptr;
        if (bar == nullptr)
            throw std::runtime_error("the minigame has no bar");
        return *bar;
    }
    bool Shown(const std::string& path) const
    {
        const std::shared_ptr<Scene> scene = Bar().GetScene();
        const auto clip = scene ? std::dynamic_pointer_cast<Clip>(scene->FindObject(path)) : nullptr;
        return clip && clip->IsVisible();
    }
    // On top, uncovered, the bar settled in the minigame panel and its
    // count-down filled, so that it drains.
    bool RunUntilCountingDown()
    {
        return StepUntil(
            [&] {
                GamesBase* screen = Screen();
                if (screen == nullptr || mApp.mScreens.back().get() != screen)
                    return false;
                const std::shared_ptr<TWidgetFader>& fader = screen->GetScreenFader();
                const TMenuWidget& bar = Bar();
                return !(fader && fader->mVisible) && !bar.IsInputBlocked() && !bar.IsModeChanging() &&
                       bar.GetMode() == 2 && bar.IsDraining();
            },
            1000);
    }
};

TEST_P(MinigameReopenBarTest, OpenedAgainWithTheBarLeftInTheMinigamePanel)
{
    const sReopenCase& c = GetParam();
    UseProfile(c.completed, c.values);
    ASSERT_TRUE(mApp.mpResourceManager->LoadResources(c.group));
    // Marked loaded, so that the screen's own queued load leaves it alone.
    if (ResourceGroup* group = mApp.App().mGroupExtractors.Find(c.group))
        group->mLoaded = true;
    PushOpener([&](MinigameOpener&) {
        std::shared_ptr<GamesBase> screen = c.make(&mApp.App());
        screen->SetImage(mApp.FadeImage());
        return screen;
    });
    PressLaunch();
    ASSERT_TRUE(RunUntilCountingDown()) << "the first opening never reached its count-down";
    GamesBase* const first = Screen();

    if (c.road == eRoad::Restart) {
        ASSERT_TRUE(Bar().GetRestartButton()->GetHitWhenHidden());
        PressButton(*Bar().GetRestartButton());
    } else {
        Screen()->Leave();
        ASSERT_TRUE(RunUntilBack());
        PressLaunch();
    }

    // The second set-up: the first step at which the bar turns or counts down.
    int modeBefore = Bar().GetMode();
    ASSERT_TRUE(StepUntil(
        [&] {
            if (Bar().IsModeChanging() || Bar().IsFilling())
                return true;
            modeBefore = Bar().GetMode();
            return false;
        },
        1000))
        << "the bar never turned nor counted down again";
    ASSERT_EQ(Screen(), first);
    EXPECT_EQ(mApp.mScreens.back().get(), first);
    EXPECT_EQ(modeBefore, c.modeBefore);
    EXPECT_EQ(Bar().GetMode(), 2);

    if (!c.animated) {
        EXPECT_FALSE(Bar().IsModeChanging());
        EXPECT_TRUE(Shown("_root.S"));
        EXPECT_TRUE(Bar().IsFilling());
        EXPECT_EQ(Bar().GetTimeLimit(), c.countdown);
        return;
    }
    // Panel 0 at once, the switch from it, and the check held until its end.
    const float start = gGameTimeSeconds;
    ASSERT_TRUE(Bar().IsModeChanging()) << "no switch: the check ran at once";
    EXPECT_TRUE(Shown("_root.I"));
    EXPECT_FALSE(Shown("_root.S"));
    EXPECT_FALSE(Bar().IsFilling());
    Run(0.5f);
    EXPECT_TRUE(Shown("_root.IS"));
    EXPECT_FALSE(Bar().IsFilling());
    ASSERT_TRUE(StepUntil([&] { return !Bar().IsModeChanging(); }, 300));
    EXPECT_NEAR(gGameTimeSeconds - start, 2.0f, 0.015f);
    EXPECT_TRUE(Shown("_root.S"));
    EXPECT_TRUE(Bar().IsFilling()) << "the check did not start the count-down";
    EXPECT_EQ(Bar().GetTimeLimit(), c.countdown);
}

INSTANTIATE_TEST_SUITE_P(Minigames, MinigameReopenBarTest, ::testing::ValuesIn(ReopenCases()),
                         [](const ::testing::TestParamInfo<sReopenCase>& info) { return info.param.name; });

} // namespace
} // namespace Lume::Testing
