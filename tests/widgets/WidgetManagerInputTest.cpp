/*
 * Drives the manager's mouse, key, focus, modal and popup handling and compares the calls that
 * reach the widgets, in order. The fixture lays a 20 x 20 front widget at (40, 40) over a back
 * widget that fills the 100 x 100 screen, so a point such as (45, 45) hits the front and (5, 5)
 * the back. Both write to one shared log, which makes the order between widgets testable. Tests
 * clear that log after their setup steps, and also read the manager's own fields for the state
 * that no widget hears about.
 */
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
namespace {

// The overrides write to the log and do not call the base class, so a logged event has no further
// effect through the widget itself. The log is held by reference and must outlive the widget.
class LoggingWidget final : public Widget {
public:
    LoggingWidget(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
    void MouseDownByClickCount(int x, int y, int code) override { Log("down", x, y, code); }
    void MouseUpByClickCount(int x, int y, int code) override { Log("up", x, y, code); }
    void MouseDrag(int x, int y) override { Log("drag", x, y, 0); }
    void MouseEnter() override { mLog.push_back(mName + " enter"); }
    void MouseLeave() override { mLog.push_back(mName + " leave"); }
    void MouseWheel(int delta) override { mLog.push_back(mName + " wheel " + std::to_string(delta)); }
    void KeyDown(int key) override { mLog.push_back(mName + " keydown " + std::to_string(key)); }
    void KeyUp(int key) override { mLog.push_back(mName + " keyup " + std::to_string(key)); }
    void GotFocus() override { mLog.push_back(mName + " gotfocus"); }
    void LostFocus() override { mLog.push_back(mName + " lostfocus"); }

private:
    // A code of 0 is left out of the entry. Drags pass 0 because they carry no button, giving
    // "front drag 50,50" against "front down 5,5 1".
    void Log(const char* what, int x, int y, int code)
    {
        mLog.push_back(mName + " " + what + " " + std::to_string(x) + "," + std::to_string(y) +
                       (code != 0 ? " " + std::to_string(code) : ""));
    }

    std::string mName;
    std::vector<std::string>& mLog;
};

class WidgetManagerInputTest : public ::testing::Test {
protected:
    // The front widget is added last, which puts it on top where the two overlap.
    WidgetManagerInputTest()
    {
        mManager.Resize(TRect<int>(0, 0, 100, 100), TRect<int>(0, 0, 100, 100));
        mBack.Resize(0, 0, 100, 100);
        mFront.Resize(40, 40, 20, 20);
        mManager.AddWidget(&mBack);
        mManager.AddWidget(&mFront);
    }
    // This body runs before any member is destroyed, so the widgets leave while the log and the
    // manager still exist. Some tests have removed mFront already, so the removal is then
    // repeated.
    ~WidgetManagerInputTest() override
    {
        mManager.RemoveWidget(&mFront);
        mManager.RemoveWidget(&mBack);
    }

    // Entries that name the widget.
    std::vector<std::string> Of(const std::string& name) const
    {
        // The space after the name is part of the match, so a name that merely begins with the
        // same letters is not picked up.
        std::vector<std::string> found;
        for (const std::string& entry : mLog)
            if (entry.compare(0, name.size() + 1, name + " ") == 0)
                found.push_back(entry);
        return found;
    }

    std::vector<std::string> mLog;
    WidgetManager mManager{nullptr};
    LoggingWidget mBack{"back", mLog};
    LoggingWidget mFront{"front", mLog};
};

TEST(WidgetManagerMapping, MapsWindowPointsIntoTheScreenRectangle)
{
    WidgetManager manager(nullptr);
    // A 1024 x 768 game letterboxed at (10, 20) in a 2048 x 1536 window.
    manager.Resize(TRect<int>(10, 20, 1024, 768), TRect<int>(0, 0, 2048, 1536));
    // The margin counts on both sides: 1024 + 2 * 10 = 1044 and 768 + 2 * 20 = 808.
    EXPECT_EQ(manager.mWidth, 1044);
    EXPECT_EQ(manager.mHeight, 808);
    struct Case {
        int x, y, mappedX, mappedY;
    };
    // The window is twice the game's size, so points are halved and then moved by (10, 20). Halves
    // are cut towards zero: 2047 gives 1023 + 10 = 1033, and -3 gives -1 + 10 = 9, where rounding
    // down would give 8.
    for (const Case test :
         {Case{0, 0, 10, 20}, Case{2047, 1535, 1033, 787}, Case{-3, -3, 9, 19}, Case{1, 1, 10, 20}}) {
        int x = test.x;
        int y = test.y;
        manager.MapMousePoint(x, y);
        EXPECT_EQ(std::pair(x, y), std::pair(test.mappedX, test.mappedY)) << test.x << "," << test.y;
    }
}

TEST_F(WidgetManagerInputTest, PressGoesToTheTopWidgetWhichHoldsTheMouse)
{
    mManager.MouseMove(45, 45);
    mManager.MouseDown(45, 45, 1);
    // The held widget hears the drag first and the leave after it, at 90 - 40 = 50. The back
    // widget gets no enter while the mouse is held, although the pointer is over it.
    mManager.MouseMove(90, 90);
    mManager.MouseMove(50, 50);
    // The release goes to the holder even outside its bounds. After that the widget under the
    // pointer is looked up afresh, which yields the leave and the back widget's enter.
    mManager.MouseUp(90, 90, 1);
    EXPECT_EQ(mLog, (std::vector<std::string>{"front enter", "front down 5,5 1", "front drag 50,50",
                                              "front leave", "front drag 10,10", "front enter",
                                              "front up 50,50 1", "front leave", "back enter"}));
}

TEST_F(WidgetManagerInputTest, ANestedWidgetHearsPressDragAndReleaseInItsOwnCoordinates)
{
    // Inside mFront (at 40, 40), at 5, 5 within it: 45, 45 on the screen.
    LoggingWidget inner("inner", mLog);
    inner.Resize(5, 5, 10, 10);
    mFront.AddWidget(&inner);
    // 47 - 40 - 5 = 2 and 48 - 40 - 5 = 3: the offsets of both parents and children are taken off.
    mManager.MouseMove(47, 48);
    mManager.MouseDown(47, 48, 1);
    mManager.MouseMove(49, 50);
    mManager.MouseUp(49, 50, 1);
    // An ended press too.
    mManager.MouseDown(47, 48, 3);
    mManager.MouseMove(51, 52);
    // No point is passed here. The release is reported at the last mouse position, (51, 52), which
    // is 6,7 for the inner widget.
    mManager.ReleaseMouseButtons();
    EXPECT_EQ(Of("inner"), (std::vector<std::string>{"inner enter", "inner down 2,3 1", "inner drag 4,5",
                                                     "inner up 4,5 1", "inner down 2,3 3", "inner drag 6,7",
                                                     "inner up 6,7 3"}));
    mFront.RemoveWidget(&inner);
}

TEST_F(WidgetManagerInputTest, ButtonMasks)
{
    struct Case {
        int code;
        int bit;
    };
    // The sign picks the button and the size does not change the bit: 1 and 2 share bit 1, -1 and
    // -2 share bit 2. Code 3 has bit 4.
    for (const Case test : {Case{1, 1}, Case{2, 1}, Case{-1, 2}, Case{-2, 2}, Case{3, 4}}) {
        mManager.MouseDown(5, 5, test.code);
        EXPECT_EQ(mManager.mActualDownButtons, test.bit) << test.code;
        EXPECT_EQ(mManager.mDownButtons, test.bit) << test.code;
        mManager.MouseUp(5, 5, test.code);
        EXPECT_EQ(mManager.mDownButtons, 0) << test.code;
    }
    // A second button goes to the widget that holds the mouse, wherever it is pressed.
    mLog.clear();
    mManager.MouseDown(45, 45, 1);
    mManager.MouseDown(5, 5, -1);
    // The press at (5, 5) lies over the back widget, but the capture from the first press stays.
    EXPECT_EQ(mManager.mCaptureWidget, &mFront);
    mManager.MouseUp(5, 5, 1);
    EXPECT_EQ(mManager.mCaptureWidget, &mFront) << "the right button still holds it";
    mManager.MouseUp(5, 5, -1);
    EXPECT_EQ(mManager.mCaptureWidget, nullptr);
    mManager.MouseDown(45, 45, 3);
    // The last point is (45, 45), which is 5,5 within the front widget.
    mManager.ReleaseMouseButtons();
    EXPECT_EQ(mLog.back(), "front up 5,5 3") << "an ended press is released at the last point";
}

TEST_F(WidgetManagerInputTest, KeysGoToTheFocusWidget)
{
    // Nothing has the focus yet, but the key still goes into the table. That is why the front
    // widget later hears the release of 65, a key it never heard pressed.
    mManager.KeyDown(65);
    EXPECT_TRUE(mManager.mKeyDown[65]);
    // A press gives the focus to a widget that wants it, so no SetFocus call is needed here.
    mFront.mWantsFocus = true;
    mManager.MouseDown(45, 45, 1);
    mManager.MouseUp(45, 45, 1);
    EXPECT_EQ(mManager.mFocusWidget, &mFront);
    mLog.clear();
    // 300 lies outside the key table. The press is still passed on, but it is not remembered, so
    // LostFocus sends no release for it.
    mManager.KeyDown(300);
    mManager.KeyDown(66);
    mManager.MouseWheel(-2);
    mManager.LostFocus();
    EXPECT_EQ(mLog, (std::vector<std::string>{"front keydown 300", "front keydown 66", "front wheel -2",
                                              "front keyup 65", "front keyup 66", "front lostfocus"}));
    EXPECT_FALSE(mManager.mKeyDown[66]);
    mLog.clear();
    mManager.GotFocus();
    EXPECT_EQ(mLog, std::vector<std::string>{"front gotfocus"});
}

TEST_F(WidgetManagerInputTest, WidgetsBelowTheModalWidgetLoseMouseAndFocus)
{
    mManager.SetFocus(&mBack);
    mManager.MouseMove(5, 5);
    mLog.clear();
    // By default a modal widget takes mouse and focus away from the widgets below it. The press at
    // (5, 5) and the key 13 that follow therefore reach nobody.
    mManager.PushModalWidget(&mFront);
    EXPECT_EQ(mManager.mFocusWidget, nullptr) << "the modal widget takes the focus only when asked";
    mManager.MouseDown(5, 5, 1);
    mManager.MouseUp(5, 5, 1);
    mManager.KeyDown(13);
    EXPECT_EQ(mLog, (std::vector<std::string>{"back leave", "back lostfocus"}));
    mLog.clear();
    mManager.PopModalWidget(&mFront);
    // The focus held before the push comes back with the pop.
    EXPECT_EQ(mManager.mFocusWidget, &mBack);
    mManager.MouseDown(5, 5, 1);
    EXPECT_EQ(mLog.back(), "back down 5,5 1");
    mManager.MouseUp(5, 5, 1);
}

TEST_F(WidgetManagerInputTest, RemovedWidgetsAreForgotten)
{
    mManager.SetFocus(&mFront);
    mManager.MouseDown(45, 45, 1);
    mLog.clear();
    // The references to the widget are cleared as it leaves. It hears the leave and the loss of
    // focus, in that order.
    mManager.RemoveWidget(&mFront);
    EXPECT_EQ(mManager.mCaptureWidget, nullptr);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    EXPECT_EQ(mLog, (std::vector<std::string>{"front leave", "front lostfocus"}))
        << "a top-level capture widget removed from the manager hears no release";
}

TEST_F(WidgetManagerInputTest, TheFirstPressHoldsTheMouseUntilEveryButtonIsReleased)
{
    // Pressed with -2 and released with -1: both stand for bit 2, so the press counts as ended.
    mManager.MouseDown(45, 45, -2);
    EXPECT_EQ(mManager.mActualDownButtons, 2);
    EXPECT_EQ(mManager.mDownButtons, 2);
    mManager.MouseUp(45, 45, -1);
    EXPECT_EQ(mManager.mDownButtons, 0);
    EXPECT_EQ(mManager.mCaptureWidget, nullptr);

    // Left on the front widget, then right over the back one while left is held.
    mLog.clear();
    mManager.MouseDown(45, 45, 1);
    // 5 - 40 = -35: a holder gets negative coordinates when the pointer is left of or above it.
    mManager.MouseMove(5, 5);
    mManager.MouseDown(5, 5, -1);
    mManager.MouseUp(5, 5, 1);
    EXPECT_EQ(mManager.mCaptureWidget, &mFront);
    mManager.MouseUp(5, 5, -1);
    EXPECT_EQ(mManager.mCaptureWidget, nullptr);
    EXPECT_EQ(Of("front"), (std::vector<std::string>{"front down 5,5 1", "front drag -35,-35", "front leave",
                                                     "front down 5,5 -1", "front up -35,-35 1",
                                                     "front up -35,-35 -1"}))
        << "both presses and both releases, relative to the front widget";
    // The enter comes after the last release. Neither the move nor the right press over the back
    // widget reached it while the front one held the mouse.
    EXPECT_EQ(Of("back"), std::vector<std::string>{"back enter"});
}

TEST_F(WidgetManagerInputTest, PushingAModalWidgetTakesMouseAndFocusFromBelow)
{
    mManager.SetFocus(&mBack);
    mManager.MouseMove(5, 5);
    // The buttons go down in the order 3, 1, -1, yet the releases below come as 1, -1, 3. They
    // follow the mask bits 1, 2, 4 and not the order of the presses.
    for (const int code : {3, 1, -1})
        mManager.MouseDown(5, 5, code);
    mLog.clear();
    mManager.PushModalWidget(&mFront);
    EXPECT_EQ(mLog, (std::vector<std::string>{"back leave", "back up 5,5 1", "back up 5,5 -1", "back up 5,5 3",
                                              "back lostfocus"}));
    EXPECT_EQ(mManager.mCaptureWidget, nullptr);
    EXPECT_EQ(mManager.mDownButtons, 0);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    EXPECT_EQ(mManager.mUnderModalFlagsMod.mRemoveFlags, WF_ALLOW_MOUSE | WF_ALLOW_FOCUS);

    mLog.clear();
    // Popping a widget that is not the current modal one changes nothing.
    mManager.PopModalWidget(&mBack);
    EXPECT_EQ(mManager.mModalWidget, &mFront) << "only the last pushed widget pops";
    mManager.PopModalWidget(&mFront);
    EXPECT_EQ(mManager.mModalWidget, nullptr);
    EXPECT_EQ(mManager.mFocusWidget, &mBack);
    // The pop gives back the focus but sends no enter, since no mouse event has come in since.
    EXPECT_EQ(mLog, std::vector<std::string>{"back gotfocus"});
}

TEST_F(WidgetManagerInputTest, AWidgetMadeModalUnderTheMouseIsLeft)
{
    mManager.MouseMove(45, 45);
    mLog.clear();
    // The widget under the pointer is dropped even when it is the new modal one. The next move
    // finds it again.
    mManager.PushModalWidget(&mFront);
    EXPECT_EQ(mLog, std::vector<std::string>{"front leave"});
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    mManager.MouseMove(46, 46);
    EXPECT_EQ(mManager.mOverWidget, &mFront);
    mManager.PopModalWidget(&mFront);
}

TEST_F(WidgetManagerInputTest, PoppingTheInnerOfTwoModalsRestoresTheStateBeforeBothWhenTheOuterLeft)
{
    LoggingWidget outer("outer", mLog), inner("inner", mLog);
    mManager.AddWidget(&outer);
    mManager.AddWidget(&inner);
    mManager.SetFocus(&mBack);
    mManager.PushModalWidget(&outer);
    // The inner push saves a state in which the outer widget is modal. That state is out of date
    // once the outer one has left, so the pop must go back past it to the state before both.
    mManager.PushModalWidget(&inner, WidgetFlagsMod{0, WF_ALLOW_MOUSE});
    mManager.RemoveWidget(&outer);
    mLog.clear();
    mManager.PopModalWidget(&inner);
    EXPECT_EQ(mManager.mModalWidget, nullptr);
    EXPECT_TRUE(mManager.mModalStack.empty());
    // The flags removed for the outer widget are given back too, or the back widget could not take
    // the focus again.
    EXPECT_EQ(mManager.mUnderModalFlagsMod.mRemoveFlags, 0);
    EXPECT_EQ(mManager.mFocusWidget, &mBack);
    EXPECT_EQ(mLog, std::vector<std::string>{"back gotfocus"});
    mManager.RemoveWidget(&inner);
}

TEST_F(WidgetManagerInputTest, LosingTheWindowFocusReleasesHeldKeysInOrder)
{
    mManager.SetFocus(&mFront);
    // Releases go by rising key code, so 9 comes before 17, while Ctrl still counts as held. In
    // the order of the presses, 17 would be released first and the Tab release would get through.
    for (const int key : {66, 17, 9, 65})
        mManager.KeyDown(key);
    mLog.clear();
    mManager.LostFocus();
    EXPECT_EQ(mLog, (std::vector<std::string>{"front keyup 17", "front keyup 65", "front keyup 66",
                                              "front lostfocus"}))
        << "the Tab release while Ctrl is held is swallowed";
    EXPECT_EQ(mManager.mFocusWidget, &mFront) << "the focus widget stays through a focus loss";

    // Codes outside the table, above or below it, must leave every entry as it was.
    const auto table = mManager.mKeyDown;
    mManager.KeyDown(300);
    mManager.KeyUp(-1);
    EXPECT_EQ(mManager.mKeyDown, table);

    WidgetManager other(nullptr);
    LoggingWidget stranger("stranger", mLog);
    other.AddWidget(&stranger);
    mManager.SetFocus(&stranger);
    EXPECT_EQ(mManager.mFocusWidget, nullptr) << "a widget of another manager clears the focus";
    other.RemoveWidget(&stranger);
}

TEST_F(WidgetManagerInputTest, LeavingTheTreeClearsEveryReferenceToTheSubtree)
{
    // The panel is at (10, 10) and the child at (10, 10) within it, so the point (25, 25) is 5,5
    // for the child.
    LoggingWidget panel("panel", mLog), child("child", mLog), tracked("tracked", mLog);
    panel.Resize(10, 10, 50, 50);
    child.Resize(10, 10, 20, 20);
    child.mWantsFocus = true;
    panel.AddWidget(&child);
    mManager.SetPopupWidget(&panel);
    panel.AddTrackedWidget(&tracked, &mManager);
    mManager.MouseMove(25, 25);
    mManager.MouseDown(25, 25, 1);
    mManager.MouseDown(25, 25, -1);
    // The child lies inside the new modal widget, so it keeps the pointer, the capture and the
    // focus. The removal then has all of these to clear.
    mManager.PushModalWidget(&panel);
    EXPECT_EQ(mManager.mOverWidget, &child);
    EXPECT_EQ(mManager.mCaptureWidget, &child);
    EXPECT_EQ(mManager.mFocusWidget, &child);
    mLog.clear();

    mManager.RemoveWidget(&panel);
    EXPECT_EQ(mLog, (std::vector<std::string>{"child leave", "child up 5,5 1", "child up 5,5 -1",
                                              "child lostfocus"}))
        << "a capture widget deeper in the subtree hears one release per held button";
    for (Widget* reference : {mManager.mOverWidget, mManager.mCaptureWidget, mManager.mFocusWidget,
                              mManager.mModalWidget, mManager.mPopupWidget})
        EXPECT_EQ(reference, nullptr);
    EXPECT_FALSE(mManager.HasWidget(&tracked)) << "tracked widgets leave with their tracker";
    EXPECT_EQ(tracked.mWidgetManager, nullptr);
    // The panel has already left, and popping it now must be harmless.
    mManager.PopModalWidget(&panel);
}

TEST_F(WidgetManagerInputTest, APressOutsideThePopupClosesIt)
{
    LoggingWidget popup("popup", mLog);
    popup.Resize(0, 0, 10, 10);
    mManager.SetPopupWidget(&popup);
    mManager.MouseDown(5, 5, 1);
    mManager.MouseUp(5, 5, 1);
    EXPECT_TRUE(mManager.HasWidget(&popup));
    // (50, 50) lies outside the 10 x 10 popup. Closing takes the popup out of the manager but does
    // not delete it, as it is a local variable here.
    mManager.MouseDown(50, 50, 1);
    mManager.MouseUp(50, 50, 1);
    EXPECT_FALSE(mManager.HasWidget(&popup));
    EXPECT_EQ(mManager.mPopupWidget, nullptr);
}

} // namespace
} // namespace Lume
