/*
 * Checks how sounds get from a file name to a playing instance and how the manager takes instances
 * back. Fake readers stand in for file decoding and log each path asked of them, so the tests can
 * see which forms were tried and when nothing was read at all. Sample data goes in under an id,
 * instances are created from that id, and a mixer rendered by hand or a fake clock moves time on.
 * The later tests run without a working audio device, where calls must still answer sensibly, and
 * check how long one mixer is shared.
 */
#include "SoundTestSupport.h"

#include "platform/Backend.h"
#include "platform/HeadlessBackend.h"
#include "platform/Log.h"
#include "platform/Window.h"

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::Constant16;
using Testing::Frame;
using Testing::MixerFixture;
using Testing::Pcm16;

// The curve ends in a cliff: 0.0431 still gives -2000, while 0.0430 and everything listed below
// it, negative volumes included, drops straight to -10000. Volumes above 1.0 are not clamped, so
// 2.0 gives +650.
TEST(VolumeToAttenuation, LogarithmicDownToTheAudibleFloor)
{
    const std::pair<double, int> cases[] = {
        {1.0, 0},         {0.5, -605},   {0.1, -1682}, {0.05, -1956},  {0.0431, -2000},
        {0.0430, -10000}, {0.0, -10000}, {2.0, 650},   {-0.5, -10000},
    };
    for (const auto& [volume, attenuation] : cases)
        EXPECT_EQ(VolumeToAttenuation(volume), attenuation) << volume;
}

// The mixer, the clock and the render calls come from MixerFixture. The readers keep a pointer to
// this fixture, so a manager using them must not load sounds after the test object is gone.
class DSoundManagerTest : public ::testing::Test, public MixerFixture {
protected:
    // Readers that log what they are asked for and succeed for the listed extensions.
    SoundReaders FakeReaders(std::vector<std::string> succeeding)
    {
        // The list and the extension are captured by value because the readers are called long
        // after FakeReaders has returned.
        const auto make = [this, succeeding](std::string extension) {
            return
                [this, succeeding, extension](DSoundManager& manager, unsigned id, const std::string& path) {
                    // Logged before the outcome is decided, so failed attempts appear in the list
                    // too, in the order they were made.
                    mTried.push_back(path);
                    if (std::find(succeeding.begin(), succeeding.end(), extension) == succeeding.end())
                        return false;
                    // A reader delivers its result by storing samples under the id; this is what
                    // makes the sound count as loaded, and the return value only tells the manager
                    // to stop trying.
                    manager.SetSampleData(id, Constant16(1000));
                    return true;
                };
        };
        // The position in this list matters: wav, mp3, ogg, au is the order in which LoadSound
        // goes through them.
        return {make(".wav"), make(".mp3"), make(".ogg"), make(".au")};
    }

    std::vector<std::string> mTried;
};

TEST_F(DSoundManagerTest, LoadSoundTriesTheFormsInOrder)
{
    struct LoadCase {
        bool fmod;
        std::vector<std::string> succeeding;
        bool result;
        std::vector<std::string> tried;
    };
    // Without fmod the mp3 reader is skipped, so a sound that exists only as mp3 fails after three
    // attempts. With fmod all four forms are tried, and the first success ends the search.
    const LoadCase cases[] = {
        {false, {".wav", ".ogg"}, true, {"s\\a.wav"}},
        {false, {".ogg"}, true, {"s\\a.wav", "s\\a.ogg"}},
        {false, {".mp3"}, false, {"s\\a.wav", "s\\a.ogg", "s\\a.au"}},
        {true, {".mp3"}, true, {"s\\a.wav", "s\\a.mp3"}},
        {true, {".au"}, true, {"s\\a.wav", "s\\a.mp3", "s\\a.ogg", "s\\a.au"}},
    };
    for (const LoadCase& test : cases) {
        DSoundManager manager(mMixer, test.fmod);
        manager.SetReaders(FakeReaders(test.succeeding));
        mTried.clear();
        EXPECT_EQ(manager.LoadSound(7, "s\\a"), test.result);
        EXPECT_EQ(mTried, test.tried);
        EXPECT_EQ(manager.CountLoadedSounds(), test.result ? 1 : 0);
        EXPECT_EQ(manager.FileName(7), "s\\a") << "recorded even when every form failed";
    }
}

TEST_F(DSoundManagerTest, IdsAboveTheTableAreRefused)
{
    DSoundManager manager(mMixer, false);
    manager.SetReaders(FakeReaders({".wav"}));
    // The table holds ids 0 to 255. The id is checked before any reader runs, which is why nothing
    // is logged for 256.
    EXPECT_FALSE(manager.LoadSound(256, "x"));
    EXPECT_TRUE(mTried.empty());
    EXPECT_EQ(manager.CountLoadedSounds(), 0);
    EXPECT_EQ(manager.CreateInstance(256), nullptr);
    EXPECT_FALSE(manager.SetSoundBaseVolume(256, 0.5));
    EXPECT_FALSE(manager.SetSoundBasePan(256, 100));

    EXPECT_TRUE(manager.LoadSound(255, "x"));
    EXPECT_TRUE(manager.SetSoundBaseVolume(255, 0.5));
    EXPECT_TRUE(manager.SetSoundBasePan(255, 100));
    EXPECT_NE(manager.CreateInstance(255), nullptr);
}

// Ids given out by name run down from 255, while FindFreeId searches up from 0, so the two meet
// only when the table is nearly full.
TEST_F(DSoundManagerTest, FindOrLoadFillsFromTheTopAndRemembersFailures)
{
    DSoundManager manager(mMixer, false);
    manager.SetReaders(FakeReaders({".wav"}));
    EXPECT_EQ(manager.FindOrLoadSound("a"), 255);
    EXPECT_EQ(manager.FindOrLoadSound("b"), 254);
    EXPECT_EQ(manager.FindOrLoadSound("a"), 255);
    EXPECT_EQ(manager.FindFreeId(), 0);
    manager.SetSampleData(0, Constant16(1));
    EXPECT_EQ(manager.FindFreeId(), 1);

    manager.SetReaders(FakeReaders({}));
    mTried.clear();
    // The failed load still leaves its name at id 253. The next lookup matches that name and
    // returns 253 without touching the readers, so a valid id does not prove that samples are
    // there.
    EXPECT_EQ(manager.FindOrLoadSound("missing"), -1);
    EXPECT_EQ(mTried.size(), 3u);
    EXPECT_EQ(manager.FindOrLoadSound("missing"), 253) << "its id, without reading again";
    EXPECT_EQ(mTried.size(), 3u);
    EXPECT_EQ(manager.CreateInstance(253), nullptr) << "the id plays nothing";

    // Unloading one sound clears its name, but unloading all of them drops only the samples.
    manager.UnloadSound(255);
    EXPECT_EQ(manager.FileName(255), "");
    manager.UnloadAllSounds();
    EXPECT_EQ(manager.CountLoadedSounds(), 0);
    EXPECT_EQ(manager.FileName(254), "b") << "names stay";

    // With samples under all 256 ids there is no slot left, so a new name gets -1.
    for (unsigned id = 0; id < 256; ++id)
        manager.SetSampleData(id, Constant16(1));
    EXPECT_EQ(manager.FindFreeId(), -1);
    EXPECT_EQ(manager.FindOrLoadSound("new"), -1);
    EXPECT_EQ(manager.CountLoadedSounds(), 256);
}

TEST_F(DSoundManagerTest, SilentModesAnswerWithoutLoading)
{
    // A null mixer makes the manager silent. Valid ids still report success, but no reader runs
    // and no name is recorded, so each name looked up below gets 255.
    DSoundManager manager(nullptr, true);
    manager.SetReaders(FakeReaders({".wav"}));
    EXPECT_FALSE(manager.IsReady());
    EXPECT_TRUE(manager.LoadSound(255, "sounds\\click"));
    EXPECT_FALSE(manager.LoadSound(256, "sounds\\click"));
    EXPECT_TRUE(mTried.empty());
    EXPECT_EQ(manager.FileName(255), "");
    EXPECT_EQ(manager.FindOrLoadSound("sounds\\click"), 255);
    EXPECT_EQ(manager.FindOrLoadSound("sounds\\other"), 255);
    EXPECT_EQ(manager.CountLoadedSounds(), 0);
    EXPECT_EQ(manager.FindFreeId(), 0);
    EXPECT_EQ(manager.GetSoundDuration(3), 0.0f);

    manager.SetOverallVolume(0.4);
    EXPECT_DOUBLE_EQ(manager.OverallVolume(), 0.4);
    manager.SetSystemMixerVolume(0.3);
    // The volume is held in 16-bit steps: 0.3 * 65535 is 19660.5, kept as 19660, so the value read
    // back is slightly below 0.3.
    EXPECT_DOUBLE_EQ(manager.GetSystemMixerVolume(), 19660.0 / 65535.0);

    ASSERT_TRUE(manager.SetSoundBaseVolume(3, 0.5));
    ASSERT_TRUE(manager.SetSoundBasePan(3, -200));
    auto instance = std::dynamic_pointer_cast<DSoundInstance>(manager.CreateInstance(3));
    ASSERT_NE(instance, nullptr);
    EXPECT_DOUBLE_EQ(instance->BaseVolume(), 0.5);
    EXPECT_EQ(instance->BasePan(), -200);
    EXPECT_EQ(instance->GetDuration(), 0.0f);
    EXPECT_FALSE(instance->Play(true, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(instance->IsReleased()) << "a silent auto-release instance ends at once";
}

TEST_F(DSoundManagerTest, ThirtyTwoLiveInstancesAndReleasedSlotsAreReused)
{
    DSoundManager manager(mMixer, false);
    manager.SetSampleData(1, Constant16(100, 50));
    std::vector<std::shared_ptr<SoundInstance>> instances;
    for (int i = 0; i < SoundManager::kMaxInstances; ++i) {
        instances.push_back(manager.CreateInstance(1));
        ASSERT_NE(instances.back(), nullptr) << i;
        instances.back()->Play(true, false);
    }
    EXPECT_EQ(manager.CreateInstance(1), nullptr);

    // The table is full here, so only this release lets the next creation succeed. The replacement
    // fills it again, and the creation after that fails.
    instances[5]->Release();
    auto replacement = manager.CreateInstance(1);
    ASSERT_NE(replacement, nullptr) << "a released slot is taken during the scan";
    EXPECT_FALSE(instances[5]->Play(false, false)) << "the old one was dropped";
    EXPECT_TRUE(instances[6]->IsPlaying());
    EXPECT_EQ(manager.CreateInstance(1), nullptr);

    // A one-shot with auto-release gives its slot back once it has played out.
    instances[3]->Play(false, true);
    // The sample is 100 long, so rendering 100 frames plays the one-shot to its end and triggers
    // the auto-release.
    Render(100);
    EXPECT_NE(manager.CreateInstance(1), nullptr);
    EXPECT_EQ(manager.CountLiveInstances(), SoundManager::kMaxInstances);
    EXPECT_FALSE(instances[3]->Play(false, false));
}

TEST_F(DSoundManagerTest, SweepRunsAfterMoreThanASecondAcrossTheWrap)
{
    // Starts 512 ticks before the 32-bit counter wraps, so the sweep interval has to be measured
    // by unsigned difference.
    Platform::FakeClock clock(0xFFFFFE00u);
    Platform::ScopedClock useClock(clock);
    DSoundManager manager(mMixer, false);
    manager.SetSampleData(0, Constant16(100));
    // The first creation sweeps and sets the sweep time.
    auto live = manager.CreateInstance(0);
    auto first = manager.CreateInstance(0);
    auto second = manager.CreateInstance(0);
    first->Release();
    second->Release();

    // Exactly 1000 ticks is not yet enough for a sweep. The count of 3 is the live instance, the
    // new one in the first slot, and the second, which is released but still held.
    clock.Advance(1000);
    auto next = manager.CreateInstance(0);
    EXPECT_EQ(manager.CountLiveInstances(), 3) << "no sweep yet: only the first released slot was reused";
    EXPECT_TRUE(second->Play(false, false)) << "still the manager's";
    second->Release();
    next->Release();

    // Now 1001 ticks have passed: 0xFFFFFE00 + 1001 wraps to 0x1E9. The sweep drops both released
    // instances, leaving the live one and the one just created.
    clock.Advance(1);
    EXPECT_EQ(clock.Ticks(), 0x1E9u);
    manager.CreateInstance(0);
    EXPECT_EQ(manager.CountLiveInstances(), 2) << "the sweep dropped both released instances";
    EXPECT_FALSE(second->Play(false, false));
}

// Callers may keep an instance after the manager has let go of it, even after the manager is
// destroyed. Whichever way it was dropped, later calls on it must do nothing and the mixer must
// stay silent.
TEST_F(DSoundManagerTest, DroppedInstancesIgnoreTheirHolders)
{
    const std::pair<const char*, std::function<void(std::unique_ptr<DSoundManager>&, MixerFixture&)>> ways[] =
        {
            {"sweep",
             [](auto& manager, auto& fixture) {
                 fixture.mClock.Advance(5000);
                 manager->CreateInstance(1);
             }},
            {"reuse", [](auto& manager, auto&) { manager->CreateInstance(1); }},
            {"delete all", [](auto& manager, auto&) { manager->DeleteAllInstances(); }},
            {"manager gone", [](auto& manager, auto&) { manager.reset(); }},
        };
    for (const auto& [way, drop] : ways) {
        auto manager = std::make_unique<DSoundManager>(mMixer, false);
        manager->SetSampleData(1, Constant16(1000));
        auto kept = manager->CreateInstance(1);
        kept->Play(true, false);
        kept->Release();
        drop(manager, *this);
        EXPECT_TRUE(kept->IsReleased()) << way;
        EXPECT_FALSE(kept->Play(true, false)) << way;
        kept->SetVolume(1.0);
        kept->ShiftPitch(3);
        EXPECT_FALSE(kept->IsPlaying()) << way;
        EXPECT_EQ(RenderOne(), Frame(0, 0)) << way;
    }
}

TEST_F(DSoundManagerTest, DurationIsBytesOverBytesPerSecond)
{
    DSoundManager manager(mMixer, false);
    // 2205 mono 16-bit samples are 4410 bytes, and 22050 Hz needs 44100 bytes per second, which
    // gives 0.1 seconds.
    manager.SetSampleData(2, Pcm16(std::vector<int16_t>(2205), 1, 22050));
    EXPECT_EQ(manager.GetSoundDuration(2), 0.1f);
    EXPECT_EQ(manager.CreateInstance(2)->GetDuration(), 0.1f);
    EXPECT_EQ(manager.GetSoundDuration(3), 0.0f) << "nothing loaded";
}

// A backend whose audio device never opens.
class NoAudioBackend final : public Platform::Backend {
public:
    class BrokenDevice final : public Platform::AudioDevice {
    public:
        bool Open(const Platform::AudioFormat&, Platform::AudioCallback) override { return false; }
        void Close() override {}
        void SetPaused(bool) override {}
        bool IsOpen() const override { return false; }
        Platform::AudioFormat Format() const override { return {}; }
        std::string LastError() const override { return "no sound card"; }
        void RenderDue() override {}
    };

    bool IsHeadless() const override { return true; }
    std::unique_ptr<Platform::Window> OpenWindow(const Platform::WindowOptions&) override { return nullptr; }
    std::unique_ptr<Platform::AudioDevice> CreateAudioDevice() override
    {
        // Creating the device succeeds and only opening it fails, so the test goes through the
        // path that reports LastError.
        return std::make_unique<BrokenDevice>();
    }
    std::unique_ptr<Platform::Cursor> CreateSystemCursor(Platform::SystemCursor) override { return nullptr; }
    std::unique_ptr<Platform::Cursor> CreateMonochromeCursor(const Platform::MonochromeCursorShape&) override
    {
        return nullptr;
    }
    int ShowMessageBox(const std::string&, const std::string&, uint32_t) override
    {
        ++mBoxes;
        return 0;
    }
    std::string GetClipboardText() override { return ""; }
    bool SetClipboardText(const std::string&) override { return false; }
    bool OpenWebAddress(const std::string&) override { return false; }

    // Counts message boxes, to show that a missing sound card is logged without interrupting the
    // player.
    int mBoxes = 0;
};

TEST(GetAudioDevice, FailingDeviceGivesNullAndOneLogLine)
{
    std::vector<std::string> lines;
    const Platform::LogSink previous =
        Platform::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    NoAudioBackend backend;
    const std::shared_ptr<Mixer> mixer = GetAudioDevice(backend);
    // Put back before the first ASSERT, which could leave the test early with the sink still
    // pointing at the local list.
    Platform::SetLogSink(previous);
    EXPECT_EQ(mixer, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound card"), std::string::npos) << lines[0];
    EXPECT_EQ(backend.mBoxes, 0);

    DSoundManager manager(mixer, false);
    EXPECT_FALSE(manager.IsReady());
    // An instance is still created without a mixer, so callers can use it without a null check
    // here; only Play reports false.
    EXPECT_FALSE(manager.CreateInstance(0)->Play(false, false)) << "play goes on, silent";
}

// The mixer lives as long as its holders do: asking again while one is held returns the same
// object, already open and not paused.
TEST(GetAudioDevice, OneMixerWhileAnybodyHoldsIt)
{
    Platform::HeadlessBackend backend;
    std::shared_ptr<Mixer> first = GetAudioDevice(backend);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetAudioDevice(backend), first);
    EXPECT_TRUE(first->Device().IsOpen());
    EXPECT_FALSE(static_cast<Platform::HeadlessAudioDevice&>(first->Device()).Paused());
    first.reset();
    EXPECT_NE(GetAudioDevice(backend), nullptr) << "a new one once the last holder is gone";
}

} // namespace
} // namespace Lume
