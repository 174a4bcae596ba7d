/*
 * Exercises the widget tree as a whole: child order, attaching and detaching, hit search, update
 * and draw traversal, the spread of dirty marks, focus and lifetime. Recording widgets write each
 * notification into a shared log, and the tests compare that log, or the dirty flags, with the
 * exact expected sequence. Setup steps therefore end by clearing the log or the flags, so that
 * only the call under test shows. In the fixture tests, widgets put into the manager are taken out
 * again before the test ends, because they are destroyed before the fixture's manager.
 */
#include "widgets/WidgetManager.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include "WidgetTestSupport.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::Log;
using Testing::RecordingHost;
using Testing::RecordingWidget;

// Gives the names in list order, which is bottom to top. The cast is unchecked, so the container
// may hold nothing but RecordingWidgets.
std::vector<std::string> Names(const WidgetContainer& container)
{
    std::vector<std::string> names;
    for (const Widget* child : container.mWidgets)
        names.push_back(static_cast<const RecordingWidget*>(child)->mName);
    return names;
}

class WidgetTreeTest : public ::testing::Test {
protected:
    WidgetTreeTest() { mManager.Resize(TRect<int>(0, 0, 100, 100), TRect<int>(0, 0, 100, 100)); }

    // Leaves every widget of the tree clean, as after a drawn frame.
    void ClearDirty(WidgetContainer& container)
    {
        // The flag is written directly, down the whole subtree, so no setter can spread or log
        // anything while the tree is being reset.
        container.mDirty = false;
        for (Widget* child : container.mWidgets)
            ClearDirty(*child);
    }

    // Declared before the manager and in the base class, so the log outlives the widgets that
    // derived fixtures and test bodies connect to it.
    Log mLog;
    WidgetManager mManager{nullptr};
};

TEST_F(WidgetTreeTest, ChildListStaysInZOrderThroughInsertsAndReorders)
{
    RecordingWidget first("first", mLog), second("second", mLog), third("third", mLog);
    first.mZOrder = 0;
    second.mZOrder = 5;
    third.mZOrder = 0;
    WidgetContainer panel;
    for (Widget* widget : {&first, &second, &third})
        panel.AddWidget(widget);
    // A new child goes behind none of its equals: third, with z-order 0, lands after first but
    // before second, which has 5.
    EXPECT_EQ(Names(panel), (std::vector<std::string>{"first", "third", "second"}));
    for (Widget* widget : {&first, &second, &third})
        panel.RemoveWidget(widget);

    RecordingWidget zero("0", mLog), fiveA("5a", mLog), fiveB("5b", mLog), nine("9", mLog), stranger("x", mLog);
    fiveA.mZOrder = fiveB.mZOrder = 5;
    nine.mZOrder = 9;
    for (Widget* widget : {&zero, &fiveA, &fiveB, &nine})
        mManager.AddWidget(widget);
    ClearDirty(mManager);
    mLog.clear();

    struct Step {
        const char* what;
        std::function<void()> reorder;
        std::vector<std::string> order;
        // Says whether one order notification is expected, not whether the list differs: placing
        // zero in front of a stranger leaves the order as it was and still logs once.
        bool orderChanged;
    };
    // The steps run on the same manager, so each expected order builds on the one before. Moves
    // stay inside a group of equal z-order: sent to the back, 5b passes 5a but not 0. A stranger
    // as the reference sends the widget to the front of its own group, while a stranger as the
    // widget to move changes nothing.
    const Step steps[] = {
        {"to back", [&] { mManager.BringToBack(&fiveB); }, {"0", "5b", "5a", "9"}, true},
        {"to front", [&] { mManager.BringToFront(&fiveB); }, {"0", "5a", "5b", "9"}, true},
        {"behind", [&] { mManager.PlaceBehind(&fiveB, &fiveA); }, {"0", "5b", "5a", "9"}, true},
        {"in front", [&] { mManager.PlaceInFront(&fiveB, &fiveA); }, {"0", "5a", "5b", "9"}, true},
        {"behind a stranger", [&] { mManager.PlaceBehind(&fiveA, &stranger); }, {"0", "5b", "5a", "9"}, true},
        {"in front of a stranger", [&] { mManager.PlaceInFront(&zero, &stranger); }, {"0", "5b", "5a", "9"}, true},
        {"a stranger to front", [&] { mManager.BringToFront(&stranger); }, {"0", "5b", "5a", "9"}, false},
        {"a stranger behind", [&] { mManager.PlaceBehind(&stranger, &zero); }, {"0", "5b", "5a", "9"}, false},
        {"added twice", [&] { mManager.AddWidget(&zero); }, {"0", "5b", "5a", "9"}, false},
        {"a stranger removed", [&] { mManager.RemoveWidget(&stranger); }, {"0", "5b", "5a", "9"}, false},
    };
    for (const Step& step : steps) {
        mLog.clear();
        step.reorder();
        EXPECT_EQ(Names(mManager), step.order) << step.what;
        EXPECT_EQ(mLog.size(), step.orderChanged ? 1u : 0u) << step.what;
        // Reordering by itself marks no widget and not the manager; the flags were cleared once
        // before the loop and must stay so through all steps.
        EXPECT_FALSE(mManager.mDirty || zero.mDirty || fiveA.mDirty || fiveB.mDirty || nine.mDirty) << step.what;
    }
    for (Widget* widget : {&zero, &fiveA, &fiveB, &nine})
        mManager.RemoveWidget(widget);
}

TEST_F(WidgetTreeTest, ADetachedContainerOnlyLinksUntilItIsAttached)
{
    RecordingWidget panel("panel", mLog), child("child", mLog), grandchild("grandchild", mLog);
    panel.AddWidget(&child);
    child.AddWidget(&grandchild);
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(grandchild.mParent, &child);
    EXPECT_EQ(grandchild.mWidgetManager, nullptr);

    mManager.AddWidget(&panel);
    // On attaching, a parent hears of it before its children, and each widget hears of it once.
    EXPECT_EQ(mLog, (Log{"panel added", "child added", "grandchild added"}));
    EXPECT_EQ(grandchild.mWidgetManager, &mManager);
    EXPECT_TRUE(panel.mDirty && mManager.mDirty);

    // Leaving: the deepest first, each nested widget again from its ancestors.
    mLog.clear();
    mManager.RemoveWidget(&panel);
    // Three rounds: grandchild alone, then child with grandchild, then panel with both. A removal
    // handler can thus run more than once in a single detach, three times for the grandchild here.
    EXPECT_EQ(mLog, (Log{"grandchild removed", "child removed", "grandchild removed", "panel removed",
                         "child removed", "grandchild removed"}));
    EXPECT_EQ(grandchild.mWidgetManager, nullptr);
    EXPECT_EQ(panel.mParent, nullptr);
    EXPECT_EQ(grandchild.mParent, &child) << "the subtree stays linked";
}

TEST_F(WidgetTreeTest, RemoveAllWidgetsDestroysGrandchildrenBeforeTheirParent)
{
    RecordingWidget panel("panel", mLog);
    auto* child = new RecordingWidget("child", mLog);
    auto* grandchild = new RecordingWidget("grandchild", mLog);
    auto* sibling = new RecordingWidget("sibling", mLog);
    for (RecordingWidget* widget : {child, grandchild, sibling})
        widget->mLogDestruction = true;
    child->AddWidget(grandchild);
    panel.AddWidget(child);
    panel.AddWidget(sibling);
    mManager.AddWidget(&panel);
    mLog.clear();

    // With both arguments true the call also deletes the widgets, which is why they are made with
    // new and not deleted here. One child is finished with its whole subtree before the next is
    // touched, so sibling is removed only after child is destroyed. The panel itself lives on the
    // stack and is left alone.
    panel.RemoveAllWidgets(true, true);
    EXPECT_EQ(mLog, (Log{"grandchild removed", "child removed", "grandchild removed", "grandchild destroyed",
                         "child destroyed", "sibling removed", "sibling destroyed"}));
    EXPECT_TRUE(panel.mWidgets.empty());
    mManager.RemoveWidget(&panel);
}

TEST_F(WidgetTreeTest, ClickCodesDecodeIntoButtonAndClicks)
{
    RecordingWidget widget("w", mLog);
    int callbacks = 0;
    widget.mClickCallback = [&](Widget* clicked) {
        EXPECT_EQ(clicked, &widget);
        ++callbacks;
    };
    struct Case {
        int code;
        const char* down;
        bool callsBack;
    };
    // The sign picks the button and the size the number of clicks: -2 is button 1 clicked twice.
    // Code 3 is the exception, button 2 clicked once, and 0 gives button 0 with no clicks. The
    // click callback runs for button 0 alone, even with zero clicks.
    for (const Case test : {Case{1, "w down 3,4 0 1", true}, Case{2, "w down 3,4 0 2", true},
                            Case{-1, "w down 3,4 1 1", false}, Case{-2, "w down 3,4 1 2", false},
                            Case{3, "w down 3,4 2 1", false}, Case{0, "w down 3,4 0 0", true}}) {
        mLog.clear();
        callbacks = 0;
        widget.MouseDownByClickCount(3, 4, test.code);
        widget.MouseUpByClickCount(3, 4, test.code);
        std::string up = test.down;
        // Turns "w down 3,4 0 1" into "w up 3,4 0 1". The offset 2 holds only because the widget's
        // name has one letter.
        up.replace(2, 4, "up");
        EXPECT_EQ(mLog, (Log{test.down, "w upat 3,4", up})) << test.code;
        EXPECT_EQ(callbacks, test.callsBack ? 1 : 0) << test.code;
    }
}

class HitSearchTest : public WidgetTreeTest {
protected:
    HitSearchTest()
    {
        mManager.AddWidget(&mBottom);
        mManager.AddWidget(&mPanel);
        mPanel.AddWidget(&mChild);
    }
    // The member widgets are destroyed before the base fixture's manager, so they have to leave it
    // here.
    ~HitSearchTest() override
    {
        mManager.RemoveWidget(&mPanel);
        mManager.RemoveWidget(&mBottom);
    }

    // Returns the name and the point relative to the widget found, as in "child 9,9", or "none"
    // when the search gives null.
    std::string Hit(int x, int y)
    {
        int widgetX = -1;
        int widgetY = -1;
        Widget* widget = mManager.GetWidgetAt(x, y, &widgetX, &widgetY);
        if (widget == nullptr)
            return "none";
        return static_cast<RecordingWidget*>(widget)->mName + " " + std::to_string(widgetX) + "," +
               std::to_string(widgetY);
    }

    RecordingWidget mBottom{"bottom", mLog, 0, 0, 100, 100};
    RecordingWidget mPanel{"panel", mLog, 10, 10, 50, 50};
    // Covers [25, 35) of the manager on both axes.
    RecordingWidget mChild{"child", mLog, 15, 15, 10, 10};
};

TEST_F(HitSearchTest, FindsTheTopMostWidgetThatTakesTheMouse)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int x, y;
        const char* expected;
    };
    // Rectangles are half open: the child covers 25 to 34, so 34 gives 34 - 25 = 9 and 35 falls
    // through to the panel. A disabled container takes its children out of the search, while a
    // mouse-invisible one takes out only itself. An inset of 5 moves the panel's sensitive edge
    // from 10 to 15, yet points are still measured from 10, so 16 gives 6.
    const Case cases[] = {
        {"inside the child, relative to it", [] {}, 34, 34, "child 9,9"},
        {"right and bottom edges are outside", [] {}, 35, 35, "panel 25,25"},
        {"the panel's own right edge", [] {}, 60, 30, "bottom 60,30"},
        {"hidden", [&] { mChild.mVisible = false; }, 30, 30, "panel 20,20"},
        {"hidden but hit when hidden", [&] { mChild.mVisible = false; mChild.SetHitWhenHidden(true); }, 30, 30,
         "child 5,5"},
        {"a disabled subtree", [&] { mPanel.mDisabled = true; }, 30, 30, "bottom 30,30"},
        {"mouse invisible: children still hit", [&] { mPanel.mMouseVisible = false; }, 30, 30, "child 5,5"},
        {"mouse invisible: the widget is not", [&] { mPanel.mMouseVisible = false; }, 50, 50, "bottom 50,50"},
        {"HitTest refuses", [&] { mChild.mHit = false; }, 30, 30, "panel 20,20"},
        {"inset on the left", [&] { mPanel.mMouseInsetLeft = 5; }, 13, 40, "bottom 13,40"},
        {"inside the inset", [&] { mPanel.mMouseInsetLeft = 5; }, 16, 40, "panel 6,30"},
        {"exclusive mode passes over unflagged widgets", [&] {
             // Neither panel nor child carries the exclusive flag, so the search goes past both to
             // the flagged widget at the bottom.
             mManager.mExclusiveHitMode = true;
             mBottom.mIsExclusiveHitTarget = true;
         }, 30, 30, "bottom 30,30"},
        {"the modal widget and what is inside it", [&] { mManager.PushModalWidget(&mPanel); }, 30, 30, "child 5,5"},
        {"below the modal widget", [&] { mManager.PushModalWidget(&mPanel); }, 80, 80, "none"},
        {"below a modal widget with open masks", [&] { mManager.PushModalWidget(&mPanel, WidgetFlagsMod{}); }, 80,
         80, "bottom 80,80"},
        {"a container's masks take the mouse from its subtree",
         [&] { mPanel.mWidgetFlagsMod.mRemoveFlags = WF_ALLOW_MOUSE; }, 30, 30, "bottom 30,30"},
    };
    for (const Case& test : cases) {
        test.setUp();
        EXPECT_EQ(Hit(test.x, test.y), test.expected) << test.what;
        // Undoes whatever any of the setups may have changed, so that the cases do not depend on
        // their order. A new case that touches another field needs its reset here too.
        mChild.mVisible = mPanel.mMouseVisible = mChild.mHit = true;
        mChild.SetHitWhenHidden(false);
        mPanel.mDisabled = mManager.mExclusiveHitMode = mBottom.mIsExclusiveHitTarget = false;
        mPanel.mMouseInsetLeft = 0;
        mPanel.mWidgetFlagsMod = {};
        mManager.PopModalWidget(&mPanel);
    }
}

TEST_F(HitSearchTest, HitTestGetsTheWidgetRelativePoint)
{
    // The inset rectangle is tested in the parent's coordinates, HitTest in the widget's.
    mChild.mMouseInsetTop = 7;
    EXPECT_EQ(mManager.GetWidgetAt(30, 31), &mPanel);
    // The child starts at y 25, so an inset of 7 begins at 32 and leaves out 31. The empty record
    // shows that HitTest is not even asked then.
    EXPECT_EQ(mChild.mLastHitTest, "");
    // Now the sensitive part begins at 25 + 6 = 31, and the point on that first row is accepted.
    mChild.mMouseInsetTop = 6;
    EXPECT_EQ(mManager.GetWidgetAt(30, 31), &mChild);
    EXPECT_EQ(mChild.mLastHitTest, "5,6");
}

TEST_F(WidgetTreeTest, UpdateTraversalSurvivesChangesMadeByTheWidgets)
{
    RecordingWidget a("a", mLog), b("b", mLog), c("c", mLog);
    for (RecordingWidget* widget : {&a, &b, &c}) {
        widget->mLogUpdates = true;
        mManager.AddWidget(widget);
    }
    mLog.clear();
    // Moves the widget to the end of the list while the manager is walking it. The same pass must
    // neither skip b nor update a again.
    a.mOnUpdate = [&] { mManager.BringToFront(&a); };
    mManager.UpdateFrame();
    EXPECT_EQ(mLog, (Log{"a update", "a order", "b update", "c update"})) << "moved to the end: updated once";
    EXPECT_EQ(mManager.mUpdateCnt, 1) << "the manager never updates itself";

    mLog.clear();
    a.mOnUpdate = nullptr;
    // The widget leaves the list during its own update, and the pass must still go on to c. The
    // order is now b, c, a because of the move in the first frame.
    b.mOnUpdate = [&] { mManager.RemoveWidget(&b); };
    mManager.UpdateFrame();
    EXPECT_EQ(mLog, (Log{"b update", "b removed", "c update", "a update"}));
    EXPECT_EQ(mManager.mUpdateCnt, 2);

    // Disabled widgets and their subtrees are not updated, nor are any without WF_UPDATE.
    mLog.clear();
    c.mDisabled = true;
    // Each remaining widget is held back by a different rule: c is disabled, and a loses WF_UPDATE
    // through its own modifier. b has already removed itself.
    a.mWidgetFlagsMod.mRemoveFlags = WF_UPDATE;
    mManager.UpdateFrame();
    mManager.UpdateFrameFraction(0.5f);
    EXPECT_TRUE(mLog.empty());
    mManager.RemoveWidget(&a);
    mManager.RemoveWidget(&c);
}

TEST_F(WidgetTreeTest, AnExceptionLeavesTheFlagWordsAsOnEntry)
{
    RecordingWidget panel("panel", mLog), thrower("thrower", mLog);
    // Both widgets carry modifiers so that the descent really alters the flag words; without them
    // there would be nothing to restore when the exception passes through.
    panel.mWidgetFlagsMod = WidgetFlagsMod{WF_MARK_DIRTY, WF_CLIP};
    thrower.mWidgetFlagsMod = WidgetFlagsMod{0, WF_ALLOW_MOUSE};
    panel.AddWidget(&thrower);
    mManager.AddWidget(&panel);
    thrower.mOnUpdate = [] { throw std::runtime_error("update"); };
    thrower.mOnDraw = [](Graphics*) { throw std::runtime_error("draw"); };

    // UpdateAll is called directly below, so the count that UpdateFrame would have raised to 1 is
    // set by hand.
    mManager.mUpdateCnt = 1;
    TraversalFlags flags{0x3D, 0x0D, false};
    EXPECT_THROW(panel.UpdateAll(flags), std::runtime_error);
    EXPECT_EQ(flags.mOverFlags, 0x3D);
    EXPECT_EQ(flags.mUnderFlags, 0x0D);
    MemoryImage image(nullptr);
    image.Create(4, 4);
    Graphics g(&image);
    // Drawing reuses the same flags object, so it starts from the words that the failed update had
    // to put back.
    EXPECT_THROW(panel.DrawAll(flags, &g), std::runtime_error);
    EXPECT_EQ(flags.mOverFlags, 0x3D);
    EXPECT_EQ(flags.mUnderFlags, 0x0D);
    mManager.RemoveWidget(&panel);
}

TEST_F(WidgetTreeTest, AnOpaqueWidgetMarksTheVisibleOverlappingWidgetsAboveIt)
{
    RecordingWidget below("below", mLog, 0, 0, 100, 100), marked("marked", mLog, 10, 10, 30, 30),
        over("over", mLog, 35, 35, 20, 20), apart("apart", mLog, 40, 0, 10, 10),
        hidden("hidden", mLog, 20, 20, 10, 10), touching("touching", mLog, 40, 10, 10, 10);
    hidden.mVisible = false;
    for (Widget* widget : {&below, &marked, &over, &apart, &hidden, &touching})
        mManager.AddWidget(widget);
    ClearDirty(mManager);

    // Marked covers 10 to 39 on both axes and over starts at 35, so they overlap and over must be
    // redrawn on top. Touching starts at x 40 and only shares an edge, which does not count. Below
    // stays clean because an opaque widget hides what lies under it.
    marked.MarkDirty();
    EXPECT_TRUE(mManager.mDirty && marked.mDirty && over.mDirty);
    EXPECT_FALSE(below.mDirty || apart.mDirty || hidden.mDirty || touching.mDirty);

    // Already dirty: nothing spreads again.
    over.mDirty = false;
    marked.MarkDirty();
    EXPECT_FALSE(over.mDirty);

    // A change to a nested widget climbs to its top-level widget.
    RecordingWidget nested("nested", mLog, 1, 1, 2, 2);
    marked.AddWidget(&nested);
    ClearDirty(mManager);
    nested.MarkDirty();
    EXPECT_TRUE(nested.mDirty && marked.mDirty && over.mDirty && mManager.mDirty);
    // Without arguments the widgets are only unlinked, not deleted; they live on the stack.
    mManager.RemoveAllWidgets();
    marked.RemoveWidget(&nested);
}

TEST_F(WidgetTreeTest, AnAlphaWidgetMarksDownToTheFirstOpaqueSiblingCoveringIt)
{
    struct Case {
        const char* what;
        TRect<int> alphaRect;
        std::vector<std::string> dirty;
    };
    // Marking goes down to the first opaque widget that covers the alpha widget. In the first case
    // that is cover, 5 to 44 around 10 to 29, so corner and base stay clean. In the second only 0
    // to 9 is visible: cover starts too late at 5, and corner fits exactly. Partial and above lie
    // clear of the alpha widget there but are dirty too; both overlap cover.
    const Case cases[] = {
        {"inside the cover", {10, 10, 20, 20}, {"cover", "shaped", "partial", "alpha", "above"}},
        // Off the top-left corner only the visible part has to be covered: the base stays clean.
        {"partly off screen", {-10, -10, 20, 20}, {"corner", "cover", "shaped", "partial", "alpha", "above"}},
    };
    for (const Case& test : cases) {
        RecordingWidget base("base", mLog, 0, 0, 100, 100), corner("corner", mLog, 0, 0, 10, 10),
            cover("cover", mLog, 5, 5, 40, 40), shaped("shaped", mLog, 0, 0, 12, 12),
            partial("partial", mLog, 25, 25, 10, 10), alpha("alpha", mLog), above("above", mLog, 28, 28, 10, 10);
        // Shaped covers the visible part in the second case, but with transparencies it cannot end
        // the search, since what lies below shows through.
        shaped.mHasTransparencies = true;
        alpha.mHasAlpha = true;
        alpha.Resize(test.alphaRect);
        for (Widget* widget : {&base, &corner, &cover, &shaped, &partial, &alpha, &above})
            mManager.AddWidget(widget);
        ClearDirty(mManager);
        alpha.MarkDirty();
        // Collected in list order, so the expected names must be given from bottom to top.
        std::vector<std::string> dirty;
        for (const Widget* widget : mManager.mWidgets)
            if (widget->mDirty)
                dirty.push_back(static_cast<const RecordingWidget*>(widget)->mName);
        EXPECT_EQ(dirty, test.dirty) << test.what;
        mManager.RemoveAllWidgets();
    }
}

TEST_F(WidgetTreeTest, SettersWithCurrentValuesMarkNothing)
{
    RecordingWidget widget("w", mLog, 10, 10, 20, 20);
    mManager.AddWidget(&widget);
    ClearDirty(mManager);
    widget.Resize(10, 10, 20, 20);
    widget.Move(10, 10);
    widget.SetVisible(true);
    widget.SetDisabled(false);
    EXPECT_FALSE(widget.mDirty || mManager.mDirty);
    // One pixel of change is enough to mark the widget, which shows that the check above could
    // have failed.
    widget.Move(11, 10);
    EXPECT_TRUE(widget.mDirty && mManager.mDirty);
    mManager.RemoveWidget(&widget);
}

TEST_F(WidgetTreeTest, TabMovesTheFocusBetweenNeighbours)
{
    RecordingWidget a("a", mLog), b("b", mLog), c("c", mLog);
    for (RecordingWidget* widget : {&a, &b, &c})
        mManager.AddWidget(widget);
    a.mTabNext = &b;
    a.mTabPrev = &c;
    mManager.SetFocus(&a);
    mManager.KeyDown(9);
    EXPECT_EQ(mManager.mFocusWidget, &b);
    mManager.SetFocus(&a);
    // Key 16 goes down first and is not released, so the 9 that follows takes mTabPrev instead of
    // mTabNext. The focus was put back on a because only a has neighbours set.
    mManager.KeyDown(16);
    mManager.KeyDown(9);
    EXPECT_EQ(mManager.mFocusWidget, &c);
    EXPECT_TRUE(c.mHasFocus);
    EXPECT_FALSE(a.mHasFocus);
    mManager.RemoveAllWidgets();
}

// Pointers that can be reset let the test destroy parents while their children, plain locals, live
// on.
TEST(WidgetTreeLifetime, ContainersAndManagersMayDieBeforeTheirChildren)
{
    Log log;
    auto manager = std::make_unique<WidgetManager>(nullptr);
    auto attachedPanel = std::make_unique<RecordingWidget>("attached", log);
    auto detachedPanel = std::make_unique<RecordingWidget>("detached", log);
    RecordingWidget attachedChild("a", log), detachedChild("d", log);
    manager->AddWidget(attachedPanel.get());
    attachedPanel->AddWidget(&attachedChild);
    detachedPanel->AddWidget(&detachedChild);
    // The panel dies while still in the manager's list and with a child inside. The child must
    // lose both its parent and its manager pointer, or it would point at destroyed objects.
    attachedPanel.reset();
    detachedPanel.reset();
    EXPECT_EQ(attachedChild.mParent, nullptr);
    EXPECT_EQ(attachedChild.mWidgetManager, nullptr);
    EXPECT_EQ(detachedChild.mParent, nullptr);

    RecordingWidget top("top", log), nested("nested", log);
    manager->AddWidget(&top);
    top.AddWidget(&nested);
    log.clear();
    // Direct children lose their parent, and the whole subtree loses its manager pointer, but the
    // link between top and nested is kept. Unlike RemoveWidget, this notifies nobody.
    manager.reset();
    EXPECT_TRUE(log.empty()) << "no notifications";
    EXPECT_EQ(top.mParent, nullptr);
    EXPECT_EQ(top.mWidgetManager, nullptr);
    EXPECT_EQ(nested.mWidgetManager, nullptr);
    EXPECT_EQ(nested.mParent, &top);
}

TEST(WidgetHostUse, HandCursorAndDrawingFlagsComeFromTheHost)
{
    Log log;
    RecordingHost host;
    WidgetManager manager(&host);
    manager.Resize(TRect<int>(0, 0, 100, 100), TRect<int>(0, 0, 100, 100));
    RecordingWidget hand("hand", log, 0, 0, 50, 50), plain("plain", log, 50, 0, 50, 50);
    hand.SetShowHandCursor(true);
    manager.AddWidget(&hand);
    manager.AddWidget(&plain);
    manager.MouseMove(10, 10);
    manager.MouseMove(60, 10);
    // Stays inside the plain widget, so the host is not told again: entering hand gave 1, entering
    // plain gave 0, and this move adds nothing.
    manager.MouseMove(70, 10);
    EXPECT_EQ(host.mCursors, (std::vector<int>{1, 0}));
    manager.RemoveAllWidgets();

    // Without a host nothing is asked.
    WidgetManager hostless(nullptr);
    // The hand widget could be added here because the first manager has just let go of it. Both
    // the mouse move and the direct cursor call must cope with a null host.
    hostless.AddWidget(&hand);
    hostless.MouseMove(10, 10);
    hand.SetHandCursor(true);
    hostless.RemoveWidget(&hand);
}

} // namespace
} // namespace Lume
