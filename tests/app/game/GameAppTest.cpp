/*
 * Runs a game application through its screen stack, deferred calls, close requests, log, cursors
 * and destructor, and checks the state it leaves. A fixture builds an app with test resources and
 * hands out screens that write what happens to them into one shared log, which a test empties
 * before the step it measures. Nothing moves by itself: a test queues work or asks for a close,
 * then advances time with Tick or TickTimes, about 0.01 s a tick, and reads the stack, the flags
 * and the save counters. Close tests that loop over several cases build a new app for each case,
 * because an app that has quit stays shut down.
 */
#include "app/game/GameApp.h"

#include "app/AppGlobals.h"
#include "common/HostPath.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "app/game/GameAppTestSupport.h"
#include "game/GameTestSupport.h"
#include "game/TestScreen.h"
#include "objects/NotebookInfo.h"
#include "platform/Message.h"
#include "profiles/ProfileFiles.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "resources/ResourceManager.h"
#include "screens/MenuScreen.h"
#include "support/AppTestSupport.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace Lume::Testing {
namespace {

// The stack's application: the test manifest has no title-screen group, so
// a group load shows no loading screen.
class StackGameApp : public TestGameApp {
public:
    // Reports success without touching the stack, so a test sees just the screens it pushed
    // itself.
    bool ShowTitleScreen(int total) override
    {
        (void)total;
        return true;
    }
    // Counts the call and then lets the real quit run, so a test can tell one quit from two even
    // though the shutdown flags look the same after either.
    void CloseTopScreenAndQuit() override
    {
        ++mQuits;
        TestGameApp::CloseTopScreenAndQuit();
    }
    int mQuits = 0;
};

// A plain screen that records what the stack tells it, and its end.
class GameAppRecordingScreen : public Widget {
public:
    // The log is held by reference and written to until the destructor, so it has to outlive the
    // screen. In the fixture it is declared before the app for that reason.
    GameAppRecordingScreen(std::string name, std::vector<std::string>& log)
        : mName(std::move(name)), mLog(log)
    {
    }
    // Written when the last shared pointer goes, whether that is the test's or the app's. A test
    // that still holds the screen sees no such entry when the stack drops it.
    ~GameAppRecordingScreen() override { mLog.push_back(mName + " destroyed"); }

    void ScreenCovered(Widget* screen) override
    {
        // The cast gives null for a null pointer and for a screen of another type, and both are
        // logged as "?".
        auto* other = dynamic_cast<GameAppRecordingScreen*>(screen);
        mLog.push_back(mName + " covered by " + (other ? other->mName : std::string("?")));
    }
    void ScreenShown() override
    {
        // Logged before the hook runs, so whatever the hook causes comes later in the log.
        mLog.push_back(mName + " shown");
        if (mOnShown)
            mOnShown();
    }

    std::string mName;
    std::vector<std::string>& mLog;
    // Empty unless a test sets it. It runs inside the app's own call to ScreenShown, which lets a
    // test queue work from the middle of a stack change.
    std::function<void()> mOnShown;
};

// The main menu without its scene: its set-up is skipped, its quit action is
// its own. Records the sounds it plays.
class GameAppMenu : public TMenuScreen {
public:
    using TMenuScreen::TMenuScreen;
    // As Play, the trophy room and the credits push their screens.
    using TMenuScreen::PushAfterFade;
    void Start() override {}
    // Reports the sound as played without passing it to the base class. As the quit action plays
    // one click, the length of mSounds also shows how often that action ran.
    bool PlaySound(const std::string& name, int, double, bool, float, bool) override
    {
        mSounds.push_back(name);
        return true;
    }
    std::vector<std::string> mSounds;
};

// Members are destroyed in reverse order of declaration: the app goes first, and the screens it
// still holds write their last lines into mLog, which must therefore stay declared above mApp. The
// environment goes last, after whatever used its folder.
class GameAppTest : public ::testing::Test {
protected:
    GameAppTest()
    {
        // The qualified Init call below skips virtual dispatch, so the base version runs even
        // where a derived class overrides it.
        mApp = std::make_unique<StackGameApp>();
        // The stack is under test here, not the game's start-up road.
        mApp->LumeAppBase::Init();
        LoadGameTestResources(*mApp, mEnvironment.Path());
    }

    std::shared_ptr<GameAppRecordingScreen> MakeScreen(const std::string& name)
    {
        return std::make_shared<GameAppRecordingScreen>(name, mLog);
    }
    // Hands over the entries so far and leaves the log empty, so the next check sees later events
    // only. Called without using the result, it simply discards them.
    std::vector<std::string> TakeLog() { return std::exchange(mLog, {}); }
    // Raw pointers from bottom to top, so back() is the screen in front. A screen pushed twice
    // appears twice.
    std::vector<Widget*> Stack() const
    {
        std::vector<Widget*> stack;
        for (const ScreenRef& screen : mApp->mScreens)
            stack.push_back(screen.get());
        return stack;
    }
    // Asked apart from Stack() because the two can differ: a screen may keep its place on the
    // stack while it is out of the widget manager.
    bool InManager(const Widget* screen) const { return mApp->mpWidgetManager->HasWidget(screen); }
    std::shared_ptr<TestScreen> PushGameScreen()
    {
        auto screen = std::make_shared<TestScreen>(mApp.get());
        // PushScreen works at once, but arrival takes time: the 60 ticks are about 0.6 s, longer
        // than the 0.4 s a fade takes.
        mApp->PushScreen(screen, false);
        // Arrived, faded in and set up.
        mApp->TickTimes(60);
        return screen;
    }
    std::string LogFilePath() const { return ToHostPath(GetAppDataFolder() + "LogFile.txt"); }

    AppTestEnvironment mEnvironment{"gameapp"};
    std::vector<std::string> mLog;
    GameAppProcessReset mReset;
    std::unique_ptr<StackGameApp> mApp;
};

using Strings = std::vector<std::string>;

// --- Identity -------------------------------------------------------------------

TEST_F(GameAppTest, ConstructorSetsTheGameIdentityAndInstallsItself)
{
    const TestGameApp::Identity& made = mApp->mConstructed;
    EXPECT_EQ(made.company, "Brenlow Tasko");
    EXPECT_EQ(made.product, "Veltrania");
    EXPECT_EQ(made.title, L"Veltrania");
    EXPECT_EQ(made.registryKey, "BrenlowTasko\\Pelomir");
    EXPECT_EQ(made.width, 1024);
    EXPECT_EQ(made.height, 768);
    EXPECT_TRUE(made.auto3D);
    EXPECT_FALSE(made.startLoadingThread);
    EXPECT_EQ(made.cursorWidth, 128);
    EXPECT_EQ(made.cursorHeight, 128);
    EXPECT_FALSE(made.noCursorThread);

    // The cast matters: with several base classes the GameHost part may lie at another address
    // than the whole object, so both sides are compared as GameHost pointers.
    EXPECT_EQ(&GetGameHost(), static_cast<GameHost*>(mApp.get()));
    ASSERT_NE(mApp->GetNotebookInfo(), nullptr);
    EXPECT_EQ(mApp->GetNotebookInfo()->GetLocationChapter("D2"), "2");
    EXPECT_EQ(mApp->GetNotebookInfo()->GetLocationChapter("L"), "8");
    EXPECT_EQ(mApp->ExtraQuery(1, 2, 3, 4, 5, 6), 0);
}

// --- Screen stack -----------------------------------------------------------------

TEST_F(GameAppTest, PushingCoversTheOldTopAndShowsTheNewOne)
{
    // With removeCurrent the old top leaves the widget manager but keeps its place on the stack.
    // Without it, the old top stays in the manager, hidden and disabled.
    struct Case {
        bool removeCurrent;
        bool oldTopInManager;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.removeCurrent ? "remove current" : "keep current");
        auto a = MakeScreen("a");
        auto b = MakeScreen("b");
        mApp->PushScreen(a, false);
        // Drops the arrival of a, and in the second round also the "destroyed" lines of the first
        // round's screens, which are written after that round's last TakeLog.
        TakeLog();
        mApp->PushScreen(b, c.removeCurrent);

        // The order is part of the rule: the old top hears that it is covered before the new one
        // hears that it is shown.
        EXPECT_EQ(TakeLog(), (Strings{"a covered by b", "b shown"}));
        EXPECT_EQ(Stack(), (std::vector<Widget*>{a.get(), b.get()}));
        EXPECT_EQ(InManager(a.get()), c.oldTopInManager);
        if (!c.removeCurrent) {
            EXPECT_FALSE(a->mVisible);
            EXPECT_TRUE(a->mDisabled);
        }
        EXPECT_TRUE(b->mVisible);
        EXPECT_FALSE(b->mDisabled);
        EXPECT_TRUE(InManager(b.get()));
        EXPECT_EQ(mApp->mpWidgetManager->mFocusWidget, b.get());
        // The pushed screen can reach its own shared pointer, and it is the same ownership the
        // test holds, not a second one.
        EXPECT_EQ(b->mWeakSelf.lock(), b);
        // A pushed screen is placed at the origin and sized to the application's 1024 by 768,
        // whatever size it had before.
        EXPECT_EQ((std::tuple{b->mX, b->mY, b->mWidth, b->mHeight}), (std::tuple{0.0f, 0.0f, 1024, 768}));

        // Empties the stack for the next round. The last check then shows that a has left the
        // manager in both cases, even where popping b had brought it back to the front.
        mApp->PopScreen();
        mApp->PopScreen();
        EXPECT_TRUE(mApp->mScreens.empty());
        EXPECT_FALSE(InManager(a.get()));
        TakeLog();
    }
}

// From the bottom the stack is b, a, b, a. Removing a takes out both of its entries and leaves b,
// b, and b is told once that it is shown, although it is there twice.
TEST_F(GameAppTest, RemovingErasesEveryEntryAndPoppingAnEmptyStackDoesNothing)
{
    auto a = MakeScreen("a");
    auto b = MakeScreen("b");
    mApp->PushScreen(b, false);
    mApp->PushScreen(a, false);
    mApp->PushScreen(b, false);
    mApp->PushScreen(a, false);
    TakeLog();

    mApp->RemoveScreen(a.get());
    EXPECT_EQ(Stack(), (std::vector<Widget*>{b.get(), b.get()}));
    EXPECT_FALSE(InManager(a.get()));
    EXPECT_EQ(TakeLog(), (Strings{"b shown"}));
    EXPECT_TRUE(b->mVisible);

    mApp->PopScreen();
    mApp->PopScreen();
    // Two entries were left, so this third pop meets an empty stack.
    mApp->PopScreen();
    EXPECT_TRUE(mApp->mScreens.empty());
    // One reference means just the test's own pointer is left: neither the stack nor the manager
    // kept a copy.
    EXPECT_EQ(a.use_count(), 1);
}

TEST_F(GameAppTest, LaterCallsQueueAtTheFrontAndRunAtTheNextTick)
{
    auto a = MakeScreen("a");
    auto b = MakeScreen("b");
    mApp->PushScreen(a, false);
    TakeLog();

    // The removal is queued first, yet the push queued after it goes in front and runs first. In
    // the other order the stack would be empty for a moment, and a would never hear that b covers
    // it.
    mApp->RemoveScreenLater(a.get());
    mApp->ChangeScreen(b);
    EXPECT_EQ(Stack(), (std::vector<Widget*>{a.get()}));
    EXPECT_TRUE(mLog.empty());

    mApp->Tick();
    // The first "b shown" comes from the push, the second from the removal of a beneath it, which
    // announces the top again.
    EXPECT_EQ(TakeLog(), (Strings{"a covered by b", "b shown", "b shown"}));
    EXPECT_EQ(Stack(), (std::vector<Widget*>{b.get()}));
    EXPECT_FALSE(InManager(a.get()));
}

TEST_F(GameAppTest, PopToFirstScreenLeavesTheFirstAfterTheNextTick)
{
    auto a = MakeScreen("a");
    auto b = MakeScreen("b");
    auto c = MakeScreen("c");
    for (const auto& screen : {a, b, c})
        mApp->PushScreen(screen, false);

    // Only queues the work, so all three screens are still there until the tick.
    mApp->PopToFirstScreen();
    EXPECT_EQ(mApp->mScreens.size(), 3u);
    mApp->Tick();
    EXPECT_EQ(Stack(), (std::vector<Widget*>{a.get()}));
    EXPECT_TRUE(a->mVisible);
    EXPECT_TRUE(InManager(a.get()));
    // A tick shuts the app down when it ends with an empty stack, so the first screen must stay on
    // the stack throughout.
    EXPECT_FALSE(mApp->mbShutdown);
}

// --- Deferred calls ------------------------------------------------------------------

TEST_F(GameAppTest, DeferredCallsWaitForTheFocus)
{
    auto a = MakeScreen("a");
    auto b = MakeScreen("b");
    mApp->PushScreen(a, false);
    mApp->PushScreen(b, false);
    mApp->PopScreenLater();

    // Without the focus a tick leaves the queue alone. The call is not lost: the first tick with
    // the focus runs it.
    mApp->mbHasFocus = false;
    mApp->Tick();
    EXPECT_EQ(mApp->mScreens.size(), 2u);

    mApp->mbHasFocus = true;
    mApp->Tick();
    EXPECT_EQ(Stack(), (std::vector<Widget*>{a.get()}));
}

TEST_F(GameAppTest, AnEmptyStackAfterATickEndsTheLoop)
{
    mApp->PushScreen(MakeScreen("a"), false);
    mApp->Tick();
    EXPECT_FALSE(mApp->mbShutdown);

    // A single screen on the stack, so the queued pop empties it and the same tick sets
    // mbShutdown.
    mApp->PopScreenLater();
    mApp->Tick();
    EXPECT_TRUE(mApp->mScreens.empty());
    EXPECT_TRUE(mApp->mbShutdown);
}

TEST_F(GameAppTest, ACallQueuedByACallRunsAtTheNextTickAndNoCallRunsTwice)
{
    // A screen that removes itself on arrival, as a short cutscene does.
    auto a = MakeScreen("a");
    auto c = MakeScreen("c");
    mApp->PushScreen(a, false);
    // Captures a raw pointer: a shared one stored in the screen's own hook would make the screen
    // own itself and never be destroyed.
    c->mOnShown = [this, screen = c.get()] {
        // Holds during the push because the screen is put on the stack before it is told that it
        // is shown.
        if (mApp->mScreens.back().get() == screen)
            mApp->RemoveScreenLater(screen);
    };
    mApp->ChangeScreen(c);

    mApp->Tick();
    // The removal was queued while the queue was being run. It waits with a count of 1 instead of
    // running in the same tick, so c is on the stack for one whole tick.
    EXPECT_EQ(Stack(), (std::vector<Widget*>{a.get(), c.get()}));
    EXPECT_EQ(mApp->mDeferredCalls.size(), 1u);

    mApp->Tick();
    EXPECT_EQ(Stack(), (std::vector<Widget*>{a.get()}));
    EXPECT_TRUE(mApp->mDeferredCalls.empty());
}

// --- Closing ---------------------------------------------------------------------------

TEST_F(GameAppTest, CloseRequestWithAnEmptyStackDoesNothing)
{
    // With no screen there is nothing to cover or save, so the request neither queues a retry nor
    // sets a flag.
    mApp->CloseRequest();
    EXPECT_TRUE(mApp->mCommands.GetCommands().empty());
    EXPECT_FALSE(mApp->mbManualShutdown);
    EXPECT_FALSE(mApp->mbShutdown);
}

TEST_F(GameAppTest, CloseRequestOverAGameScreenCoversSavesAndQuits)
{
    auto screen = PushGameScreen();
    ASSERT_EQ(screen->mStarts, 1);
    // A save is already asked for when the close arrives. The count below still ends at 1, so the
    // two do not add up to two saves.
    screen->RequestSave(false);

    mApp->CloseRequest();
    // A second request while the quit is under way changes nothing.
    mApp->CloseRequest();
    int ticks = 0;
    // The bound makes a lost close fail the test instead of hanging it.
    while (!mApp->mbManualShutdown && ticks < 100) {
        mApp->Tick();
        ++ticks;
    }
    EXPECT_TRUE(mApp->mbManualShutdown);
    // The cover's 0.4 s are 40 ticks, and one more is allowed for the step that quits after it.
    EXPECT_LE(ticks, 41) << "covered within 0.4 s";
    EXPECT_TRUE(mApp->mbShutdown);
    EXPECT_EQ(screen->mLocationSaves, 1);
    EXPECT_TRUE(screen->IsExitPending());
    EXPECT_FALSE(screen->IsPaused());
    EXPECT_FALSE(screen->IsClosingScreen());
    EXPECT_EQ(screen->mLeaves, 0) << "the screen's own leave would restart the one below";
}

// A game screen whose saved state is read a while after its arrival, as a
// location's is: the read empties its command list, as a state load does.
class StateReadingScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    bool IsAwaitingSavedState() const override { return mAwaiting; }
    void ReadState()
    {
        // Drops whatever was queued on this screen. A close that kept its next step in this list
        // would be lost here.
        GetCommandManager().Clear();
        mAwaiting = false;
    }
    bool mAwaiting = true;
};

// A close over a screen that has not read its state yet quits once it has,
// and saves what it read: the read may come before the cover is up (and
// empties the screen's commands) or long after.
TEST_F(GameAppTest, ACloseBeforeTheScreenReadItsStateQuitsOnceItHas)
{
    // The cover takes about 40 ticks, so a read after 5 falls while it is still closing and a read
    // after 80 comes well after it.
    for (const int readAfterTicks : {5, 80}) {
        SCOPED_TRACE("read after " + std::to_string(readAfterTicks) + " ticks");
        mApp = std::make_unique<StackGameApp>();
        mApp->LumeAppBase::Init();
        LoadGameTestResources(*mApp, mEnvironment.Path());
        auto screen = std::make_shared<StateReadingScreen>(mApp.get());
        mApp->PushScreen(screen, false);
        mApp->TickTimes(60);

        mApp->CloseRequest();
        mApp->TickTimes(readAfterTicks);
        EXPECT_FALSE(mApp->mbManualShutdown) << "the screen holds nothing of the player's yet";
        EXPECT_EQ(screen->mLocationSaves, 0);
        // From here the quit can go ahead. The save counter was still 0 just above, so the one
        // save counted below was made after the read.
        screen->ReadState();
        int ticks = 0;
        while (!mApp->mbManualShutdown && ticks < 100) {
            mApp->Tick();
            ++ticks;
        }
        EXPECT_TRUE(mApp->mbManualShutdown) << "the close was lost";
        EXPECT_EQ(screen->mLocationSaves, 1);
        EXPECT_TRUE(screen->IsExitPending());
    }
}

// The close road's own step is not the screen's: a save made while the quit
// waits for the cover writes no step of it (a step bound to no registered
// call), and the screen's command list loses nothing the quit needs.
TEST_F(GameAppTest, TheCloseRoadLeavesNothingInTheScreensSavedState)
{
    auto screen = PushGameScreen();
    // Taken before the close so that the later comparison shows the close removed nothing from the
    // screen's list.
    const size_t commandsBefore = screen->GetCommandManager().GetCommands().size();
    mApp->CloseRequest();
    // The counter is not this test's own and may already be above zero, so it is compared with its
    // value from before the save, not with zero.
    const int unregistered = GetUnregisteredSaveCount();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "close road", [&](BinaryOArchive& ar) { screen->SaveGamesBaseState(ar); }));
    EXPECT_EQ(GetUnregisteredSaveCount(), unregistered) << GetLastUnregisteredFunctor();

    // Whatever the fade queued, emptying the list does not stop the quit.
    EXPECT_GE(screen->GetCommandManager().GetCommands().size(), commandsBefore);
    // Stands in for a state load that empties the list while the quit is waiting. The 60 ticks
    // after it leave room for the 40 of the cover.
    screen->GetCommandManager().Clear();
    mApp->TickTimes(60);
    EXPECT_TRUE(mApp->mbManualShutdown);
    EXPECT_EQ(screen->mLocationSaves, 1);
}

// The screen a close began over leaves the top before the quit (a hand-over to
// the next location, a screen pushed over it): the close goes to the new top
// and quits there.
TEST_F(GameAppTest, ACloseWhoseScreenLeavesTheTopQuitsOverTheNewTop)
{
    for (const bool removeFirst : {false, true}) {
        SCOPED_TRACE(removeFirst ? "first screen removed" : "first screen covered");
        mApp = std::make_unique<StackGameApp>();
        mApp->LumeAppBase::Init();
        LoadGameTestResources(*mApp, mEnvironment.Path());
        auto first = PushGameScreen();
        mApp->CloseRequest();
        auto next = std::make_shared<TestScreen>(mApp.get());
        // The close is already under way over the first screen, so the push changes the top in the
        // middle of it.
        mApp->PushScreen(next, false);
        // The test still holds its pointer, so the removed screen is off the stack but not
        // destroyed. The close must go by what is on top, not by whether its first screen still
        // exists.
        if (removeFirst)
            mApp->RemoveScreen(first.get());
        int ticks = 0;
        while (!mApp->mbManualShutdown && ticks < 200) {
            mApp->Tick();
            ++ticks;
        }
        EXPECT_TRUE(mApp->mbManualShutdown) << "the close was lost with its screen";
        EXPECT_EQ(next->mLocationSaves, 1);
        EXPECT_TRUE(next->IsExitPending());
    }
}

TEST_F(GameAppTest, CloseRequestOverTheMainMenuRunsItsQuitAction)
{
    // A screen beneath the menu keeps the stack from running empty, so the end of the test can
    // show that the menu itself was taken off.
    auto below = MakeScreen("below");
    mApp->PushScreen(below, false);
    auto menu = std::make_shared<GameAppMenu>(mApp.get());
    mApp->PushScreen(menu, false);
    mApp->TickTimes(60);
    TakeLog();

    mApp->CloseRequest();
    // A second request while the quit is under way changes nothing.
    mApp->CloseRequest();
    // One click for two requests: the second did not start the quit action again.
    EXPECT_EQ(menu->mSounds, (Strings{"SND_COMMON_MENUCLICK"}));
    EXPECT_TRUE(mApp->mCommands.GetCommands().empty()) << "no retry for the menu";
    // The quit waits for the menu to fade, so the request alone must not end the game.
    EXPECT_FALSE(mApp->mbManualShutdown);

    int ticks = 0;
    while (!mApp->mbManualShutdown && ticks < 100) {
        mApp->Tick();
        ++ticks;
    }
    EXPECT_TRUE(mApp->mbManualShutdown);
    EXPECT_LE(ticks, 41) << "faded within 0.4 s";
    EXPECT_TRUE(menu->IsExitPending());
    // Taking the menu off the stack is itself put off, so it needs one tick beyond the one that
    // quits.
    mApp->Tick();
    EXPECT_EQ(Stack(), (std::vector<Widget*>{below.get()})) << "the menu leaves the stack";
    EXPECT_EQ(menu->mSounds.size(), 1u);
}

// The main menu fading toward another screen (Play and the trophy room block
// its input, the credits do not) when the window is closed or its own quit's
// yes comes: the screen it pushes takes the close, and the game quits over it
// once, saved as a close there saves it.
TEST_F(GameAppTest, AQuitWhileTheMenuFadesTowardAnotherScreenQuitsOverThatScreen)
{
    // A fade lasts about 40 ticks, so the cases cover its start, its middle and, with 39, the last
    // tick before the push. menuYes answers the menu's own quit question in place of the first
    // close request.
    struct Case {
        const char* what;
        int ticksIntoFade;
        bool blockInput;
        bool menuYes;
    };
    for (const Case& road : {Case{"closed as the fade starts", 0, true, false},
                             Case{"closed mid-fade", 10, true, false},
                             Case{"closed the tick before the push", 39, true, false},
                             Case{"closed mid-fade, input not blocked", 20, false, false},
                             Case{"the menu's own yes mid-fade", 20, false, true}}) {
        SCOPED_TRACE(road.what);
        mApp = std::make_unique<StackGameApp>();
        mApp->LumeAppBase::Init();
        LoadGameTestResources(*mApp, mEnvironment.Path());
        mApp->PushScreen(MakeScreen("below"), false);
        // Both fade over the fade image, as the game's screens do.
        Image* fade = mApp->mpResourceManager->GetImage(kBlackImage).GetImage();
        ASSERT_NE(fade, nullptr);
        auto menu = std::make_shared<GameAppMenu>(mApp.get());
        menu->SetImage(fade);
        mApp->PushScreen(menu, false);
        mApp->TickTimes(60);

        auto next = std::make_shared<TestScreen>(mApp.get());
        next->SetImage(fade);
        menu->PushAfterFade(next, road.blockInput);
        // Makes sure that a fade really is running. If the push came at once, the cases below
        // would test a plain close over the new screen.
        ASSERT_TRUE(menu->IsPushPending()) << "the push waits for the fade";
        mApp->TickTimes(road.ticksIntoFade);
        if (road.menuYes)
            menu->OnQuitYes();
        else
            mApp->CloseRequest();
        // A second request while the first waits changes nothing.
        mApp->CloseRequest();
        // The loop allows 300 ticks so that a slow quit is told apart from a lost one. At worst
        // about 40 ticks of the menu's fade are left and the cover takes some 40 more, about 80 in
        // all, which fits the limit of 100.
        int ticks = 0;
        while (!mApp->mbManualShutdown && ticks < 300) {
            mApp->Tick();
            ++ticks;
        }
        ASSERT_TRUE(mApp->mbManualShutdown) << "the close was lost";
        EXPECT_LE(ticks, 100) << "the push's fade and the new screen's cover";
        EXPECT_EQ(mApp->mQuits, 1);
        EXPECT_EQ(Stack().back(), next.get()) << "the pushed screen is on top";
        EXPECT_EQ(next->mLocationSaves, 1);
        EXPECT_TRUE(next->IsExitPending());
        // The menu hands its quit on to the screen it pushed, so it must not be marked as leaving
        // as well.
        EXPECT_FALSE(menu->IsExitPending());
    }
}

// A screen that never reads its saved state (its group failed, its set-up
// never came) still ends the game on a close: once no group load is under
// way, after a bounded wait.
TEST_F(GameAppTest, ACloseOverAScreenThatNeverReadsItsStateStillQuits)
{
    auto screen = std::make_shared<StateReadingScreen>(mApp.get());
    mApp->PushScreen(screen, false);
    mApp->TickTimes(60);
    // This loader state is reached by a global function, not through the app. The test sets the
    // flag by hand without any load running, and has to clear it again.
    GroupLoaderState& loader = GetGroupLoaderState();
    loader.mBusy = true;
    mApp->CloseRequest();
    // About 10 s of ticks: while a load is under way, waiting alone must not end the game.
    mApp->TickTimes(1000);
    EXPECT_FALSE(mApp->mbManualShutdown) << "a load under way may still bring the state";
    loader.mBusy = false;
    // kUnreadStateWait is in seconds and a second is 100 ticks. The 10 extra ticks are slack for
    // the steps around the wait, and the loop runs to twice the limit so that a late quit fails on
    // the limit, not as a lost close.
    const int limit = int(GameApp::kUnreadStateWait * 100) + 10;
    int ticks = 0;
    while (!mApp->mbManualShutdown && ticks < 2 * limit) {
        mApp->Tick();
        ++ticks;
    }
    EXPECT_TRUE(mApp->mbManualShutdown) << "the close was lost";
    EXPECT_LE(ticks, limit);
    EXPECT_TRUE(screen->IsExitPending());
    EXPECT_EQ(mApp->mQuits, 1);
}

TEST_F(GameAppTest, CloseRequestOverAPausedGameScreenQuitsAtOnce)
{
    auto screen = PushGameScreen();
    screen->SetPaused(true);

    // No tick follows: a paused screen needs no cover, so the save and the quit both happen inside
    // this call.
    mApp->CloseRequest();
    EXPECT_TRUE(mApp->mbManualShutdown);
    EXPECT_EQ(screen->mLocationSaves, 1);
    EXPECT_TRUE(screen->IsExitPending());
    EXPECT_FALSE(screen->IsPaused()) << "the saved screen must not restart paused";
    EXPECT_FALSE(screen->IsClosingScreen());

    // The app is already going down, so this request must not save a second time.
    mApp->CloseRequest();
    EXPECT_EQ(screen->mLocationSaves, 1);
}

// A paused replay runs no updates: a close that waited for a fade, a delayed
// call or a retry would wait until the replay is resumed. Whatever is on top,
// it is saved as the close road saves it and the game quits at once.
enum class PausedTop { GameScreen, MainMenu, OtherScreen };

// Takes over the fixture's app and helpers and runs the test body once for each kind of top
// screen.
class PausedReplayCloseTest : public GameAppTest, public ::testing::WithParamInterface<PausedTop> {};

TEST_P(PausedReplayCloseTest, CloseRequestQuitsAtOnce)
{
    // Stays null unless a game screen is on top, and the save checks below are skipped then, as
    // the other tops have no location to save.
    std::shared_ptr<TestScreen> game;
    switch (GetParam()) {
    case PausedTop::GameScreen:
        game = PushGameScreen();
        break;
    case PausedTop::MainMenu:
        mApp->PushScreen(std::make_shared<GameAppMenu>(mApp.get()), false);
        mApp->TickTimes(60);
        break;
    case PausedTop::OtherScreen:
        mApp->PushScreen(MakeScreen("splash"), false);
        break;
    }
    // Set after the screens have arrived, since their arrival needs ticks that a paused app would
    // not run.
    mApp->mbPaused = true;

    mApp->CloseRequest();
    EXPECT_TRUE(mApp->mbManualShutdown);
    EXPECT_TRUE(mApp->mbShutdown);
    EXPECT_TRUE(mApp->mCommands.GetCommands().empty()) << "no retry left waiting";
    if (game) {
        EXPECT_EQ(game->mLocationSaves, 1);
        EXPECT_TRUE(game->IsExitPending());
        EXPECT_FALSE(game->IsPaused());
    }
    mApp->CloseRequest();
    if (game)
        EXPECT_EQ(game->mLocationSaves, 1) << "saved once";
}

// A new kind of top needs a value here as well as a case in the switch: a value missing here is
// never run.
INSTANTIATE_TEST_SUITE_P(Tops, PausedReplayCloseTest,
                         ::testing::Values(PausedTop::GameScreen, PausedTop::MainMenu, PausedTop::OtherScreen));

TEST_F(GameAppTest, CloseRequestOverAnotherScreenIsRetriedOnceAfterTwentyTicks)
{
    auto splash = MakeScreen("splash");
    mApp->PushScreen(splash, false);

    // A plain screen can be neither covered nor saved, so the close is put off. The second request
    // must not queue another retry beside the first.
    mApp->CloseRequest();
    mApp->CloseRequest();
    EXPECT_EQ(mApp->mCommands.GetCommands().size(), 1u) << "at most one retry pending";

    // Still a plain screen in front at the retry: it is asked again later.
    mApp->TickTimes(20);
    EXPECT_FALSE(mApp->mbManualShutdown);
    ASSERT_EQ(mApp->mCommands.GetCommands().size(), 1u);

    // A game screen comes to the front: the next retry quits.
    auto screen = std::make_shared<TestScreen>(mApp.get());
    mApp->PushScreen(screen, false);
    // Paused, so that the retry quits on the spot. Otherwise the cover would add about 40 ticks
    // and blur the moment the retry runs.
    screen->SetPaused(true);
    // 19 ticks and then 1 pin the retry to the twentieth tick after the last one.
    mApp->TickTimes(19);
    EXPECT_FALSE(mApp->mbManualShutdown);
    mApp->TickTimes(1);
    EXPECT_TRUE(mApp->mbManualShutdown);
    EXPECT_EQ(screen->mLocationSaves, 1);
}

TEST_F(GameAppTest, TheEndOfTheSessionSavesAsTheCloseRoadDoesBeforeShuttingDown)
{
    struct Case {
        const char* what;
        bool paused;
        bool covered; // a plain screen over the game screen
    };
    // In the last case the game screen is not the top, and it must still be found and saved.
    const Case cases[] = {
        {"game screen on top", false, false},
        {"paused game screen on top", true, false},
        {"game screen under a plain screen", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mApp = std::make_unique<StackGameApp>();
        mApp->LumeAppBase::Init();
        LoadGameTestResources(*mApp, mEnvironment.Path());
        auto screen = PushGameScreen();
        screen->SetPaused(c.paused);
        if (c.covered)
            mApp->PushScreen(MakeScreen("box"), false);

        // No fade, no later tick: the session's end does not wait.
        mApp->WindowProc(Message{WM_ENDSESSION, 1, 0});
        EXPECT_TRUE(mApp->mbShutdown);
        EXPECT_EQ(screen->mLocationSaves, 1);
        EXPECT_TRUE(screen->IsExitPending()) << "the profile is saved as the screen goes";
        EXPECT_FALSE(screen->IsPaused()) << "the saved screen must not restart paused";
        EXPECT_FALSE(screen->IsClosingScreen());

        // Once the program is going down, a second message saves nothing more.
        mApp->WindowProc(Message{WM_ENDSESSION, 1, 0});
        EXPECT_EQ(screen->mLocationSaves, 1);
    }
}

// --- Log ---------------------------------------------------------------------------------

std::vector<std::string> ReadLines(const std::string& path)
{
    // A file that cannot be opened gives no lines, so a caller has to check the count. A line end
    // at the close of the file adds no empty line.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(GameAppTest, OpenLogFileTruncatesAndLongLinesAreCut)
{
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the app opens the file.
    std::ofstream(LogFilePath()) << "an old run\n";
    ASSERT_TRUE(mApp->OpenLogFile());

    // 600 characters are more than the log's buffer holds. The line is cut to kLogBufferSize - 1,
    // which leaves one place for the closing null, and the next line still starts on its own.
    LogFormat("%s", std::string(600, 'x').c_str());
    LogFormat("short %d", 7);
    // Read while the app is still running, so the lines must have reached the file without waiting
    // for it to end.
    const auto lines = ReadLines(LogFilePath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(GameApp::kLogBufferSize - 1, 'x'));
    EXPECT_EQ(lines[1], "short 7");
}

TEST_F(GameAppTest, LinesFromTwoThreadsStayIntact)
{
    ASSERT_TRUE(mApp->OpenLogFile());
    auto writeLines = [](int thread) {
        // The numbers run from 0000 to 0999, always four digits, which the pattern below relies
        // on.
        for (int i = 0; i < 1000; ++i)
            LogFormat("thread %d line %04d of the log", thread, i);
    };
    std::thread first(writeLines, 1);
    std::thread second(writeLines, 2);
    first.join();
    second.join();

    // The match must cover the whole line, so two lines run together or one broken by the other
    // fail here. The count of 2 times 1000 catches lines that are missing altogether.
    const std::regex intact("thread [12] line [0-9]{4} of the log");
    int count = 0;
    for (const std::string& line : ReadLines(LogFilePath())) {
        EXPECT_TRUE(std::regex_match(line, intact)) << line;
        ++count;
    }
    EXPECT_EQ(count, 2000);
}

// --- Cursors and dialogs ----------------------------------------------------------------------

TEST_F(GameAppTest, CustomCursorsInstallTheFiveImagesOnce)
{
    // The five cursors can share one picture, because the test checks which resource sits in which
    // slot and not what it looks like.
    const std::string white = (mEnvironment.Path() / "white.png").string();
    std::string manifest = "<ResourceManifest>\n<Resources id=\"GameAppCursors\">\n";
    for (const char* id : {"IMAGE_GAME_CURSOR", "IMAGE_HAND_CURSOR", "IMAGE_DRAGGING_CURSOR",
                           "IMAGE_GAME_MAGNIFY_CURSOR", "IMAGE_GAME_LEGS_CURSOR"})
        manifest += std::string("<Image id=\"") + id + "\" path=\"" + white + "\"/>\n";
    manifest += "</Resources>\n</ResourceManifest>\n";
    // The images must be in the resource manager before the cursors are enabled, as that is when
    // they are put into the slots.
    ASSERT_TRUE(Testing::LoadManifestGroup(*mApp->mpResourceManager, manifest, "cursors_res.xml", "GameAppCursors"));

    mApp->EnableCustomCursors(true);
    EXPECT_TRUE(mApp->UsesCustomCursors());
    EXPECT_TRUE(mApp->mbCustomCursorsEnabled);
    const std::pair<int, const char*> expected[] = {{0, "IMAGE_GAME_CURSOR"},
                                                    {1, "IMAGE_HAND_CURSOR"},
                                                    {2, "IMAGE_DRAGGING_CURSOR"},
                                                    {13, "IMAGE_GAME_MAGNIFY_CURSOR"},
                                                    {14, "IMAGE_GAME_LEGS_CURSOR"}};
    for (const auto& [id, name] : expected) {
        SCOPED_TRACE(name);
        EXPECT_NE(mApp->GetCursorImage(id), nullptr);
        EXPECT_EQ(mApp->GetCursorImage(id), mApp->mpResourceManager->GetImage(name).GetImage());
    }
    // The slots are not consecutive: 3 lies between those filled and must stay empty.
    EXPECT_EQ(mApp->GetCursorImage(3), nullptr);

    // An unchanged setting changes nothing.
    mApp->SetCursorImage(0, nullptr);
    mApp->EnableCustomCursors(true);
    EXPECT_EQ(mApp->GetCursorImage(0), nullptr);

    mApp->EnableCustomCursors(false);
    EXPECT_FALSE(mApp->UsesCustomCursors());
    EXPECT_FALSE(mApp->mbCustomCursorsEnabled);
}

TEST_F(GameAppTest, ButtonTwoThousandSixClosesDialogSix)
{
    // The dialog is handed over as a raw pointer, and the test never deletes it itself.
    mApp->AddDialog(new Dialog(nullptr, nullptr, GameApp::kClosedDialogId, false, L"Header", L"", L"", 0));
    // Neither another button's press nor the release of the right button may close the dialog.
    // Only the press of kCloseDialogButton does.
    mApp->ButtonPress(2005);
    mApp->ButtonDepress(GameApp::kCloseDialogButton, 0);
    EXPECT_NE(mApp->FindDialog(GameApp::kClosedDialogId), nullptr);

    mApp->ButtonPress(GameApp::kCloseDialogButton);
    EXPECT_EQ(mApp->FindDialog(GameApp::kClosedDialogId), nullptr);
    // Closing takes the dialog out of the lookup at once but puts off its deletion, which is
    // carried out here.
    mApp->ProcessDeferredDeletes();
}

// --- Destruction --------------------------------------------------------------------------------

std::vector<std::string> gGameAppWrittenFiles;

// The writer is passed as a plain function pointer and can carry no state, so the paths go into a
// global list. It still writes the file, because the test checks that it exists.
Platform::AtomicWriteResult RecordingGameAppWriter(const std::string& path, std::string_view bytes,
                                                   unsigned mode)
{
    gGameAppWrittenFiles.push_back(path);
    return Platform::WriteFileAtomically(path, bytes, mode);
}

TEST_F(GameAppTest, DestructionEndsEveryScreenAndSavesTheStatistics)
{
    // The three screens are held in different ways: a is on the stack but out of the manager, b is
    // on top, and c exists only inside a queued call that never runs. Destruction must release
    // them all.
    mApp->PushScreen(MakeScreen("a"), false);
    mApp->PushScreen(MakeScreen("b"), true);
    mApp->ChangeScreen(MakeScreen("c"));
    const std::string statsPath = StatisticsPath();
    // The list is emptied and the recorder installed only now, so it holds just what destroying
    // the app writes.
    gGameAppWrittenFiles.clear();
    SetProfileFileWriter(&RecordingGameAppWriter);

    mApp.reset();
    // The recorder is set for the whole process, not for this app, so it is taken out again before
    // other tests run.
    SetProfileFileWriter(nullptr);

    Strings ends;
    for (const std::string& line : mLog)
        if (line.ends_with(" destroyed"))
            ends.push_back(line);
    // Sorted because the order in which the screens end is not part of what is checked, only that
    // each ends once.
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (Strings{"a destroyed", "b destroyed", "c destroyed"}));
    EXPECT_EQ(gGameAppWrittenFiles, (Strings{statsPath}));
    EXPECT_TRUE(std::filesystem::exists(statsPath));
}

TEST_F(GameAppTest, DestructionDuringAGroupLoadWaitsForTheLoader)
{
    // Atomic because the extractor sets it while a load runs beside the test, and the test reads
    // it from its own thread.
    std::atomic<bool> extracted{false};
    // Captures a local variable by reference, so a load that outlived the test would write to a
    // dead object. The 100 ms make it very likely that the app's destruction begins while the
    // extractor is still at work.
    ASSERT_TRUE(mApp->mGroupExtractors.Register("GameAppSlowGroup", [&extracted](ResourceManager*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        extracted = true;
        return true;
    }));
    ASSERT_TRUE(mApp->mGroupExtractors.GetRef("GameAppSlowGroup").QueueLoad());
    StartGroupLoading();

    mApp.reset();
    // Already true only if the destructor waited. Had it returned early, the extractor would still
    // be asleep.
    EXPECT_TRUE(extracted);
}

} // namespace
} // namespace Lume::Testing
