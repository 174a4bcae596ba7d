// The queue of trophy pop-ups as the game screens serve it: the waits added
// when a screen arrives and fades, the waits while the screen is busy, the
// pop-up shown through the bar with the screen held until it is popped, and a
// queue that stands still without a bar to show it.
#include "game/TestScreen.h"

#include "common/Format.h"
#include "profiles/PlayerProfile.h"
#include "support/CapturedLog.h"
#include "scene/Command.h"
#include "scene/Fader.h"

#include <gtest/gtest.h>

#include <functional>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;

// Gives a reference into the queued entry itself, so a test can both read and shorten the delay.
// The queue must not be empty, and after a pop the next call reaches a different notice.
sNewTrophyInfo& Front()
{
    return *GamesBase::GetNoticeQueue().front();
}

TEST_F(GameScreenTest, ANoticeWaitsTenSecondsMoreWhenAScreenArrivesAndOneMorePerFade)
{
    GamesBase::QueueTrophyNotice(L"Cup", 7);
    EXPECT_FLOAT_EQ(Front().delay, 1.0f);
    const std::shared_ptr<TestScreen> screen = MakeTestScreen();
    // Keeps the start out of the arrival, so the ten seconds (1 + 10 = 11) can be checked apart
    // from the one that FadeIn adds below (12).
    screen->mStartOnArrival = false;
    mApp.PushScreen(screen, false);
    EXPECT_FLOAT_EQ(Front().delay, 11.0f);

    RecordingMenu* bar = BarOf(*screen);
    bar->mCalls.clear();
    const float coverTime = screen->FadeIn();
    EXPECT_FLOAT_EQ(Front().delay, 12.0f);
    // The bar's input stays blocked 0.1 s longer than the cover time that FadeIn returns.
    EXPECT_EQ(bar->mCalls, Strings{FormatString("BlockInput %.2f", coverTime + 0.1f)});
}

TEST_F(GameScreenTest, ANoticeFallingDueWhileTheScreenIsBusyWaitsLonger)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);
    RecordingMenu* bar = BarOf(*screen);
    // Each case switches one busy state on or off; wait is the delay expected after a single pass
    // in that state.
    const struct {
        const char* busy;
        std::function<void(bool)> set;
        float wait;
    } cases[] = {
        {"hint", [&](bool on) { screen->SetHintActive(on); }, 1.0f},
        {"pause menu", [&](bool on) { bar->mMenuOpen = on; }, 1.0f},
        {"trophy pop-up", [&](bool on) { bar->mTrophyShown = on; }, 1.0f},
        {"question", [&](bool on) { bar->mQuestionVisible = on; }, 1.0f},
        {"screen fader", [&](bool on) { screen->GetScreenFader()->SetVisible(on); }, 6.0f},
    };
    for (const auto& c : cases) {
        GamesBase::ClearNoticeQueue();
        GamesBase::QueueTrophyNotice(L"Cup", 7);
        // One step is 10 ms, so 0.01 s runs out in exactly the pass during which the screen is
        // busy.
        Front().delay = 0.01f;
        c.set(true);
        mApp.Step();
        // Switched off before the checks, so that the next case starts from an idle screen with
        // only its own state set.
        c.set(false);
        EXPECT_FLOAT_EQ(Front().delay, c.wait) << c.busy;
        EXPECT_FALSE(screen->IsPaused()) << c.busy;
    }
    // The calls are not cleared between cases, so this one count covers all five.
    EXPECT_EQ(std::count_if(bar->mCalls.begin(), bar->mCalls.end(),
                            [](const std::string& call) { return call.starts_with("ShowTrophy"); }),
              0);
}

TEST_F(GameScreenTest, ANoticeDueOnAnIdleScreenIsShownAndHoldsTheScreenUntilItIsPopped)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);
    RecordingMenu* bar = BarOf(*screen);
    int runs = 0;
    screen->AddCommand([&] { ++runs; }, 100.0f, 0.0f);
    GamesBase::QueueTrophyNotice(L"Cup", 7);
    GamesBase::QueueTrophyNotice(L"Medal", 8);
    // Takes two steps to run out: the first leaves about 0.01 s and must not show the pop-up, the
    // second shows it.
    Front().delay = 0.02f;
    mApp.Step();
    EXPECT_TRUE(bar->mCalls.empty() || bar->mCalls.back() != "ShowTrophy Cup");
    bar->mCalls.clear();
    mApp.Step();
    EXPECT_EQ(bar->mCalls, Strings{"ShowTrophy Cup"});
    // Compared exactly, since a delay of 0 is what marks the front notice as shown rather than
    // waiting.
    EXPECT_EQ(Front().delay, 0.0f) << "exactly 0: shown";
    EXPECT_TRUE(screen->IsPaused());

    const int runsWhenShown = runs;
    // Extra delay must pass over a shown notice; if its 0 became 5, it would count as waiting
    // again.
    GamesBase::DelayNotices(5.0f);
    mApp.Step(500);
    EXPECT_EQ(bar->mCalls, Strings{"ShowTrophy Cup"}) << "shown once, however long it stays";
    EXPECT_EQ(Front().delay, 0.0f);
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_EQ(runs, runsWhenShown) << "the screen's commands wait";

    screen->PopShownNotice();
    ASSERT_EQ(GamesBase::GetNoticeQueue().size(), 1u);
    EXPECT_EQ(Front().name, L"Medal");
    EXPECT_FALSE(screen->IsPaused());
    // Medal is now in front with a delay still to run, so this second call has nothing to remove.
    screen->PopShownNotice();
    EXPECT_EQ(GamesBase::GetNoticeQueue().size(), 1u) << "a waiting notice is not popped";
    mApp.Step();
    EXPECT_GT(runs, runsWhenShown);
}

TEST_F(GameScreenTest, QueueingANoticeLogsTheClockAndStoresTheNumberInTheProfile)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    // Twelve steps of 10 ms put the clock at the 120 ms, or 0.120000 s, expected in the log line.
    mApp.Step(12);
    CapturedLog log;
    GamesBase::QueueTrophyNotice(L"Cup", 7);
    EXPECT_EQ(log.Lines(), Strings{"TROPHY collected !! - ms 120 , sec 0.120000"});
    EXPECT_EQ(profile->miLastTrophyId, 7);
    ASSERT_EQ(GamesBase::GetNoticeQueue().size(), 1u);
    EXPECT_EQ(Front().name, L"Cup");

    // The local pointer keeps the profile alive after it is deactivated, so its stored number can
    // still be seen to stay 7.
    SetActiveProfile(nullptr);
    GamesBase::QueueTrophyNotice(L"Medal", 8);
    EXPECT_EQ(GamesBase::GetNoticeQueue().size(), 2u) << "queued without a profile too";
    EXPECT_EQ(profile->miLastTrophyId, 7);
}

TEST_F(GameScreenTest, WithoutABarOrWithItsButtonsLockedTheQueueStandsStill)
{
    // The first round has no bar at all, the second a bar whose buttons are locked.
    for (const bool locked : {false, true}) {
        mSpawner.mGiveBars = locked;
        const std::shared_ptr<TestScreen> screen = PushTestScreen();
        if (locked)
            BarOf(*screen)->mButtonsLocked = true;
        else
            EXPECT_EQ(screen->GetMenu(), nullptr);
        mApp.Step(50);
        // Drops the notice left by the previous round. Queueing only after the push also keeps the
        // ten seconds of the arrival out of the delay.
        GamesBase::ClearNoticeQueue();
        GamesBase::QueueTrophyNotice(L"Cup", 7);
        // 200 steps are 2 s, twice the delay, so a running queue would have shown the notice by
        // now.
        mApp.Step(200);
        EXPECT_FLOAT_EQ(Front().delay, 1.0f) << (locked ? "locked" : "no bar");
        EXPECT_FALSE(screen->IsPaused());
        mApp.RemoveScreen(screen.get());
    }
}

} // namespace
} // namespace Lume::Testing
