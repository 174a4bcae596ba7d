#include "widgets/ButtonEx.h"
#include "widgets/ButtonListener.h"
#include "widgets/CursorTooltip.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Lume {
namespace {

using Log = std::vector<std::string>;

// Holds a reference to the caller's log, which therefore has to outlive it. The click count is
// left out of the press entries.
class LoggingListener : public ButtonListener {
public:
    explicit LoggingListener(Log& log) : mLog(log) {}
    void ButtonPress(int id, int button, int clicks) override
    {
        mLog.push_back("press " + std::to_string(id) + " " + std::to_string(button));
    }
    void ButtonDepress(int id, int button) override
    {
        mLog.push_back("depress " + std::to_string(id) + " " + std::to_string(button));
    }
    void ButtonMouseEnter(int id) override { mLog.push_back("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { mLog.push_back("leave " + std::to_string(id)); }

    Log& mLog;
};

// Counts each SetCursor call, even one that sets the cursor already shown, so a test can tell
// "never touched" from "changed and put back".
class CursorHost final : public WidgetHost {
public:
    bool Is3DAccelerated() const override { return false; }
    void SetCursor(int id) override
    {
        mCursor = id;
        ++mCursorChanges;
    }
    int GetCursor() const override { return mCursor; }
    bool UsesCustomCursors() const override { return mCustomCursors; }
    int DrawWidth() const override { return 200; }
    int DrawHeight() const override { return 100; }

    int mCursor = 4;
    int mCursorChanges = 0;
    bool mCustomCursors = true;
};

class LoggingTooltip final : public CursorTooltip {
public:
    explicit LoggingTooltip(Log& log) : mLog(log) {}
    // Narrows the text character by character, which is faithful only for plain ASCII such as
    // these tests use.
    void SetText(const std::wstring& text) override { mLog.push_back("text " + std::string(text.begin(), text.end())); }
    void Show(double seconds) override { mLog.push_back("show " + std::to_string(int(seconds))); }
    void Hide(bool fade) override { mLog.push_back(fade ? "hide fading" : "hide"); }

    Log& mLog;
};

// Hands out whatever tooltip it holds at the time of the call, so a test can replace it while the
// button still remembers the earlier one.
class TooltipScene final : public CursorTooltipOwner {
public:
    std::shared_ptr<CursorTooltip> GetCursorTooltip() override { return mTooltip; }
    std::shared_ptr<CursorTooltip> mTooltip;
};

// A callback button in a real manager, at (10, 10, 40, 20), fed through the manager's input.
class ButtonExTest : public ::testing::Test {
protected:
    ButtonExTest()
    {
        mManager.Resize(TRect<int>(0, 0, 200, 100), TRect<int>(0, 0, 200, 100));
        mButton.ResizeButton(10, 10, 40, 20);
        mManager.AddWidget(&mButton);
    }
    // The manager was given a plain pointer to a member, so the button is taken out before the
    // members are destroyed.
    ~ButtonExTest() override { mManager.RemoveWidget(&mButton); }

    void LogCallbacks()
    {
        mButton.SetOnLeftDown([this] { mLog.push_back("on left down"); });
        mButton.SetOnRightDown([this] { mLog.push_back("on right down"); });
        mButton.SetOnClick([this] { mLog.push_back("on click"); });
        mButton.SetOnMouseEnter([this] { mLog.push_back("on enter"); });
        mButton.SetOnMouseLeave([this] { mLog.push_back("on leave"); });
    }
    // (20, 20) lies within the button, which spans 10 to 50 across and 10 to 30 down; (150, 80)
    // lies well outside.
    void Over() { mManager.MouseMove(20, 20); }
    void Away() { mManager.MouseMove(150, 80); }

    // The order of these members matters: the manager takes the host's address, the listener
    // refers to the log and the button points to the listener, so each has to be built after what
    // it uses and destroyed before it.
    Log mLog;
    CursorHost mHost;
    WidgetManager mManager{&mHost};
    LoggingListener mListener{mLog};
    ButtonEx mButton{3, &mListener};
};

// The manager's button codes 1, -1 and 3 reach the listener as 0, 1 and 2. The first number in an
// entry is the button's id. Code 3 has no callback of its own, so only the listener hears it.
TEST_F(ButtonExTest, CallbacksRunBeforeTheButtonAndItsListener)
{
    LogCallbacks();
    Over();
    mManager.MouseDown(20, 20, 1);
    mManager.MouseUp(20, 20, 1);
    mManager.MouseDown(20, 20, -1);
    mManager.MouseUp(20, 20, -1);
    mManager.MouseDown(20, 20, 3);
    mManager.MouseUp(20, 20, 3);
    Away();
    EXPECT_EQ(mLog, (Log{"on enter", "enter 3", "on left down", "press 3 0", "on click", "depress 3 0",
                         "on right down", "press 3 1", "depress 3 1", "press 3 2", "depress 3 2", "on leave",
                         "leave 3"}));
}

// The click callback follows the release, not the listener's depress: here the mouse has left,
// "depress" is missing, and yet "on click" comes last.
TEST_F(ButtonExTest, ALeftReleaseOffTheButtonStillRunsTheClickCallback)
{
    LogCallbacks();
    Over();
    mManager.MouseDown(20, 20, 1);
    mManager.MouseMove(150, 80);
    mManager.MouseUp(150, 80, 1);
    EXPECT_EQ(mLog, (Log{"on enter", "enter 3", "on left down", "press 3 0", "on leave", "leave 3", "on click"}));
}

// Enter, press, release and leave all have to cope with a null listener. The second button is a
// local, so it is removed from the manager before the test ends.
TEST_F(ButtonExTest, WithoutListenerOnlyTheCallbacksAreHeard)
{
    ButtonEx loner(4, nullptr);
    loner.ResizeButton(100, 10, 20, 20);
    mManager.AddWidget(&loner);
    loner.SetOnClick([this] { mLog.push_back("on click"); });
    mManager.MouseMove(110, 20);
    mManager.MouseDown(110, 20, 1);
    mManager.MouseUp(110, 20, 1);
    mManager.UpdateFrame();
    mManager.MouseMove(150, 80);
    mManager.RemoveWidget(&loner);
    EXPECT_EQ(mLog, (Log{"on click"}));
}

TEST_F(ButtonExTest, OverCursorIsShownOnEnterAndTheSavedOneRestoredOnLeave)
{
    // Any negative cursor is expected to be stored as -1, meaning none: -5 reads back as -1, and
    // entering then leaves the host's cursor alone.
    mButton.SetOverCursor(-5);
    EXPECT_EQ(mButton.mOverCursor, -1);
    Over();
    Away();
    EXPECT_EQ(mHost.mCursorChanges, 0) << "no over cursor, no cursor change";

    mButton.SetShowHandCursor(true);
    mButton.SetOverCursor(13);
    EXPECT_FALSE(mButton.GetShowHandCursor()) << "custom cursors: the manager's hand would fight the over cursor";
    Over();
    EXPECT_EQ(mHost.mCursor, 13);
    // The host's starting cursor, 4, is saved on entering and put back on leaving, after which the
    // saved value returns to -1. That makes two changes: to 13 and back to 4.
    EXPECT_EQ(mButton.mSavedCursor, 4);
    Away();
    EXPECT_EQ(mHost.mCursor, 4);
    EXPECT_EQ(mButton.mSavedCursor, -1);
    EXPECT_EQ(mHost.mCursorChanges, 2);
}

// The counterpart of the test above: setting an over cursor clears the hand flag only when the
// host uses custom cursors.
TEST_F(ButtonExTest, SystemCursorsKeepTheHandFlag)
{
    mHost.mCustomCursors = false;
    mButton.SetShowHandCursor(true);
    mButton.SetOverCursor(13);
    EXPECT_TRUE(mButton.GetShowHandCursor());
}

class ButtonExTooltip : public ButtonExTest {
protected:
    ButtonExTooltip() { mScene.mTooltip = std::make_shared<LoggingTooltip>(mLog); }

    TooltipScene mScene;
};

TEST_F(ButtonExTooltip, EnterFillsAndShowsTheOwnersTooltipAndLeaveHidesIt)
{
    mButton.SetOwnerScene(&mScene);
    mButton.SetTooltipText(L"Open the door");
    Over();
    Away();
    EXPECT_EQ(mLog, (Log{"enter 3", "text Open the door", "show 5", "leave 3", "hide"}));
    // The scene still owns the tooltip, so an expired pointer here means that the button itself
    // let go of it after hiding it.
    EXPECT_TRUE(mButton.mShownTooltip.expired());
}

// The first visit has text but no owner, the second an owner but empty text; either lack is enough
// to keep the tooltip silent.
TEST_F(ButtonExTooltip, NothingIsShownWithoutOwnerOrWithoutText)
{
    mButton.SetTooltipText(L"Open the door");
    Over();
    Away();
    mButton.SetOwnerScene(&mScene);
    mButton.SetTooltipText(L"");
    Over();
    Away();
    EXPECT_EQ(mLog, (Log{"enter 3", "leave 3", "enter 3", "leave 3"}));
}

TEST_F(ButtonExTooltip, AReplacedTooltipIsNotHidden)
{
    mButton.SetOwnerScene(&mScene);
    mButton.SetTooltipText(L"Door");
    Over();
    // This copy keeps the old tooltip alive after the scene drops it, so the button's weak pointer
    // can still be locked below.
    const std::shared_ptr<CursorTooltip> first = mScene.mTooltip;
    mScene.mTooltip = std::make_shared<LoggingTooltip>(mLog);
    mLog.clear();
    Away();
    EXPECT_EQ(mLog, (Log{"leave 3"}));
    EXPECT_EQ(mButton.mShownTooltip.lock(), first) << "the filled tooltip stays remembered";
}

TEST_F(ButtonExTooltip, AFreedTooltipIsNeverTakenForItsReplacement)
{
    mButton.SetOwnerScene(&mScene);
    mButton.SetTooltipText(L"Door");
    Over();
    // The old tooltip goes away; the new one may well reuse its memory.
    mScene.mTooltip.reset();
    // Made only after the old one is freed. In the other order both would exist at once and could
    // not share an address, and a comparison of bare addresses would pass unnoticed.
    mScene.mTooltip = std::make_shared<LoggingTooltip>(mLog);
    mLog.clear();
    Away();
    EXPECT_EQ(mLog, (Log{"leave 3"}));
}

} // namespace
} // namespace Lume
