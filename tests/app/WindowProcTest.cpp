/*
 * Feeds window messages to the application's window procedure and checks both halves of their
 * path: what the procedure answers or changes at once, and what follows when the queue is
 * dispatched. Send delivers one message and returns the procedure's answer, and DispatchAll then
 * works off the queue, so a check placed between the two sees the immediate effect alone. The
 * tests share the fixture's application, a widget that logs its events as text, and a clock the
 * test moves by hand. State carries over from step to step within a test, so logs and queue are
 * cleared before a step whose result is compared whole.
 */
#include "common/DeveloperTools.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"

#include <csignal>

#include "InputTestSupport.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::InputTest;

// One row of the queue table: sent goes through the window procedure in order, and queued holds
// the message ids that must then be waiting, also in order.
struct QueueCase {
    const char* name;
    std::vector<Message> sent;
    std::vector<uint32_t> queued;
    bool gdiSurfaceShown = false;
};

TEST_F(InputTest, QueueCoalescesMessages)
{
    const Message timer{WM_TIMER, 100, 0};
    const Message key{WM_KEYDOWN, VK_A, 0};
    // Whether a message merges depends on its kind. A timer merges with a timer directly before
    // it, so timer, key, timer stays three entries. A colour or display change merges with one
    // anywhere in the queue: the four messages of that row leave two ids, although a key lies
    // between them.
    const std::vector<QueueCase> cases = {
        {"two timers leave one", {timer, timer}, {WM_TIMER}},
        {"a timer after a key is kept", {timer, key, timer}, {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
        {"nothing after a close", {{WM_CLOSE, 0, 0}, key}, {WM_CLOSE}},
        {"one colour or display change",
         {{WM_SYSCOLORCHANGE, 0, 0}, key, {WM_DISPLAYCHANGE, 0, 0}, {WM_SYSCOLORCHANGE, 0, 0}},
         {WM_SYSCOLORCHANGE, WM_KEYDOWN}},
        {"nothing while a system window shows", {timer, key, {WM_CLOSE, 0, 0}}, {}, true},
        {"unqueued messages", {{WM_PAINT, 0, 0}, {WM_ERASEBKGND, 0, 0}, {WM_SETCURSOR, 0, 0}}, {}},
    };
    for (const QueueCase& test : cases) {
        // All rows use one application, so the previous row's queue has to go first. The flag is
        // written on each row, which also turns it off again after a row that set it.
        mApp.mDeferredMessages.clear();
        mApp.mbGdiSurfaceShown = test.gdiSurfaceShown;
        for (const Message& message : test.sent)
            mApp.WindowProc(message);
        EXPECT_EQ(QueuedIds(), test.queued) << test.name;
    }
}

TEST_F(InputTest, AltKeysAndClose)
{
    // Alt+F4 reaches the default handling, which makes it a close.
    Send(WM_KEYDOWN, VK_MENU);
    // Drops the Alt key-down undispatched, so that the next comparison sees what F4 alone queues.
    mApp.mDeferredMessages.clear();
    Send(WM_SYSKEYDOWN, VK_F4);
    // The key comes before the close it causes. The hook has already run here, although nothing
    // has been dispatched yet.
    EXPECT_EQ(QueuedIds(), (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_CLOSE}));
    EXPECT_EQ(mApp.mCloseRequestedHooks, 1);

    mApp.mDeferredMessages.clear();
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_A + 23), 0) << "Alt+X is swallowed";
    EXPECT_EQ(QueuedIds(), std::vector<uint32_t>{WM_SYSKEYDOWN});

    mApp.mDeferredMessages.clear();
    EXPECT_EQ(Send(WM_CLOSE), -1);
    EXPECT_EQ(mApp.mCloseRequestedHooks, 2);
    EXPECT_EQ(mApp.mCloseRequests, 0) << "the close is acted on when it is dispatched";
    // The close left in the queue is the last one. The close from Alt+F4 was cleared before a
    // dispatch, which is why one request is counted although the hook ran twice.
    DispatchAll();
    EXPECT_EQ(mApp.mCloseRequests, 1);
    EXPECT_EQ(mApp.Window().ClipReleases(), 1);
}

TEST_F(InputTest, InterceptedKeysAreNotQueued)
{
    mApp.mInterceptedKey = VK_F1;
    EXPECT_EQ(Send(WM_KEYDOWN, VK_F1), 0);
    EXPECT_TRUE(mApp.mDeferredMessages.empty());
    // The next key code is not the intercepted one and must still be queued.
    Send(WM_KEYDOWN, VK_F1 + 1);
    EXPECT_EQ(QueuedIds(), std::vector<uint32_t>{WM_KEYDOWN});
}

TEST_F(InputTest, AltReturnSwitchesModeUnlessForced)
{
    struct Case {
        bool forceFullscreen;
        bool forceWindowed;
        bool switches;
    };
    // Either force flag alone blocks the switch. Each row starts windowed, so a switch that does
    // happen is recorded as false, for not windowed.
    for (const Case test : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        mApp.mModeSwitches.clear();
        mApp.mbForceFullscreen = test.forceFullscreen;
        mApp.mbForceWindowed = test.forceWindowed;
        mApp.mbWindowed = true;
        // Alt is dispatched before Return is sent, so the application already has it down when
        // Return arrives.
        Send(WM_KEYDOWN, VK_MENU);
        DispatchAll();
        Send(WM_SYSKEYDOWN, VK_RETURN);
        DispatchAll();
        if (test.switches) {
            EXPECT_EQ(mApp.mModeSwitches, std::vector<bool>{false});
            EXPECT_FALSE(mApp.mpWidgetManager->mKeyDown[VK_MENU]) << "keys are released after the switch";
            EXPECT_FALSE(mApp.mbAltDown);
        } else {
            EXPECT_TRUE(mApp.mModeSwitches.empty()) << test.forceFullscreen << test.forceWindowed;
            // Without a switch Return goes on as an ordinary key and is still held in the widget
            // manager.
            EXPECT_TRUE(mApp.mpWidgetManager->mKeyDown[VK_RETURN]);
        }
        // Both keys go up again, or the next row would begin with them held.
        Send(WM_KEYUP, VK_MENU);
        Send(WM_KEYUP, VK_RETURN);
        DispatchAll();
    }
}

TEST_F(InputTest, ControlAltDTogglesDebugKeysWhenTheToolsAreOn)
{
    Send(WM_KEYDOWN, VK_CONTROL);
    Send(WM_KEYDOWN, VK_MENU);
    // Letter codes are consecutive, so VK_A + 3 is D.
    Send(WM_KEYDOWN, VK_A + 3);
    DispatchAll();
    // Compared with the build constant so that the test holds either way: with the tools built the
    // press turns the flag on, without them it stays off.
    EXPECT_EQ(mApp.mbDebugKeys, kDeveloperToolsBuilt);
    // Control and Alt stay down while D is released and pressed again, so this is a second full
    // shortcut, which turns the flag back off.
    Send(WM_KEYUP, VK_A + 3);
    Send(WM_KEYDOWN, VK_A + 3);
    DispatchAll();
    EXPECT_FALSE(mApp.mbDebugKeys);

    // The flag is off at this point, so a press that still toggled with the tools off would turn
    // it on and show up in the check.
    SetDeveloperToolsOn(false);
    Send(WM_KEYUP, VK_A + 3);
    Send(WM_KEYDOWN, VK_A + 3);
    DispatchAll();
    SetDeveloperToolsOn(true);
    EXPECT_FALSE(mApp.mbDebugKeys);
}

TEST_F(InputTest, KeysAndCharactersReachTheFocusWidget)
{
    Send(WM_KEYDOWN, VK_A);
    // 0x1E9E is 7838 in decimal. It needs more than one byte, so the log would show 158 if the
    // character were cut to eight bits.
    Send(WM_CHAR, 0x1E9E);
    Send(WM_KEYUP, VK_A);
    DispatchAll();
    EXPECT_EQ(mWidget.mLog, (std::vector<std::string>{"keydown 65", "char 7838", "keyup 65"}));
}

TEST_F(InputTest, WheelDeltasBecomeNotches)
{
    // A notch is 120 units, rounded towards zero: 60 and -119 both give 0, and the widget is still
    // told. 24000 gives 200 notches, which as a signed byte is 200 - 256 = -56.
    for (const auto& [delta, notches] : {std::pair{240, 2}, {60, 0}, {-240, -2}, {-119, 0}, {24000, -56}}) {
        mWidget.mLog.clear();
        // The delta travels as a signed 16-bit number in the upper half of the parameter: -240 is
        // 0xFF10 there, so the whole value is 0xFF100000.
        Send(WM_MOUSEWHEEL, uint32_t(uint16_t(int16_t(delta))) << 16);
        DispatchAll();
        EXPECT_EQ(mWidget.Entries("wheel"), std::vector<std::string>{"wheel " + std::to_string(notches)})
            << delta;
    }
}

TEST_F(InputTest, MouseButtonsCodesAndCapture)
{
    // The sign of the code tells left from right and its size a single from a double click; the
    // middle button has 3.
    const std::pair<uint32_t, int> presses[] = {{WM_LBUTTONDOWN, 1},
                                                {WM_LBUTTONDBLCLK, 2},
                                                {WM_RBUTTONDOWN, -1},
                                                {WM_RBUTTONDBLCLK, -2},
                                                {WM_MBUTTONDOWN, 3}};
    for (const auto& [id, code] : presses) {
        mWidget.mLog.clear();
        Send(id, 0, MakeLParam(10, 20));
        DispatchAll();
        EXPECT_EQ(mWidget.Entries("down"), std::vector<std::string>{"down 10,20 " + std::to_string(code)})
            << MessageName(id);
    }
    // Release all that went down: the left, the right and the middle button.
    for (const uint32_t id : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP})
        Send(id, 0, MakeLParam(10, 20));
    DispatchAll();
    EXPECT_FALSE(mApp.Window().MouseCaptured());

    mWidget.mLog.clear();
    Send(WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
    // The two presses overlap, and the left button goes up first. Capture has to last until the
    // last held button is released, not the first.
    Send(WM_RBUTTONDOWN, 0, MakeLParam(5, 5));
    Send(WM_LBUTTONUP, 0, MakeLParam(6, 5));
    DispatchAll();
    EXPECT_TRUE(mApp.Window().MouseCaptured()) << "the right button still holds the mouse";
    Send(WM_RBUTTONUP, 0, MakeLParam(7, 5));
    DispatchAll();
    EXPECT_FALSE(mApp.Window().MouseCaptured());
    EXPECT_EQ(mWidget.Entries("up"), (std::vector<std::string>{"up 6,5 1", "up 7,5 -1"}));
}

TEST_F(InputTest, LockedButtonsOnlyMove)
{
    mApp.mbMouseButtonsLocked = true;
    // Under the lock a press and a release reach the widget as plain moves to their positions, so
    // there is nothing to capture.
    Send(WM_LBUTTONDOWN, 0, MakeLParam(30, 40));
    Send(WM_LBUTTONUP, 0, MakeLParam(31, 40));
    DispatchAll();
    EXPECT_TRUE(mWidget.Entries("down").empty());
    EXPECT_TRUE(mWidget.Entries("up").empty());
    EXPECT_EQ(mWidget.Entries("move"), (std::vector<std::string>{"move 30,40", "move 31,40"}));
    EXPECT_FALSE(mApp.Window().MouseCaptured());
    EXPECT_EQ(mApp.mbMouseInWindow, false) << "a locked mouse does not count as entering";

    Send(WM_CLOSE);
    DispatchAll();
    EXPECT_FALSE(mApp.mbMouseButtonsLocked) << "a close unlocks the buttons";
}

TEST_F(InputTest, DemoPlaybackIgnoresLiveInputButNotClose)
{
    mApp.mbPlayingDemo = true;
    Send(WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
    Send(WM_KEYDOWN, VK_A);
    Send(WM_CHAR, 'a');
    DispatchAll();
    // The whole log has to be empty, so not even a move to the position of the press may get
    // through.
    EXPECT_TRUE(mWidget.mLog.empty());
    Send(WM_CLOSE);
    DispatchAll();
    EXPECT_EQ(mApp.mCloseRequests, 1);
}

TEST_F(InputTest, CloseWaitsForAGroupLoad)
{
    mApp.mbGroupLoadInProgress = true;
    Send(WM_CLOSE);
    DispatchAll();
    EXPECT_EQ(mApp.mCloseRequests, 0);
    mApp.mbGroupLoadInProgress = false;
    // After both closes the count is 1, not 2: the close dispatched during the load adds no
    // request of its own.
    Send(WM_CLOSE);
    DispatchAll();
    EXPECT_EQ(mApp.mCloseRequests, 1);
}

TEST_F(InputTest, SizeAndMove)
{
    Send(WM_SIZE, SIZE_MINIMIZED);
    EXPECT_TRUE(mApp.mbSizeMinimized) << "known to the window procedure at once";
    EXPECT_FALSE(mApp.mbMinimized);
    DispatchAll();
    EXPECT_TRUE(mApp.mbMinimized);
    // Once for minimising, once for the focus lost with it; both automatic.
    EXPECT_TRUE(mApp.IsMuted());
    // Equal counts mean that each mute now held is an automatic one, which is what lets restoring
    // bring the count to 0.
    EXPECT_EQ(mApp.miAutoMuteCount, mApp.miMuteCount);
    EXPECT_FALSE(mApp.mbHasFocus);

    // Cleared by hand, so that a dirty widget afterwards can be put down to the restore.
    mWidget.mDirty = false;
    Send(WM_SIZE, SIZE_RESTORED);
    DispatchAll();
    EXPECT_FALSE(mApp.mbMinimized);
    EXPECT_EQ(mApp.miMuteCount, 0);
    EXPECT_TRUE(mWidget.mDirty) << "restoring redraws everything";
    EXPECT_TRUE(mApp.mbHasFocus);

    Send(WM_SIZE, SIZE_MAXIMIZED);
    DispatchAll();
    EXPECT_EQ(mApp.mModeSwitches, std::vector<bool>{false}) << "maximising goes to full screen";

    mApp.mbWindowed = true;
    mApp.Window().MoveTo(120, 90);
    // The message carries no coordinates. The position is read from the window itself, so MoveTo
    // has to come first.
    Send(WM_MOVE);
    DispatchAll();
    EXPECT_EQ(mApp.miPreferredX, 120);
    EXPECT_EQ(mApp.miPreferredY, 90);
    mApp.Window().SetShownNormally(false);
    mApp.Window().MoveTo(0, 0);
    Send(WM_MOVE);
    DispatchAll();
    EXPECT_EQ(mApp.miPreferredX, 120) << "only a normal window's position is kept";
}

TEST_F(InputTest, RemakingTheDisplayWhileMinimisedLeavesNoMute)
{
    Send(WM_SIZE, SIZE_MINIMIZED);
    DispatchAll();
    // The test needs a muted start; from an unmuted one the zero count below would prove nothing.
    ASSERT_TRUE(mApp.IsMuted());
    // No restore message comes on this road, so making the window has to undo what minimising did:
    // the flag, the lost focus and the mute that came with each.
    mApp.CreateMainWindow();
    EXPECT_FALSE(mApp.mbMinimized);
    EXPECT_TRUE(mApp.mbHasFocus);
    EXPECT_EQ(mApp.miMuteCount, 0) << "both automatic mutes are undone";
    EXPECT_FALSE(mApp.IsMuted());
    EXPECT_EQ(mWidget.Entries("gotfocus").size(), 1u);
}

TEST_F(InputTest, ActivationFollowsTheApp)
{
    Send(WM_ACTIVATEAPP, 0);
    // The active flag changes inside the window procedure, while the focus follows at dispatch.
    EXPECT_FALSE(mApp.mbActive);
    DispatchAll();
    EXPECT_FALSE(mApp.mbHasFocus);
    EXPECT_EQ(mWidget.Entries("lostfocus").size(), 1u);
    Send(WM_ACTIVATEAPP, 1);
    DispatchAll();
    EXPECT_TRUE(mApp.mbHasFocus);
    EXPECT_EQ(mWidget.Entries("gotfocus").size(), 1u);
}

TEST_F(InputTest, TimerTracksDelaysAndBrowserPages)
{
    mApp.mbRunning = true;
    auto& clock = mEnvironment.mClock;
    mApp.muLastTimerTick = clock.Ticks();
    // The last timer tick was just set to now, so the timer message below sees a gap of 501 ticks,
    // which counts as a big delay and is recorded.
    clock.Advance(501);
    Send(WM_TIMER, 100);
    DispatchAll();
    EXPECT_EQ(mApp.muLastBigDelayTick, clock.Ticks());

    // A page opens; after a big delay nothing is decided for 5 s.
    struct Case {
        bool active;
        uint32_t waited;
        int opened;
        int failed;
    };
    // Both limits are exclusive. An inactive application counts the page as opened after more than
    // 8000 ticks, an active one counts it as failed after more than 12000.
    const Case cases[] = {{false, 8000, 0, 0}, {false, 8001, 1, 0}, {true, 12000, 0, 0}, {true, 12001, 0, 1}};
    for (const Case& test : cases) {
        mApp.mBrowserOpened = 0;
        mApp.mBrowserFailed = 0;
        mApp.mbOpeningUrl = true;
        mApp.mbActive = test.active;
        mApp.muUrlTick = clock.Ticks();
        // Six seconds back puts the last big delay outside the five seconds in which nothing is
        // decided.
        mApp.muLastBigDelayTick = clock.Ticks() - 6000;
        clock.Advance(test.waited);
        // Set after the clock has moved, so the timer sees no gap. Otherwise the wait of 8000
        // ticks or more would itself count as a big delay and hold up the decision.
        mApp.muLastTimerTick = clock.Ticks();
        Send(WM_TIMER, 100);
        DispatchAll();
        EXPECT_EQ(mApp.mBrowserOpened, test.opened) << test.active << " " << test.waited;
        EXPECT_EQ(mApp.mBrowserFailed, test.failed) << test.active << " " << test.waited;
    }
}

TEST_F(InputTest, TimerNoticesTheMouseLeaving)
{
    mApp.mbRunning = true;
    struct Case {
        int x;
        int y;
        bool overWindow;
        bool inside;
    };
    // The client area is 640 by 480 with its right and bottom edges outside: 639,479 is in, while
    // x 640 and y 480 are out. The last row has a good position, but the mouse is not over the
    // window.
    const Case cases[] = {{10, 10, true, true},   {640, 10, true, false}, {639, 479, true, true},
                          {10, 480, true, false}, {-1, 10, true, false},  {10, 10, false, false}};
    for (const Case& test : cases) {
        // Starts from the opposite of the expected state, so each row has to notice a change and
        // choose the cursor once.
        mApp.mbMouseInWindow = !test.inside;
        mApp.mApplyCursorCalls = 0;
        mWidget.mLog.clear();
        // Marks the widget as the one under the mouse, so that it has to be told when the mouse
        // leaves.
        mWidget.mIsOver = true;
        mApp.mpWidgetManager->mOverWidget = &mWidget;
        mApp.Window().PlaceMouse(test.x, test.y, test.overWindow);
        Send(WM_TIMER, 100);
        DispatchAll();
        EXPECT_EQ(mApp.mbMouseInWindow, test.inside) << test.x << "," << test.y;
        EXPECT_EQ(mApp.mApplyCursorCalls, 1);
        EXPECT_EQ(mWidget.Entries("leave").size(), test.inside ? 0u : 1u) << test.x << "," << test.y;
    }
}

TEST_F(InputTest, ScreenSaverRules)
{
    // The three bits run through all eight combinations. With bits 5, loaded and power off but not
    // windowed, the screen saver request gives 0, the monitor request does not, and the window's
    // own setting is off.
    for (int bits = 0; bits < 8; ++bits) {
        const bool loaded = (bits & 1) != 0;
        const bool windowed = (bits & 2) != 0;
        const bool powerOff = (bits & 4) != 0;
        mApp.mbLoaded = loaded;
        mApp.mbWindowIsWindowed = windowed;
        mApp.mbAllowMonitorPowerSave = powerOff;
        EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE) != 0, loaded && windowed) << bits;
        EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER) != 0, loaded && powerOff) << bits;
        DispatchAll();
        // The window's setting changes at dispatch and needs all three conditions, more than
        // either answer above.
        EXPECT_EQ(mApp.Window().ScreenSaverAllowed(), loaded && windowed && powerOff) << bits;
    }
}

TEST_F(InputTest, MessagesNoSystemSendsHere)
{
    EXPECT_EQ(Send(WM_QUERYOPEN), 1);
    Send(WM_ENABLE, 0);
    EXPECT_TRUE(mApp.mbDisabled);
    EXPECT_EQ(Send(WM_QUERYOPEN), 0) << "a disabled window stays minimised";
    Send(WM_ENABLE, 1);
    EXPECT_FALSE(mApp.mbDisabled);

    EXPECT_EQ(Send(WM_SYSCHAR, '\r'), 0);
    EXPECT_EQ(Send(WM_SYSCHAR, 'R'), 0);
    Send(WM_NCLBUTTONDOWN);
    // Nothing was dispatched in this test, so an empty queue shows that none of the messages above
    // was put there.
    EXPECT_TRUE(mApp.mDeferredMessages.empty());
}

TEST_F(InputTest, NotifyMessageRaisesTheWindow)
{
    const int before = mApp.Window().RaiseCount();
    EXPECT_EQ(Send(mApp.muNotifyMessage, 0), 0);
    EXPECT_EQ(mApp.Window().RaiseCount(), before + 1);
    Send(mApp.muNotifyMessage, 1);
    EXPECT_EQ(mApp.Window().RaiseCount(), before + 1) << "other types do nothing";
}

TEST_F(InputTest, EndSessionShutsDown)
{
    // There is no dispatch here: the shutdown flag has to be set before the window procedure
    // returns.
    Send(WM_ENDSESSION, 1);
    EXPECT_TRUE(mApp.mbShutdown);
}

TEST_F(InputTest, TerminationSignalEndsTheSession)
{
    // raise returns after the signal handler has run. The shutdown itself is looked for after the
    // next step of the tick.
    std::raise(SIGTERM);
    bool updated = false;
    mApp.TickStep(&updated);
    EXPECT_TRUE(mApp.mbShutdown);
}

TEST_F(InputTest, CursorIsChosenForMovesOverTheClientArea)
{
    mApp.mbMouseInWindow = true;
    mApp.mApplyCursorCalls = 0;
    // Injected into the window instead of sent, so the tick step has to fetch them. The second
    // move lies left of the client area and must not choose a cursor, hence one call.
    mApp.Window().InjectMessage(Message{WM_MOUSEMOVE, 0, MakeLParam(10, 10)});
    mApp.Window().InjectMessage(Message{WM_MOUSEMOVE, 0, MakeLParam(-5, 10)});
    bool updated = false;
    mApp.TickStep(&updated);
    EXPECT_EQ(mApp.mApplyCursorCalls, 1);
}

TEST_F(InputTest, LosingFocusReleasesKeysAndButtons)
{
    Send(WM_KEYDOWN, VK_A);
    Send(WM_LBUTTONDOWN, 0, MakeLParam(3, 4));
    DispatchAll();
    mWidget.mLog.clear();
    Send(WM_ACTIVATEAPP, 0);
    DispatchAll();
    // No key-up or button-up message was sent. These events come from the loss of focus, and the
    // button goes up where it was pressed.
    EXPECT_EQ(mWidget.Entries("keyup"), std::vector<std::string>{"keyup 65"});
    EXPECT_EQ(mWidget.Entries("up"), std::vector<std::string>{"up 3,4 1"});
    EXPECT_FALSE(mApp.Window().MouseCaptured());
    EXPECT_EQ(mApp.mpWidgetManager->mDownButtons, 0);
}

} // namespace
} // namespace Lume
