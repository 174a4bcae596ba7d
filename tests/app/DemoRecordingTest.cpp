/*
 * Pins down how window messages become bits in a demo stream and how a demo file drives start-up.
 * The first tests pass messages straight to RecordDemoMessage, then take the records apart with
 * ReadHeader and ReadBits, so a change to the bit layout shows up here. The last three run Init
 * from a command line: one records and decodes the written file, one plays a file built by hand,
 * one gives files that must end start-up. A record's header holds the updates since the previous
 * record, so time is the running sum of those deltas.
 */
#include "app/DemoCommands.h"
#include "common/MersenneTwister.h"
#include "common/WaitHandle.h"
#include "platform/Message.h"

#include "DemoTestSupport.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::DemoTestApp;
using Testing::ReadHeader;

// A file that cannot be opened comes back as an empty string, not as an error, so the caller has
// to notice it when decoding. Binary mode keeps Windows from translating line-end bytes.
std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class DemoRecordingTest : public ::testing::Test {
protected:
    // Setting the flag by hand lets the tests record without a command line or an Init.
    void SetUp() override { mRecorder.mbRecordingDemo = true; }

    // The recorded stream, read from its start.
    Buffer Recorded() const
    {
        // Works on a copy, so reading the records does not move the position of the recorder's own
        // buffer.
        Buffer stream = mRecorder.mDemoBuffer;
        stream.Rewind();
        return stream;
    }

    // Declared before mRecorder, so it is built first and outlives the recorder.
    Testing::AppTestEnvironment mEnvironment{"demo-rec"};
    DemoTestApp mRecorder;
};

TEST_F(DemoRecordingTest, LongGapsAreBridgedWithIdleRecords)
{
    // The delta field has 4 bits and holds at most 15, so 40 updates are split into 15 + 15 + 10.
    // Two records with id 31 carry the time and the close record takes the rest.
    mRecorder.miUpdateCount = 40;
    mRecorder.RecordDemoMessage(Message{WM_CLOSE, 0, 0});
    Buffer stream = Recorded();
    for (const auto& [delta, id] : {std::pair{15, 31}, std::pair{15, 31}, std::pair{10, DemoCommandClose}}) {
        const auto header = ReadHeader(stream);
        EXPECT_EQ(header.delta, delta);
        EXPECT_FALSE(header.isShort);
        EXPECT_EQ(header.id, id);
    }
    // Three headers of 4 + 1 + 5 bits, and none of the three records has a payload.
    EXPECT_EQ(stream.BitLength(), 30);
    EXPECT_EQ(mRecorder.miLastDemoUpdate, 40);
}

TEST_F(DemoRecordingTest, MousePositionsAndMoves)
{
    struct Case {
        const char* name;
        int fromX, fromY, x, y;
        bool isLong;
        int first, second; // x and y of a long record, dx and dy of a short one
    };
    // A short record stores the distance as two signed 6-bit numbers, a long one the position in
    // two 12-bit fields. A distance of 32 is too far in both directions: -32 would fit into 6
    // signed bits, yet 100 to 68 still has to give a long record. For -5 the low 12 bits are 4096
    // - 5 = 4091.
    const Case cases[] = {
        {"jump of 32", 100, 100, 132, 100, true, 132, 100},
        {"jump of 32 upwards", 100, 100, 100, 68, true, 100, 68},
        {"move of 31", 100, 100, 131, 69, false, 31, -31},
        {"negative position keeps 12 bits", 100, 100, -5, 100, true, 4091, 100},
    };
    for (const Case& c : cases) {
        mRecorder.mDemoBuffer.Clear();
        mRecorder.miDemoMouseX = c.fromX;
        mRecorder.miDemoMouseY = c.fromY;
        mRecorder.RecordDemoMessage(Message{WM_MOUSEMOVE, 0, MakeLParam(c.x, c.y)});
        Buffer stream = Recorded();
        const auto header = ReadHeader(stream);
        EXPECT_EQ(header.isShort, !c.isLong) << c.name;
        // Long positions and short moves share id 0, so a reader needs the isShort bit to tell
        // them apart.
        EXPECT_EQ(header.id, 0) << c.name;
        const int bits = c.isLong ? 12 : 6;
        EXPECT_EQ(stream.ReadBits(bits, !c.isLong), c.first) << c.name;
        EXPECT_EQ(stream.ReadBits(bits, !c.isLong), c.second) << c.name;
        EXPECT_TRUE(stream.AtEnd()) << c.name;
        // The recorder keeps the real coordinate, -5 and not 4091, as the base for the next
        // distance.
        EXPECT_EQ(mRecorder.miDemoMouseX, c.x) << c.name;
    }

    // The last case left the pointer at (-5, 100), so this move covers no distance.
    mRecorder.mDemoBuffer.Clear();
    mRecorder.RecordDemoMessage(Message{WM_MOUSEMOVE, 0, MakeLParam(-5, 100)});
    EXPECT_EQ(mRecorder.mDemoBuffer.BitLength(), 0) << "a move to the same place writes nothing";
}

TEST_F(DemoRecordingTest, ButtonsFollowTheirPosition)
{
    struct Case {
        uint32_t message;
        int down;
        int code;
    };
    // The sign tells left from right and the size tells single from double: 1 and 2, -1 and -2.
    // The middle button has 3, the highest code a signed 3-bit field can hold.
    const Case cases[] = {
        {WM_LBUTTONDOWN, 1, 1}, {WM_LBUTTONDBLCLK, 1, 2}, {WM_RBUTTONDOWN, 1, -1}, {WM_RBUTTONDBLCLK, 1, -2},
        {WM_MBUTTONDOWN, 1, 3}, {WM_LBUTTONUP, 0, 1},     {WM_RBUTTONUP, 0, -1},   {WM_MBUTTONUP, 0, 3},
    };
    for (const Case& c : cases) {
        mRecorder.mDemoBuffer.Clear();
        // Without this reset the second case would start at (12, 10), no move would be written,
        // and the first header read would be the button's.
        mRecorder.miDemoMouseX = 10;
        mRecorder.miDemoMouseY = 10;
        mRecorder.RecordDemoMessage(Message{c.message, 0, MakeLParam(12, 10)});
        Buffer stream = Recorded();
        auto header = ReadHeader(stream);
        ASSERT_TRUE(header.isShort);
        EXPECT_EQ(header.id, DemoShortMouseMove);
        // The button record has no position of its own, so the step from (10, 10) to (12, 10) has
        // to come before it.
        EXPECT_EQ(stream.ReadBits(6, true), 2);
        EXPECT_EQ(stream.ReadBits(6, true), 0);
        header = ReadHeader(stream);
        ASSERT_TRUE(header.isShort);
        EXPECT_EQ(header.id, DemoShortMouseButton) << c.message;
        EXPECT_EQ(stream.ReadBits(1, false), c.down) << c.message;
        EXPECT_EQ(stream.ReadBits(3, true), c.code) << c.message;
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST_F(DemoRecordingTest, KeysCharactersWheelAndWindowState)
{
    struct Case {
        const char* name;
        Message message;
        int id;
        std::vector<std::pair<int, int>> payload; // bit count, value
    };
    // The wheel distance sits in the upper half of the first parameter and is stored in steps of
    // 120: -240 gives -2, read back unsigned as 0xFE, and 60 gives 0 but is still recorded.
    const std::vector<Case> cases = {
        {"wheel -240", {WM_MOUSEWHEEL, uint32_t(MakeLParam(0, -240)), 0}, DemoCommandMouseWheel, {{8, 0xFE}}},
        {"wheel 60", {WM_MOUSEWHEEL, uint32_t(MakeLParam(0, 60)), 0}, DemoCommandMouseWheel, {{8, 0}}},
        {"key down", {WM_KEYDOWN, 0x41, 0}, DemoCommandKeyDown, {{8, 0x41}}},
        {"alt key down", {WM_SYSKEYDOWN, 0x73, 0}, DemoCommandKeyDown, {{8, 0x73}}},
        {"key up", {WM_KEYUP, 0x1B, 0}, DemoCommandKeyUp, {{8, 0x1B}}},
        {"character", {WM_CHAR, 0x20AC, 0}, DemoCommandCharacter, {{1, 1}, {16, 0x20AC}}},
        {"activate", {WM_ACTIVATEAPP, 1, 0}, DemoCommandActivate, {{1, 1}}},
        {"deactivate", {WM_ACTIVATEAPP, 0, 0}, DemoCommandActivate, {{1, 0}}},
        {"minimise", {WM_SIZE, SIZE_MINIMIZED, 0}, DemoCommandSize, {{8, 1}}},
        {"restore", {WM_SIZE, SIZE_RESTORED, 0}, DemoCommandSize, {{8, 0}}},
        {"close", {WM_CLOSE, 0, 0}, DemoCommandClose, {}},
    };
    for (const Case& c : cases) {
        mRecorder.mDemoBuffer.Clear();
        mRecorder.RecordDemoMessage(c.message);
        Buffer stream = Recorded();
        const auto header = ReadHeader(stream);
        EXPECT_FALSE(header.isShort) << c.name;
        EXPECT_EQ(header.id, c.id) << c.name;
        for (const auto& [bits, value] : c.payload)
            EXPECT_EQ(stream.ReadBits(bits, false), value) << c.name;
        // Catches payload bits that the table does not list.
        EXPECT_EQ(stream.ReadBitPosition(), stream.BitLength()) << c.name;
    }

    // One check covers two cases: the timer comes while recording is running, the key after
    // mbShutdown is set.
    mRecorder.mDemoBuffer.Clear();
    mRecorder.RecordDemoMessage(Message{WM_TIMER, 100, 0});
    mRecorder.mbShutdown = true;
    mRecorder.RecordDemoMessage(Message{WM_KEYDOWN, 0x41, 0});
    EXPECT_EQ(mRecorder.mDemoBuffer.BitLength(), 0)
        << "timers, and input after the shutdown began, are not recorded";
}

TEST_F(DemoRecordingTest, StartUpRecordsTheVideoDataAndTheFileIsWrittenAtTheEnd)
{
    const std::filesystem::path dataFolder = mEnvironment.Path() / "data" / "LumeTests" / "AppTest";
    const std::string version = mRecorder.msProductVersion;
    {
        // Nothing below asks for the file to be written, so it has to be on disk once this
        // application is destroyed at the end of the block.
        Testing::TestApp app;
        app.UseScriptedDisplay();
        app.msCommandLine = "lume -record";
        app.Init();
        ASSERT_TRUE(app.mbRecordingDemo);
        EXPECT_EQ(app.msDemoFile, dataFolder.string() + "\\lumeapp.dmo");
        Buffer stream = app.mDemoBuffer;
        stream.Rewind();
        const auto header = ReadHeader(stream);
        EXPECT_EQ(header.id, DemoCommandVideoData);
        EXPECT_EQ(stream.ReadByte(), 1) << "windowed";
        EXPECT_EQ(stream.ReadByte(), app.miRefreshRate);
        // No update runs here. The marker takes this number, and the file has to report it as its
        // length.
        app.miUpdateCount = 77;
        app.AddDemoMarker("Bridge");
    }
    DemoFileContents contents;
    std::string error;
    ASSERT_TRUE(DecodeDemoFile(ReadFileBytes(dataFolder / "lumeapp.dmo"), version, contents, error)) << error;
    EXPECT_EQ(contents.demoLength, 77);
    EXPECT_EQ(contents.markers, (std::vector<DemoMarker>{{"Bridge", 77}}));
    // 23 at update 0, idle records to 75, and the closing idle record at the last update.
    Buffer stream;
    stream.WriteBytes(contents.stream.data(), contents.stream.size());
    stream.Rewind();
    int update = 0;
    int lastId = -1;
    // The file holds whole bytes, so padding can follow the last record. Here 26 bits of video
    // data and six idle records of 10 bits make 86 bits in 11 bytes, and the 2 bits left over are
    // too few for a header.
    while (stream.BitLength() - stream.ReadBitPosition() >= 10) {
        const auto header = ReadHeader(stream);
        update += header.delta;
        lastId = header.id;
        // The two payload bytes must be skipped, or the next header would be read from the middle
        // of them.
        if (header.id == DemoCommandVideoData)
            stream.ReadBits(16, false);
        else
            EXPECT_EQ(header.id, DemoCommandIdle);
    }
    EXPECT_EQ(update, 77);
    EXPECT_EQ(lastId, DemoCommandIdle);
}

TEST_F(DemoRecordingTest, PlaybackReadsTheFileAndItsSeed)
{
    DemoFileContents contents;
    contents.seed = 987654;
    // Has to match the playing application, since a file with another version is refused, as the
    // next test shows.
    contents.productVersion = mRecorder.msProductVersion;
    contents.markers = {{"Start", 5}};
    contents.demoLength = 1234;
    Buffer stream;
    // A long header by hand: delta 0, the short flag clear and a 5-bit id. The windowed flag and
    // the refresh rate follow as payload.
    stream.WriteBits(0, 4);
    stream.WriteBits(0, 1);
    stream.WriteBits(DemoCommandVideoData, 5);
    stream.WriteBool(true);
    stream.WriteByte(60);
    contents.stream.assign(stream.Data(), stream.Data() + stream.ByteLength());
    const std::filesystem::path file = mEnvironment.Path() / "played.dmo";
    std::ofstream(file, std::ios::binary) << EncodeDemoFile(contents);

    Testing::TestApp app;
    app.UseScriptedDisplay();
    app.msCommandLine = "lume -play -demofile=" + file.string();
    app.Init();
    EXPECT_EQ(app.muRandomSeed, 987654u);
    // Compares the first number drawn after Init with a fresh generator's first, so start-up must
    // not draw from the seeded generator itself.
    EXPECT_EQ(RandomNext(), MersenneTwister(987654).Next());
    // The stream has a single record at update 0, so this length comes from the file's own field.
    EXPECT_EQ(app.miDemoLength, 1234);
    EXPECT_EQ(app.mDemoMarkers, contents.markers);
    EXPECT_EQ(app.miRefreshRate, 60) << "from the recorded video data";
    EXPECT_TRUE(app.mbWindowed);
}

TEST_F(DemoRecordingTest, AFileThatCannotBePlayedEndsStartUp)
{
    const std::filesystem::path missing = mEnvironment.Path() / "missing.dmo";
    const std::filesystem::path foreign = mEnvironment.Path() / "foreign.dmo";
    DemoFileContents contents;
    contents.productVersion = "9.9";
    contents.stream = {0};
    std::ofstream(foreign, std::ios::binary) << EncodeDemoFile(contents);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {missing, "Demo file not found: " + missing.string()},
        {foreign, "This demo file appears to be for '9.9'"},
    };
    for (const auto& [file, text] : cases) {
        Testing::TestApp app;
        app.UseScriptedDisplay();
        app.msCommandLine = "lume -play -demofile=" + file.string();
        // ProcessExit arrives as an exception, so the application object survives and can be
        // examined after the failed start-up.
        try {
            app.Init();
            ADD_FAILURE() << "start-up went on";
        } catch (const Testing::ProcessExit& exit) {
            EXPECT_EQ(exit.code, 1) << "a failed start-up is no normal quit";
        }
        EXPECT_FALSE(app.mbPlayingDemo);
        ASSERT_EQ(app.mBackend->MessageBoxLog().size(), 1u);
        EXPECT_EQ(app.mBackend->MessageBoxLog()[0].text, text);
    }
}

} // namespace
} // namespace Lume
