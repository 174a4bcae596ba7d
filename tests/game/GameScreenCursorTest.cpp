// A game screen steering the system cursor: the stretch of game points into
// the window, the warp and the one-point confinement the headless window
// records, and a path that always lets the cursor go again.
#include "game/TestScreen.h"

#include "app/LumeAppBase.h"
#include "graphics/DisplayStretch.h"
#include "platform/HeadlessWindow.h"
#include "scene/Path.h"

#include <gtest/gtest.h>

namespace Lume::Testing {
namespace {

using Platform::WindowPoint;

struct StretchCase {
    const char* name;
    bool nativeSize;
    float clientWidth;
    float clientHeight;
    float gameX;
    float gameY;
    float windowX;
    float windowY;
};

const StretchCase kStretchCases[] = {
    {"same aspect, twice the size", false, 2048, 1536, 512, 384, 1024, 768},
    {"same aspect, a corner", false, 2048, 1536, 1000, 10, 2000, 20},
    {"wider: centred horizontally", false, 1920, 1080, 512, 384, 960, 540},
    {"wider: the left edge lies after the border", false, 1920, 1080, 0, 0, 240, 0},
    {"taller: centred vertically", false, 1024, 1024, 512, 384, 512, 512},
    {"taller: the top edge lies below the border", false, 1024, 1024, 0, 0, 0, 128},
    {"native size is never converted", true, 1920, 1080, 512, 384, 512, 384},
    {"no client area: left as it is", false, 0, 0, 30, 40, 30, 40},
};

TEST(DisplayStretchTest, GamePointsLandWhereTheStretchedFrameShowsThem)
{
    for (const StretchCase& c : kStretchCases) {
        SCOPED_TRACE(c.name);
        DisplayStretch stretch;
        stretch.nativeSize = c.nativeSize;
        stretch.clientWidth = c.clientWidth;
        stretch.clientHeight = c.clientHeight;
        const StretchedPoint point = GameToWindow(stretch, c.gameX, c.gameY);
        EXPECT_FLOAT_EQ(point.x, c.windowX);
        EXPECT_FLOAT_EQ(point.y, c.windowY);
    }
}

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
        EXPECT_TRUE(mApp.mbCursorDriven);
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

    mApp.mbNativeSize = true;
    screen->SetCursorPosition(512.0f, 384.0f, false);
    EXPECT_EQ(LastWarp(), (WindowPoint{512, 384}));
}

TEST_F(GameScreenCursorTest, APathMovesTheLockedCursorAndLetsItGoWhenItEnds)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step();
    screen->StartCursorPath(std::make_shared<LinePath>(1.0f, LumeVector2(100.0f, 50.0f)), 1.0f);
    EXPECT_TRUE(mApp.mbCursorDriven);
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
    EXPECT_FALSE(mApp.mbCursorDriven);
    EXPECT_FALSE(screen->IsCursorPathRunning());
    EXPECT_TRUE(screen->GetTrackedCommands().empty());

    // A second path replaces the first at once.
    screen->StartCursorPath(std::make_shared<LinePath>(1.0f, LumeVector2(10.0f, 10.0f)), 1.0f);
    screen->StartCursorPath(std::make_shared<LinePath>(2.0f, LumeVector2(20.0f, 20.0f)), 2.0f);
    EXPECT_EQ(screen->GetTrackedCommands().size(), 1u);
    mApp.Step(150);
    EXPECT_TRUE(mApp.mbCursorDriven);
    mApp.Step(51);
    EXPECT_FALSE(mApp.mbCursorDriven);
    EXPECT_FALSE(Confinement().has_value());
}

TEST_F(GameScreenCursorTest, AResetARemovalOrTheEndOfTheScreenMidPathReleasesTheCursor)
{
    {
        SCOPED_TRACE("reset");
        const std::shared_ptr<TestScreen> screen = ScreenOnAPath();
        screen->Reset();
        EXPECT_FALSE(Confinement().has_value());
        EXPECT_FALSE(mApp.mbCursorDriven);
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
        EXPECT_FALSE(mApp.mbCursorDriven);
    }
    {
        SCOPED_TRACE("destruction");
        std::shared_ptr<TestScreen> screen = MakeTestScreen();
        screen->StartCursorPath(std::make_shared<LinePath>(1.0f, LumeVector2(1.0f, 1.0f)), 1.0f);
        screen->SetCursorPosition(5.0f, 5.0f, true);
        ASSERT_TRUE(Confinement().has_value());
        screen.reset();
        EXPECT_FALSE(Confinement().has_value());
        EXPECT_FALSE(mApp.mbCursorDriven);
    }
}

} // namespace
} // namespace Lume::Testing
