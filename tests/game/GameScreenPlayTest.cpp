// A game screen played as the game plays it: pushed on the stack, stepped by
// the main loop, clicked through window messages, and left by its own fade.
#include "game/TestScreen.h"

#include "clips/Scene.h"
#include "profiles/PlayerProfile.h"
#include "support/CapturedLog.h"
#include "scene/Fader.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(GameScreenTest, ATestScreenArrivesMovesItsBallOnAClickAndLeavesThroughItsFade)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<TestWidget> first = AddTestWidget();
    CapturedLog log;
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    RecordingMenu* bar = BarOf(*screen);
    ASSERT_NE(bar, nullptr);

    // Arrival: started at once, covered, the set-up waits for the first pass.
    EXPECT_EQ(screen->mStarts, 1);
    EXPECT_EQ(screen->mSetUps, 0);
    EXPECT_EQ(GamesBase::GetCurrent(), nullptr);
    EXPECT_EQ(bar->mCalls, (Strings{"LoadLayout", "LoadLayout", "BlockInput 0.10"}));
    EXPECT_EQ(TakeStatsEvents(), Strings{"LevelStart"});
    mApp.Step();
    EXPECT_EQ(GamesBase::GetCurrent(), screen.get());
    EXPECT_EQ(screen->mSetUps, 1);
    ASSERT_NE(screen->GetLoadedScene(), nullptr);
    EXPECT_EQ(screen->GetCurrentScene(), screen->GetLoadedScene().get());
    EXPECT_EQ(screen->GetLoadedScene()->GetOwner(), static_cast<SceneOwner*>(screen.get()));
    EXPECT_EQ(screen->BallPosition(), LumeVector2(100, 200));
    mApp.Step(50);
    EXPECT_FALSE(screen->GetScreenFader()->mVisible);

    // A click: the ball goes to it over half a second, a tracked command.
    mApp.Click(300, 400);
    ASSERT_EQ(screen->GetTrackedCommands().size(), 1u);
    mApp.Step(25);
    const LumeVector2 halfway = screen->BallPosition();
    EXPECT_NEAR(halfway.x, 200.0f, 1.0f);
    EXPECT_NEAR(halfway.y, 300.0f, 1.0f);
    mApp.Step(26);
    EXPECT_NEAR(screen->BallPosition().x, 300.0f, 0.01f);
    EXPECT_NEAR(screen->BallPosition().y, 400.0f, 0.01f);
    EXPECT_TRUE(screen->GetTrackedCommands().empty());
    EXPECT_GT(profile->mfActiveTime, 0.9f);

    // Leaving through the close button (10002), clicked: the screen saves,
    // covers itself and returns to the first screen of the stack.
    const std::shared_ptr<ButtonEx> close =
        screen->CreateOverlayButton(kButtonImage, "", "", TGameBaseWidget::kCloseButtonId);
    close->Resize(900, 700, 40, 20);
    mApp.Click(910, 710);
    EXPECT_EQ(screen->mLocationSaves, 1);
    EXPECT_EQ(screen->mLeaves, 1);
    EXPECT_TRUE(screen->IsClosingScreen());
    EXPECT_TRUE(screen->GetScreenFader()->mVisible);
    mApp.Step(45);
    EXPECT_EQ(mApp.mScreens, std::vector<ScreenRef>{first});
    EXPECT_EQ(screen->mParent, nullptr);
    EXPECT_EQ(GamesBase::GetCurrent(), nullptr);
    EXPECT_EQ(bar->mCalls.back(), "CloseAll");
    EXPECT_EQ(log.Lines().back(), "RemovedFromManager - TestScreen");
}

} // namespace
} // namespace Lume::Testing
