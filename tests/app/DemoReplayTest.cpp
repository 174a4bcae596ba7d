// A recorded headless run replayed twice, with the loading thread faster and
// slower than it was: every frame at every update comes out the same.
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Message.h"
#include "platform/SettingsStore.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include "support/AppTestSupport.h"

#include <chrono>
#include <fstream>
#include <map>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace Lume {
namespace {

// Fills the screen from both random generators, the input it hears and the
// outside results the application hands it.
class ReplayScene final : public Widget {
public:
    void Update() override
    {
        mMix = mMix * 31 + uint32_t(RandomInt(1000)) + uint32_t(RuntimeRand());
        if (++mSteps % 10 == 0)
            AddBlock(RandomInt(600), RuntimeRand() % 440, int(mMix % 7));
        MarkDirty();
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(mLoaded ? Color(20, 40, 20) : Color(40, 20, 20));
        g->FillRect(0, 0, mWidth, mHeight);
        for (const Block& block : mBlocks) {
            g->SetColor(Color((block.shade * 37 + mLevel * 50) & 0xFF, (mFileValue * 9) & 0xFF, 200));
            g->FillRect(block.x, block.y, 24, 24);
        }
        g->SetColor(Color(250, 250, 250));
        g->FillRect(mMouseX - 2, mMouseY - 2, 5, 5);
    }
    void MouseMove(int x, int y) override { mMouseX = x, mMouseY = y; }
    void MouseDrag(int x, int y) override { AddBlock(x, y, 1); }
    void MouseDownByClickCount(int x, int y, int code) override { AddBlock(x, y, 3 + code); }
    void MouseWheel(int delta) override { mMix += uint32_t(delta * 1000); }
    void KeyDown(int key) override { AddBlock(key * 3, 100, 2); }
    void KeyChar(char16_t character) override { mMix ^= character; }
    bool WantsFocus() override { return true; }

    bool mLoaded = false;
    int mLevel = 0;
    int mFileValue = 0;

private:
    struct Block {
        int x, y, shade;
    };
    void AddBlock(int x, int y, int shade)
    {
        mBlocks.push_back({x, y, shade});
        if (mBlocks.size() > 40)
            mBlocks.erase(mBlocks.begin());
    }

    uint32_t mMix = 1;
    int mSteps = 0;
    int mMouseX = 0;
    int mMouseY = 0;
    std::vector<Block> mBlocks;
};

class ReplayApp : public Testing::TestApp {
public:
    ReplayApp(int level, std::string levelFile, int loadingRealMs)
        : mLevelFile(std::move(levelFile)), mLoadingRealMs(loadingRealMs)
    {
        msRegistryKey = "LumeTests\\Replay";
        mbStartLoadingThread = true;
        auto store = std::make_unique<Platform::MemorySettingsStore>();
        store->WriteInteger("Level", level);
        SetSettingsStore(std::move(store));
    }
    ~ReplayApp() override { mpWidgetManager->RemoveWidget(&mScene); }

    void InitHook() override
    {
        mScene.Resize(0, 0, miWidth, miHeight);
        mpWidgetManager->AddWidget(&mScene);
        mpWidgetManager->SetFocus(&mScene);
    }
    void LoadingThreadBody() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(mLoadingRealMs));
    }
    void UpdateApp() override
    {
        mScene.mLoaded = mbLoaded;
        TestApp::UpdateApp();
        if (miUpdateCount == 40)
            RegistryReadInteger("Level", mScene.mLevel);
        if (miUpdateCount == 60) {
            Buffer contents;
            if (ReadBufferFromFile(mLevelFile, contents))
                mScene.mFileValue = contents.ReadByte();
        }
        if (mbRecordingDemo) {
            for (auto [first, last] = mScript.equal_range(miUpdateCount); first != last; ++first)
                dynamic_cast<Platform::HeadlessWindow&>(*mpWindow).InjectMessage(first->second);
        }
        // A replay that never ends fails instead of hanging.
        if (miUpdateCount > 5000)
            BeginShutdown();
    }
    void PresentFrame(const TRect<int>* rect) override
    {
        TestApp::PresentFrame(rect);
        const Platform::HeadlessPresenter& presenter =
            dynamic_cast<Platform::HeadlessWindow&>(*mpWindow).Headless();
        if (presenter.FrameCount() == mFramesSeen)
            return;
        mFramesSeen = presenter.FrameCount();
        // A 64-bit hash of the frame's bytes tells frames apart as well as a checksum
        // does; the standard library's costs little next to drawing the frame (the
        // project's CRC, built with the sanitizers, took half of these tests' time).
        const std::vector<uint32_t>& frame = presenter.Frame();
        const size_t hash = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size() * sizeof(frame[0])));
        const auto [entry, added] = mFrameHashes.emplace(miUpdateCount, hash);
        if (!added && entry->second != hash)
            mInconsistentFrames.push_back(miUpdateCount);
    }

    std::multimap<int, Message> mScript;
    std::map<int, size_t> mFrameHashes;
    std::vector<int> mInconsistentFrames;
    std::string mLevelFile;
    int mLoadingRealMs;
    uint64_t mFramesSeen = 0;
    ReplayScene mScene;
};

struct RunResult {
    std::map<int, size_t> frames;
    int updates = 0;
    bool loadedSeen = false;
};

TEST(DemoReplay, TwoReplaysDrawEveryFrameAsTheRecordingDid)
{
    // Outlives the recording's environment; removed even when an assertion stops the test.
    const Testing::TempFolder demoFolder("replay");
    const std::filesystem::path demoFile = demoFolder.Path() / "replay.dmo";
    RunResult recording;
    {
        Testing::AppTestEnvironment environment("demo-replay-rec");
        const std::filesystem::path levelFile = environment.Path() / "level.bin";
        std::ofstream(levelFile, std::ios::binary) << char(7);
        ReplayApp app(3, levelFile.string(), 10);
        app.msCommandLine = "lume -record -demofile=" + demoFile.string();
        const std::vector<std::pair<int, Message>> script = {
            {20, {WM_MOUSEMOVE, 0, MakeLParam(300, 200)}},
            {22, {WM_MOUSEMOVE, 0, MakeLParam(310, 190)}},
            {25, {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(310, 190)}},
            {27, {WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(360, 230)}},
            {28, {WM_LBUTTONUP, 0, MakeLParam(362, 231)}},
            {30, {WM_KEYDOWN, VK_A, 0}},
            {30, {WM_CHAR, 'a', 0}},
            {31, {WM_KEYUP, VK_A, 0}},
            {35, {WM_MOUSEWHEEL, uint32_t(MakeLParam(0, -240)), MakeLParam(362, 231)}},
            {90, {WM_MOUSEMOVE, 0, MakeLParam(20, 400)}},
            {140, {WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(21, 401)}},
            {141, {WM_RBUTTONUP, 0, MakeLParam(21, 401)}},
            {200, {WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(21, 401)}},
            {201, {WM_LBUTTONUP, 0, MakeLParam(21, 401)}},
            {260, {WM_MOUSEWHEEL, uint32_t(MakeLParam(0, 120)), MakeLParam(21, 401)}},
            {400, {WM_CLOSE, 0, 0}},
        };
        for (const auto& [update, message] : script)
            app.mScript.emplace(update, message);
        app.UseScriptedDisplay();
        app.Init();
        app.Start();
        recording.frames = app.mFrameHashes;
        recording.updates = app.miUpdateCount;
        recording.loadedSeen = app.mbLoaded;
        EXPECT_TRUE(app.mInconsistentFrames.empty());
        EXPECT_EQ(app.mScene.mLevel, 3);
        EXPECT_EQ(app.mScene.mFileValue, 7);
    }
    ASSERT_TRUE(std::filesystem::exists(demoFile));
    EXPECT_EQ(recording.updates, 400);
    EXPECT_TRUE(recording.loadedSeen);

    for (const int loadingMs : {0, 50}) {
        SCOPED_TRACE(loadingMs);
        Testing::AppTestEnvironment environment("demo-replay-play");
        // Another start time, settings and file: none of them may show.
        environment.mClock.Advance(7777);
        const std::filesystem::path levelFile = environment.Path() / "level.bin";
        std::ofstream(levelFile, std::ios::binary) << char(2);
        ReplayApp app(9, levelFile.string(), loadingMs);
        app.msCommandLine = "lume -play -demofile=" + demoFile.string();
        app.UseScriptedDisplay();
        app.Init();
        app.Start();
        EXPECT_EQ(app.miUpdateCount, recording.updates);
        EXPECT_TRUE(app.mInconsistentFrames.empty());
        EXPECT_FALSE(app.mbDemoStopped);
        EXPECT_EQ(app.mScene.mLevel, 3);
        EXPECT_EQ(app.mScene.mFileValue, 7);
        int compared = 0;
        for (const auto& [update, hash] : app.mFrameHashes) {
            const auto recorded = recording.frames.find(update);
            if (recorded == recording.frames.end())
                continue;
            ++compared;
            EXPECT_EQ(hash, recorded->second) << "frame at update " << update;
        }
        EXPECT_GT(compared, 200);
    }
}

// Live input reaches a replay by the clock while the real loop runs. A pass
// that neither sleeps nor moves the clock 100000 times over is a hung loop:
// the test fails and the loop is stopped instead of spinning forever.
class LiveInputReplayApp final : public ReplayApp {
public:
    explicit LiveInputReplayApp(Platform::FakeClock& clock) : ReplayApp(3, "", 0), mClock(clock) {}

    bool TickStep(bool* updated) override
    {
        const uint32_t now = mClock.Ticks();
        if (now != mLastTicks) {
            mLastTicks = now;
            mPassesWithoutTime = 0;
        } else if (++mPassesWithoutTime > 100000) {
            ADD_FAILURE() << "the loop spins at update " << miUpdateCount << " without reading messages";
            mbShutdown = true;
            return false;
        }
        while (!mLive.empty() && now - mStart >= mLive.front().first) {
            mUpdatesAtInput.push_back(miUpdateCount);
            dynamic_cast<Platform::HeadlessWindow&>(*mpWindow).InjectMessage(mLive.front().second);
            mLive.erase(mLive.begin());
        }
        return ReplayApp::TickStep(updated);
    }

    Platform::FakeClock& mClock;
    uint32_t mStart = 0;
    std::vector<std::pair<uint32_t, Message>> mLive; // milliseconds after the start, in order
    std::vector<int> mUpdatesAtInput;

private:
    uint32_t mLastTicks = 0;
    int mPassesWithoutTime = 0;
};

TEST(DemoReplay, PKeyPausesNStepsPResumesAndClosingQuitsWhilePaused)
{
    const Testing::TempFolder demoFolder("replay-pause");
    const std::filesystem::path demoFile = demoFolder.Path() / "pause.dmo";
    {
        Testing::AppTestEnvironment environment("demo-pause-rec");
        ReplayApp app(3, "", 0);
        app.msCommandLine = "lume -record -demofile=" + demoFile.string();
        app.mScript.emplace(20, Message{WM_MOUSEMOVE, 0, MakeLParam(300, 200)});
        app.mScript.emplace(300, Message{WM_CLOSE, 0, 0});
        app.UseScriptedDisplay();
        app.Init();
        app.Start();
    }
    ASSERT_TRUE(std::filesystem::exists(demoFile));

    Testing::AppTestEnvironment environment("demo-pause-play");
    LiveInputReplayApp app(environment.mClock);
    app.msCommandLine = "lume -play -demofile=" + demoFile.string();
    app.UseScriptedDisplay();
    app.Init();
    // The loading thread finishes before the loop starts. Left to finish while
    // the replay waits for it, it took as much fake time as the machine gave
    // it real time, and on a busy machine the live input came at other steps.
    app.StartLoadingThread();
    app.WaitForLoadingThread();
    app.mStart = environment.mClock.Ticks();
    app.mLive = {
        {300, {WM_CHAR, 'p', 0}},  // pause
        {800, {WM_CHAR, 'n', 0}},  // one step
        {1300, {WM_CHAR, 'n', 0}}, // and another
        {1800, {WM_CHAR, 'p', 0}}, // resume
        {2300, {WM_CHAR, 'p', 0}}, // pause again
        {2800, {WM_CLOSE, 0, 0}},  // closing quits while paused
        {3300, {WM_CHAR, 'p', 0}}, // never reached
    };
    app.Start();

    ASSERT_EQ(app.mUpdatesAtInput.size(), 6u) << "the close was not heard";
    const std::vector<int>& at = app.mUpdatesAtInput;
    EXPECT_GT(at[0], 0);
    EXPECT_EQ(at[1], at[0]) << "paused: no step ran";
    EXPECT_EQ(at[2], at[1] + 1) << "N runs exactly one step";
    EXPECT_EQ(at[3], at[2] + 1);
    EXPECT_GT(at[4], at[3] + 20) << "P resumes";
    EXPECT_EQ(app.miUpdateCount, at[5]) << "no step after the close";
    EXPECT_LT(app.miUpdateCount, 300) << "the replay was closed before its end";
}

// The marker list opened and closed in the middle of a replay: nothing replays
// while it is open, and the replay ends in the same frame as without it.
TEST(DemoReplay, MarkerListOpenedMidwayLeavesTheReplayExact)
{
    const Testing::TempFolder demoFolder("replay-markers");
    const std::filesystem::path demoFile = demoFolder.Path() / "markers.dmo";
    {
        Testing::AppTestEnvironment environment("demo-markers-rec");
        ReplayApp app(3, "", 0);
        app.msCommandLine = "lume -record -demofile=" + demoFile.string();
        app.mScript.emplace(20, Message{WM_MOUSEMOVE, 0, MakeLParam(300, 200)});
        app.mScript.emplace(60, Message{WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(310, 190)});
        app.mScript.emplace(62, Message{WM_LBUTTONUP, 0, MakeLParam(310, 190)});
        app.mScript.emplace(250, Message{WM_CLOSE, 0, 0});
        app.UseScriptedDisplay();
        app.Init();
        app.Start();
    }
    ASSERT_TRUE(std::filesystem::exists(demoFile));

    std::pair<int, size_t> straightEnd;
    int straightUpdates = 0;
    {
        Testing::AppTestEnvironment environment("demo-markers-straight");
        ReplayApp app(3, "", 0);
        app.msCommandLine = "lume -play -demofile=" + demoFile.string();
        app.UseScriptedDisplay();
        app.Init();
        app.Start();
        ASSERT_FALSE(app.mFrameHashes.empty());
        straightEnd = *app.mFrameHashes.rbegin();
        straightUpdates = app.miUpdateCount;
    }

    Testing::AppTestEnvironment environment("demo-markers-list");
    LiveInputReplayApp app(environment.mClock);
    app.msCommandLine = "lume -play -demofile=" + demoFile.string();
    app.UseScriptedDisplay();
    app.Init();
    app.mStart = environment.mClock.Ticks();
    // The list opens on "l" and reads the Escape that closes it.
    app.mLive = {{500, {WM_CHAR, 'l', 0}}, {500, {WM_KEYDOWN, VK_ESCAPE, 0}}};
    app.Start();
    ASSERT_EQ(app.mUpdatesAtInput.size(), 2u);
    EXPECT_GT(app.mUpdatesAtInput[0], 0);
    EXPECT_LT(app.mUpdatesAtInput[0], straightUpdates) << "opened midway";
    ASSERT_FALSE(app.mFrameHashes.empty());
    EXPECT_EQ(app.miUpdateCount, straightUpdates);
    EXPECT_EQ(app.mFrameHashes.rbegin()->first, straightEnd.first);
    EXPECT_EQ(app.mFrameHashes.rbegin()->second, straightEnd.second) << "the last frame";
}

} // namespace
} // namespace Lume
