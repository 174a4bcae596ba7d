// A game screen steering the system cursor: game points placed into the
// window as the presenter shows frames, the warp and the one-point confinement the headless window
// records, and a path that always lets the cursor go again.
#include "game/TestScreen.h"

#include "app/LumeAppBase.h"
#include "platform/HeadlessWindow.h"
#include "scene/Path.h"

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

using Platform::WindowPoint;

class GameScreenCursorTest : public GameScreenTest {
protected:
    // The window as big as the game: window points are game points.
    GameScreenCursorTest() { Window().SetClientSize(1024, 768); }
    Platform::HeadlessWindow& Window() { return mApp.Window(); }
    std::optional<WindowPoint> Confinement() { return Window().Confinement(); }
    WindowPoint LastWarp()
    {
        const std::vector<WindowPoint>& warps = Window().Warps();
        return warps.empty() ? WindowPoint{-1, -1} : warps.back();
    }
    // A screen walking the cursor 100 px right and 50 px down over one second.
    std::shared_ptr<TestScreen> ScreenOnAPath()
    {
        std::shared_ptr<TestScreen> screen = PushTestScreen();
        mApp.Step();
        screen->StartCursorPath(std::make_shared<LinePath>(1.0f, LumeVector2(100.0f, 50.0f)), 1.0f);
        mApp.Step(20);
        EXPECT_TRUE(Confinement().has_value());
        EXPECT_TRUE(screen->IsCursorPathRunning());
        return screen;
    }
};

TEST_F(GameScreenCursorTest, TheCursorIsWarpedThroughTheStretchAndLockedToOnePoint)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    Window().SetClientSize(1920, 1080);
    screen->SetCursorPosition(512.0f, 384.0f, false);
    EXPECT_EQ(LastWarp(), (WindowPoint{960, 540}));
    EXPECT_FALSE(Confinement().has_value());
    EXPECT_EQ(screen->GetCursorX(), 512.0f);
    EXPECT_EQ(screen->GetCursorY(), 384.0f);

    screen->SetCursorPosition(100.0f, 200.0f, true);
    const WindowPoint expected{int(100.0f * 1080.0f / 768.0f + 240.0f), int(200.0f * 1080.0f / 768.0f)};
    EXPECT_EQ(LastWarp(), expected);
    ASSERT_TRUE(Confinement().has_value());
    EXPECT_EQ(*Confinement(), expected);
}

TEST_F(GameScreenCursorTest, APathMovesTheLockedCursorAndLetsItGoWhenItEnds)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step();
    screen->StartCursorPath(std::make_shared<LinePath>(1.0f, LumeVector2(100.0f, 50.0f)), 1.0f);
    EXPECT_TRUE(screen->IsCursorPathRunning());
    mApp.Step(50);
    // Half the time: half the way, and the cursor is held there.
    EXPECT_NEAR(LastWarp().x, 50, 1);
    EXPECT_NEAR(LastWarp().y, 25, 1);
    ASSERT_TRUE(Confinement().has_value());
    EXPECT_EQ(*Confinement(), LastWarp());
    mApp.Step(51);
    EXPECT_EQ(LastWarp(), (WindowPoint{100, 50}));
    EXPECT_FALSE(Confinement().has_value());
    EXPECT_FALSE(screen->IsCursorPathRunning());
    EXPECT_TRUE(screen->GetTrackedCommands().empty());

    // A second path replaces the first at once.
    screen->StartCursorPath(std::make_shared<LinePath>(1.0f, LumeVector2(10.0f, 10.0f)), 1.0f);
    screen->StartCursorPath(std::make_shared<LinePath>(2.0f, LumeVector2(20.0f, 20.0f)), 2.0f);
    EXPECT_EQ(screen->GetTrackedCommands().size(), 1u);
    mApp.Step(150);
    EXPECT_TRUE(screen->IsCursorPathRunning());
    mApp.Step(51);
    EXPECT_FALSE(screen->IsCursorPathRunning());
    EXPECT_FALSE(Confinement().has_value());
}

TEST_F(GameScreenCursorTest, AResetARemovalOrTheEndOfTheScreenMidPathReleasesTheCursor)
{
    {
        SCOPED_TRACE("reset");
        const std::shared_ptr<TestScreen> screen = ScreenOnAPath();
        screen->Reset();
        EXPECT_FALSE(Confinement().has_value());
        EXPECT_FALSE(screen->IsCursorPathRunning());
        const std::size_t warps = Window().Warps().size();
        mApp.Step(100);
        EXPECT_FALSE(Confinement().has_value());
        EXPECT_EQ(Window().Warps().size(), warps);
        mApp.RemoveScreen(screen.get());
    }
    {
        SCOPED_TRACE("removal");
        const std::shared_ptr<TestScreen> screen = ScreenOnAPath();
        mApp.RemoveScreen(screen.get());
        EXPECT_FALSE(Confinement().has_value());
        EXPECT_FALSE(screen->IsCursorPathRunning());
    }
    {
        SCOPED_TRACE("destruction");
        std::shared_ptr<TestScreen> screen = MakeTestScreen();
        screen->StartCursorPath(std::make_shared<LinePath>(1.0f, LumeVector2(1.0f, 1.0f)), 1.0f);
        screen->SetCursorPosition(5.0f, 5.0f, true);
        ASSERT_TRUE(Confinement().has_value());
        screen.reset();
        EXPECT_FALSE(Confinement().has_value());
    }
}

} // namespace
} // namespace Lume::Testing
