/*
 * Plays single songs through a headless mixer and checks the rendered frames, the state the player
 * reports and the lines it logs. Songs are made in memory so that a frame's value tells its
 * origin: a ramp shows the place in the song, a constant shows the gain. Update moves fades and
 * delayed resumes on, while Render moves the place in the song, so a test can step either one
 * alone. Failed loads and unknown song ids must leave the player usable and not throw.
 */
#include "MusicTestSupport.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::ConstantWave;
using Testing::Frame;
using Testing::RampWave;
namespace SM = SoundMaking;

// A file that cannot be opened gives empty bytes and no error, so the caller has to check for that
// before using them.
SM::Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(LUME_SOUND_FIXTURES) + "/" + name, std::ios::binary);
    return SM::Bytes(std::istreambuf_iterator<char>(in), {});
}

using MusicPlayerTest = Testing::MusicTest;

TEST_F(MusicPlayerTest, FadeInFromSilenceIsClampedAtThe201stUpdate)
{
    ASSERT_TRUE(Load(1, ConstantWave(10000)));
    mPlayer->FadeInSong(1, -1, 0.005, false);
    EXPECT_EQ(mPlayer->GetSongVolume(1), 0.0f);
    Updates(200);
    // In float arithmetic 200 steps of 0.005 add up to slightly less than 1. That is why the fade
    // needs one more update, whose overshoot is clamped to exactly 1 and which clears the step.
    EXPECT_FLOAT_EQ(mPlayer->GetSongVolume(1), 0.9999992f);
    EXPECT_LT(mPlayer->GetSongVolume(1), 1.0f);
    EXPECT_NE(mPlayer->GetSongFadeStep(1), 0.0f);
    Updates(1);
    EXPECT_EQ(mPlayer->GetSongVolume(1), 1.0f);
    EXPECT_EQ(mPlayer->GetSongFadeStep(1), 0.0f);
    EXPECT_EQ(RenderOne(), Frame(10000, 10000));
}

TEST_F(MusicPlayerTest, FadeInStartsFromTheVolumeLeftBefore)
{
    struct Case {
        const char* name;
        void (*before)(AudiereMusicInterface&);
        float start;
    };
    // StopSong keeps the volume that PlaySong set to 1, so a fade-in after it starts at full
    // volume. StopAllSongs leaves the volume at 0, so a fade-in after it starts from silence.
    const Case cases[] = {
        {"never played", [](AudiereMusicInterface&) {}, 0.0f},
        {"played and stopped",
         [](AudiereMusicInterface& p) {
             p.PlaySong(1, -1, false);
             p.StopSong(1);
         },
         1.0f},
        {"after StopAllSongs",
         [](AudiereMusicInterface& p) {
             p.PlaySong(1, -1, false);
             p.StopAllSongs();
         },
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Building a new player drops the song and its volume, so no case inherits the state of
        // the one before.
        mPlayer = std::make_unique<AudiereMusicInterface>(mMixer, &mResources);
        ASSERT_TRUE(Load(1, ConstantWave(10000)));
        c.before(*mPlayer);
        mPlayer->FadeInSong(1, -1, 0.005, false);
        EXPECT_EQ(mPlayer->GetSongVolume(1), c.start);
        EXPECT_TRUE(mPlayer->IsSongPlaying(1));
    }
}

TEST_F(MusicPlayerTest, FadeOutStopsAndRewindsAtThe201stUpdate)
{
    ASSERT_TRUE(Load(1, RampWave(10000)));
    mPlayer->PlaySong(1, -1, false);
    // Moves the song on to frame 50, so that a missing rewind would show up as 50 and 51 in the
    // last two checks.
    Render(50);
    mPlayer->FadeOutSong(1, true, 0.005);
    Updates(200);
    EXPECT_TRUE(mPlayer->IsSongPlaying(1));
    EXPECT_GT(mPlayer->GetSongVolume(1), 0.0f);
    Updates(1);
    EXPECT_FALSE(mPlayer->IsSongPlaying(1));
    EXPECT_EQ(mPlayer->GetSongVolume(1), 0.0f);
    mPlayer->PlaySong(1, -1, false);
    EXPECT_EQ(RenderOne(), Frame(0, 0));
    // The first ramp frame is 0 and looks like silence; the second proves that the song plays,
    // from its start and at full volume again.
    EXPECT_EQ(RenderOne(), Frame(1, 1));
}

TEST_F(MusicPlayerTest, GainIsMasterTimesSongVolume)
{
    ASSERT_TRUE(Load(1, ConstantWave(10000)));
    mPlayer->PlaySong(1, -1, false);
    EXPECT_EQ(RenderOne(), Frame(10000, 10000));
    mPlayer->SetVolume(0.5);
    EXPECT_EQ(RenderOne(), Frame(5000, 5000));
    // A master volume of 0 mutes the song but does not stop it, so it is heard again as soon as
    // the volume is raised.
    mPlayer->SetVolume(0.0);
    EXPECT_EQ(RenderOne(), Frame(0, 0));
    mPlayer->SetVolume(1.0);
    EXPECT_EQ(RenderOne(), Frame(10000, 10000));
    mPlayer->SetSongVolume(1, 0.25);
    EXPECT_EQ(RenderOne(), Frame(2500, 2500));
}

TEST_F(MusicPlayerTest, OffsetLoopingAndTheEnd)
{
    ASSERT_TRUE(Load(1, RampWave(1000)));
    // With false as the last argument the song loops. From frame 100 there are 900 frames to the
    // end, so index 899 holds 999 and index 900 is frame 0 again.
    mPlayer->PlaySong(1, 100, false);
    const auto looped = Render(1000);
    EXPECT_EQ(looped[0], Frame(100, 100));
    EXPECT_EQ(looped[899], Frame(999, 999));
    EXPECT_EQ(looped[900], Frame(0, 0));
    EXPECT_EQ(looped[999], Frame(99, 99));
    EXPECT_TRUE(mPlayer->IsSongPlaying(1));

    // With true the song plays once. Frames 995 to 999 fill indices 0 to 4 and the rest is
    // silence. As frame 0 of the ramp is also 0, the playing state is what tells an end from a
    // loop.
    mPlayer->PlaySong(1, 995, true);
    const auto ended = Render(10);
    EXPECT_EQ(ended[4], Frame(999, 999));
    EXPECT_EQ(ended[5], Frame(0, 0));
    EXPECT_FALSE(mPlayer->IsSongPlaying(1));
}

TEST_F(MusicPlayerTest, PauseKeepsThePlaceAndResumeGoesOn)
{
    ASSERT_TRUE(Load(1, RampWave(10000)));
    ASSERT_TRUE(Load(2, RampWave(10000)));
    mPlayer->PlaySong(1, -1, false);
    Render(10);
    mPlayer->PauseSong(1);
    EXPECT_FALSE(mPlayer->IsSongPlaying(1));
    EXPECT_EQ(Render(5)[4], Frame(0, 0));
    mPlayer->ResumeSong(1);
    // Ten frames were heard before the pause, and the five rendered during it did not move the
    // place, so frame 10 comes next.
    EXPECT_EQ(RenderOne(), Frame(10, 10));
    // A song not paused is started.
    mPlayer->ResumeSong(2);
    EXPECT_TRUE(mPlayer->IsSongPlaying(2));
    mPlayer->StopSong(2);

    // Song 2 was stopped, not paused. Resuming all songs leaves it alone, unlike ResumeSong, which
    // starts such a song.
    mPlayer->PauseAllSongs();
    mPlayer->ResumeAllSongs();
    EXPECT_TRUE(mPlayer->IsSongPlaying(1));
    EXPECT_FALSE(mPlayer->IsSongPlaying(2));

    mPlayer->PauseAllSongs();
    mPlayer->ResumeAllSongsAfter(2.0f);
    // The delay is counted in updates: after 200 of them the 2 s are not yet over, and the next
    // one resumes the song.
    Updates(200);
    EXPECT_FALSE(mPlayer->IsSongPlaying(1));
    Updates(1);
    EXPECT_TRUE(mPlayer->IsSongPlaying(1));
    EXPECT_FALSE(mPlayer->IsSongPlaying(2));
}

TEST_F(MusicPlayerTest, LoadingDurationAndUnknownIds)
{
    ASSERT_TRUE(Load(1, ConstantWave(10000)));
    // Loading into an id in use reports success but keeps the first song, so 10,000 is heard below
    // and not 20,000.
    EXPECT_TRUE(Load(1, ConstantWave(20000)));
    mPlayer->PlaySong(1, -1, false);
    EXPECT_EQ(RenderOne(), Frame(10000, 10000));

    ASSERT_TRUE(Load(2, ConstantWave(1, 66150, 22050)));
    EXPECT_EQ(mPlayer->GetSongDuration(2), 3.0f);

    EXPECT_EQ(mPlayer->GetSongDuration(99), 0.0f);
    EXPECT_FALSE(mPlayer->IsSongPlaying(99));
    // Calls for an id that was never loaded are ignored; none of them may create the song or fail.
    mPlayer->PlaySong(99, 0, false);
    mPlayer->FadeInSong(99, 0, 0.5, false);
    mPlayer->FadeOutSong(99, true, 0.5);
    mPlayer->PauseSong(99);
    mPlayer->ResumeSong(99);
    mPlayer->SetSongVolume(99, 0.5);
    mPlayer->StopSong(99);
    mPlayer->UnloadSong(99);
    EXPECT_FALSE(mPlayer->IsSongLoaded(99));

    // The song is playing at this point, so unloading also has to take it out of the mix.
    mPlayer->UnloadSong(1);
    EXPECT_FALSE(mPlayer->IsSongLoaded(1));
    EXPECT_EQ(RenderOne(), Frame(0, 0));

    // The resource manager logs and throws for an unknown music id; the player turns that into a
    // plain false.
    EXPECT_FALSE(mPlayer->LoadSongResource(3, &mResources, "nope"));
    ASSERT_FALSE(mLog->Lines().empty());
    EXPECT_EQ(mLog->Lines().back(), "Music resource not found: nope\n");
    EXPECT_FALSE(mPlayer->LoadSongResource(3, nullptr, "nope"));
}

// Without a mixer a load is refused even though the bytes are good, and later calls for the id do
// nothing.
TEST_F(MusicPlayerTest, NoDeviceFailsEveryLoad)
{
    AudiereMusicInterface player(nullptr);
    EXPECT_FALSE(player.LoadSongFrom(1, std::make_unique<Testing::OwnedByteReader>(ConstantWave(1))));
    player.PlaySong(1, 0, false);
    player.Update();
    EXPECT_FALSE(player.IsSongPlaying(1));
}

TEST_F(MusicPlayerTest, BadSongsFailWithOneLogLine)
{
    SM::Pcm three;
    three.channels = 3;
    three.sampleRate = 22050;
    // 300 samples over three channels are 100 whole frames, so the channel count is the reason for
    // the refusal.
    three.samples.assign(300, 5);
    const struct {
        const char* name;
        SM::Bytes bytes;
    } cases[] = {
        {"garbage", SM::Bytes(4000, 0x5A)},
        {"empty WAVE", SM::WaveFile({}, 1, 22050, 16)},
        {"3-channel WAVE", SM::WaveFile(SM::Pcm16Bytes(three), 3, 22050, 16)},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mLog->Clear();
        EXPECT_FALSE(Load(7, c.bytes, c.name));
        EXPECT_FALSE(mPlayer->IsSongLoaded(7));
        ASSERT_EQ(mLog->Lines().size(), 1u);
        // The case name is passed as the file name, so the log line has to say which file was bad.
        EXPECT_NE(mLog->Lines()[0].find(c.name), std::string::npos) << mLog->Lines()[0];
    }
}

TEST_F(MusicPlayerTest, OggSongsPlayAndFilesCutShortAreRefused)
{
    const SM::Bytes ogg = ReadFixture("tone.ogg");
    ASSERT_FALSE(ogg.empty());
    ASSERT_TRUE(Load(1, ogg, "tone.ogg"));
    EXPECT_NEAR(mPlayer->GetSongDuration(1), 0.5f, 0.001f);
    mPlayer->PlaySong(1, -1, true);
    // Half a second at 44,100 Hz is 22,050 frames, exactly the length of the song, so it has ended
    // when this call returns.
    Render(22050);
    EXPECT_FALSE(mPlayer->IsSongPlaying(1));

    // Files cut short are refused when their length cannot be read (a WAVE
    // data chunk running past the end, an Ogg stream missing its tail).
    SM::Bytes cut = RampWave(5000);
    // Keeps the 44 header bytes and 3,000 frames, while the data chunk still declares 10,000
    // bytes.
    cut.resize(44 + 2 * 3000);
    SM::Bytes cutOgg = ogg;
    cutOgg.resize(ogg.size() / 2);
    mLog->Clear();
    EXPECT_FALSE(Load(3, cut, "cut.wav"));
    EXPECT_FALSE(Load(4, cutOgg, "cut.ogg"));
    EXPECT_EQ(mLog->Lines().size(), 2u);
}

TEST_F(MusicPlayerTest, ASourceYieldingNothingAfterARewindStops)
{
    // The reader serves the header and 3000 frames, then nothing, ever.
    ASSERT_TRUE(mPlayer->LoadSongFrom(
        1, std::make_unique<Testing::OwnedByteReader>(RampWave(5000), "flaky.wav", 44 + 2 * 3000)));
    mLog->Clear();
    mPlayer->PlaySong(1, -1, false);
    // More frames than the song's 5,000 are asked for. The reader's limit counts bytes served in
    // total, so seeking back to the start gets nothing more; the song must then stop and not go on
    // trying to loop.
    const auto frames = Render(8000);
    // Frames of a read that fails part way are lost with it.
    EXPECT_EQ(frames[2047], Frame(2047, 2047));
    EXPECT_FALSE(mPlayer->IsSongPlaying(1));
    ASSERT_EQ(mLog->Lines().size(), 1u);
    EXPECT_NE(mLog->Lines()[0].find("flaky.wav"), std::string::npos);
}

TEST_F(MusicPlayerTest, AudiereFileSeeks)
{
    WriteFile("bytes.bin", std::string(1000, 'x'));
    TAudiereFile file("bytes.bin");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 1000);
    EXPECT_TRUE(file.Seek(-128, TAudiereFile::kSeekEnd));
    EXPECT_EQ(file.Tell(), 1000 - 128);
    EXPECT_TRUE(file.Seek(28, TAudiereFile::kSeekCurrent));
    EXPECT_EQ(file.Tell(), 1000 - 100);
    char buffer[200];
    // The file has 1,000 bytes: 128 before the end is 872, and 28 further is 900. A read of 200
    // therefore returns the 100 that are left.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 100u);
    // 7 is none of the known origins, so the seek is refused.
    EXPECT_FALSE(file.Seek(0, 7));

    TAudiereFile missing("missing.bin");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Seek(0, TAudiereFile::kSeekBegin));
    EXPECT_EQ(missing.Read(buffer, sizeof buffer), 0u);
}

TEST_F(MusicPlayerTest, LoadSongReadsThroughTheArchiveLayer)
{
    WriteFile("music/song.wav", [] {
        const SM::Bytes bytes = ConstantWave(3000);
        return std::string(bytes.begin(), bytes.end());
    }());
    // The backslash has to be accepted as a folder separator, since the file was written under
    // "music/song.wav".
    EXPECT_TRUE(mPlayer->LoadSong(1, "music\\song.wav"));
    mLog->Clear();
    EXPECT_FALSE(mPlayer->LoadSong(2, "music\\none.wav"));
    EXPECT_EQ(mLog->Lines().size(), 1u);
    mPlayer->PlaySong(1, -1, false);
    EXPECT_EQ(RenderOne(), Frame(3000, 3000));
}

} // namespace
} // namespace Lume
