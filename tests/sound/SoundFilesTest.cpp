/*
 * Checks the decoders for WAVE, Sun audio, Ogg and MP3, first alone and then through a sound
 * manager. The plain tests hand bytes built in memory or read from fixtures to one decoder and
 * look at the samples or the error. The SoundFileLoadTest cases write files to a private folder
 * and load them by base name, which shows the order in which formats are tried and what happens
 * when one fails. Sample rate or channel count is chosen to differ between the candidates, so it
 * reveals which file was used.
 */
#include "SoundTestSupport.h"
#include "SoundWriter.h"
#include "resources/PakInterface.h"
#include "resources/PakTestFiles.h"

#include "common/Log.h"
#include "support/CapturedLog.h"
#include "sound/SoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
namespace {

namespace SM = SoundMaking;
using SM::Bytes;

// A missing fixture yields empty bytes instead of an error, so it shows up later as a failed size
// check or decode.
Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(LUME_SOUND_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Built from a range and not from a C string, so zero bytes in the audio are kept.
std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The "data" content of mksound's tone.wav: 0.1 s of mono 16-bit at 22,050 Hz.
Bytes ToneData()
{
    // 2,205 samples of 2 bytes are the 4,410 data bytes. EXPECT is used below because a fatal
    // ASSERT cannot stand in a function that returns a value.
    const Bytes file = ReadFixture("tone.wav");
    // RIFF header (12), "fmt " chunk (8 + 16), "data" tag and size (8).
    EXPECT_EQ(file.size(), 44u + 4410u);
    return Bytes(file.begin() + 44, file.end());
}

// The reader lives for this one call, so the samples must not depend on it afterwards. Its name is
// the one that error texts are searched for.
std::shared_ptr<SampleData> Decode(std::shared_ptr<SampleData> (*decode)(ByteReader&), const Bytes& bytes)
{
    MemoryByteReader reader(bytes, "test.wav");
    return decode(reader);
}

// What the wave decoder says about one file: its samples, or the error text.
struct Outcome {
    std::shared_ptr<SampleData> samples;
    std::string error;
};

// Just SoundFileError is turned into an outcome. An exception of another type passes through and
// fails the test, so a decoder has to report bad input with this type.
Outcome TryDecode(std::shared_ptr<SampleData> (*decode)(ByteReader&), const Bytes& bytes)
{
    try {
        return {Decode(decode, bytes), {}};
    } catch (const SoundFileError& error) {
        return {nullptr, error.what()};
    }
}

// Works on its own copy, so the caller's bytes stay as they are. Applying the same key twice gives
// the first bytes back, which is how the decoder undoes it.
Bytes Xored(Bytes bytes, uint8_t key)
{
    for (uint8_t& byte : bytes)
        byte ^= key;
    return bytes;
}

TEST(WaveFile, ChunkWalkTable)
{
    const Bytes tone = ToneData();
    const Bytes fmt16 = SM::Chunk("fmt ", SM::FormatChunk(1, 1, 22050, 16));
    const Bytes plain = SM::RiffWave({fmt16, SM::Chunk("data", tone)});
    Bytes shortSize = SM::RiffWave({fmt16});
    // Adds the data tag but two of the four size bytes, so the file ends inside the size field.
    shortSize.insert(shortSize.end(), {'d', 'a', 't', 'a', 1, 0});
    Bytes noRiff = plain;
    noRiff[0] = 'X';
    Bytes noWave = plain;
    noWave[8] = 'X';
    Bytes beyond = SM::RiffWave({fmt16, SM::Chunk("data", tone)});
    // The size stands at offset 40: 12 bytes of header, 24 of format chunk and the 4 of the tag.
    beyond[40] = 0xFF; // "data" size low byte: 4,410 becomes 4,607, past the end

    struct Case {
        const char* name;
        Bytes file;
        bool loads;
        Bytes samples; // expected bytes when it loads
        int channels, rate, bits;
        const char* errorNames; // a word the error must contain
    };
    // Six bytes make whole frames both in mono, six, and in stereo, three, so one sample set
    // serves both 8-bit rows.
    const Bytes stereo8{1, 2, 3, 4, 250, 251};
    // Without a format chunk the decoder assumes mono, 22,050 Hz and 16 bits. An xor key applies
    // to a data chunk that follows it and has no effect after one. A chunk other than data that
    // runs past the end counts as a file ending before its data, while a data chunk that does so
    // has its own error.
    const Case cases[] = {
        {"no fmt", SM::RiffWave({SM::Chunk("data", tone)}), true, tone, 1, 22050, 16, ""},
        {"odd chunk without pad", SM::RiffWave({SM::Chunk("junk", {9, 9, 9}), fmt16, SM::Chunk("data", tone)}),
         true, tone, 1, 22050, 16, ""},
        {"xor before data", SM::RiffWave({fmt16, SM::Chunk("xor ", {0x5A}), SM::Chunk("data", Xored(tone, 0x5A))}),
         true, tone, 1, 22050, 16, ""},
        {"xor after data", SM::RiffWave({fmt16, SM::Chunk("data", tone), SM::Chunk("xor ", {0x5A})}), true, tone,
         1, 22050, 16, ""},
        {"8-bit mono", SM::WaveFile(stereo8, 1, 11025, 8), true, stereo8, 1, 11025, 8, ""},
        {"8-bit stereo", SM::WaveFile(stereo8, 2, 11025, 8), true, stereo8, 2, 11025, 8, ""},
        {"16-bit stereo", SM::WaveFile(tone, 2, 44100, 16), true, tone, 2, 44100, 16, ""},
        {"format tag 2", SM::RiffWave({SM::Chunk("fmt ", SM::FormatChunk(2, 1, 22050, 16)), SM::Chunk("data", tone)}),
         false, {}, 0, 0, 0, "tag 2"},
        {"no RIFF", noRiff, false, {}, 0, 0, 0, "RIFF"},
        {"no WAVE", noWave, false, {}, 0, 0, 0, "WAVE"},
        {"end before data", SM::RiffWave({fmt16, SM::Chunk("junk", {1, 2})}), false, {}, 0, 0, 0, "before"},
        {"chunk past the end", SM::RiffWave({fmt16, Bytes{'j', 'u', 'n', 'k', 200, 0, 0, 0, 1}}), false, {}, 0, 0,
         0, "before"},
        {"unreadable size", shortSize, false, {}, 0, 0, 0, "size"},
        {"data beyond the end", beyond, false, {}, 0, 0, 0, "past the end"},
        {"24-bit", SM::WaveFile(tone, 1, 22050, 24), false, {}, 0, 0, 0, "24 bits"},
        {"3 channels", SM::WaveFile(tone, 3, 22050, 16), false, {}, 0, 0, 0, "3 channels"},
        {"rate 0", SM::WaveFile(tone, 1, 0, 16), false, {}, 0, 0, 0, "0 Hz"},
    };
    for (const Case& test : cases) {
        const Outcome outcome = TryDecode(DecodeWave, test.file);
        ASSERT_EQ(outcome.samples != nullptr, test.loads) << test.name << ": " << outcome.error;
        if (test.loads) {
            // The bytes have to match to the last one. In the 16-bit stereo row 4,410 bytes are
            // 1,102.5 frames of 4 bytes, and the odd half frame is kept.
            EXPECT_EQ(outcome.samples->bytes, test.samples) << test.name;
            EXPECT_EQ(outcome.samples->channels, test.channels) << test.name;
            EXPECT_EQ(outcome.samples->sampleRate, test.rate) << test.name;
            EXPECT_EQ(outcome.samples->bitsPerSample, test.bits) << test.name;
        } else {
            EXPECT_NE(outcome.error.find("test.wav"), std::string::npos) << test.name << ": " << outcome.error;
            // The word ties a refusal to its cause, so a file turned down for another reason does
            // not pass.
            EXPECT_NE(outcome.error.find(test.errorNames), std::string::npos) << test.name << ": " << outcome.error;
        }
    }
    const Outcome noFmt = TryDecode(DecodeWave, SM::RiffWave({SM::Chunk("data", tone)}));
    ASSERT_TRUE(noFmt.samples);
    // 4,410 bytes at 2 bytes a sample are 2,205 samples, and 2,205 / 22,050 is 0.1 s.
    EXPECT_NEAR(noFmt.samples->Duration(), 0.1f, 1e-6f);
}

// Reads sound files from a private current folder, with the log captured.
class SoundFileLoadTest : public Testing::TempFolderTest, public Testing::MixerFixture {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        mLog.emplace();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the capture ends before the folder goes.
        mLog.reset();
        TempFolderTest::TearDown();
    }
    void Write(const std::string& name, const Bytes& bytes) { WriteFile(name, AsString(bytes)); }

    std::optional<Testing::CapturedLog> mLog;
    // The flag false leaves MP3 files out. The mixer comes from a base class, which is built
    // before this member, so it can be passed here.
    DSoundManager mManager{mMixer, false};
};

TEST_F(SoundFileLoadTest, BadWaveIsLoggedOnceAndTheOggLoads)
{
    Write("s.wav", SM::RiffWave({SM::Chunk("fmt ", SM::FormatChunk(2, 1, 22050, 16)), SM::Chunk("data", ToneData())}));
    Write("s.ogg", ReadFixture("tone.ogg"));
    // The name has no extension. The WAVE form is tried first, and its failure costs one log line
    // but does not end the search.
    ASSERT_TRUE(mManager.LoadSound(3, "s"));
    ASSERT_EQ(mLog->Lines().size(), 1u);
    EXPECT_NE(mLog->Lines()[0].find("s.wav"), std::string::npos) << mLog->Lines()[0];
    EXPECT_NE(mLog->Lines()[0].find("tag 2"), std::string::npos) << mLog->Lines()[0];
    // The Ogg fixture is stereo and the WAVE is mono, so two channels prove which one was loaded.
    EXPECT_EQ(mManager.GetSampleData(3)->channels, 2);
}

TEST_F(SoundFileLoadTest, FailingReadersLeaveTheIdEmpty)
{
    Bytes corruptOgg = ReadFixture("tone.ogg");
    // Flips bits in 64 bytes at the middle, leaving the start and the end of the file intact. Part
    // of the song could still be decoded, but the load has to fail as a whole.
    for (size_t i = corruptOgg.size() / 2; i < corruptOgg.size() / 2 + 64; ++i)
        corruptOgg[i] ^= 0xA5;
    const Bytes garbage(3000, 0x37);
    Bytes badAu = SM::AuFile({1, 2, 3}, 3, 8000, 1);
    const std::pair<std::string, Bytes> files[] = {
        {"bad.wav", SM::WaveFile(ToneData(), 3, 22050, 16)},
        {"garbage.ogg", garbage},
        {"corrupt.ogg", corruptOgg},
        {"bad.au", badAu},
    };
    // Fills another id first, so the count starts above zero and a failed load that disturbed
    // other sounds would be noticed.
    mManager.SetSampleData(0, Testing::Constant16(5));
    const int loaded = mManager.CountLoadedSounds();
    for (const auto& [name, bytes] : files) {
        mLog->Clear();
        Write(name, bytes);
        // LoadSound adds the extensions itself, so it is given the name without one.
        const std::string base = name.substr(0, name.find('.'));
        EXPECT_FALSE(mManager.LoadSound(7, base)) << name;
        EXPECT_EQ(mManager.GetSampleData(7), nullptr) << name;
        EXPECT_EQ(mManager.CountLoadedSounds(), loaded) << name;
        ASSERT_EQ(mLog->Lines().size(), 1u) << name;
        EXPECT_NE(mLog->Lines()[0].find(name), std::string::npos) << mLog->Lines()[0];
        // "bad.wav" and "bad.au" share a base name. Were the first left in place, the last case
        // would try it too and log a second line.
        std::filesystem::remove(mRoot / name);
    }
}

TEST_F(SoundFileLoadTest, DependencyChunkComparesTheFileTime)
{
    Write("dep.txt", {'x'});
    // 2020-01-01 00:00:00.5 UTC.
    const timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, "dep.txt", times, 0), 0);
    // The same moment in units of 100 ns since 1601: 1,577,836,800 + 11,644,473,600 seconds times
    // 10,000,000, plus 5,000,000 for the half second.
    const uint64_t stamp = 132223104005000000ull;
    const Bytes fmt = SM::Chunk("fmt ", SM::FormatChunk(1, 1, 22050, 16));
    const Bytes data = SM::Chunk("data", ToneData());
    // The fallback when the WAVE is refused. Because of it LoadSound succeeds in each case and the
    // sample rate carries the answer.
    Write("d.au", SM::AuFile({0xFF, 0x7F}, 1, 8000, 1));
    struct Case {
        const char* name;
        std::string file;
        uint64_t stored;
        bool waveLoads;
    };
    // The stored time must equal the file's time exactly, to the 100 ns. A file that is missing,
    // or whose name is absolute or has a drive letter, has the time 0 and so matches a stored 0.
    const Case cases[] = {
        {"same time", "dep.txt", stamp, true},
        {"100 ns later", "dep.txt", stamp + 1, false},
        {"100 ns earlier", "dep.txt", stamp - 1, false},
        {"missing file, 0", "missing.txt", 0, true},
        {"missing file, a time", "missing.txt", stamp, false},
        {"absolute name counts as missing", (mRoot / "dep.txt").string(), 0, true},
        {"drive letter counts as missing", "C:\\dep.txt", stamp, false},
    };
    for (const Case& test : cases) {
        // Overwrites the file of the case before; loading into id 1 again has to read the new one.
        Write("d.wav", SM::RiffWave({fmt, SM::Chunk("dep ", SM::DependencyChunk(test.file, test.stored)), data}));
        ASSERT_TRUE(mManager.LoadSound(1, "d")) << test.name;
        // The ".au" form is 8,000 Hz; the WAVE is 22,050 Hz.
        EXPECT_EQ(mManager.GetSampleData(1)->sampleRate, test.waveLoads ? 22050 : 8000) << test.name;
    }
}

TEST(SunAudio, MuLawAndLinearBytes)
{
    const Outcome mu = TryDecode(DecodeAu, SM::AuFile({0xFF, 0x7F, 0xF0, 0xEF, 0x81, 0x01, 0x80, 0x00}, 1, 8000, 1));
    ASSERT_TRUE(mu.samples) << mu.error;
    ASSERT_EQ(mu.samples->bytes.size(), 16u);
    EXPECT_EQ(mu.samples->bitsPerSample, 16);
    std::vector<int16_t> values(8);
    std::memcpy(values.data(), mu.samples->bytes.data(), 16);
    // One mu-law byte becomes one 16-bit sample. The top bit carries the sign: 0x81 gives 30,592
    // and 0x01 gives -30,592, while 0xFF and 0x7F both give 0. The peak expected here is 31,616,
    // so a table with another peak does not fit.
    EXPECT_EQ(values, (std::vector<int16_t>{0, 0, 120, 128, 30592, -30592, 31616, -31616}));

    Testing::MixerFixture fixture;
    DSoundManager manager(fixture.mMixer, false);
    // Encoding 2 holds signed 8-bit samples. They are checked by ear of the mixer and not by their
    // stored bytes: 0x80 is -128 and gives -32,768, and 0x7F is 127 and gives 127 * 256 = 32,512.
    const Outcome linear = TryDecode(DecodeAu, SM::AuFile({0x80, 0x00, 0x7F}, 2, 44100, 1));
    ASSERT_TRUE(linear.samples) << linear.error;
    EXPECT_EQ(linear.samples->bitsPerSample, 8);
    manager.SetSampleData(0, linear.samples);
    manager.CreateInstance(0)->Play(false, false);
    const std::vector<Testing::Frame> mixed = fixture.Render(3);
    EXPECT_EQ(mixed, (std::vector<Testing::Frame>{{-32768, -32768}, {0, 0}, {32512, 32512}}));
}

TEST(SunAudio, RefusedFiles)
{
    Bytes noMagic = SM::AuFile({1, 2}, 1, 8000, 1);
    noMagic[0] = 'x';
    Bytes offsetPast = SM::AuFile({1, 2}, 1, 8000, 1);
    offsetPast[7] = 27; // offset 27 of a 26-byte file
    Bytes sizePast = SM::AuFile({1, 2}, 1, 8000, 1);
    // The header's numbers are stored high byte first, so index 11 is the low byte of the data
    // size: 3 bytes are declared and 2 are there.
    sizePast[11] = 3;
    const std::pair<const char*, Bytes> cases[] = {
        {"encoding 3", SM::AuFile({1, 2}, 3, 8000, 1)},
        {"no .snd", noMagic},
        {"offset past the end", offsetPast},
        {"size past the end", sizePast},
        {"short header", Bytes{'.', 's', 'n', 'd', 0, 0}},
        {"three channels", SM::AuFile({1, 2, 3}, 1, 8000, 3)},
    };
    for (const auto& [name, file] : cases)
        EXPECT_FALSE(TryDecode(DecodeAu, file).samples) << name;
    const Outcome beep = TryDecode(DecodeAu, ReadFixture("beep.au"));
    ASSERT_TRUE(beep.samples) << beep.error;
    // The fixture's 1,600 samples take 2 bytes each once decoded.
    EXPECT_EQ(beep.samples->bytes.size(), 2u * 1600u);
}

// Asks the opened stream for its length without decoding it, which gives the tests a figure to
// hold the decoded size against. The reader is declared first because the source reads from it.
int64_t OggFrames(const Bytes& bytes)
{
    MemoryByteReader reader(bytes);
    return OpenOggSource(reader)->FrameCount();
}

TEST(OggFile, DecodesTheWholeStream)
{
    const Bytes tone = ReadFixture("tone.ogg");
    const Outcome decoded = TryDecode(DecodeOgg, tone);
    ASSERT_TRUE(decoded.samples) << decoded.error;
    EXPECT_EQ(decoded.samples->channels, 2);
    EXPECT_EQ(decoded.samples->sampleRate, 44100);
    EXPECT_EQ(decoded.samples->bitsPerSample, 16);
    EXPECT_EQ(OggFrames(tone), 22050);
    // 22,050 frames of two channels at 2 bytes a sample are 88,200 bytes.
    EXPECT_EQ(int64_t(decoded.samples->bytes.size()), OggFrames(tone) * 2 * 2);
    // A sine, not silence, in both channels.
    int16_t peak = 0;
    for (size_t i = 0; i + 1 < decoded.samples->bytes.size(); i += 2) {
        int16_t value;
        // Copied out instead of cast, since the samples are stored as plain bytes.
        std::memcpy(&value, &decoded.samples->bytes[i], 2);
        peak = std::max<int16_t>(peak, value);
    }
    EXPECT_GT(peak, 10000);

    const Bytes chained = ReadFixture("chained.ogg");
    const Outcome both = TryDecode(DecodeOgg, chained);
    ASSERT_TRUE(both.samples) << both.error;
    // The file holds two streams of 11,025 frames one after the other. Decoding must go on past
    // the end of the first, or half of the frames would be missing.
    EXPECT_EQ(OggFrames(chained), 2 * 11025);
    EXPECT_EQ(int64_t(both.samples->bytes.size()), 2 * 11025 * 4);
}

TEST_F(SoundFileLoadTest, OggFromArchiveEqualsTheLooseFile)
{
    const Bytes tone = ReadFixture("tone.ogg");
    Write("loose.ogg", tone);
    WriteArchive("sounds.pak", {{"packed.ogg", AsString(tone)}});
    PakInterface archives;
    ASSERT_TRUE(archives.AddPakFile("sounds.pak", ""));
    ASSERT_TRUE(mManager.LoadSound(1, "loose"));
    // This name exists inside the archive but not as a loose file, so the data can have come from
    // nowhere else.
    ASSERT_TRUE(mManager.LoadSound(2, "packed"));
    EXPECT_EQ(mManager.GetSampleData(1)->bytes, mManager.GetSampleData(2)->bytes);
    // Rules out that the two compared equal because both were cut short.
    EXPECT_EQ(mManager.GetSampleData(2)->bytes.size(), 22050u * 4u);
}

TEST(Mp3File, DecodesMonoAndStereo)
{
    const struct {
        const char* file;
        int channels;
        int rate;
    } cases[] = {{"mono.mp3", 1, 22050}, {"stereo.mp3", 2, 44100}};
    for (const auto& test : cases) {
        const Bytes bytes = ReadFixture(test.file);
        MemoryByteReader reader(bytes);
        auto source = OpenMp3Source(reader);
        // ReadFrames counts frames, not samples, so the buffer needs room for 4,096 times the
        // channel count: 8,192 values in stereo.
        std::vector<int16_t> buffer(size_t(4096 * test.channels));
        int64_t frames = 0;
        // A block may be shorter than asked for; a return of 0 marks the end. The sum must agree
        // with what DecodeMp3 produces in one go.
        while (const int64_t got = source->ReadFrames(buffer.data(), 4096))
            frames += got;
        const Outcome decoded = TryDecode(DecodeMp3, bytes);
        ASSERT_TRUE(decoded.samples) << test.file << ": " << decoded.error;
        EXPECT_EQ(decoded.samples->channels, test.channels) << test.file;
        EXPECT_EQ(decoded.samples->sampleRate, test.rate) << test.file;
        EXPECT_EQ(decoded.samples->bitsPerSample, 16) << test.file;
        EXPECT_EQ(int64_t(decoded.samples->bytes.size()), frames * test.channels * 2) << test.file;
        // At least the encoded half second.
        EXPECT_GE(frames, test.rate / 2) << test.file;
    }
    // Zero bytes contain no MP3 frame, and that has to be an error and not an empty sound.
    EXPECT_FALSE(TryDecode(DecodeMp3, Bytes(5000, 0)).samples);
}

TEST_F(SoundFileLoadTest, Mp3FlagChoosesTheMp3)
{
    Write("x.mp3", ReadFixture("mono.mp3"));
    EXPECT_FALSE(mManager.LoadSound(1, "x"));
    // With the flag off the MP3 is not even tried, and finding no file at all is not logged.
    EXPECT_TRUE(mLog->Lines().empty());
    DSoundManager withMp3(mMixer, true);
    ASSERT_TRUE(withMp3.LoadSound(1, "x"));
    EXPECT_EQ(withMp3.GetSampleData(1)->sampleRate, 22050);

    Write("x.ogg", ReadFixture("tone.ogg"));
    ASSERT_TRUE(withMp3.LoadSound(2, "x"));
    // Both forms now exist. The MP3 at 22,050 Hz wins when the flag is on, and the manager without
    // it takes the Ogg at 44,100 Hz.
    EXPECT_EQ(withMp3.GetSampleData(2)->sampleRate, 22050);
    ASSERT_TRUE(mManager.LoadSound(2, "x"));
    EXPECT_EQ(mManager.GetSampleData(2)->sampleRate, 44100);
}

} // namespace
} // namespace Lume
