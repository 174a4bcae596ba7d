/*
 * Records the answers an application gets from files, settings, live values, wait handles and HTTP
 * transfers, then replays them to a second application whose surroundings differ. RunOperations
 * makes the same calls in the same order on both, because playback takes records from the front of
 * the stream and stops at one of another kind than the call expects. A handle or HTTP record that
 * belongs to another owner instead stays pending, with mbDemoNeedsHeader false, until its owner
 * asks. The last test builds faulty streams bit by bit and checks that playback stops with one
 * message.
 */
#include "app/DemoCommands.h"
#include "common/WaitHandle.h"

#include "DemoTestSupport.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::DemoTestApp;

// What one pass over the recorded-result operations answered.
struct Answers {
    // The flags start as the opposite of what a recording is expected to answer: the two lookups
    // of missing things start as true, the others as false.
    bool existing = false;
    bool missing = true;
    bool read = false;
    std::string readBytes;
    bool written = false;
    bool nameRead = false;
    std::string name;
    bool missingValueRead = true;
    bool countWritten = false;
    bool keyErased = false;
    bool subKeysListed = false;
    std::vector<std::string> subKeys;
    int synced = 0;
    std::string syncedText;

    // The defaulted comparison covers each member, so a field added here is compared between
    // recording and replay without further work.
    bool operator==(const Answers&) const = default;
};

class DemoResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(mEnvironment.Path() / "level.txt") << "level one";
        // Goes to the store directly and before the recording flag is set, so the stream begins
        // with the first operation of the test.
        mRecorder.mStore->WriteText("Name", "Tasko");
        mRecorder.mStore->WriteInteger("Sub\\A\\Value", 1);
        mRecorder.mStore->WriteInteger("Sub\\B\\Value", 2);
        mRecorder.mStore->WriteInteger("Gone\\Value", 3);
        mRecorder.mbRecordingDemo = true;
    }

    std::string FilePath(const std::string& name) const { return (mEnvironment.Path() / name).string(); }

    // The order of the calls is part of the test: a replay has to ask in the order of the
    // recording. The live arguments differ between the two runs, which shows whether an answer
    // came from the record or from the caller.
    Answers RunOperations(DemoTestApp& app, int liveValue, const std::string& liveText)
    {
        Answers answers;
        answers.existing = app.FileExists(FilePath("level.txt"));
        answers.missing = app.FileExists(FilePath("nothing.txt"));
        Buffer contents;
        answers.read = app.ReadBufferFromFile(FilePath("level.txt"), contents);
        answers.readBytes.assign(reinterpret_cast<const char*>(contents.Data()),
                                 size_t(contents.ByteLength()));
        // The set-up does not create the folder "out", so its presence later tells whether a write
        // reached the disk.
        answers.written = app.WriteBytesToFile(FilePath("out\\saved.bin"), "abc", 3);
        answers.nameRead = app.RegistryReadString("Name", answers.name);
        std::string unused;
        // A failed read is an answer too and has to be replayed as a failure.
        answers.missingValueRead = app.RegistryReadString("NoSuchValue", unused);
        answers.countWritten = app.RegistryWriteInteger("Count", 5);
        answers.keyErased = app.RegistryEraseKey("Gone");
        answers.subKeysListed = app.RegistryGetSubKeys("Sub", answers.subKeys);
        // DemoSyncInt works on the variable it is given: a recording keeps the live value, a
        // replay overwrites it with the recorded one, so 99 becomes 7.
        answers.synced = liveValue;
        app.DemoSyncInt(answers.synced);
        answers.syncedText = liveText;
        app.DemoSyncString(answers.syncedText);
        // In a replay these two get "other" and 99 against the recorded "seven" and 7. The
        // playback test still expects no stop and no message box, so a differing value alone does
        // not end a replay.
        app.DemoAssertStringEqual(liveText);
        app.DemoAssertIntEqual(liveValue);
        return answers;
    }

    Testing::AppTestEnvironment mEnvironment{"demo-results"};
    DemoTestApp mRecorder;
};

TEST_F(DemoResultsTest, PlaybackAnswersAsRecordedWithoutTouchingAnything)
{
    const Answers recorded = RunOperations(mRecorder, 7, "seven");
    EXPECT_TRUE(recorded.existing);
    EXPECT_FALSE(recorded.missing);
    EXPECT_EQ(recorded.readBytes, "level one");
    EXPECT_TRUE(recorded.written);
    EXPECT_EQ(recorded.name, "Tasko");
    EXPECT_FALSE(recorded.missingValueRead);
    EXPECT_EQ(recorded.subKeys, (std::vector<std::string>{"A", "B"}));

    // The world changes after the recording.
    std::filesystem::remove(mEnvironment.Path() / "level.txt");
    // The opposite of the recorded state: the file that was read is gone, the written folder is
    // gone, and the file that was missing now exists.
    std::filesystem::remove_all(mEnvironment.Path() / "out");
    std::ofstream(mEnvironment.Path() / "nothing.txt") << "now here";
    DemoTestApp player;
    player.mStore->WriteText("Name", "Someone else");
    // Gives the replayed RegistryEraseKey something it could erase, so leaving the store alone can
    // be told from finding nothing there.
    player.mStore->WriteInteger("Gone\\Value", 3);
    // Taken after the two writes above. The replay may neither add "Count" nor remove "Gone".
    const Platform::SettingKeys storeBefore = player.mStore->Keys();

    player.PlayStream(mRecorder.mDemoBuffer);
    // Equality holds only if 99 and "other" are replaced by the recorded 7 and "seven".
    const Answers replayed = RunOperations(player, 99, "other");
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(player.mStore->Keys(), storeBefore);
    EXPECT_FALSE(std::filesystem::exists(mEnvironment.Path() / "out"));
    EXPECT_FALSE(std::filesystem::exists(mEnvironment.Path() / "level.txt"));
    EXPECT_FALSE(player.mbDemoStopped);
    EXPECT_TRUE(player.MessageBoxes().empty());
}

TEST_F(DemoResultsTest, AfterAManualShutdownReadsFailAndWritesSucceed)
{
    RunOperations(mRecorder, 7, "seven");
    std::filesystem::remove_all(mEnvironment.Path() / "out");
    DemoTestApp player;
    player.PlayStream(mRecorder.mDemoBuffer);
    // Comes before the first operation, so the whole recording is still unread when the calls
    // begin.
    player.ManualShutdown();
    const Answers answers = RunOperations(player, 99, "other");
    EXPECT_TRUE(answers.existing);
    // "nothing.txt" does not exist here, so this true is a fixed answer and not a look at the
    // disk.
    EXPECT_TRUE(answers.missing);
    EXPECT_FALSE(answers.read);
    EXPECT_TRUE(answers.written);
    EXPECT_FALSE(answers.nameRead);
    EXPECT_TRUE(answers.countWritten);
    EXPECT_TRUE(answers.keyErased);
    EXPECT_TRUE(answers.subKeysListed);
    EXPECT_TRUE(answers.subKeys.empty());
    EXPECT_EQ(answers.synced, 99) << "the live value stays";
    EXPECT_FALSE(std::filesystem::exists(mEnvironment.Path() / "out"));
    // None of the calls took a record from the stream.
    EXPECT_EQ(player.mDemoBuffer.ReadBitPosition(), 0);
}

TEST_F(DemoResultsTest, OperationsThatRecordNothing)
{
    mRecorder.RegistryEraseValue("Name");
    std::string name;
    // The erasing leaves no record, but this failed read does, which is why the length below is
    // above 0.
    EXPECT_FALSE(mRecorder.RegistryReadString("Name", name)) << "erased in the store itself";
    const int afterRead = mRecorder.mDemoBuffer.BitLength();
    EXPECT_GT(afterRead, 0);

    Buffer contents;
    // With the third argument true the file is read without being recorded.
    EXPECT_TRUE(mRecorder.ReadBufferFromFile(FilePath("level.txt"), contents, true));
    mRecorder.RegistryEraseValue("Sub\\A\\Value");
    EXPECT_EQ(mRecorder.mDemoBuffer.BitLength(), afterRead);

    mRecorder.mbShutdown = true;
    // The write still succeeds during a shutdown; just its record is left out.
    EXPECT_TRUE(mRecorder.RegistryWriteInteger("Count", 1));
    EXPECT_EQ(mRecorder.mDemoBuffer.BitLength(), afterRead) << "nothing after the shutdown began";
    // Cleared again so that the next check depends on the empty registry key and not on the
    // shutdown.
    mRecorder.mbShutdown = false;

    mRecorder.msRegistryKey.clear();
    EXPECT_FALSE(mRecorder.RegistryWriteInteger("Count", 1));
    EXPECT_EQ(mRecorder.mDemoBuffer.BitLength(), afterRead) << "no key, no settings and no record";
}

TEST_F(DemoResultsTest, AReplayedValueLargerThanTheBufferIsRefused)
{
    mRecorder.mStore->WriteData("Blob", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    uint8_t whole[16] = {};
    uint32_t type = 0;
    // Goes in as the room in the buffer and comes back as the size of the value: 16 in, 10 out.
    uint32_t size = sizeof whole;
    ASSERT_TRUE(mRecorder.RegistryRead("Blob", type, whole, size));
    EXPECT_EQ(size, 10u);

    DemoTestApp player;
    player.PlayStream(mRecorder.mDemoBuffer);
    // The array has 8 bytes but the call is told 4, so a write beyond the stated size would show
    // in the upper half as well.
    uint8_t small[8];
    std::fill(std::begin(small), std::end(small), 0xEE);
    size = 4;
    EXPECT_FALSE(player.RegistryRead("Blob", type, small, size));
    EXPECT_EQ(size, 10u) << "the size the value needs";
    for (const uint8_t byte : small)
        EXPECT_EQ(byte, 0xEE);
    // Too small a buffer is the caller's problem, not a fault in the stream, so playback goes on.
    EXPECT_FALSE(player.mbDemoStopped);
}

TEST_F(DemoResultsTest, HandlesAreTakenOnlyByTheirOwnRecord)
{
    WaitHandle first;
    WaitHandle second;
    // Ids are given in order of registration: first gets 0, second gets 1.
    mRecorder.DemoRegisterHandle(&first);
    mRecorder.DemoRegisterHandle(&second);
    // This false leaves no record: the replay below meets the completion of the second handle
    // first.
    EXPECT_FALSE(mRecorder.DemoIsHandleComplete(&second));
    second.Signal();
    EXPECT_TRUE(mRecorder.DemoIsHandleComplete(&second));
    WaitHandle stranger;
    stranger.Signal();
    const int bits = mRecorder.mDemoBuffer.BitLength();
    EXPECT_TRUE(mRecorder.DemoIsHandleComplete(&stranger)) << "live state";
    EXPECT_EQ(mRecorder.mDemoBuffer.BitLength(), bits) << "and nothing recorded";
    mRecorder.DemoRegisterHandle(&first);
    // The third registration replaces the id 0 that this handle had. An absent handle would read
    // as 0 here, because operator[] inserts it.
    EXPECT_EQ(mRecorder.mDemoHandles[&first], 2) << "registered again, a new id";

    WaitHandle replayFirst;
    WaitHandle replaySecond;
    DemoTestApp player;
    player.PlayStream(mRecorder.mDemoBuffer);
    // Registered in the order of the recording, since the ids are what links these new handles to
    // the recorded ones.
    player.DemoRegisterHandle(&replayFirst);
    player.DemoRegisterHandle(&replaySecond);
    replayFirst.Signal();
    // A signalled handle is not enough in a replay; the pending record has to carry its id.
    EXPECT_FALSE(player.DemoIsHandleComplete(&replayFirst)) << "the record is the second handle's";
    EXPECT_FALSE(player.mbDemoNeedsHeader) << "and stays pending";
    replaySecond.Signal();
    EXPECT_TRUE(player.DemoIsHandleComplete(&replaySecond));
    // True means the record was used up and the next call reads a new header.
    EXPECT_TRUE(player.mbDemoNeedsHeader);
    // A completed handle is forgotten, so it would have to be registered again before it could
    // match another record.
    EXPECT_EQ(player.mDemoHandles.count(&replaySecond), 0u);

    // Registering again gives a new id.
    player.DemoRegisterHandle(&replayFirst);
    EXPECT_EQ(player.mDemoHandles[&replayFirst], 2);
}

TEST_F(DemoResultsTest, HttpResultsGoToTheirOwnTransfer)
{
    mRecorder.RecordDemoHttpResult(4, 1, "<page/>");
    DemoTestApp player;
    player.PlayStream(mRecorder.mDemoBuffer);
    int result = -1;
    std::string content;
    // Transfer 3 must not get the result of transfer 4. The header has been read by now, but the
    // record waits for its owner.
    EXPECT_FALSE(player.TakeDemoHttpResult(3, result, content));
    EXPECT_FALSE(player.mbDemoNeedsHeader);
    EXPECT_TRUE(player.TakeDemoHttpResult(4, result, content));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(content, "<page/>");
    EXPECT_TRUE(player.mbDemoNeedsHeader);
}

// Streams written by hand, each with one fault.
TEST(DemoBrokenStream, StopsPlaybackAndHoldsTheGame)
{
    // The payload writes what follows the record's header, and the call is the operation that runs
    // into it.
    struct Case {
        const char* name;
        int id;
        std::function<void(Buffer&)> payload;
        std::function<void(DemoTestApp&)> call;
    };
    // The faults are of three kinds: lengths or counts the stream cannot back up, numbers cut off
    // before their last bit, and records of a kind the caller cannot use.
    const std::vector<Case> cases = {
        {"sub-key count", DemoCommandRegistrySubKeys,
         [](Buffer& b) { b.WriteBits(1, 1), b.WriteInt32(5000); },
         [](DemoTestApp& app) {
             std::vector<std::string> names;
             app.RegistryGetSubKeys("Sub", names);
             // The count promises 5000 names and none follows, so the list must not be filled with
             // empty ones.
             EXPECT_TRUE(names.empty());
         }},
        {"sub-key name", DemoCommandRegistrySubKeys,
         [](Buffer& b) { b.WriteBits(1, 1), b.WriteInt32(1), b.WriteInt16(900); },
         [](DemoTestApp& app) {
             std::vector<std::string> names;
             app.RegistryGetSubKeys("Sub", names);
         }},
        {"setting length", DemoCommandRegistryRead,
         [](Buffer& b) { b.WriteBits(1, 1), b.WriteInt32(1), b.WriteInt32(100000); },
         [](DemoTestApp& app) {
             std::string text;
             EXPECT_FALSE(app.RegistryReadString("Name", text));
         }},
        {"negative setting length", DemoCommandRegistryRead,
         [](Buffer& b) { b.WriteBits(1, 1), b.WriteInt32(1), b.WriteInt32(-4); },
         [](DemoTestApp& app) {
             // Taken as unsigned, -4 would be 4294967292, so the sign matters before the length is
             // used as a size.
             std::string text;
             EXPECT_FALSE(app.RegistryReadString("Name", text));
         }},
        {"file length", DemoCommandFileRead, [](Buffer& b) { b.WriteBits(1, 1), b.WriteInt32(1 << 30); },
         [](DemoTestApp& app) {
             // The length claims 1 << 30, or 1073741824 bytes, with no data behind it.
             Buffer contents;
             EXPECT_FALSE(app.ReadBufferFromFile("level.txt", contents));
         }},
        {"synchronised length", DemoCommandSyncBuffer, [](Buffer& b) { b.WriteInt32(64); },
         [](DemoTestApp& app) {
             // The record claims 64 bytes where an int is expected, so the live 5 has to stay
             // untouched.
             int value = 5;
             app.DemoSyncInt(value);
             EXPECT_EQ(value, 5);
         }},
        {"text check length", DemoCommandAssertString, [](Buffer& b) { b.WriteInt16(-1); },
         [](DemoTestApp& app) { app.DemoAssertStringEqual("x"); }},
        {"number past the end", DemoCommandAssertInt, [](Buffer& b) { b.WriteBits(7, 12); },
         [](DemoTestApp& app) { app.DemoAssertIntEqual(7); }},
        {"mouse position past the end", DemoCommandMousePosition, [](Buffer& b) { b.WriteBits(100, 12); },
         [](DemoTestApp& app) { app.PlayDemoInput(); }},
        {"result record met by the input", DemoCommandRegistryRead, [](Buffer& b) { b.WriteBits(0, 1); },
         [](DemoTestApp& app) { app.PlayDemoInput(); }},
        {"unused record id", 27, [](Buffer& b) { b.WriteInt32(0); },
         [](DemoTestApp& app) { app.PlayDemoInput(); }},
        {"another record", DemoCommandFileExists, [](Buffer& b) { b.WriteBits(1, 1); },
         [](DemoTestApp& app) {
             // The record answers a file check but a setting is asked for. Unlike a handle's
             // record, it does not wait for a fitting call.
             std::string text;
             EXPECT_FALSE(app.RegistryReadString("Name", text));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment and player for each case, so the stop and the message count start
        // from nothing.
        Testing::AppTestEnvironment environment("demo-broken-case");
        DemoTestApp player;
        Buffer stream;
        // A valid long header with delta 0, so the record is due at once and the fault lies in
        // what follows, or in the id itself.
        stream.WriteBits(0, 4);
        stream.WriteBits(0, 1);
        stream.WriteBits(uint32_t(c.id), 5);
        c.payload(stream);
        player.PlayStream(stream);
        c.call(player);
        EXPECT_TRUE(player.mbDemoStopped);
        // One fault gives one message, which has to name the demo file and the update where
        // playback stopped.
        ASSERT_EQ(player.MessageBoxes().size(), 1u);
        const std::string& text = player.MessageBoxes()[0].text;
        EXPECT_NE(text.find(player.msDemoFile), std::string::npos) << text;
        EXPECT_NE(text.find("update 0"), std::string::npos) << text;
        EXPECT_FALSE(player.UpdateOneStep()) << "held as at the end of a stream";
        // As after a manual shutdown, the write reports success but leaves the disk alone.
        EXPECT_TRUE(player.WriteBytesToFile((environment.Path() / "never.bin").string(), "x", 1));
        EXPECT_FALSE(std::filesystem::exists(environment.Path() / "never.bin"));
    }
}

} // namespace
} // namespace Lume
