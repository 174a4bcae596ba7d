/*
 * Checks the manager's frame cycle: which widgets are updated and drawn, in which order, and what
 * state is left afterwards. Two widgets filled with plain colours are drawn into an image in
 * memory, so their place can be read back from single pixels and their draws counted. The later
 * tests use recording widgets to follow deferred overlays and the lock on a display surface.
 * DrawScreen clears the dirty flags of what it draws, so a second call needs a fresh MarkDirty to
 * draw again.
 */
#include "widgets/WidgetManager.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/Widget.h"

#include "WidgetTestSupport.h"
#include "graphics/DisplayFixture.h"

#include <climits>

#include <gtest/gtest.h>

namespace Lume {
namespace {

// Fills itself from (0, 0) in its own coordinates. The manager has to shift the graphics to the
// widget's position for the colour to land in the right place.
class PaintedWidget final : public Widget {
public:
    explicit PaintedWidget(uint32_t colour) : mColour(colour) {}
    void Update() override { ++mUpdates; }
    void UpdateFrames(float frames) override { mFraction = frames; }
    void Draw(Graphics* g) override
    {
        ++mDraws;
        g->SetColor(Color(mColour));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    uint32_t mColour;
    int mUpdates = 0;
    int mDraws = 0;
    float mFraction = 0.0f;
};

class WidgetManagerTest : public ::testing::Test {
protected:
    // No clean-up is needed. The widgets are declared after the manager, so they are destroyed
    // first, and a destroyed widget leaves its manager.
    WidgetManagerTest()
    {
        mScreen.Create(40, 30);
        mManager.mImage = &mScreen;
        mManager.Resize(TRect<int>(0, 0, 40, 30), TRect<int>(0, 0, 40, 30));
        mLeft.Resize(0, 0, 10, 10);
        mRight.Resize(20, 5, 10, 10);
        mManager.AddWidget(&mLeft);
        mManager.AddWidget(&mRight);
    }
    // Rows are 40 pixels long, the width given to Create, so (25, 10) is entry 10 * 40 + 25 = 425.
    uint32_t Pixel(int x, int y) { return mScreen.GetBits()[y * 40 + x]; }

    MemoryImage mScreen{nullptr};
    WidgetManager mManager{nullptr};
    PaintedWidget mLeft{0xFFFF0000};
    PaintedWidget mRight{0xFF00FF00};
};

TEST_F(WidgetManagerTest, DrawsOnlyDirtyVisibleWidgetsAtTheirPlace)
{
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(25, 10), 0xFF00FF00u);
    EXPECT_FALSE(mManager.DrawScreen()) << "nothing is dirty any more";

    // The hidden widget is skipped by the next draw and keeps its dirty flag, so its change is not
    // lost. It is drawn once it is visible again.
    mRight.SetVisible(false);
    mLeft.MarkDirty();
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(mLeft.mDraws, 2);
    EXPECT_EQ(mRight.mDraws, 1);
    EXPECT_TRUE(mRight.mDirty) << "an invisible widget keeps its dirty flag";

    mManager.MarkAllDirty();
    mRight.SetVisible(true);
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(mLeft.mDraws, 3);
    EXPECT_EQ(mRight.mDraws, 2);
}

TEST_F(WidgetManagerTest, UpdatesReachEveryWidget)
{
    // As after a drawn frame: only a widget that was clean spreads its change.
    mManager.DrawScreen();
    // UpdateFrame returns whether something is dirty. The manager's own flag is cleared by hand so
    // that the first result depends on the updates alone.
    mManager.mDirty = false;
    EXPECT_FALSE(mManager.UpdateFrame());
    EXPECT_EQ(mLeft.mUpdates, 1);
    EXPECT_EQ(mRight.mUpdates, 1);
    mManager.UpdateFrameFraction(0.5f);
    EXPECT_EQ(mRight.mFraction, 0.5f);
    mLeft.MarkDirty();
    EXPECT_TRUE(mManager.UpdateFrame());
}

TEST_F(WidgetManagerTest, ResizeCentresTheScreenRectangle)
{
    mManager.Resize(TRect<int>(-32, 0, 1088, 768), TRect<int>(0, 0, 1088, 768));
    // The negative margin is taken off on both sides: 1088 - 2 * 32 = 1024.
    EXPECT_EQ(mManager.mWidth, 1024);
    EXPECT_EQ(mManager.mHeight, 768);
}

TEST_F(WidgetManagerTest, ADeletedWidgetLeavesTheManager)
{
    {
        // The end of the block destroys the widget without a RemoveWidget call. A pointer left in
        // the list would be used by the next draw.
        PaintedWidget temporary(0xFF0000FF);
        mManager.AddWidget(&temporary);
        EXPECT_EQ(mManager.mWidgets.size(), 3u);
    }
    EXPECT_EQ(mManager.mWidgets.size(), 2u);
}

TEST(WidgetManagerOverlays, DrawInPriorityOrderBeforeContainersOfHigherPriority)
{
    Testing::Log log;
    MemoryImage screen(nullptr);
    screen.Create(10, 10);
    WidgetManager manager(nullptr);
    manager.mImage = &screen;
    manager.Resize(TRect<int>(0, 0, 10, 10), TRect<int>(0, 0, 10, 10));
    Testing::RecordingWidget a("a", log, 0, 0, 5, 5), b("b", log, 0, 0, 5, 5), c("c", log, 0, 0, 5, 5),
        d("d", log, 0, 0, 5, 5), e("e", log, 0, 0, 5, 5);
    // Overlays are asked for during the draw and held back. Before a container of higher priority
    // is drawn, the waiting overlays below it come out: the two at 2 before d at 3, then the one
    // at 5 before e at 10. Equal priorities keep the order in which they were asked for.
    a.mOnDraw = [&](Graphics*) { a.DeferOverlay(5); };
    b.mOnDraw = [&](Graphics*) { b.DeferOverlay(2); };
    c.mOnDraw = [&](Graphics*) { c.DeferOverlay(2); };
    d.mPriority = 3;
    e.mPriority = 10;
    for (Testing::RecordingWidget* widget : {&a, &b, &c, &d, &e}) {
        widget->mLogDraws = true;
        manager.AddWidget(widget);
    }
    log.clear();
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (Testing::Log{"a draw", "b draw", "c draw", "b overlay 2", "c overlay 2", "d draw",
                                 "a overlay 5", "e draw"}));
    EXPECT_TRUE(manager.mDeferredOverlayWidgets.empty());
    // INT_MAX stands for no overlay waiting, so it must be restored after each frame.
    EXPECT_EQ(manager.mMinDeferredOverlayPriority, INT_MAX);
    EXPECT_EQ(manager.mCurrentG, nullptr);

    // With nothing dirty nothing is drawn, and overlays left from before are dropped.
    log.clear();
    manager.DeferOverlay(&a, 1);
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager.mDeferredOverlayWidgets.empty());
    manager.RemoveAllWidgets();
}

TEST(WidgetManagerSurface, DrawScreenHoldsTheSurfaceLockWhileDrawing)
{
    Lume::Test::DisplayFixture fixture(16, 16);
    ASSERT_EQ(fixture.InitWindowed(Lume::Test::Format::F8888), DDInterface::RESULT_OK);
    const std::unique_ptr<DDImage> screen = fixture.MakeFilledImage(16, 16, 0xFF000000);
    WidgetManager manager(nullptr);
    manager.mImage = screen.get();
    manager.Resize(TRect<int>(0, 0, 16, 16), TRect<int>(0, 0, 16, 16));
    Testing::Log log;
    Testing::RecordingWidget widget("w", log, 0, 0, 8, 8);
    // Starts at -1 so that the check also fails if the widget is never drawn.
    int lockCountWhileDrawing = -1;
    widget.mOnDraw = [&](Graphics*) { lockCountWhileDrawing = screen->mLockCount; };
    manager.AddWidget(&widget);
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(lockCountWhileDrawing, 1);
    // The lock must be given back after the frame, so the count returns to 0.
    EXPECT_EQ(screen->mLockCount, 0);
    manager.RemoveWidget(&widget);
}

} // namespace
} // namespace Lume
