/*
 * Plays demo streams into a started application and checks what reaches its widget, when steps may
 * run, and how the playback keys steer them. Streams come from a real recording or are written bit
 * by bit; Play puts them into the application, PlayDemoInput reads the records that are due, and
 * the update calls advance the count until the next record has to be read. Time comes from a fake
 * clock shared with the environment, so it moves only when the code or a test advances it.
 */
#include "app/AppGlobals.h"
#include "app/DemoCommands.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "sound/DSoundManager.h"
#include "sound/SoundTestSupport.h"

#include "DemoTestSupport.h"
#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Lume {
namespace {

using Testing::LoggingWidget;

// Lets a test decide what a step costs in time and at which update a marker is set.
// mEnvironmentClock must be set before the first update, since it is used without a check.
class PlaybackApp : public Testing::InputApp {
public:
    PlaybackApp() { msRegistryKey = "LumeTests\\Playback"; }
    void UpdateApp() override
    {
        Testing::InputApp::UpdateApp();
        if (miUpdateCount == mMarkerAt)
            AddDemoMarker("marker");
        mEnvironmentClock->Advance(mClockPerStep);
    }
    // Makes a close request visible to the tests as mbShutdown.
    void CloseRequest() override { BeginShutdown(); }

    Platform::FakeClock* mEnvironmentClock = nullptr;
    // Milliseconds the clock moves during a step; zero makes steps take no time.
    uint32_t mClockPerStep = 0;
    int mMarkerAt = -1;
};

// A started application with a logging widget that has the keyboard.
struct StartedApp {
    // The clock is handed over before Init, and the widget is added after it, when the widget
    // manager and the size are there to use. Clearing the log last drops whatever the setup itself
    // caused.
    explicit StartedApp(Platform::FakeClock& clock)
    {
        app.SetSettingsStore(std::make_unique<Platform::MemorySettingsStore>());
        app.mEnvironmentClock = &clock;
        app.UseScriptedDisplay();
        app.Init();
        widget.Resize(0, 0, app.miWidth, app.miHeight);
        app.mpWidgetManager->AddWidget(&widget);
        app.mpWidgetManager->SetFocus(&widget);
        widget.mLog.clear();
    }
    // The widget is declared after the application and so destroyed before it; it has to leave the
    // widget manager first.
    ~StartedApp() { app.mpWidgetManager->RemoveWidget(&widget); }

    // Starts reading at the stream's first bit, with a record header expected next. The first
    // record's delta counts from the present update, which is why miLastDemoUpdate is set to it.
    void Play(const Buffer& stream)
    {
        app.mbPlayingDemo = true;
        app.mDemoBuffer = stream;
        app.mDemoBuffer.Rewind();
        app.mbDemoNeedsHeader = true;
        app.miLastDemoUpdate = app.miUpdateCount;
    }

    PlaybackApp app;
    LoggingWidget widget;
};

class DemoPlaybackTest : public ::testing::Test {
protected:
    // A stream of records written by hand, all long.
    void Record(int delta, int id, std::vector<std::pair<uint32_t, int>> payload = {})
    {
        // Four bits hold a delta of at most 15 updates, so longer waits are built from idle
        // records. With the form bit and the five bits of the id, a header takes 10 bits; a key
        // record with its 8-bit key takes 18.
        mStream.WriteBits(uint32_t(delta), 4);
        mStream.WriteBits(0, 1);
        mStream.WriteBits(uint32_t(id), 5);
        for (const auto& [value, bits] : payload)
            mStream.WriteBits(value, bits);
    }

    Testing::AppTestEnvironment mEnvironment{"demo-play"};
    Buffer mStream;
};

TEST_F(DemoPlaybackTest, RecordedInputReplaysAsItWasDispatched)
{
    const std::vector<Message> input = {
        {WM_MOUSEMOVE, 0, MakeLParam(100, 120)},
        {WM_MOUSEMOVE, 0, MakeLParam(110, 101)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(110, 101)},
        {WM_LBUTTONUP, 0, MakeLParam(110, 101)},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(111, 101)},
        {WM_LBUTTONUP, 0, MakeLParam(111, 101)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(600, 470)},
        {WM_RBUTTONUP, 0, MakeLParam(600, 470)},
        {WM_MBUTTONDOWN, MK_MBUTTON, MakeLParam(5, 5)},
        {WM_MBUTTONUP, 0, MakeLParam(5, 5)},
        {WM_MOUSEWHEEL, uint32_t(MakeLParam(0, -240)), MakeLParam(5, 5)},
        {WM_MOUSEWHEEL, uint32_t(MakeLParam(0, 60)), MakeLParam(5, 5)},
        {WM_KEYDOWN, VK_A, 0},
        {WM_CHAR, 0x20AC, 0},
        {WM_CHAR, 'a', 0},
        {WM_KEYUP, VK_A, 0},
    };
    Buffer recorded;
    std::vector<std::string> liveLog;
    {
        // The recorder and the player are separate applications, so the replay can take nothing
        // from the first one's state. The messages are queued by WindowProc and reach the widget
        // in the dispatch.
        StartedApp recorder(mEnvironment.mClock);
        recorder.app.mbRecordingDemo = true;
        recorder.app.mDemoBuffer.Clear();
        for (const Message& message : input)
            recorder.app.WindowProc(message);
        recorder.app.DispatchQueuedMessages(false);
        liveLog = recorder.widget.mLog;
        recorded = recorder.app.mDemoBuffer;
        recorder.app.mbRecordingDemo = false;
    }
    ASSERT_FALSE(liveLog.empty());
    // A wheel notch is 120: -240 gives -2, and 60 is cut to 0 but still reaches the widget.
    EXPECT_EQ(std::count(liveLog.begin(), liveLog.end(), "wheel -2"), 1);
    EXPECT_EQ(std::count(liveLog.begin(), liveLog.end(), "wheel 0"), 1);

    StartedApp player(mEnvironment.mClock);
    player.Play(recorded);
    // Live input during playback reaches nothing.
    player.app.WindowProc(Message{WM_KEYDOWN, VK_A + 1, 0});
    player.app.DispatchQueuedMessages(false);
    player.app.PlayDemoInput();
    EXPECT_EQ(player.widget.mLog, liveLog);
    // The last recorded mouse messages were at 5, 5.
    EXPECT_EQ(player.app.miDemoMouseX, 5);
    EXPECT_EQ(player.app.miDemoMouseY, 5);
    EXPECT_TRUE(player.app.mbDemoStreamEnded);
}

TEST_F(DemoPlaybackTest, WindowStateRecords)
{
    StartedApp player(mEnvironment.mClock);
    Record(0, DemoCommandMouseEnter);
    Record(0, DemoCommandActivate, {{0, 1}});
    Record(0, DemoCommandSize, {{1, 8}});
    // The position has 12 bits for each coordinate, up to 4095, and is taken as recorded even
    // outside the window.
    Record(0, DemoCommandMousePosition, {{4091, 12}, {7, 12}});
    Record(0, DemoCommandMouseLeave);
    Record(0, DemoCommandVideoData, {{1, 8}, {75, 8}});
    Record(0, DemoCommandLoadingComplete);
    Record(1, DemoCommandClose);
    player.Play(mStream);
    // mbWindowed starts opposite to what the video record sets, so the check below cannot pass by
    // itself.
    player.app.mbMouseInWindow = false;
    player.app.mbWindowed = false;
    player.app.PlayDemoInput();
    EXPECT_FALSE(player.app.mbMouseInWindow) << "entered, then left";
    EXPECT_FALSE(player.app.mbActive);
    EXPECT_TRUE(player.app.mbMinimized);
    EXPECT_FALSE(player.app.mbHasFocus);
    EXPECT_EQ(player.app.miDemoMouseX, 4091);
    EXPECT_EQ(player.app.miDemoMouseY, 7);
    EXPECT_TRUE(player.app.mbWindowed);
    EXPECT_EQ(player.app.miRefreshRate, 75);
    EXPECT_TRUE(player.app.mbDemoLoadingComplete);
    EXPECT_EQ(player.app.mApplyCursorCalls, 2);
    EXPECT_FALSE(player.app.mbShutdown) << "the close is one update later";
    // The header of the close record has already been read, which moves this on to the update
    // where that record is due, although its command waits.
    EXPECT_EQ(player.app.miLastDemoUpdate, 1);
}

TEST_F(DemoPlaybackTest, StepsWaitForDueRecordsAndForTheRecordedLoadingMark)
{
    // The deltas add up: the loading mark is due at update 2 and the key at update 5.
    Record(2, DemoCommandLoadingComplete);
    Record(3, DemoCommandKeyDown, {{VK_A, 8}});
    {
        // A thread that finished early is not seen before the recorded step.
        StartedApp player(mEnvironment.mClock);
        player.Play(mStream);
        PlaybackApp& app = player.app;
        // mbLoadingDone is the thread's own report; the game goes by mbLoaded, which follows only
        // once the recorded mark has been read. That keeps the step at which loading ends the same
        // as in the recording.
        app.mbLoadingDone = true;
        app.PlayDemoInput();
        EXPECT_TRUE(app.UpdateOneStep());
        EXPECT_TRUE(app.UpdateOneStep());
        EXPECT_FALSE(app.mbLoaded);
        EXPECT_FALSE(app.UpdateOneStep()) << "record 9 is due at update 2";
        EXPECT_EQ(app.miUpdateCount, 2);
        app.PlayDemoInput();
        EXPECT_TRUE(app.UpdateOneStep());
        EXPECT_TRUE(app.mbLoaded);
    }
    {
        // A thread slower than the recorded one holds the steps until it is done.
        StartedApp player(mEnvironment.mClock);
        player.Play(mStream);
        PlaybackApp& app = player.app;
        app.PlayDemoInput();
        app.UpdateOneStep();
        app.UpdateOneStep();
        // This reads the loading mark at update 2, while the thread is still at work.
        app.PlayDemoInput();
        EXPECT_FALSE(app.UpdateOneStep());
        EXPECT_FALSE(app.UpdateOneStep());
        app.mbLoadingDone = true;
        EXPECT_TRUE(app.UpdateOneStep());
        EXPECT_TRUE(app.mbLoaded);
        // The two refused steps were not counted, so the game stands at the update the recording
        // had.
        EXPECT_EQ(app.miUpdateCount, 3);
    }
}

// An application whose passes end as the game's do, with each piece of a
// step's work written down with the step count and the game clock it saw.
class PassLoggingApp : public PlaybackApp {
public:
    // Notes the end of a pass, so a fast-forward that left it out or did it twice would show in
    // the log.
    void PassEnded() override { Note("pass end"); }
    void UpdateApp() override
    {
        PlaybackApp::UpdateApp();
        Note("step");
    }
    void UpdatePartialStep(float fraction) override
    {
        PlaybackApp::UpdatePartialStep(fraction);
        Note("partial");
    }
    // The update count and the game clock are part of the text, so a piece of work done in the
    // right order but at the wrong time also makes two logs differ.
    void Note(const std::string& what)
    {
        mWork.push_back(what + " after update " + std::to_string(miUpdateCount) + " at " +
                        std::to_string(gGameTimeMs) + " ms");
    }

    std::vector<std::string> mWork;
};

// Writes recorded keys into the same log as the steps, which fixes their place among them. It
// keeps a reference, so the application must outlive it.
class KeyNotingWidget final : public Widget {
public:
    explicit KeyNotingWidget(PassLoggingApp& app) : mApp(app) {}
    void KeyDown(int key) override { mApp.Note("key " + std::to_string(key)); }
    bool WantsFocus() override { return true; }

private:
    PassLoggingApp& mApp;
};

// The demo played to update 80 at a refresh rate that runs a further step
// every other pass; from fastForwardAt on (between two passes, as a driver
// sets it) it runs at full speed to fastForwardTo, many steps in one pass.
std::vector<std::string> PlayPassByPass(Platform::FakeClock& clock, const Buffer& stream, int fastForwardAt,
                                        int fastForwardTo)
{
    PassLoggingApp app;
    app.SetSettingsStore(std::make_unique<Platform::MemorySettingsStore>());
    app.mEnvironmentClock = &clock;
    app.UseScriptedDisplay();
    app.Init();
    KeyNotingWidget widget(app);
    widget.Resize(0, 0, app.miWidth, app.miHeight);
    app.mpWidgetManager->AddWidget(&widget);
    app.mpWidgetManager->SetFocus(&widget);
    // Smooth updates at 60 Hz bring in the partial steps and the further steps that a fast-forward
    // has to reproduce.
    app.mbSmoothUpdates = true;
    app.miRefreshRate = 60;
    app.mbPlayingDemo = true;
    app.mDemoBuffer = stream;
    app.mDemoBuffer.Rewind();
    app.mbDemoNeedsHeader = true;
    app.miLastDemoUpdate = app.miUpdateCount;
    // The streams played here have no loading mark. Making both flags equal keeps the steps from
    // waiting for a loading thread.
    app.mbLoaded = app.mbDemoLoadingComplete.load();
    app.mWork.clear();
    // A tick: passes until one runs a step, then the end of its pass. A pass
    // that runs none takes a millisecond, so that a wait for a step of a
    // fractional length comes to an end.
    for (int pass = 0; pass < 5000 && app.miUpdateCount < 80; ++pass) {
        // The limit of 5000 passes ends the loop even if the game stops advancing. A fastForwardAt
        // of 80 or more is never reached and gives a run without fast-forward.
        if (app.miUpdateCount >= fastForwardAt)
            app.miFastForwardTo = fastForwardTo;
        bool updated = false;
        app.TickStep(&updated);
        if (updated)
            app.FinishTickPass();
        else
            clock.Advance(1);
    }
    // The widget is a local that goes before the application, so it is taken out of the tree here.
    app.mpWidgetManager->RemoveWidget(&widget);
    return app.mWork;
}

// Each step of a fast-forward is followed by what follows it when a pass runs
// it (the pass's end, once; the refresh rate's further step; the partial
// step), and each piece of work, the recorded input too, reads the game clock
// it read when the passes ran one step at a time.
TEST_F(DemoPlaybackTest, AFastForwardDoesEachStepsWorkAsPassesOfOneStepDid)
{
    // The keys fall due at updates 3, 8, 17 and 38. The idle records after them reach update 113,
    // past the 80 that are played, because a used-up stream would hold the game.
    Record(3, DemoCommandKeyDown, {{'A', 8}});
    Record(5, DemoCommandKeyDown, {{'B', 8}});
    Record(9, DemoCommandKeyDown, {{'C', 8}});
    Record(15, DemoCommandIdle);
    Record(6, DemoCommandKeyDown, {{'D', 8}});
    for (int update = 38; update < 100; update += 15)
        Record(15, DemoCommandIdle);

    // From update 1000 means never, so this is the run the others are measured against.
    const std::vector<std::string> stepByStep = PlayPassByPass(mEnvironment.mClock, mStream, 1000, 0);
    // Guards against comparing two logs that are nearly empty.
    ASSERT_GE(stepByStep.size(), 160u);
    struct Case {
        int from;
        int to;
    };
    // Odd and even starts and ends shift the fast-forward against the further step of every other
    // pass. The run from 2 to 70 passes over all four keys, the ones from 5 or 6 over the last
    // three. Each ends before update 80, so the passes after it are compared too.
    for (const Case& run : {Case{5, 45}, Case{6, 45}, Case{5, 44}, Case{2, 70}}) {
        const std::vector<std::string> fastForwarded = PlayPassByPass(mEnvironment.mClock, mStream, run.from, run.to);
        // Both ends are given, so a log that is merely shorter counts as different. The first
        // entry that differs goes into the message.
        const auto [got, want] = std::mismatch(fastForwarded.begin(), fastForwarded.end(), stepByStep.begin(),
                                               stepByStep.end());
        EXPECT_TRUE(got == fastForwarded.end() && want == stepByStep.end())
            << "fast-forward from update " << run.from << " to " << run.to << ": \""
            << (got != fastForwarded.end() ? *got : "(the end)") << "\" where passes one step at a time did \""
            << (want != stepByStep.end() ? *want : "(the end)") << "\"";
    }
}

TEST_F(DemoPlaybackTest, AUsedUpStreamHoldsTheGameWhileTheWindowAnswers)
{
    StartedApp player(mEnvironment.mClock);
    // The last record is due at update 15 + 5 = 20, and nothing follows it.
    Record(15, DemoCommandIdle);
    Record(5, DemoCommandKeyDown, {{VK_A, 8}});
    player.Play(mStream);
    PlaybackApp& app = player.app;
    app.mbLoaded = app.mbDemoLoadingComplete.load();
    const uint32_t start = mEnvironment.mClock.Ticks();
    // Two seconds would be enough for far more than 20 steps of 10 ms, so the count checked below
    // stops for want of records and not of time.
    while (mEnvironment.mClock.Ticks() - start < 2000) {
        bool updated = false;
        app.TickStep(&updated);
    }
    EXPECT_EQ(app.miUpdateCount, 20);
    EXPECT_EQ(player.widget.Entries("keydown"), std::vector<std::string>{"keydown 65"});
    EXPECT_TRUE(app.mbDemoStreamEnded);

    // Unlike a live key, a live close request must get through during playback.
    dynamic_cast<Platform::HeadlessWindow&>(*app.mpWindow).InjectMessage(Message{WM_CLOSE, 0, 0});
    for (int pass = 0; pass < 20 && !app.mbShutdown; ++pass) {
        bool updated = false;
        app.TickStep(&updated);
    }
    EXPECT_TRUE(app.mbShutdown) << "closing the window still ends the run";
    EXPECT_EQ(app.miUpdateCount, 20);
}

class DemoControlsTest : public DemoPlaybackTest {
protected:
    void SetUp() override
    {
        // 30,000 steps of idle records.
        for (int update = 0; update < 30000; update += 15)
            Record(15, DemoCommandIdle);
        mPlayer.Play(mStream);
        mPlayer.app.miDemoLength = 30000;
        // Without a loading mark in the stream the application stays in the state before the mark,
        // in which steps run without waiting.
        mPlayer.app.mbLoaded = false;
    }

    // Sends the character the way the window would, so the test covers the path that tells
    // playback keys from game input.
    void Key(char character) { mPlayer.app.WindowProc(Message{WM_CHAR, uint32_t(character), 0}); }

    // The environment belongs to the base class and is built earlier, so its clock exists when
    // this is constructed.
    StartedApp mPlayer{mEnvironment.mClock};
};

TEST_F(DemoControlsTest, KeysSetTheTargetAndTheSpeed)
{
    PlaybackApp& app = mPlayer.app;
    // At 100 updates a second the keys 4 to 9 stop 120, 90, 60, 30, 10 and 5 seconds before the
    // end: for '4', 30000 - 12000 = 18000. The key 0 runs to the end itself.
    const std::pair<char, int> targets[] = {{'4', 18000}, {'5', 21000}, {'6', 24000}, {'7', 27000},
                                            {'8', 29000}, {'9', 29500}, {'0', 30000}};
    for (const auto& [key, target] : targets) {
        Key(key);
        EXPECT_EQ(app.miFastForwardTo, target) << key;
    }
    // Plus multiplies the speed by 1.5 and minus divides by it: 1.5 * 1.5 = 2.25, then back to
    // 1.5. The equals sign returns to normal speed.
    Key('+');
    Key('+');
    EXPECT_DOUBLE_EQ(app.mdUpdateMultiplier, 2.25);
    Key('-');
    EXPECT_DOUBLE_EQ(app.mdUpdateMultiplier, 1.5);
    Key('=');
    EXPECT_DOUBLE_EQ(app.mdUpdateMultiplier, 1.0);

    // Time saved up for steps must not outlast the pause, or the game would run a burst of them.
    app.mdElapsedAccumulator = 150.0;
    Key('P');
    EXPECT_TRUE(app.mbPaused);
    EXPECT_EQ(app.mdElapsedAccumulator, 0.0) << "the backlog is dropped";
    Key('p');
    EXPECT_FALSE(app.mbPaused);
    EXPECT_TRUE(mPlayer.widget.Entries("char").empty()) << "playback keys never reach the game";
}

TEST_F(DemoControlsTest, NextStepWhilePausedRunsOneUpdateAndDrawsIt)
{
    PlaybackApp& app = mPlayer.app;
    // Reads the header of the first record, due at update 15, so that what holds the game below is
    // the pause and not an unread record.
    app.PlayDemoInput();
    Key('P');
    app.miLoopState = 1;
    app.RunTimedUpdates(true);
    EXPECT_EQ(app.miUpdateCount, 0);

    const size_t drawsBefore = app.mUpdatesAtDraw.size();
    const int mutesBefore = app.miMuteCount;
    Key('N');
    app.RunTimedUpdates(true);
    EXPECT_EQ(app.miUpdateCount, 1);
    ASSERT_EQ(app.mUpdatesAtDraw.size(), drawsBefore + 1);
    // mUpdatesAtDraw keeps the number of UpdateApp calls at each draw; equality with the present
    // number shows that no step followed the picture.
    EXPECT_EQ(app.mUpdatesAtDraw.back(), app.mUpdateAppCalls) << "drawn after the step";
    EXPECT_EQ(app.miMuteCount, mutesBefore) << "a single step does not mute";
    // The request is used up by its one step; further passes stay paused.
    for (int pass = 0; pass < 5; ++pass)
        app.RunTimedUpdates(true);
    EXPECT_EQ(app.miUpdateCount, 1);
}

TEST_F(DemoControlsTest, CatchingUpMutesAndDrawsOnceASecond)
{
    PlaybackApp& app = mPlayer.app;
    // The clock must move during the steps, since drawing once a second is measured by it.
    app.mClockPerStep = 1;
    app.PlayDemoInput();
    auto& sounds = dynamic_cast<DSoundManager&>(*app.mpSoundManager);
    sounds.SetSampleData(0, Testing::Constant16(1000));
    const auto loop = app.PlaySoundById(0, true);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->IsPlaying());
    Key('6'); // one minute before the end: 24,000
    const int mutesBefore = app.miMuteCount;
    while (app.miUpdateCount < 24000) {
        const int before = app.miUpdateCount;
        app.RunTimedUpdates(true);
        // A pass that made no progress is waiting for a record, so the next one is read here. The
        // stream has one every 15 updates.
        if (app.miUpdateCount == before)
            app.PlayDemoInput();
        EXPECT_TRUE(app.IsMuted());
    }
    // About 1,000 steps of 1 ms between frames.
    ASSERT_GE(app.mUpdatesAtDraw.size(), 20u);
    for (size_t i = 1; i < app.mUpdatesAtDraw.size(); ++i)
        EXPECT_LE(app.mUpdatesAtDraw[i] - app.mUpdatesAtDraw[i - 1], 1001);
    // The sound is still muted when the target is reached. The pass after it lifts the mute and
    // brings the count back to where it was.
    app.RunTimedUpdates(true);
    EXPECT_FALSE(app.mbDemoFastForwardMuted);
    EXPECT_EQ(app.miMuteCount, mutesBefore);
    EXPECT_FALSE(loop->IsPlaying()) << "what played before the catching up is stopped";
}

TEST_F(DemoControlsTest, RunToTheNextMarker)
{
    PlaybackApp& app = mPlayer.app;
    // The marker is added by the step itself, so the fast-forward cannot know its update
    // beforehand.
    app.mMarkerAt = 500;
    app.PlayDemoInput();
    Key('M');
    // 500 updates cross 33 idle records, so 200 passes suffice even if each stops at a record.
    for (int pass = 0; pass < 200 && app.mbFastForwardToMarker; ++pass) {
        app.PlayDemoInput();
        app.RunTimedUpdates(true);
    }
    EXPECT_FALSE(app.mbFastForwardToMarker);
    // The run ends at the very step that set the marker, without overshooting.
    EXPECT_EQ(app.miUpdateCount, 500);
}

TEST_F(DemoControlsTest, SoundKeySilencesAndRestores)
{
    PlaybackApp& app = mPlayer.app;
    app.SetMusicVolume(0.6);
    app.SetSfxVolume(0.3);
    // The first press keeps both volumes before setting them to zero, and the second puts them
    // back. The values are compared exactly, because they are restored and not calculated again.
    Key('S');
    EXPECT_EQ(app.GetMusicVolume(), 0.0);
    EXPECT_EQ(app.GetSfxVolume(), 0.0);
    Key('s');
    EXPECT_EQ(app.GetMusicVolume(), 0.6);
    EXPECT_EQ(app.GetSfxVolume(), 0.3);
}

} // namespace
} // namespace Lume
