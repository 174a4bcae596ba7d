// The TLocTest playthrough recorded as a demo ("-record") on fresh folders,
// then played back ("-play") on other fresh folders with no script: the replay
// reaches the main menu at the same update although its loading thread ends
// at another moment, draws the same frames at the same updates and saves the
// same state bytes.
#include "game/TestLocation.h"
#include "locations/TLocTest.h"
#include "locations/support/Playthrough.h"
#include "screens/LocationFactory.h"
#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

struct DemoRunResult {
    bool ran = false;
    // The update at which the main menu stood after the loading.
    int menuUpdate = 0;
    int updates = 0;
    std::vector<PlaythroughEvent> events;
    std::vector<std::string> screens;
    // Profile_01.locsave as the run left it.
    std::string state;
};

// One run on fresh folders: the TLocTest script recorded into demo, or (with
// recorded) the demo played back, the recording's frames drawn and its saves
// made at their updates. With ownLoop the game's own loop runs, a step per
// pass while recording; its replay runs at full speed between the recorded
// updates, many steps in one pass.
DemoRunResult RunTLocTestDemo(const fs::path& demo, const std::vector<PlaythroughEvent>* recorded,
                              bool ownLoop = false)
{
    DemoRunResult result;
    Playthrough run(recorded != nullptr ? "demo-play" : "demo-record", LUME_SAMPLE_DATA_DIR,
                    fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "demo");
    run.mOnStarted = [](Playthrough& started) {
        LoadSolidImages(*started.App().mpResourceManager, started.Folder(), "TakeUse", TakeUseImages());
    };
    RegisterLocationClass("TLocationA", &LocationBase::MakeArrival<TLocTest>);
    RegisterLocationClass("TLocationB", &LocationBase::MakeArrival<TLocTest2>);
    if (recorded != nullptr)
        run.PlayDemo(demo);
    else
        run.RecordDemo(demo);
    if (ownLoop)
        run.UseOwnLoop();
    try {
        run.Start();
        result.menuUpdate = run.UpdateCount();
        if (recorded != nullptr)
            run.Replay(*recorded, ownLoop);
        else
            run.RunScript(fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "TLocTest.txt");
    } catch (const PlaythroughError& error) {
        ADD_FAILURE() << error.what() << "\ntop screen: " << run.TopScreenName()
                      << "\nlast log lines:" << run.LogTail(20);
        return result;
    }
    result.ran = true;
    result.updates = run.UpdateCount();
    result.events = run.Events();
    result.screens = run.Screens();
    std::ifstream file(run.AppDataFolder() / "Profile_01.locsave", std::ios::binary);
    result.state.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The recording's demo file is written as its application closes.
    run.Stop();
    return result;
}

std::string DescribeEvent(const PlaythroughEvent& event)
{
    return (event.kind == PlaythroughEvent::Kind::Save ? "save" : "frame") + std::string(" at update ") +
           std::to_string(event.update);
}

// The replay drew the recording's frames and saved its states at the same
// updates, and went through the same screens.
void ExpectTheRecordedRun(const DemoRunResult& replay, const DemoRunResult& recording)
{
    ASSERT_EQ(replay.events.size(), recording.events.size());
    for (std::size_t i = 0; i < recording.events.size(); ++i) {
        const PlaythroughEvent& want = recording.events[i];
        const PlaythroughEvent& got = replay.events[i];
        EXPECT_EQ(DescribeEvent(got), DescribeEvent(want));
        EXPECT_EQ(got.crc, want.crc) << DescribeEvent(want);
        EXPECT_TRUE(got.savedBytes == want.savedBytes) << DescribeEvent(want) << ": the saved state differs";
    }
    EXPECT_TRUE(replay.state == recording.state) << "Profile_01.locsave differs after the replay";
    EXPECT_EQ(replay.screens, recording.screens);
}

TEST(LocationPlaythroughDemo, ARecordedTLocTestRunReplaysWithTheSameFramesAndSavedState)
{
    const TempFolder demoFolder("playthrough-demo");
    const fs::path demo = demoFolder.Path() / "tloctest.dmo";

    const DemoRunResult recording = RunTLocTestDemo(demo, nullptr);
    ASSERT_TRUE(recording.ran);
    ASSERT_TRUE(fs::exists(demo));
    // The script's frames (the menu watched until Play stands, three
    // screenshots) and its one save, made after the key was hung.
    int frames = 0;
    int saves = 0;
    for (const PlaythroughEvent& event : recording.events)
        ++(event.kind == PlaythroughEvent::Kind::Save ? saves : frames);
    EXPECT_GE(frames, 13);
    ASSERT_EQ(saves, 1);
    ASSERT_FALSE(recording.state.empty());
    EXPECT_EQ(recording.screens.back(), "TMenuScreen > TLocTest2");

    const DemoRunResult replay = RunTLocTestDemo(demo, &recording.events);
    ASSERT_TRUE(replay.ran);
    EXPECT_EQ(replay.menuUpdate, recording.menuUpdate)
        << "the loading's end was not seen at the recorded update";
    EXPECT_EQ(replay.updates, recording.updates);
    ExpectTheRecordedRun(replay, recording);
}

// The game's own loop records a step per pass; its replay runs many steps in
// a pass, each with the input and the results recorded for it, and the
// game's once-a-pass work (its screen changes and its command list) after
// each, as the recording had it: a record met out of turn stops the playback.
// The steps run on the recording's clock and with its partial steps, so the
// frames drawn and the states saved are the recording's too.
TEST(LocationPlaythroughDemo, TheOwnLoopsRecordingReplaysFastForwardedStepForStep)
{
    const TempFolder demoFolder("playthrough-demo-own-loop");
    const fs::path demo = demoFolder.Path() / "tloctest.dmo";

    const DemoRunResult recording = RunTLocTestDemo(demo, nullptr, true);
    ASSERT_TRUE(recording.ran);
    EXPECT_EQ(recording.screens.back(), "TMenuScreen > TLocTest2");

    const DemoRunResult replay = RunTLocTestDemo(demo, &recording.events, true);
    ASSERT_TRUE(replay.ran);
    EXPECT_EQ(replay.menuUpdate, recording.menuUpdate);
    EXPECT_EQ(replay.updates, recording.updates);
    ExpectTheRecordedRun(replay, recording);
}

} // namespace
} // namespace Lume::Testing
