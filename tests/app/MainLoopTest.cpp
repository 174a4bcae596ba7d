/*
 * Drives the application's main loop under a fake clock and checks how elapsed time turns into 10
 * ms game steps, drawn frames and sleeps. The fixture starts an application on a scripted display,
 * and RunFor repeats TickStep until enough fake time has passed; tests that need one exact pass
 * set the loop state themselves and call RunTimedUpdates. The test application records the update
 * count at each draw, the partial steps and the clock readings, and the expectations are made on
 * those records. The loading tests add real threads, held at chosen points by atomic flags, to
 * check that errors, shutdown and completion are acted on by the main thread and that destruction
 * waits for a load still running.
 */
#include "common/DeveloperTools.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "resources/Profiler.h"
#include "resources/ResourceGroups.h"
#include "resources/ResourceManager.h"
#include "sound/DSoundManager.h"
#include "sound/SoundTestSupport.h"
#include "widgets/Widget.h"

#include "support/AppTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace Lume {
namespace {

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mApp.UseScriptedDisplay();
        mApp.Init();
    }

    // Runs loop passes until the fake clock has moved `ms` past the start. The
    // clock moves when the loop sleeps; a loop that waits less than a whole
    // millisecond spins, and then real time would pass, so it moves by one.
    void RunFor(uint32_t ms)
    {
        // Unsigned subtraction keeps the elapsed time right even if the tick count wraps. The
        // comparison is inclusive, so RunFor(0) still runs passes until the clock has moved by at
        // least one millisecond.
        const uint32_t start = mEnvironment.mClock.Ticks();
        int passesWithoutTime = 0;
        while (mEnvironment.mClock.Ticks() - start <= ms) {
            const uint32_t before = mEnvironment.mClock.Ticks();
            bool updated = false;
            if (!mApp.TickStep(&updated))
                return; // shutting down
            passesWithoutTime = mEnvironment.mClock.Ticks() == before ? passesWithoutTime + 1 : 0;
            if (passesWithoutTime == 100) {
                mEnvironment.mClock.Advance(1);
                passesWithoutTime = 0;
            }
        }
    }

    // Steps run between consecutive frames.
    std::vector<int> StepsPerFrame() const
    {
        // Turns running totals into differences: draws at 3, 5 and 6 updates give {2, 1}. The
        // first draw has no predecessor and yields no entry, so fewer than two draws give an empty
        // result.
        std::vector<int> steps;
        for (size_t i = 1; i < mApp.mUpdatesAtDraw.size(); ++i)
            steps.push_back(mApp.mUpdatesAtDraw[i] - mApp.mUpdatesAtDraw[i - 1]);
        return steps;
    }

    // Declared before the application, so the fake clock exists before the application is built
    // and outlives it.
    Testing::AppTestEnvironment mEnvironment{"mainloop"};
    Testing::TestApp mApp;
};

TEST_F(MainLoopTest, OneSecondIsOneHundredSteps)
{
    // The loop adds no step for the moment the run ends: 1000 ms give exactly 100 steps of 10 ms.
    RunFor(1000);
    EXPECT_EQ(mApp.mUpdateAppCalls, 100);
    EXPECT_EQ(mApp.miUpdateCount, 100);
    for (const auto& reading : mApp.mClockAtUpdate) {
        EXPECT_EQ(reading.gameTimeMs, 10 * reading.updateCount);
        EXPECT_EQ(reading.gameTimeSeconds, reading.gameTimeMsF * 0.001f);
    }
    // Each reading shows the steps finished before it was taken, so the hundredth one shows 99
    // steps, or 0.99 s.
    EXPECT_FLOAT_EQ(mApp.mClockAtUpdate.back().gameTimeSeconds, 0.99f);
    EXPECT_EQ(gStepMs, 10.0f);
}

TEST_F(MainLoopTest, AOneShotFreesItsSlotOnceTheClockPassesItsLength)
{
    auto& sounds = dynamic_cast<DSoundManager&>(*mApp.mpSoundManager);
    sounds.SetSampleData(0, Testing::Constant16(1000, 4410)); // 0.1 s
    sounds.SetSampleData(1, Testing::Constant16(1000, 100));
    const auto oneShot = mApp.PlaySoundById(0, false);
    // Fills the remaining slots with sounds that keep playing, though 100 samples last only a few
    // milliseconds. The one-shot's slot is then the only one that can come free.
    for (int i = 1; i < SoundManager::kMaxInstances; ++i)
        ASSERT_NE(mApp.PlaySoundById(1, true), nullptr);
    RunFor(80);
    EXPECT_TRUE(oneShot->IsPlaying());
    EXPECT_EQ(sounds.CreateInstance(1), nullptr);
    // The two runs together pass 120 ms, beyond the 100 ms length of the one-shot; after the first
    // 80 ms it must still hold its slot.
    RunFor(40);
    EXPECT_FALSE(oneShot->IsPlaying());
    EXPECT_NE(sounds.CreateInstance(1), nullptr) << "its slot is free";
}

TEST_F(MainLoopTest, AStallAddsAtMostTwoHundredMillisecondsAndStepsComeInBursts)
{
    for (const double multiplier : {1.0, 1.5}) {
        SCOPED_TRACE(multiplier);
        mApp.mdUpdateMultiplier = multiplier;
        mApp.mbLoaded = true;
        RunFor(100);
        // A stall of 500 ms with no pass in between. The single pass below runs one step and keeps
        // 200 ms waiting, so the rest of the stall is dropped rather than caught up.
        mEnvironment.mClock.Advance(500);
        mApp.miLoopState = 1;
        mApp.mUpdatesAtDraw.clear();
        const int stepsBefore = mApp.mUpdateAppCalls;
        mApp.RunTimedUpdates(true);
        EXPECT_EQ(mApp.mUpdateAppCalls, stepsBefore + 1);
        EXPECT_DOUBLE_EQ(mApp.mdElapsedAccumulator, 200.0);

        // The clock need not move for the backlog to be worked off, so running until the first
        // millisecond passes is enough to collect several frames.
        RunFor(0);
        // The most steps allowed between two frames grows with the multiplier: 1.0 gives 10 and
        // 1.5 gives 15.
        const int cap = int(std::ceil(multiplier * 10.0));
        const std::vector<int> bursts = StepsPerFrame();
        ASSERT_FALSE(bursts.empty());
        EXPECT_LE(*std::max_element(bursts.begin(), bursts.end()), cap);
        // stepsBefore was taken before the single step above, so the first frame's count includes
        // that step. One step less than the cap is accepted: at least 9 or 14.
        EXPECT_GE(mApp.mUpdatesAtDraw.front() - stepsBefore, cap - 1) << "the backlog runs at full speed";
    }
}

TEST_F(MainLoopTest, SmoothUpdatesAtSixtyHertzInFullScreen)
{
    mApp.mbSmoothUpdates = true;
    mApp.miRefreshRate = 60;
    mApp.mbWindowIsWindowed = false;
    mApp.mbUpdatedSinceDraw = false;
    mApp.miLoopState = 1;
    // The first pass only moves the loop from state 1 to state 2; the update itself is seen after
    // the second pass.
    mApp.RunTimedUpdates(true);
    ASSERT_EQ(mApp.miLoopState, 2);
    mApp.RunTimedUpdates(true);
    ASSERT_EQ(mApp.mPartialSteps.size(), 1u);
    // One refresh at 60 Hz lasts 16 2/3 ms, which is 1 2/3 steps of 10 ms. The partial update gets
    // the whole amount, one full step runs, and the remaining 2/3 waits for the next refresh.
    EXPECT_EQ(mApp.mPartialSteps[0], 1.6666666f);
    EXPECT_EQ(mApp.mUpdateAppCalls, 1) << "two thirds of a step are carried over";
    EXPECT_NEAR(mApp.mdPartialAccumulator, 2.0 / 3.0, 1e-6);
}

// Between frames the loop sleeps until the next step is due. The clock counts whole
// milliseconds, so the last fraction of one before a step is slept through as well:
// passing it by pumping messages again and again keeps a core busy at an idle screen.
TEST_F(MainLoopTest, AnIdleLoopSleepsRatherThanSpinsBeforeItsNextStep)
{
    mApp.mbSmoothUpdates = true;
    mApp.miRefreshRate = 60; // steps 16 2/3 ms apart: rarely a whole number of milliseconds away
    mApp.mbWindowIsWindowed = true;
    // Lets the loop settle into its rhythm first, so that start-up passes do not count towards the
    // measurement.
    RunFor(100);
    const uint32_t start = mEnvironment.mClock.Ticks();
    const int stepsBefore = mApp.mUpdateAppCalls;
    const size_t drawsBefore = mApp.mUpdatesAtDraw.size();
    int passesWithoutTime = 0;
    int longestWithoutTime = 0;
    while (mEnvironment.mClock.Ticks() - start < 1000) {
        const uint32_t before = mEnvironment.mClock.Ticks();
        bool updated = false;
        ASSERT_TRUE(mApp.TickStep(&updated));
        passesWithoutTime = mEnvironment.mClock.Ticks() == before ? passesWithoutTime + 1 : 0;
        // Keeps the longest run of passes during which the clock stood still. This must be read
        // before the reset below, or a spin of 100 passes would go unnoticed.
        longestWithoutTime = std::max(longestWithoutTime, passesWithoutTime);
        // Real time would pass meanwhile.
        if (passesWithoutTime == 100) {
            mEnvironment.mClock.Advance(1);
            passesWithoutTime = 0;
        }
    }
    // A few passes without time are normal, since pumping, updating and drawing each take passes
    // of their own; only sleeping moves the clock.
    EXPECT_LE(longestWithoutTime, 8);
    // The steps and frames of a second are what they always were.
    EXPECT_EQ(mApp.mUpdateAppCalls - stepsBefore, 100);
    // Frames follow the 60 Hz refresh while steps stay at 100 a second, so a frame covers 1 2/3
    // steps on average.
    EXPECT_EQ(mApp.mUpdatesAtDraw.size() - drawsBefore, 60u);
}

// Works in spans of 100 steps, which stand for 1000 ms of game time, and varies how much
// wall-clock time each span takes. A span that finishes too quickly suggests that presenting does
// not wait for the refresh.
class StutterTest : public MainLoopTest {
protected:
    // Steps under refresh-rate timing, the wall clock moving the given time per step.
    void StepAtPace(const std::vector<uint32_t>& msPerStep)
    {
        for (const uint32_t ms : msPerStep) {
            mEnvironment.mClock.Advance(ms);
            // Puts the loop back in its starting state with nothing waiting to be drawn, so each
            // call counts as one paced step without any frame being drawn in between.
            mApp.miLoopState = 1;
            mApp.mbUpdatedSinceDraw = false;
            mApp.RunTimedUpdates(true);
        }
    }
    void Span(uint32_t totalMs)
    {
        // Spreads the time evenly and puts the remainder on the last step: 801 ms becomes 99 steps
        // of 8 ms and one of 9 ms.
        std::vector<uint32_t> pace(100, totalMs / 100);
        pace.back() += totalMs % 100;
        StepAtPace(pace);
    }
    void SetUp() override
    {
        MainLoopTest::SetUp();
        mApp.mbSmoothUpdates = true;
        mApp.mbWindowIsWindowed = false;
        Span(5000); // the first span starts at time 0 and never counts
    }
};

TEST_F(StutterTest, ThreeFastSpansBreakRefreshRateTiming)
{
    // 800 ms for 100 steps still counts as fast. Two such spans are tolerated and the third in a
    // row switches the flag.
    Span(800);
    Span(800);
    EXPECT_FALSE(mApp.mbVSyncBroken);
    Span(700);
    EXPECT_TRUE(mApp.mbVSyncBroken);
}

TEST_F(StutterTest, ASlowSpanResetsTheCount)
{
    Span(800);
    Span(800);
    // One millisecond over the limit is enough to make the span slow. The two fast spans before it
    // are forgotten, so three new ones are needed.
    Span(801);
    Span(800);
    Span(800);
    EXPECT_FALSE(mApp.mbVSyncBroken);
    Span(800);
    EXPECT_TRUE(mApp.mbVSyncBroken);
}

TEST_F(MainLoopTest, FrameStepKeys)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    mApp.mbSmoothUpdates = false;
    RunFor(50);
    const int stepsBefore = mApp.mUpdateAppCalls;
    const size_t partialsBefore = mApp.mPartialSteps.size();
    const size_t drawsBefore = mApp.mUpdatesAtDraw.size();

    // The first press asks for a single step; the pass that follows runs it, draws once, and
    // leaves the loop frozen.
    EXPECT_TRUE(mApp.DebugKeyDown(VK_F10));
    mApp.miLoopState = 1;
    bool updated = false;
    mApp.TickStep(&updated);
    EXPECT_EQ(mApp.mUpdateAppCalls, stepsBefore + 1);
    ASSERT_EQ(mApp.mPartialSteps.size(), partialsBefore + 1);
    EXPECT_EQ(mApp.mPartialSteps.back(), 1.0f);
    EXPECT_EQ(mApp.mUpdatesAtDraw.size(), drawsBefore + 1);

    // Frozen: passes alternate between pumping messages and sleeping one step.
    const uint32_t frozenAt = mEnvironment.mClock.Ticks();
    for (int pass = 0; pass < 20; ++pass)
        mApp.TickStep(&updated);
    // Half of the 20 passes sleep 10 ms each, which makes 100 ms, and none of them runs a step.
    EXPECT_EQ(mEnvironment.mClock.Ticks() - frozenAt, 100u);
    EXPECT_EQ(mApp.mUpdateAppCalls, stepsBefore + 1);

    // With Shift held, the same key leaves frame stepping. The manager's key table is set directly
    // because no key message is sent here.
    mApp.mpWidgetManager->mKeyDown[VK_SHIFT] = true;
    EXPECT_TRUE(mApp.DebugKeyDown(VK_F10));
    mApp.mpWidgetManager->mKeyDown[VK_SHIFT] = false;
    EXPECT_EQ(mApp.miFrameStepMode, 0);
    // Time spent frozen must not stay in the accumulator, or the resumed loop would run it off as
    // a burst of steps.
    EXPECT_EQ(mApp.mdElapsedAccumulator, 0.0);
    const int stepsAtResume = mApp.mUpdateAppCalls;
    RunFor(50);
    // 50 ms are worth five steps; one more is allowed for where the run starts and ends between
    // two steps.
    EXPECT_LE(mApp.mUpdateAppCalls - stepsAtResume, 6) << "no catch-up burst after the freeze";

    mApp.mpWidgetManager->mKeyDown[VK_CONTROL] = true;
    // With Control held, each press toggles between slow motion and normal speed, so the third
    // press gives the slow value again.
    const double expected[] = {0.11, 1.0, 0.11};
    for (const double multiplier : expected) {
        EXPECT_TRUE(mApp.DebugKeyDown(VK_F10));
        EXPECT_EQ(mApp.mdUpdateMultiplier, multiplier);
    }
    EXPECT_FALSE(mApp.DebugKeyDown('Q'));
}

// Redrawn after every update; notes the frame time each draw sees.
class FrameTimeWidget final : public Widget {
public:
    // Without marking itself dirty after each step, the widget could be skipped by a draw and
    // mSeen would miss that frame.
    void Update() override { MarkDirty(); }
    void Draw(Graphics*) override { mSeen.push_back(gFrameElapsedMs); }
    std::vector<int> mSeen;
};

TEST_F(MainLoopTest, ADrawnFrameSeesTheGameTimeSinceThePreviousOne)
{
    FrameTimeWidget widget;
    widget.Resize(0, 0, 100, 100);
    mApp.mpWidgetManager->AddWidget(&widget);
    mApp.mbSmoothUpdates = false;
    RunFor(50);
    ASSERT_FALSE(widget.mSeen.empty());
    // A step and a draw right before the measurement set a known starting point. The next frame
    // then covers just the three steps that follow: 3 times 10 ms is 30.
    mApp.UpdateOneStep();
    mApp.DrawFrame();
    widget.mSeen.clear();
    for (int step = 0; step < 3; ++step)
        mApp.UpdateOneStep();
    mApp.DrawFrame();
    EXPECT_EQ(widget.mSeen, std::vector<int>{30});

    if (kDeveloperToolsBuilt) {
        widget.mSeen.clear();
        EXPECT_TRUE(mApp.DebugKeyDown(VK_F10));
        mApp.miLoopState = 1;
        bool updated = false;
        mApp.TickStep(&updated);
        EXPECT_EQ(widget.mSeen, std::vector<int>{10}) << "one frame step";
    }
    // The widget is a local and goes away before the application does, so the manager must not
    // keep its pointer.
    mApp.mpWidgetManager->RemoveWidget(&widget);
}

TEST_F(MainLoopTest, F2TimesTheRunBetweenTwoPresses)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    // This key returns false even though it acts, unlike F10. The first press starts the profiler
    // and the second stops it and shows the results.
    EXPECT_FALSE(mApp.DebugKeyDown(VK_F1 + 1));
    EXPECT_TRUE(Profiler::IsActive());
    Profiler::BeginSection("Step");
    mEnvironment.mClock.Advance(30);
    Profiler::EndSection("Step");
    EXPECT_FALSE(mApp.DebugKeyDown(VK_F1 + 1));
    EXPECT_FALSE(Profiler::IsActive());
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "Perf Results");
    EXPECT_NE(mApp.mBackend->MessageBoxLog()[0].text.find("Step"), std::string::npos);
    // The 30 ms that passed while profiling must not be left over as steps to catch up on.
    EXPECT_EQ(mApp.mdElapsedAccumulator, 0.0);
}

// Counts its own destruction in a counter owned by the test, which has to outlive every widget
// that refers to it.
class CountedWidget final : public Widget {
public:
    explicit CountedWidget(int& deletions) : mDeletions(deletions) {}
    ~CountedWidget() override { ++mDeletions; }
    int& mDeletions;
};

TEST_F(MainLoopTest, DeferredDeletionWaitsForItsDepth)
{
    int deletions = 0;
    mApp.miTickDepth = 1;
    mApp.DeferWidgetDeletion(new CountedWidget(deletions));
    // A pass at a deeper level, such as a nested loop, must leave the widget alone; it goes only
    // once the depth is back at the level where it was handed over.
    mApp.miTickDepth = 2;
    mApp.ProcessDeferredDeletes();
    EXPECT_EQ(deletions, 0) << "made at an outer depth, it may still be in use there";
    mApp.miTickDepth = 1;
    mApp.ProcessDeferredDeletes();
    EXPECT_EQ(deletions, 1);

    // A widget handed over at depth 2 goes at depth 2 and also at depth 1. The rule is that the
    // current depth is no greater than the recorded one. The two rounds raise the count from 1 to
    // 3.
    for (const int passDepth : {1, 2}) {
        mApp.miTickDepth = 2;
        mApp.DeferWidgetDeletion(new CountedWidget(deletions));
        mApp.miTickDepth = passDepth;
        mApp.ProcessDeferredDeletes();
    }
    EXPECT_EQ(deletions, 3);
    EXPECT_TRUE(mApp.mDeferredDeletes.empty());
}

TEST_F(MainLoopTest, ScreenBlanksAfterTheSaverTimeoutInAWindow)
{
    struct Case {
        int timeoutSeconds;
        uint32_t limitMs;
    };
    for (const Case c : {Case{2, 1000}, Case{300, 298000}}) {
        SCOPED_TRACE(c.timeoutSeconds);
        // The flag is global and still set from the previous case, so it is cleared before each
        // one.
        gScreenBlank = false;
        mApp.muScreenSaverReadTick = 0;
        mApp.mDesktop->screenSaver = {c.timeoutSeconds, true};
        mApp.mDesktop->hasLastInput = true;
        mApp.mDesktop->lastInputTicks = mEnvironment.mClock.Ticks();
        // The limit itself does not blank yet; one millisecond more does. It lies below the
        // system's timeout: 1000 ms for 2 s and 298000 ms for 300 s.
        mEnvironment.mClock.Advance(c.limitMs);
        mApp.CheckScreenBlank(mEnvironment.mClock.Ticks());
        EXPECT_FALSE(gScreenBlank);
        mEnvironment.mClock.Advance(1);
        mApp.CheckScreenBlank(mEnvironment.mClock.Ticks());
        EXPECT_TRUE(gScreenBlank);
    }

    // Nothing runs or is drawn while blank.
    mEnvironment.mClock.Advance(1000);
    const int steps = mApp.mUpdateAppCalls;
    const int presents = mApp.mDisplay->mPresentCount;
    EXPECT_FALSE(mApp.UpdateOneStep());
    // Claims there is something new to draw, so that a refused frame can only be due to the blank
    // screen.
    mApp.mbUpdatedSinceDraw = true;
    EXPECT_FALSE(mApp.DrawFrame());
    for (int pass = 0; pass < 200; ++pass) {
        bool updated = false;
        mApp.TickStep(&updated);
    }
    EXPECT_EQ(mApp.mUpdateAppCalls, steps);
    EXPECT_EQ(mApp.mDisplay->mPresentCount, presents);
    EXPECT_GT(mApp.miSleepCount, 0) << "a blank screen does not make the loop spin";

    // Input ends it and everything is drawn again.
    mApp.mDesktop->lastInputTicks = mEnvironment.mClock.Ticks();
    // Cleared beforehand so that finding it set afterwards proves that waking up asked for the
    // redraw.
    mApp.mpWidgetManager->mDirty = false;
    // Nothing calls CheckScreenBlank here; the loop has to notice the input by itself within this
    // time.
    RunFor(1100);
    EXPECT_FALSE(gScreenBlank);
    EXPECT_TRUE(mApp.mpWidgetManager->mDirty);
    EXPECT_GT(mApp.mUpdateAppCalls, steps);
}

TEST_F(MainLoopTest, FullScreenNeverBlanks)
{
    mApp.mbWindowIsWindowed = false;
    mApp.mDesktop->screenSaver = {2, true};
    mApp.mDesktop->hasLastInput = true;
    mApp.mDesktop->lastInputTicks = 0;
    // Far beyond the 2 s timeout since the last input, which would blank a windowed application.
    mApp.CheckScreenBlank(mEnvironment.mClock.Ticks() + 1000000);
    EXPECT_FALSE(gScreenBlank);
}

TEST_F(MainLoopTest, ACloseRequestWaitsWhileAGroupLoadsAndActsWhenItEnds)
{
    auto& window = dynamic_cast<Platform::HeadlessWindow&>(*mApp.mpWindow);
    // Set by hand to stand for a load under way, so the test decides exactly when it ends.
    mApp.mbGroupLoadInProgress = true;
    window.InjectMessage(Message{WM_CLOSE, 0, 0});
    RunFor(30);
    EXPECT_FALSE(mApp.mbShutdown);
    mApp.mbGroupLoadInProgress = false;
    // No second close message is sent. RunFor returns early if the loop reports that it is
    // shutting down.
    RunFor(30);
    EXPECT_TRUE(mApp.mbShutdown) << "the close heard during the load is not lost";
}

// Reports success without doing anything, so a group load goes straight on to the resources in its
// manifest.
bool ExtractNothing(ResourceManager*)
{
    return true;
}

// Paths starting with '!' are empty surface images, made without a file.
bool ParseGroup(ResourceManager& resources, const std::string& images)
{
    return resources.ParseResourcesText("<ResourceManifest><Resources id=\"Group\">" + images +
                                            "</Resources></ResourceManifest>",
                                        "group.xml");
}

TEST_F(MainLoopTest, GroupLoadingCountsEachResource)
{
    ASSERT_TRUE(ParseGroup(*mApp.mpResourceManager, "<Image id=\"A\" path=\"!a\" nopal=\"1\"/>"
                                                    "<Image id=\"B\" path=\"!b\" nopal=\"1\"/>"
                                                    "<Image id=\"C\" path=\"!c\" nopal=\"1\"/>"));
    EXPECT_TRUE(mApp.LoadGroupWithProgress("Group", ExtractNothing));
    EXPECT_EQ(mApp.miLoadingDone, 3);
    EXPECT_EQ(mApp.mResourcesLoaded, 3);
    // The flag that holds back a close request has to be off again once the load returns.
    EXPECT_FALSE(mApp.mbGroupLoadInProgress);
}

TEST_F(MainLoopTest, AnEmptyExtractorLoadsTheGroupAndSucceeds)
{
    ASSERT_TRUE(ParseGroup(*mApp.mpResourceManager, "<Image id=\"A\" path=\"!a\" nopal=\"1\"/>"));
    // The extraction step is optional: an extractor that holds nothing is passed over instead of
    // failing the load.
    EXPECT_TRUE(mApp.LoadGroupWithProgress("Group", GroupExtractor()));
    EXPECT_EQ(mApp.miLoadingDone, 1);
    EXPECT_FALSE(mApp.mbShutdownRequested);
}

TEST_F(MainLoopTest, AFailedGroupAsksTheMainThreadToShutDown)
{
    // The order matters: "Good" loads, "Bad" fails for want of its file, and "Never" must not be
    // tried, which is why the count below stays at 1.
    ASSERT_TRUE(ParseGroup(*mApp.mpResourceManager, "<Image id=\"Good\" path=\"!good\" nopal=\"1\"/>"
                                                    "<Image id=\"Bad\" path=\"bad.png\"/>"
                                                    "<Image id=\"Never\" path=\"!never\" nopal=\"1\"/>"));

    // Starts as true so that false can only come from the load. It is read after the join, when
    // the loader can no longer write to it.
    bool result = true;
    std::thread loader([&] { result = mApp.LoadGroupWithProgress("Group", ExtractNothing); });
    loader.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(mApp.mbShutdownRequested);
    // The loader only leaves a request. The shutdown itself happens in the next pass on the main
    // thread, after the error box.
    EXPECT_FALSE(mApp.mbShutdown);
    EXPECT_EQ(mApp.miLoadingDone, 1);
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty()) << "the loading thread shows no box itself";

    EXPECT_FALSE(mApp.LoadGroupWithProgress("Group", ExtractNothing))
        << "no more loading once shutdown is asked for";
    mApp.RunTimedUpdates(true);
    EXPECT_TRUE(mApp.mbShutdown);
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u) << "shown before shutting down";
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].text, "Failed to load image: bad.png");
    // A further pass after shutdown must not show the same error again.
    mApp.RunTimedUpdates(true);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
}

TEST_F(MainLoopTest, ErrorsFromAnotherThreadAreShownByTheNextPassInOrder)
{
    std::thread loader([&] {
        mApp.FatalMessageNarrow("first");
        mApp.FatalMessageNarrow("second");
    });
    loader.join();
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty());
    bool updated = false;
    // A single pass shows both waiting messages, in the order they were reported.
    EXPECT_TRUE(mApp.TickStep(&updated));
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 2u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].text, "first");
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "FATAL ERROR");
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[1].text, "second");
    mApp.TickStep(&updated);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog().size(), 2u) << "each is shown once";

    // A thread that exits after its message waits until the main thread has shown it.
    ASSERT_TRUE(ParseGroup(*mApp.mpResourceManager, "<Image id=\"Bad\" path=\"broken.png\"/>"));
    // The value -1 means that the thread has not exited yet; a real exit overwrites it.
    std::atomic<int> exitCode{-1};
    std::string errorText;
    std::thread exiting([&] {
        EXPECT_FALSE(mApp.mpResourceManager->LoadResources("Group"));
        errorText = mApp.mpResourceManager->GetErrorText();
        // The test environment turns a process exit into an exception. It must be caught inside
        // the thread, because an exception that leaves a thread function ends the whole program.
        try {
            mApp.ShowResourceError(true);
        } catch (const Testing::ProcessExit& exit) {
            exitCode = exit.code;
        }
    });
    // The main thread has to keep ticking here. Joining first would hang, since the other thread
    // waits for its box and only these passes show it.
    while (mApp.mBackend->MessageBoxLog().size() < 3) {
        EXPECT_EQ(exitCode, -1) << "exited before its box was shown";
        mApp.TickStep(&updated);
    }
    exiting.join();
    EXPECT_EQ(exitCode, 1) << "a resource error ends the program as a failure";
    EXPECT_EQ(errorText, "Failed to load image: broken.png");
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[2].text, errorText);
}

TEST_F(MainLoopTest, AFailedPresentLosesTheDisplayAndRepairsAreRationed)
{
    mApp.mDisplay->mFailPresents = true;
    // Repairs are rationed while the application is inactive, so the attempts can be counted
    // against the clock.
    mApp.mbActive = false;
    const int initsBefore = mApp.mDisplay->mInitCount;
    // The first failure tries to initialise the display at once, without waiting for the interval.
    mApp.PresentFrame(nullptr);
    EXPECT_TRUE(gDisplayLost);
    EXPECT_EQ(mApp.mDisplay->mInitCount, initsBefore + 1);
    // Eleven presents 100 ms apart cover 1100 ms, so the one-second interval is passed once and
    // just one more attempt is made.
    for (int i = 0; i < 11; ++i) {
        mEnvironment.mClock.Advance(100);
        mApp.PresentFrame(nullptr);
    }
    EXPECT_EQ(mApp.mDisplay->mInitCount, initsBefore + 2) << "once per second while inactive";

    // While lost, a frame only retries the present.
    const int presents = mApp.mDisplay->mPresentCount;
    EXPECT_FALSE(mApp.DrawFrame());
    EXPECT_EQ(mApp.mDisplay->mPresentCount, presents + 1);

    // A single present that succeeds is enough to clear the lost state.
    mApp.mDisplay->mFailPresents = false;
    mApp.PresentFrame(nullptr);
    EXPECT_FALSE(gDisplayLost);
}

TEST(LoadingThreadTest, FinishIsHandledOnTheMainThread)
{
    struct LoadingApp : Testing::TestApp {
        void LoadingThreadBody() override
        {
            // Stands for a load that has finished one of four resources, which makes the progress
            // 1 / 4 = 0.25.
            miLoadingTotal = 4;
            miLoadingDone = 1;
        }
        void LoadingThreadCompleted() override { ++mCompleted; }
        int mCompleted = 0;
    };
    Testing::AppTestEnvironment environment("loading");
    LoadingApp app;
    app.mbStartLoadingThread = true;
    // Nothing has been counted yet, and the progress must then be 0 rather than a division by a
    // zero total.
    EXPECT_EQ(app.GetLoadingProgress(), 0.0);
    app.StartLoadingThread();
    app.WaitForLoadingThread();
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.25);
    // The thread has ended by now, but loading only counts as finished once the main thread has
    // handled it in its own steps.
    EXPECT_FALSE(app.mbLoaded);
    EXPECT_TRUE(app.UpdateOneStep());
    EXPECT_TRUE(app.UpdateOneStep());
    EXPECT_TRUE(app.mbLoaded);
    EXPECT_FALSE(app.mbLoadingYield);
    // Two steps have run since the thread ended, yet the completion hook must be called just once.
    EXPECT_EQ(app.mCompleted, 1);
}

// A look-up that misses on the main thread while the loading thread works
// through a group is the main thread's affair: the group loads whole and
// nothing is shown as fatal.
TEST(LoadingThreadTest, AMissOnTheMainThreadLeavesTheGroupLoading)
{
    struct LoadingApp : Testing::TestApp {
        void ResourceLoaded() override
        {
            // The inherited hook does the counting, so it has to run before mResourcesLoaded is
            // compared.
            Testing::TestApp::ResourceLoaded();
            if (mResourcesLoaded != 2)
                return;
            // Stops the loader in the middle of the group, at its second resource, and holds it
            // there until the main thread's look-up has missed. This makes the overlap certain
            // instead of a matter of timing.
            mLoaderInside = true;
            while (!mMissed)
                std::this_thread::yield();
        }
        std::atomic<bool> mLoaderInside{false};
        std::atomic<bool> mMissed{false};
    };
    Testing::AppTestEnvironment environment("loading-miss");
    LoadingApp app;
    app.UseScriptedDisplay();
    app.Init();
    std::string images;
    for (int i = 0; i < 200; ++i)
        images += "<Image id=\"I" + std::to_string(i) + "\" path=\"!i" + std::to_string(i) + "\" nopal=\"1\"/>";
    ASSERT_TRUE(ParseGroup(*app.mpResourceManager, images));

    bool loaded = false;
    std::atomic<bool> loaderDone{false};
    std::thread loader([&] {
        loaded = app.LoadGroupWithProgress("Group", ExtractNothing);
        loaderDone = true;
    });
    // Also ends when the loader is done, so a load that stops early fails the expectation below
    // instead of hanging the test.
    while (!app.mLoaderInside && !loaderDone)
        std::this_thread::yield();
    EXPECT_TRUE(app.mLoaderInside) << "the load stopped before its second resource";
    EXPECT_THROW(app.mpResourceManager->GetImageThrow("IMAGE_NOT_THERE"), ResourceManagerException);
    // Releases the loader. Joining before this would never return.
    app.mMissed = true;
    loader.join();

    EXPECT_TRUE(loaded);
    EXPECT_EQ(app.miLoadingDone, 200);
    EXPECT_NE(app.mpResourceManager->GetImage("I199").GetImage(), nullptr);
    EXPECT_FALSE(app.mbShutdownRequested);
    bool updated = false;
    // An error reported by the loader would be shown by this pass, so the empty log afterwards
    // means that none was waiting.
    app.TickStep(&updated);
    EXPECT_TRUE(app.mBackend->MessageBoxLog().empty()) << "no fatal error";
}

TEST(LoadingThreadTest, WaitingWithoutALoadingThreadReturns)
{
    Testing::AppTestEnvironment environment("loading-none");
    Testing::TestApp app;
    // Claims that loading has started although no thread was ever created, the state in which a
    // wait on the flags alone would never end.
    app.mbLoadingStarted = true;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        app.WaitForLoadingThread();
        returned = true;
    });
    // Gives the waiter up to 300 times 10 ms, about 3 s of real time, and stops as soon as it
    // returns.
    for (int i = 0; i < 300 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken before the flag below is set, since after that even a waiter that was stuck would
    // return.
    const bool returnedByItself = returned;
    app.mbLoadingDone = true; // lets a waiter that spins go
    waiter.join();
    EXPECT_TRUE(returnedByItself) << "nothing to wait for: no thread was started";
}

TEST(LoadingThreadTest, DestructionWaitsForTheResourceBeingLoaded)
{
    struct LoadingApp : Testing::TestApp {
        void LoadingThreadBody() override { LoadGroupWithProgress("Group", ExtractNothing); }
        MemoryImage* LoadImageFile(const std::string& path, bool commitBits, uint32_t alphaOnlyColor) override
        {
            // Runs on the loading thread and holds up the load for as long as the test's function
            // takes.
            if (mSlowLoad)
                (*mSlowLoad)();
            return LumeAppBase::LoadImageFile(path, commitBits, alphaOnlyColor);
        }
        // Owned by the test: the application's own members are gone while its
        // destructor waits for the load.
        const std::function<void()>* mSlowLoad = nullptr;
    };
    Testing::AppTestEnvironment environment("loading-shutdown");
    std::atomic<bool> started{false};
    std::atomic<bool> managerAliveAtEnd{false};
    auto app = std::make_unique<LoadingApp>();
    // The function below runs while the application is being destroyed, when the unique_ptr is
    // already empty, so it needs a plain pointer.
    LoadingApp* const raw = app.get();
    ASSERT_TRUE(ParseGroup(*raw->mpResourceManager, "<Image id=\"Slow\" path=\"slow.png\"/>"
                                                     "<Image id=\"Never\" path=\"!never\" nopal=\"1\"/>"));
    const std::function<void()> slowLoad = [&] {
        started = true;
        // Holds the load until shutdown begins, so the destructor is certain to meet a resource
        // that is still loading.
        while (!raw->mbShutdown)
            std::this_thread::yield();
        // Long enough for a destructor that did not wait to free the managers.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        managerAliveAtEnd = raw->mpResourceManager != nullptr && raw->mpDisplay != nullptr;
    };
    raw->mSlowLoad = &slowLoad;
    raw->UseScriptedDisplay();
    raw->Init();
    raw->StartLoadingThread();
    while (!started)
        std::this_thread::yield();
    // Returns only after the destructor has finished, so the flag checked next has its final value
    // if the destructor waited for the load.
    app.reset();
    EXPECT_TRUE(managerAliveAtEnd) << "the loading thread finished its resource before the managers went";
}

TEST(LoadingThreadTest, DestructionWaitsForTheGroupWorker)
{
    struct GroupApp : Testing::TestApp {
        MemoryImage* LoadImageFile(const std::string& path, bool commitBits, uint32_t alphaOnlyColor) override
        {
            if (mSlowLoad)
                (*mSlowLoad)();
            return LumeAppBase::LoadImageFile(path, commitBits, alphaOnlyColor);
        }
        // Points at a function that lives in the test and therefore outlasts the application's own
        // members.
        const std::function<void()>* mSlowLoad = nullptr;
    };
    Testing::AppTestEnvironment environment("group-worker-shutdown");
    std::atomic<bool> started{false};
    std::atomic<bool> managerAliveAtEnd{false};
    // Outlives the application, as the game's list would not: its groups are
    // only unloaded through a live application.
    ResourceGroupList groups;
    auto app = std::make_unique<GroupApp>();
    GroupApp* const raw = app.get();
    ASSERT_TRUE(ParseGroup(*raw->mpResourceManager, "<Image id=\"Slow\" path=\"slow.png\"/>"
                                                     "<Image id=\"Never\" path=\"!never\" nopal=\"1\"/>"));
    const std::function<void()> slowLoad = [&] {
        started = true;
        // As with the loading thread, the worker stays inside its first resource until the
        // destructor has raised the shutdown flag.
        while (!raw->mbShutdown)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        managerAliveAtEnd = raw->mpResourceManager != nullptr && raw->mpDisplay != nullptr;
    };
    raw->mSlowLoad = &slowLoad;
    raw->UseScriptedDisplay();
    raw->Init();
    ASSERT_TRUE(groups.Register("Group", ExtractNothing));
    ASSERT_TRUE(groups.GetRef("Group").QueueLoad());
    // Queueing alone is followed by this explicit start; the loop below then waits until the
    // worker is inside the slow image.
    StartGroupLoading();
    while (!started)
        std::this_thread::yield();
    app.reset();
    EXPECT_TRUE(managerAliveAtEnd) << "the group worker finished its resource before the managers went";
    // The loader's state is shared beyond one application, so it must end up idle and without a
    // host, or later code would find a pointer to the destroyed application.
    EXPECT_FALSE(GetGroupLoaderState().mBusy);
    EXPECT_EQ(GetGroupLoaderHost(), nullptr);
}

} // namespace
} // namespace Lume
