// A game screen telling the player things: the timed message box, tutorial
// texts and the tutorial box, the tutorial arrows, the highlight, the blockers
// and the major hint, buttons spawned from the scene, the bar's question, and
// all of it drawn over the screen.
#include "game/TestScreen.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/OverlayScreens.h"
#include "game/TutorialArrow.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "support/CapturedLog.h"
#include "resources/ResourceManager.h"
#include "scene/Updatables.h"
#include "support/RecordingImage.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;

// A bar that also records the locks, modes, hole particles and questions.
class MessagesMenu : public RecordingMenu {
public:
    // Keeps the latest state as well as the call. Tests can ask whether the bar is locked now, or
    // in which order it was locked and unlocked.
    void LockButtons(bool locked) override
    {
        mLocked = locked;
        mCalls.push_back(locked ? "Lock" : "Unlock");
    }
    void SetMode(int mode) override { mCalls.push_back("SetMode " + std::to_string(mode)); }
    // The coordinates are cut to whole numbers, so 300.0 and 200.0 become "Holes 300 200".
    // Switching off records no coordinates.
    void ShowHoleParticles(float x, float y, bool show) override
    {
        mCalls.push_back(show ? "Holes " + std::to_string(int(x)) + " " + std::to_string(int(y)) : "Holes off");
    }
    // Asks nobody: the callback is stored, and a test answers yes by calling it.
    void AskYesNo(Callback onYes) override { mOnYes = std::move(onYes); }
    void BringButtonsToFront() override
    {
        ++mBroughtToFront;
        // Most tests set no button, and a button outside a window has no parent to reorder it.
        // Both are checked before the call.
        if (mButton && mButton->mParent != nullptr)
            mButton->mParent->BringToFront(mButton.get());
    }
    bool mLocked = false;
    Callback mOnYes;
    int mBroughtToFront = 0;
    // A button of the bar, brought to the front with the bar's buttons.
    std::shared_ptr<ButtonEx> mButton;
};

// Makes a recording bar for each screen in place of a real one. It keeps a reference to each bar,
// so a bar lives at least as long as the spawner, even when its screen is gone.
class MessagesSpawner : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase* owner) override
    {
        auto menu = std::make_shared<MessagesMenu>();
        menu->mOwner = owner;
        mMenus.push_back(menu);
        return menu;
    }
    std::vector<std::shared_ptr<MessagesMenu>> mMenus;
};

// The test screen with its overlay parts in reach.
class OverlayScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    using GamesBase::mHighlighting;
    using GamesBase::mMajorHintScreen;
    using GamesBase::mMessageBox;
    using GamesBase::mTutorialArrow2;
    using GamesBase::mTutorialBox;
    using GamesBase::mTutorialDim;
    using GamesBase::mTutorialPortrait;
    // Counts how often the closing hook runs, which is not the same as the number of closes: two
    // closes in one tick count once.
    void OnMessageClosed() override { ++mTutorialClosings; }
    int mTutorialClosings = 0;
};

class GameScreenMessagesTest : public GameScreenTest {
protected:
    // The message layout, the background and the spawner are global. Each test starts from cleared
    // message globals and the layout 0, -580, 0, which the expected positions below rely on. The
    // spawner has to be set before a screen is made, so that the screen gets a MessagesMenu.
    GameScreenMessagesTest()
    {
        SetMenuSpawner(&mBars);
        GamesBase::ResetMessageGlobals();
        GamesBase::SetMessageLayout(0.0f, -580.0f, 0.0f);
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
        Highlighting::SetSpotImage(mApp.GetImage(kWhiteImage));
    }
    // Undoes the global state a test may have left, including the hidden object flag that one test
    // switches on, so that it does not reach the next test.
    ~GameScreenMessagesTest() override
    {
        GamesBase::ResetMessageGlobals();
        gHiddenObjectTest = false;
    }

    // A screen pushed, arrived and uncovered.
    std::shared_ptr<OverlayScreen> Screen()
    {
        auto screen = std::make_shared<OverlayScreen>(&mApp);
        // make_shared does not fill this member. It is set by hand, and before the push, so that
        // the screen can already refer to itself when it arrives.
        screen->mWeakSelf = screen;
        screen->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(screen, false);
        // Sixty steps give the screen time to arrive, uncover and set up its scene before a test
        // looks at it.
        mApp.Step(60);
        return screen;
    }
    // The cast is to a reference, so a bar of another type throws and fails the test instead of
    // giving a wrong object.
    MessagesMenu& Bar(const GamesBase& screen) { return dynamic_cast<MessagesMenu&>(*screen.GetMenu()); }
    // Copies the window's widgets in their order, the last one being in front.
    std::vector<Widget*> WidgetOrder() { return {mApp.mpWidgetManager->mWidgets.begin(), mApp.mpWidgetManager->mWidgets.end()}; }

    MessagesSpawner mBars;
};

// --- Formulas -------------------------------------------------------------------

TEST(GameScreenMessageFormulasTest, MessagesShowFrom3To600SecondsAndTutorialBoxesFrom1SecondToADay)
{
    struct Case {
        std::size_t length;
        int message;
        int tutorialBox;
    };
    // The values fit 0.12 seconds per character, cut to whole seconds and then limited. 60
    // characters give 7.2 and so 7. 20 give 2, which a message raises to its minimum of 3. 10000
    // give 1200, which a message cuts to 600. A million give 120000, which the box cuts to the
    // 86400 seconds of a day.
    const Case cases[] = {{0, 3, 1}, {5, 3, 1}, {20, 3, 2}, {60, 7, 7}, {10000, 600, 1200}, {1000000, 600, 86400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(GamesBase::MessageSecondsFor(c.length), c.message);
        EXPECT_EQ(GamesBase::TutorialBoxSecondsFor(c.length), c.tutorialBox);
    }
}

// This test has no fixture behind it, so it sets the message globals itself at the start and
// clears them after the last rectangle is computed.
TEST(GameScreenMessageFormulasTest, TheMessageRectangleFollowsTheBoxAndTheBackground)
{
    GamesBase::ResetMessageGlobals();
    GamesBase::SetMessageLayout(0.0f, -580.0f, 0.0f);
    using Rect = GamesBase::sMessageRect;
    // The values are compared exactly, without tolerance.
    const auto same = [](const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    // Without a box the rectangle is 200 by 60 and centred: (1024 - 200) / 2 is 412.
    EXPECT_TRUE(same(GamesBase::ComputeMessageRect(false, 0, 1, 12, 1024, 768, 96), Rect{412, 92, 200, 60}));
    // A box of 300 still gets the minimum width of 800, centred at 112. One line of 12 makes it 12
    // high, from 70 to 82.
    EXPECT_TRUE(same(GamesBase::ComputeMessageRect(true, 300, 1, 12, 1024, 768, 96), Rect{112, 70, 800, 12}));
    // A wide box widens the rectangle past 800 pixels.
    EXPECT_TRUE(same(GamesBase::ComputeMessageRect(true, 900, 2, 12, 1024, 768, 96), Rect{52, 58, 920, 24}));
    MemoryImage background;
    background.Create(600, 80);
    // With a background set, the rectangle takes the image's size of 600 by 80, whatever the box
    // measures. The layout's third value moves it sideways: (1024 - 600) / 2 is 212, plus 10 gives
    // 222.
    GamesBase::SetMessageBackground(&background);
    GamesBase::SetMessageLayout(0.0f, -580.0f, 10.0f);
    EXPECT_TRUE(same(GamesBase::ComputeMessageRect(true, 300, 1, 12, 1024, 768, 96), Rect{222, 40, 600, 80}));
    // The globals still point at the local image, so they are cleared while it exists.
    GamesBase::ResetMessageGlobals();

    const Rect rect{112, 70, 800, 12};
    EXPECT_TRUE(rect.Contains(112, 70));
    // The left and top edges belong to the rectangle, the right and bottom ones do not. 112 + 800
    // is 912 and 70 + 12 is 82, so 911.5 and 81.5 are inside while 912 and 82 are outside.
    EXPECT_TRUE(rect.Contains(911.5f, 81.5f));
    EXPECT_FALSE(rect.Contains(912, 75));
    EXPECT_FALSE(rect.Contains(500, 82));
    EXPECT_FALSE(rect.Contains(111.9f, 75));
}

// --- Messages ---------------------------------------------------------------------

TEST_F(GameScreenMessagesTest, AMessageShowsForItsSecondsAndRunsItsCallbackOnceWhenItCloses)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    int closed = 0;
    // Twenty characters are worth 2 seconds and get the minimum of 3, which is 300 steps. The
    // checks at 299 and 301 leave one step of room on either side.
    EXPECT_EQ(screen->ShowMessageCallback(std::wstring(20, L'O'), 0.0f, [&] { ++closed; }), 3.0f);
    EXPECT_TRUE(screen->IsMessageBoxVisible());
    EXPECT_TRUE(screen->IsMessageClickClosable());
    mApp.Step(299);
    EXPECT_EQ(closed, 0);
    mApp.Step(2);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(screen->IsMessageBoxVisible());
    mApp.Step(100);
    EXPECT_EQ(closed, 1);
    // The close command is gone from the tracker once it has run, so nothing is left that could
    // close a later message.
    EXPECT_TRUE(screen->GetTrackedCommands().empty());

    EXPECT_EQ(screen->ShowMessage(std::wstring(60, L'O'), 0.0f), 7.0f);
    EXPECT_EQ(screen->ShowMessage(std::wstring(10000, L'O'), 0.0f), 600.0f);
    // A negative number of seconds stands for a whole day, beyond the 600 seconds that a message's
    // length can give.
    EXPECT_EQ(screen->ShowMessageFor(L"OK", -1, 0.0f), 86400.0f);

    // An empty text ends the box at once and answers 0.
    EXPECT_EQ(screen->ShowMessageFor(L"", 5, 0.0f), 0.0f);
    EXPECT_FALSE(screen->IsMessageBoxVisible());
}

TEST_F(GameScreenMessagesTest, ASecondMessageRunsTheFirstOnesCallbackFirstAndOnce)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    Strings order;
    screen->ShowMessageThen(L"first", 5, 0.0f, [&] { order.push_back("first closed"); });
    // Showing a message first finishes the one on screen. The first callback therefore runs inside
    // this call, before "second shown" is added, and the steps afterwards do not run it again.
    screen->ShowMessageThen(L"second", 5, 0.0f, [&] { order.push_back("second closed"); });
    order.push_back("second shown");
    // Six seconds, enough for the second message's five to run out.
    mApp.Step(600);
    EXPECT_EQ(order, (Strings{"first closed", "second shown", "second closed"}));
}

TEST_F(GameScreenMessagesTest, AClickInsideClosesOnlyAClickClosableMessage)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    int closed = 0;
    screen->ShowMessageThen(L"OK", 30, 0.0f, [&] { ++closed; });
    // The rectangle is read while the message is up. Its edges give the points for the clicks, one
    // 5 pixels past the right edge and one just inside the upper left corner.
    const GamesBase::sMessageRect rect = screen->GetMessageRect();
    mApp.Click(int(rect.x + rect.width) + 5, int(rect.y));
    mApp.Step();
    EXPECT_EQ(closed, 0);
    mApp.Click(int(rect.x) + 2, int(rect.y) + 1);
    mApp.Step();
    EXPECT_EQ(closed, 1);

    // A tutorial text stays until its own close.
    screen->ShowTutorialText(L"OK", [&] { ++closed; }, false);
    EXPECT_FALSE(screen->IsMessageClickClosable());
    EXPECT_TRUE(Bar(*screen).mLocked);
    mApp.Click(int(rect.x) + 2, int(rect.y) + 1);
    mApp.Step();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(screen->IsMessageBoxVisible());
    // Hiding closes the text within the call: the callback has run and the bar is free before the
    // next step.
    screen->HideTutorial();
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(Bar(*screen).mLocked);
}

// The text is lost, but its callback is not. Whoever waits for the message to close gets the call
// after one second, so a chain of steps does not get stuck behind the trophy popup.
TEST_F(GameScreenMessagesTest, AMessageDuringTheTrophyPopupIsDroppedAndClosesAfterASecond)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    Bar(*screen).mTrophyShown = true;
    int closed = 0;
    // The answer is 1 and not the 20 seconds asked for, because the caller has to learn when the
    // callback will really come.
    EXPECT_EQ(screen->ShowMessageThen(L"lost", 20, 0.0f, [&] { ++closed; }), 1.0f);
    EXPECT_FALSE(screen->IsMessageBoxVisible());
    mApp.Step(99);
    EXPECT_EQ(closed, 0);
    mApp.Step(2);
    EXPECT_EQ(closed, 1);
}

TEST_F(GameScreenMessagesTest, ATutorialTextUnderTheBoxMovesExactlyOneMessageDown)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    // The point 500, 50 would lie under the box, so the layout moves down by 100, from -580 to
    // -480.
    screen->ShowTutorialTextAt(L"moved", 500.0f, 50.0f, nullptr, false);
    EXPECT_EQ(GamesBase::GetMessageLayout().textY, -480.0f);
    const float movedY = screen->GetMessageRect().y;
    // The next message puts the old layout back by itself. Its rectangle is therefore 100 higher
    // than the moved one.
    screen->ShowMessage(L"back", 0.0f);
    EXPECT_EQ(GamesBase::GetMessageLayout().textY, -580.0f);
    EXPECT_EQ(screen->GetMessageRect().y, movedY - 100.0f);

    // Outside the band nothing moves.
    for (const auto& [x, y] : {std::pair{200.0f, 50.0f}, {500.0f, 100.0f}, {700.0f, 20.0f}}) {
        // Compared with the point 500, 50 that moved the text, 200 and 700 are too far to the
        // sides and 100 is too far down.
        screen->ShowTutorialTextAt(L"stays", x, y, nullptr, false);
        EXPECT_EQ(GamesBase::GetMessageLayout().textY, -580.0f);
    }

    // A pending layout set while a moved message shows applies at once.
    screen->ShowTutorialTextAt(L"moved", 500.0f, 50.0f, nullptr, false);
    // A moved message keeps the earlier layout for its successor. The new layout must win over
    // both, so it is in force at once and no longer pending.
    GamesBase::SetPendingMessageLayout(0.0f, -300.0f);
    EXPECT_EQ(GamesBase::GetMessageLayout().textY, -300.0f);
    EXPECT_FALSE(GamesBase::GetMessageLayout().pending);
}

// --- Tutorial box ---------------------------------------------------------------

TEST_F(GameScreenMessagesTest, TheTutorialBoxClosesAtItsSecondsAndRunsItsHookOncePerTick)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    int closed = 0;
    EXPECT_EQ(screen->ShowTutorialBox(L"Look", 2, 0.0f, [&] { ++closed; }), 2.0f);
    EXPECT_TRUE(screen->IsTutorialBoxVisible());
    // Shown 15 s longer than its close command (and its fades).
    EXPECT_GE(screen->mTutorialBox->GetDuration(), 17000);
    EXPECT_LT(screen->mTutorialBox->GetDuration(), 17000 + 2000);
    EXPECT_TRUE(Bar(*screen).mLocked);
    mApp.Step(199);
    EXPECT_EQ(closed, 0);
    mApp.Step(2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(screen->mTutorialClosings, 1);
    EXPECT_FALSE(screen->IsTutorialBoxVisible());
    EXPECT_FALSE(Bar(*screen).mLocked);

    // Two closes in one tick: the hook runs once.
    screen->ShowTutorialBox(L"Again", 5, 0.0f, nullptr);
    // Moves on to a new tick. The hook has run for the earlier close already, and the
    // once-per-tick rule would otherwise be tested against that one.
    mApp.Step();
    screen->CloseTutorialBox();
    screen->ShowTutorialBox(L"Again", 5, 0.0f, nullptr);
    // The second close of this tick. The count goes from 1 to 2 for both closes together.
    screen->CloseTutorialBox();
    EXPECT_EQ(screen->mTutorialClosings, 2);

    // The length decides, from one second up.
    EXPECT_EQ(screen->ShowTutorialBoxFor(L"Hi", 0.0f), 1.0f);
    EXPECT_EQ(screen->ShowTutorialBoxFor(std::wstring(100, L'O'), 0.0f), 12.0f);
}

TEST_F(GameScreenMessagesTest, APausedScreenShowsItsTutorialBoxWhenThePauseEnds)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    screen->SetPaused(true);
    int closed = 0;
    screen->ShowTutorialBox(L"Later", 1, 0.0f, [&] { ++closed; });
    // Three seconds pass for a box meant to last one. The box neither appears nor counts down
    // while the screen is paused.
    mApp.Step(300);
    EXPECT_FALSE(screen->IsTutorialBoxVisible());
    EXPECT_EQ(closed, 0);
    screen->SetPaused(false);
    // Two steps after the pause the box is up, and its one second begins to count from there.
    mApp.Step(2);
    EXPECT_TRUE(screen->IsTutorialBoxVisible());
    mApp.Step(100);
    EXPECT_EQ(closed, 1);

    // An empty text ends the box at the next update and drops the callback.
    screen->ShowTutorialBox(L"Up", 5, 0.0f, nullptr);
    // The empty text does not take the box down within the call. It is still visible until the
    // next update, and the callback given with it is not kept.
    screen->ShowTutorialBox(L"", 5, 0.0f, [&] { ++closed; });
    EXPECT_TRUE(screen->IsTutorialBoxVisible());
    mApp.Step(2);
    EXPECT_FALSE(screen->IsTutorialBoxVisible());
    // Closing by hand afterwards shows that the callback is really dropped: the count stays at 1.
    screen->CloseTutorialBox();
    EXPECT_EQ(closed, 1);
}

TEST_F(GameScreenMessagesTest, ATutorialBoxAtAPointHighlightsItWhenItCloses)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    // The two flags at the end are the portrait and the dimming. Both are off here, while a box
    // shown at a point switches both on.
    screen->ShowTutorialStart(L"Start", nullptr, false, false);
    EXPECT_FALSE(screen->mTutorialPortrait);
    EXPECT_FALSE(screen->mTutorialDim);
    screen->CloseTutorial();

    screen->ShowTutorialBoxAt(300.0f, 200.0f, L"There", 0.0f);
    EXPECT_TRUE(screen->mTutorialPortrait);
    EXPECT_TRUE(screen->mTutorialDim);
    // Cleared so that the list below holds just what the closing does.
    Bar(*screen).mCalls.clear();
    screen->CloseTutorialBox();
    EXPECT_TRUE(screen->IsHintActive());
    EXPECT_EQ(screen->mHighlighting->GetSpotCount(), 1);
    EXPECT_TRUE(screen->GetBlockers()[3]->GetHitWhenHidden());
    // The order matters. The closing box frees the bar first and the highlight then locks it
    // again, so the bar ends up locked while the point is shown.
    EXPECT_EQ(Bar(*screen).mCalls, (Strings{"Unlock", "Lock", "Holes 300 200"}));
    // The highlight ends after two seconds.
    mApp.Step(201);
    EXPECT_FALSE(screen->IsHintActive());
}

// --- Arrows ---------------------------------------------------------------------

TEST_F(GameScreenMessagesTest, AnArrowAtAButtonLetsOnlyThatButtonBeClickedUntilItIs)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    // The anchor lies 120 pixels from the point in both directions, towards the middle of the
    // screen. From 700, 100 it goes left and down to 580, 220.
    screen->PointTutorialArrowAtPos(700.0f, 100.0f);
    EXPECT_EQ(screen->mTutorialArrow2->GetAnchorX(), 580.0f);
    EXPECT_EQ(screen->mTutorialArrow2->GetAnchorY(), 220.0f);
    EXPECT_EQ(screen->mTutorialArrow2->GetPicture(), TutorialArrow::kNoPicture);

    const std::shared_ptr<ButtonEx> target = screen->CreateOverlayButton(kButtonImage, "", "", 5);
    target->Resize(100.0f, 600.0f, 40, 20);
    const std::shared_ptr<ButtonEx> other = screen->CreateOverlayButton(kButtonImage, "", "", 6);
    other->Resize(300.0f, 600.0f, 40, 20);
    int otherClicks = 0;
    other->SetOnClick([&] { ++otherClicks; });
    int reached = 0;
    // The button's middle is 100 + 20 and 600 + 10. From 120, 610 the arrow's anchor goes right
    // and up, to 240, 490.
    screen->PointTutorialArrowAt(target.get(), [&] { ++reached; }, 2);
    EXPECT_EQ(screen->mTutorialArrow2->GetAnchorX(), 240.0f);
    EXPECT_EQ(screen->mTutorialArrow2->GetAnchorY(), 490.0f);
    EXPECT_EQ(screen->mTutorialArrow2->GetPicture(), 2);
    // Exclusive input is what keeps the clicks from the other buttons, and the lock does the same
    // for the bar. Both last until the target is clicked.
    EXPECT_TRUE(mApp.mpWidgetManager->mExclusiveHitMode);
    EXPECT_TRUE(Bar(*screen).mLocked);

    // The point is inside the other button, which gets nothing while the arrow is up. The arrow
    // stays as well.
    mApp.Click(310, 610);
    mApp.Step();
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(reached, 0);
    mApp.Click(110, 610);
    mApp.Step();
    EXPECT_EQ(reached, 1);
    EXPECT_FALSE(mApp.mpWidgetManager->mExclusiveHitMode);
    EXPECT_FALSE(Bar(*screen).mLocked);
    // With the arrow gone both buttons work normally again. The target no longer runs the arrow's
    // callback, and the other one takes its click.
    mApp.Click(110, 610);
    mApp.Click(310, 610);
    mApp.Step();
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(otherClicks, 1);
}

// Pointing an arrow marks its target as an exclusive hit target for a while. The mark has to go
// back to what it was, or an old target would still take clicks while the next arrow is up.
TEST_F(GameScreenMessagesTest, AButtonTheArrowLeftTakesNoClickUnderTheNextArrow)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    // A button flagged of its own (as the bar's buttons are) keeps its flag.
    for (const bool flagged : {false, true}) {
        SCOPED_TRACE(flagged);
        // The second pass uses a row of its own, so its buttons do not lie over those of the first
        // pass.
        const int y = flagged ? 500 : 600;
        const std::shared_ptr<ButtonEx> first = screen->CreateOverlayButton(kButtonImage, "", "", 5);
        first->Resize(100.0f, float(y), 40, 20);
        first->mIsExclusiveHitTarget = flagged;
        const std::shared_ptr<ButtonEx> second = screen->CreateOverlayButton(kButtonImage, "", "", 6);
        second->Resize(300.0f, float(y), 40, 20);
        int firstClicks = 0;
        first->SetOnClick([&] { ++firstClicks; });
        int reached = 0;
        // The second arrow comes from the first one's callback, as tutorial
        // steps chain; the first is pointed at twice, as a step run again does.
        const GamesBase::Callback next = [&] {
            screen->PointTutorialArrowAt(second.get(), [&] { ++reached; }, 0);
        };
        screen->PointTutorialArrowAt(first.get(), next, 0);
        // Pointing again must not take the arrow's own mark for the button's earlier flag.
        // Otherwise the unflagged button would stay marked for good.
        screen->PointTutorialArrowAt(first.get(), next, 0);
        // One click does two things: the button's own handler runs, and the arrow's callback puts
        // up the second arrow.
        mApp.Click(110, y + 10);
        mApp.Step();
        EXPECT_EQ(firstClicks, 1);
        EXPECT_EQ(first->mIsExclusiveHitTarget, flagged) << "the flag it had before the arrow";
        ASSERT_TRUE(mApp.mpWidgetManager->mExclusiveHitMode) << "the second arrow is up";

        mApp.Click(110, y + 10);
        mApp.Step();
        // The flagged button may still take clicks under the second arrow and counts 2. The
        // unflagged one is shut out and stays at 1.
        EXPECT_EQ(firstClicks, flagged ? 2 : 1);
        mApp.Click(310, y + 10);
        mApp.Step();
        EXPECT_EQ(reached, 1);
        EXPECT_FALSE(second->mIsExclusiveHitTarget);
    }
}

TEST_F(GameScreenMessagesTest, AHiddenObjectRunHasNoArrowsAndItsArrowOperationsDoNothing)
{
    // The flag has to be set before the screen is made, since it decides whether the arrows exist
    // at all.
    gHiddenObjectTest = true;
    const std::shared_ptr<OverlayScreen> screen = Screen();
    EXPECT_EQ(screen->mTutorialArrow2, nullptr);
    const std::shared_ptr<ButtonEx> target = screen->CreateOverlayButton(kButtonImage, "", "", 5);
    int reached = 0;
    screen->PointTutorialArrowAtPos(100.0f, 100.0f);
    // Without an arrow nobody could see which button is wanted, so exclusive input and the bar's
    // lock must not be switched on either. The callback does not run.
    screen->PointTutorialArrowAt(target.get(), [&] { ++reached; }, 0);
    EXPECT_FALSE(mApp.mpWidgetManager->mExclusiveHitMode);
    EXPECT_FALSE(Bar(*screen).mLocked);
    screen->HideTutorialArrow(target.get());
    EXPECT_EQ(reached, 0);
}

// --- Highlight ------------------------------------------------------------------

TEST_F(GameScreenMessagesTest, AHighlightEndsAfterItsTimeAndFreesTheBar)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    screen->OpenMajorHint(true);
    MessagesMenu& bar = Bar(*screen);
    // Clears what opening the major hint recorded. The list then shows that the highlight's start
    // adds no lock, and that its end frees the bar and switches the holes off.
    bar.mCalls.clear();
    screen->StartHighlight(3.0f, 192, 0.5f);
    EXPECT_TRUE(screen->IsHintActive());
    screen->SetHintBlocker(true);
    // Three seconds are 300 steps, checked one step before and one after.
    mApp.Step(299);
    EXPECT_TRUE(screen->IsHintActive());
    mApp.Step(2);
    EXPECT_FALSE(screen->IsHintActive());
    EXPECT_EQ(bar.mCalls, (Strings{"Unlock", "Holes off"}));
    // The end of the hint disarms the hint blocker too. A hidden button that still took hits would
    // swallow clicks meant for the screen.
    EXPECT_FALSE(screen->GetBlockers()[3]->GetHitWhenHidden());
    // The hint is over as soon as its time is up, but the picture fades out after it. Two seconds
    // later nothing is visible.
    EXPECT_GT(screen->mHighlighting->ComputeAlpha(), 0);
    mApp.Step(200);
    EXPECT_LE(screen->mHighlighting->ComputeAlpha(), 0) << Lume::gGameTimeMs;

    // A point locks the bar only when no hint runs already.
    bar.mCalls.clear();
    screen->HighlightPoint(100.0f, 100.0f, 1.0f, 170, 250, 0.2f);
    // The first point's hint is still running, so the second one adds no further lock.
    screen->HighlightPoint(200.0f, 100.0f, 1.0f, 170, 250, 0.2f);
    EXPECT_EQ(bar.mCalls, Strings{"Lock"});
    EXPECT_EQ(screen->AddHighlightSpot(5, 5, 64), 1);
    // The hint blocker's click ends the hint.
    screen->SetHintBlocker(true);
    // No visible button is at this point. The hidden blocker takes the click and ends the hint
    // before its second is over.
    mApp.Click(600, 300);
    mApp.Step();
    EXPECT_FALSE(screen->IsHintActive());
}

// --- Blockers and the major hint ------------------------------------------------

TEST_F(GameScreenMessagesTest, TheBlockersLieInTheirOrderUnderTheOverlayAndBarButtons)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    MessagesMenu& bar = Bar(*screen);
    bar.mButton = screen->CreateOverlayButton(kButtonImage, "", "", 9);
    screen->OpenMajorHint(true);
    // A copy that holds references. The old blockers stay alive after they are replaced, so no new
    // button can get the address of an old one and spoil the search below.
    const std::vector<std::shared_ptr<ButtonEx>> blockers = screen->GetBlockers();
    ASSERT_NE(screen->mMajorHintScreen, nullptr);
    std::vector<Widget*> expected;
    for (const std::shared_ptr<ButtonEx>& blocker : blockers) {
        ASSERT_NE(blocker, nullptr);
        EXPECT_FALSE(blocker->mVisible);
        // The flag lets the blockers take clicks while exclusive input is on, and being hidden
        // keeps them from being drawn.
        EXPECT_TRUE(blocker->mIsExclusiveHitTarget);
        expected.push_back(blocker.get());
    }
    for (const std::shared_ptr<ButtonEx>& button : screen->mMajorHintScreen->GetWidgets())
        expected.push_back(button.get());
    // The bar's button was created before the blockers and still has to end up in front of them,
    // because the bar's buttons are brought to the front afterwards.
    expected.push_back(bar.mButton.get());
    const std::vector<Widget*> order = WidgetOrder();
    // Makes sure the order is long enough. The next line steps back from its end and would
    // otherwise leave the vector.
    ASSERT_GE(order.size(), expected.size());
    // Only the tail is compared, that is the widgets in front. What lies behind the blockers does
    // not matter here.
    EXPECT_EQ(std::vector<Widget*>(order.end() - std::ptrdiff_t(expected.size()), order.end()), expected);
    EXPECT_EQ(blockers[0]->mWidth, 1024);
    EXPECT_EQ(blockers[0]->mHeight, 768);

    // Recreated: none of the old blockers stays behind.
    const std::size_t count = order.size();
    screen->OpenMajorHint(true);
    const std::vector<Widget*> after = WidgetOrder();
    EXPECT_EQ(after.size(), count);
    for (const std::shared_ptr<ButtonEx>& old : blockers)
        EXPECT_EQ(std::count(after.begin(), after.end(), old.get()), 0);

    // Messages refresh the blockers without adding any, nor keeping the
    // major-hint screen's buttons of earlier set-ups.
    const std::size_t overlayButtons = screen->GetOverlayButtons().size();
    // A hundred messages make growth visible: one button left over by each would raise the counts
    // by a hundred.
    for (int i = 0; i < 100; ++i)
        screen->ShowMessage(L"again", 0.0f);
    EXPECT_EQ(WidgetOrder().size(), count);
    EXPECT_EQ(screen->GetOverlayButtons().size(), overlayButtons);
}

TEST_F(GameScreenMessagesTest, TheMajorHintSwitchesTheBarRequestsASaveAndShowsItsScene)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    screen->ShowMajorHint(true);
    EXPECT_EQ(Bar(*screen).mCalls.back(), "SetMode 0");
    // The screen only asks for a save here. The request is carried out later, for instance when
    // the screen is covered.
    EXPECT_TRUE(screen->IsSaveRequested());
    EXPECT_TRUE(screen->IsMajorHintShown());
    screen->Reset();
    EXPECT_FALSE(screen->IsMajorHintShown());

    struct Case {
        const char* name;
        std::string text;
        // Empty for the case that loads its scene from the fixture file, otherwise the scene
        // itself.
        float displayTime;
    };
    // A scene that names no time is shown for 300 seconds, and the fixture's own DisplayTime gives
    // 7.
    const Case cases[] = {
        {"without DisplayTime", "<scene name=\"Plain\"><root/></scene>", 300.0f},
        {"with DisplayTime", "", 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Scene> scene = Scene::Create();
        if (c.text.empty())
            ASSERT_TRUE(scene->Load(std::string(LUME_GAME_FIXTURES_DIR) + "/major_hint.xml"));
        else
            ASSERT_TRUE(scene->LoadText(c.text, "plain.xml"));
        screen->SetMajorHintScene(scene);
        ASSERT_NE(screen->mMajorHintScreen, nullptr);
        EXPECT_EQ(screen->mMajorHintScreen->GetScene(), scene);
        mApp.Step();
        EXPECT_TRUE(screen->mMajorHintScreen->IsVisible());
        // One step has already passed, so a little less than the full time is left. The tolerance
        // covers it.
        EXPECT_NEAR(screen->mMajorHintScreen->GetTimeLeft(), c.displayTime, 0.05f);
        // Hidden again, so that the next scene has to make the hint visible by itself.
        screen->mMajorHintScreen->Hide();
    }
}

// --- Spawned buttons, questions -------------------------------------------------

TEST_F(GameScreenMessagesTest, ASpawnedButtonTakesItsDefinitionAndRidesOnItsClip)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    ASSERT_NE(screen->GetCurrentScene(), nullptr);
    // The first name is the clip the button rides on, the second the definition it takes its id,
    // pictures, tooltip and hit rules from.
    const std::shared_ptr<ButtonEx> button = screen->SpawnButton("ButtonSpot", "SpawnedDef");
    EXPECT_EQ(button->mId, 77);
    EXPECT_EQ(button->mNormalImage, mApp.GetImage(kButtonImage));
    EXPECT_EQ(button->mOverImage, mApp.GetImage(kWhiteImage));
    EXPECT_EQ(button->mDownImage, mApp.GetImage(kCellsImage));
    EXPECT_FALSE(button->mAlphaHitTest);
    EXPECT_TRUE(button->GetHitWhenHidden());
    EXPECT_EQ(button->mTooltipText, L"A spawned button");
    // The cast picks the base that the button stores. Without it the comparison would be between
    // pointers of different types.
    EXPECT_EQ(button->mOwnerScene, static_cast<CursorTooltipOwner*>(screen.get()));
    // The name is looked up below "_root", as the log line for a missing clip shows too.
    const std::shared_ptr<ClipBase> clip = screen->GetCurrentScene()->FindObject("_root.ButtonSpot");
    ASSERT_NE(clip, nullptr);
    // The clip does not hold the button directly. Its content is a controller that refers to it,
    // which is how the button follows the clip.
    const auto controller = std::dynamic_pointer_cast<TWidgetControler>(clip->GetContent());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetWidget(), button);

    CapturedLog log;
    // A missing clip is no reason to refuse. The button is made from its definition all the same,
    // without a clip to ride on, and the log names the path that was not found.
    const std::shared_ptr<ButtonEx> loose = screen->SpawnButton("Nope", "SpawnedDef");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->mId, 77);
    EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), "Spawnbutton: nie znalazlem klipu '_root.Nope'"),
              log.Lines().end());
}

TEST_F(GameScreenMessagesTest, AYesNoQuestionPausesTheScreenUntilItIsAnswered)
{
    const std::shared_ptr<OverlayScreen> screen = Screen();
    int yes = 0;
    // The screen pauses itself when it asks. The recording bar merely keeps the callback, so the
    // test gives the answer and then lifts the pause.
    screen->AskYesNo([&] { ++yes; });
    EXPECT_TRUE(screen->IsPaused());
    ASSERT_TRUE(Bar(*screen).mOnYes);
    Bar(*screen).mOnYes();
    EXPECT_EQ(yes, 1);
    screen->ClearPause();
    EXPECT_FALSE(screen->IsPaused());
}

// --- Drawing --------------------------------------------------------------------

TEST_F(GameScreenMessagesTest, TheOverlaysAreDrawnInTheirOrder)
{
    MemoryImage frame;
    frame.Create(400, 80);
    MemoryImage portrait;
    portrait.Create(200, 300);
    GamesBase::SetTutorialImages(&frame, &portrait);
    const std::shared_ptr<OverlayScreen> screen = Screen();
    screen->ShowMessage(L"OK", 0.0f);
    screen->ShowTutorialBox(L"OK", 5, 0.0f, nullptr);
    // This target notes each drawing call as a line of text, so the order of the overlays can be
    // read from a list.
    TestSupport::RecordingImage target(1024, 768);
    Graphics g(&target);
    screen->DrawOverlays(&g);
    // A reference, not a copy: after the clear further down it shows the calls of the second
    // drawing.
    const Strings& calls = target.mCalls;
    // Gives the place of the first call that starts with the text, or the number of calls if there
    // is none.
    const auto at = [&](const std::string& prefix) {
        return std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) -
               calls.begin();
    };
    const GamesBase::sMessageRect rect = screen->GetMessageRect();
    // Just the left edge is used, which is enough to tell the message's fill from the full-screen
    // one that begins at 0.
    const std::string messageFill = "FillRect(" + std::to_string(int(rect.x)) + ",";
    const std::ptrdiff_t message = at(messageFill);
    const std::ptrdiff_t dim = at("FillRect(0,0,1024,768 0,0,0,165");
    const std::ptrdiff_t frameDrawn = at("StretchBlt(450,200,400,100");
    const std::ptrdiff_t portraitDrawn = at("Blt(100 413");
    // A missing call gets the place after the last one and would pass as drawn later. Each call
    // therefore has to be found before the order is compared.
    ASSERT_LT(message, std::ptrdiff_t(calls.size()));
    ASSERT_LT(dim, std::ptrdiff_t(calls.size()));
    ASSERT_LT(frameDrawn, std::ptrdiff_t(calls.size()));
    ASSERT_LT(portraitDrawn, std::ptrdiff_t(calls.size()));
    EXPECT_LT(message, dim);
    EXPECT_LT(dim, frameDrawn);
    EXPECT_LT(frameDrawn, portraitDrawn);
    EXPECT_EQ(Bar(*screen).mOverlaysDrawn, 1);

    // Without the portrait flag no portrait; without dim no full-screen fill.
    target.mCalls.clear();
    screen->ShowTutorialStart(L"OK", nullptr, false, false);
    screen->DrawOverlays(&g);
    EXPECT_EQ(at("Blt(100 413"), std::ptrdiff_t(calls.size()));
    // The prefix stops before the last colour value, so a black full-screen fill of any strength
    // would be noticed.
    EXPECT_EQ(at("FillRect(0,0,1024,768 0,0,0,"), std::ptrdiff_t(calls.size()));
}

TEST_F(GameScreenMessagesTest, MessagesPictureIsWrittenUnderTheBuildTree)
{
    MemoryImage frame;
    frame.Create(400, 80);
    std::fill_n(frame.GetBits(), 400 * 80, 0xFF806040u);
    // The pixels were written directly into the buffer, so the image has to be told that they
    // changed.
    frame.BitsChanged();
    MemoryImage portrait;
    portrait.Create(200, 300);
    std::fill_n(portrait.GetBits(), 200 * 300, 0xFF4080C0u);
    portrait.BitsChanged();
    GamesBase::SetTutorialImages(&frame, &portrait);
    // A round spot: opaque inside, clear outside.
    MemoryImage spot;
    spot.Create(64, 64);
    // The circle has a radius of 30 around 32, 32. The middle gives 0, less than 900, and is
    // opaque. The corner 0, 0 gives 2048 and stays clear.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            spot.GetBits()[y * 64 + x] = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 30 * 30 ? 0xFFFFFFFFu : 0u;
    spot.BitsChanged();
    Highlighting::SetSpotImage(&spot);
    // The arrow's pictures: a pale arrow, a dark frame and the mouse pictures.
    LoadSolidImages("ArrowImages", {{"IMAGE_ARROW", 24, 48, 0xFFF0F0A0u},
                       {"IMAGE_GUI_POINTING_FRAME", 60, 60, 0xFF303030u},
                       {"IMAGE_GUI_MOUSE1", 20, 30, 0xFFE0E0E0u},
                       {"IMAGE_GUI_MOUSE2", 20, 30, 0xFFE0E0E0u},
                       {"IMAGE_GUI_MOUSE3", 20, 30, 0xFFE0E0E0u}});
    // A failure inside the loading helper does not stop this test by itself, so the test stops
    // here before it draws with pictures that are not there.
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<OverlayScreen> screen = Screen();
    const std::shared_ptr<ButtonEx> button = screen->CreateOverlayButton(kButtonImage, "", "", 5);
    button->Resize(700.0f, 500.0f, 40, 20);
    // Message, box, arrow and highlight are all up at the same time, so that the picture shows
    // them together.
    screen->ShowMessage(L"OK OK", 0.0f);
    screen->ShowTutorialBox(L"OK", 5, 0.0f, nullptr);
    screen->PointTutorialArrowAt(button.get(), nullptr, 0);
    screen->HighlightPoint(300.0f, 500.0f, 5.0f, 170, 200, 0.0f);
    mApp.Step(10);

    MemoryImage picture;
    picture.Create(1024, 768);
    // A plain green ground of known colour, against which the dimming can be measured.
    std::fill_n(picture.GetBits(), 1024 * 768, 0xFF60A060u);
    picture.BitsChanged();
    mApp.DrawWidgets(picture);
    Graphics g(&picture);
    screen->DrawOverlays(&g);
    const std::string path = std::string(LUME_GAME_TEST_OUTPUT_DIR) + "/messages.png";
    Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The dimmed tutorial box darkened the green backdrop far from everything.
    const uint32_t corner = picture.GetBits()[767 * 1024 + 1023];
    EXPECT_LT((corner >> 8) & 0xFF, 0xA0u);
}

} // namespace
} // namespace Lume::Testing
