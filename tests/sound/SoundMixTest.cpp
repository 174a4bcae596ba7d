/*
 * Checks the mix sample by sample: sounds are built in memory, started through the manager, and
 * the frames read back from the headless device are compared with exact integers. Constant samples
 * expose gain, pan and clipping, while ramps expose position, pitch and looping. Nothing advances
 * by itself: Render moves playback on and Update steps fades, so a setting has to be made before
 * the frames it should affect are rendered.
 */
#include "SoundTestSupport.h"

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::Constant16;
using Testing::Frame;
using Testing::MixerFixture;
using Testing::Pcm16;
using Testing::Pcm8;
using Testing::Ramp16;

// MixerFixture is a base rather than a member, so the mixer exists before mManager is built from
// it and outlives it.
class SoundMixTest : public ::testing::Test, public MixerFixture {
public:
    // Loads the samples under the id and starts an instance of it.
    std::shared_ptr<SoundInstance> Start(unsigned id, std::shared_ptr<const SampleData> samples,
                                         bool looping = true, bool autoRelease = false)
    {
        mManager.SetSampleData(id, std::move(samples));
        auto instance = mManager.CreateInstance(id);
        // ASSERT_NE needs a void function, so a failure here is only recorded and the null check
        // below keeps Play from being called on nothing.
        EXPECT_NE(instance, nullptr);
        if (instance) {
            EXPECT_TRUE(instance->Play(looping, autoRelease));
        }
        return instance;
    }

    DSoundManager mManager{mMixer, false};
};

struct MixCase {
    const char* name;
    std::function<void(SoundMixTest&, DSoundManager&)> play;
    Frame expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const MixCase& test, std::ostream* out)
{
    *out << test.name;
}

class SoundMixTableTest : public SoundMixTest, public ::testing::WithParamInterface<MixCase> {};

// One constant voice of 10000 (mono 16-bit at 44,100 Hz) unless the case says otherwise.
std::shared_ptr<SoundInstance> StartConstant(SoundMixTest& test, int16_t value = 10000)
{
    return test.Start(0, Constant16(value));
}

const MixCase kMixCases[] = {
    {"FullVolumeCentred", [](auto& t, auto&) { StartConstant(t); }, {10000, 10000}},
    {"HalfVolume", [](auto& t, auto&) { StartConstant(t)->SetVolume(0.5); }, {4983, 4983}},
    {"BasePanPlusPan",
     [](auto& t, auto& m) {
         // The two pans add up: 3000 - 5000 = -2000, which leaves the left channel whole and cuts
         // the right to a tenth, 1000.
         m.SetSoundBasePan(0, 3000);
         StartConstant(t)->SetPan(-5000);
     },
     {10000, 1000}},
    {"HalfVolumePannedLeft",
     [](auto& t, auto&) {
         auto instance = StartConstant(t);
         instance->SetVolume(0.5);
         instance->SetPan(-2000);
     },
     {4983, 498}},
    {"PanSumBeyondTheRight",
     [](auto& t, auto& m) {
         // The sum of 12000 silences the left channel completely and leaves the right at its full
         // level, not above it.
         m.SetSoundBasePan(0, 6000);
         StartConstant(t)->SetPan(6000);
     },
     {0, 10000}},
    {"VolumeBelowTheAudibleRange", [](auto& t, auto&) { StartConstant(t)->SetVolume(0.03); }, {0, 0}},
    {"VolumeAboveOne", [](auto& t, auto&) { StartConstant(t)->SetVolume(2.0); }, {10000, 10000}},
    {"BaseVolumeTimesOverall",
     [](auto& t, auto& m) {
         // The factors are multiplied before the limit at full volume applies: 0.5 * 2.0 * 0.5 =
         // 0.5, hence 4983. Capping the 2.0 first would give a quarter instead.
         m.SetSoundBaseVolume(0, 0.5);
         StartConstant(t)->SetVolume(2.0);
         m.SetOverallVolume(0.5);
     },
     {4983, 4983}},
    {"SystemMixerHalf",
     [](auto& t, auto& m) {
         StartConstant(t);
         // The system mixer scales linearly, so half is exactly 5000, unlike the 4983 that a voice
         // volume of 0.5 gives.
         m.SetSystemMixerVolume(0.5);
     },
     {5000, 5000}},
    {"TwoVoicesSaturateHigh",
     [](auto& t, auto&) {
         // Both voices sum to 40000, which has to stop at the 16-bit limit instead of wrapping to
         // a negative value. Setting the data of id 0 again must not silence the first voice.
         StartConstant(t, 20000);
         t.Start(0, Constant16(20000));
     },
     {32767, 32767}},
    {"TwoVoicesSaturateLow",
     [](auto& t, auto&) {
         StartConstant(t, -20000);
         t.Start(0, Constant16(-20000));
     },
     {-32768, -32768}},
    {"EightBitTop",
     [](auto& t, auto&) {
         // Unsigned 8-bit samples are centred on 128 and widened by 256: (255 - 128) * 256 =
         // 32512, so the top falls short of 32767 while 0 reaches -32768 exactly.
         t.Start(0, Pcm8({0xFF, 0xFF}));
     },
     {32512, 32512}},
    {"EightBitBottom",
     [](auto& t, auto&) {
         t.Start(0, Pcm8({0x00, 0x00}));
     },
     {-32768, -32768}},
    {"EightBitMiddle",
     [](auto& t, auto&) {
         t.Start(0, Pcm8({0x80, 0x80}));
     },
     {0, 0}},
    {"StereoKeepsItsChannels",
     [](auto& t, auto&) {
         t.Start(0, Pcm16({1000, -1000, 1000, -1000}, 2));
     },
     {1000, -1000}},
};

TEST_P(SoundMixTableTest, SteadyFrames)
{
    // The cases drop the instance pointers they get, so the voices have to keep sounding without
    // an owner in the test.
    GetParam().play(*this, mManager);
    // Five frames run past the end of the two-frame samples, so those cases also cover the loop
    // seam.
    for (const Frame& frame : Render(5))
        EXPECT_EQ(frame, GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Samples, SoundMixTableTest, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundMixTest, OverallVolumeChangesFromTheNextFrame)
{
    Start(0, Constant16(10000));
    EXPECT_EQ(RenderOne(), Frame(10000, 10000));
    mManager.SetOverallVolume(0.5);
    EXPECT_EQ(RenderOne(), Frame(4983, 4983));
}

TEST_F(SoundMixTest, PitchComesFromTheCreationFrequency)
{
    struct PitchCase {
        int rate;
        double semitones;
        uint32_t frequency;
    };
    // An octave is 12 semitones, a factor of 2. Two octaves up from 44100 would be 176400 but stop
    // at 100000, and eight down from 22050 would be about 86 but stop at 100. One octave down
    // gives 22049, not 22050, because of how the result is rounded.
    const PitchCase cases[] = {
        {44100, 12, 88200}, {44100, -12, 22049}, {44100, 24, 100000}, {22050, -96, 100}, {22050, 0, 22050},
    };
    for (const PitchCase& test : cases) {
        mManager.SetSampleData(1, Pcm16({0, 0}, 1, test.rate));
        auto instance = std::dynamic_pointer_cast<DSoundInstance>(mManager.CreateInstance(1));
        ASSERT_NE(instance, nullptr);
        instance->ShiftPitch(test.semitones);
        EXPECT_EQ(instance->PlayFrequency(), test.frequency) << test.rate << " " << test.semitones;
        instance->ShiftPitch(test.semitones);
        EXPECT_EQ(instance->PlayFrequency(), test.frequency) << "shifts do not accumulate";
        instance->Release();
    }
}

TEST_F(SoundMixTest, ResamplesBetweenFrames)
{
    // At half the output rate each source frame spans two output frames, with the midpoint
    // interpolated. After 3000 the one-shot blends towards silence and the loop towards its first
    // frame; both give 1500, and only the frames after that differ.
    const auto ramp = Pcm16({0, 1000, 2000, 3000}, 1, 22050);
    auto oneShot = Start(0, ramp, false);
    std::vector<int> left;
    for (const Frame& frame : Render(10))
        left.push_back(frame.first);
    EXPECT_EQ(left, (std::vector<int>{0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0, 0}));
    EXPECT_FALSE(oneShot->IsPlaying());

    oneShot->Release();
    Start(0, ramp, true);
    left.clear();
    for (const Frame& frame : Render(12))
        left.push_back(frame.first);
    EXPECT_EQ(left, (std::vector<int>{0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0, 500, 1000, 1500}));
}

TEST_F(SoundMixTest, PitchUpAnOctavePlaysHalfAsLong)
{
    // A step of two source frames per output frame uses up the eight frames in four.
    auto instance = Start(0, Ramp16(8), false);
    instance->ShiftPitch(12);
    std::vector<int> left;
    for (const Frame& frame : Render(5))
        left.push_back(frame.first);
    EXPECT_EQ(left, (std::vector<int>{0, 2, 4, 6, 0}));
}

TEST_F(SoundMixTest, PauseKeepsThePositionAndStopRewinds)
{
    auto instance = std::dynamic_pointer_cast<DSoundInstance>(Start(0, Ramp16(1000), false, true));
    Render(100);
    instance->Pause();
    EXPECT_FALSE(instance->AutoRelease()) << "a paused sound is not reclaimed";
    EXPECT_FALSE(instance->IsReleased());
    for (const Frame& frame : Render(50))
        EXPECT_EQ(frame, Frame(0, 0));
    EXPECT_TRUE(instance->Play(false, true));
    EXPECT_TRUE(instance->AutoRelease()) << "Play re-arms auto-release";
    // Frames 0 to 99 were heard before the pause, and the 50 silent ones did not move the
    // position.
    EXPECT_EQ(RenderOne().first, 100);

    instance->Stop();
    EXPECT_FALSE(instance->AutoRelease());
    EXPECT_EQ(RenderOne().first, 0) << "stopped";
    instance->Play(false, false);
    EXPECT_EQ(RenderOne().first, 0) << "from the start";
    // A 0 alone could be silence or the first ramp frame; the 1 proves that playback restarted.
    EXPECT_EQ(RenderOne().first, 1);
}

TEST_F(SoundMixTest, AutoReleaseOneShotIsReleasedAfterItsLastFrame)
{
    auto instance = Start(0, Ramp16(4), false, true);
    Render(3);
    EXPECT_TRUE(instance->IsPlaying());
    EXPECT_FALSE(instance->IsReleased());
    // The fourth frame is the last, and rendering it is enough: no Update call comes before the
    // checks.
    Render(1);
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(instance->IsReleased());
}

TEST_F(SoundMixTest, StopAllKeepsAutoReleaseFlags)
{
    auto kept = std::dynamic_pointer_cast<DSoundInstance>(Start(0, Ramp16(100), true, false));
    auto reclaimed = std::dynamic_pointer_cast<DSoundInstance>(Start(0, Ramp16(100), true, true));
    // Unlike Stop on an instance, StopAll leaves the auto-release flag set, and that flag decides
    // which of the two is reclaimed.
    mManager.StopAll();
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_FALSE(reclaimed->IsPlaying());
    EXPECT_TRUE(reclaimed->AutoRelease());
    EXPECT_TRUE(reclaimed->IsReleased()) << "stopped auto-release instances are reclaimed";
    EXPECT_FALSE(kept->IsReleased());
    EXPECT_EQ(Render(1).front(), Frame(0, 0));
}

TEST_F(SoundMixTest, FadeOutStepsOncePerUpdate)
{
    auto instance = Start(0, Constant16(10000));
    instance->SetFadeOutStep(0.01f);
    for (int step = 0; step < 100; ++step)
        mManager.Update();
    // As a float, 0.01 is slightly too small, so 100 steps from 1.0 leave about 2.2e-8. That is
    // still above zero, so the release needs one more update.
    EXPECT_NEAR(instance->GetVolume(), 2.2e-8, 1e-9);
    EXPECT_EQ(RenderOne(), Frame(0, 0)) << "below the audible range";
    EXPECT_FALSE(instance->IsReleased());
    mManager.Update();
    EXPECT_TRUE(instance->IsReleased());

    // A step larger than what is left releases at the next update.
    auto quiet = Start(0, Constant16(10000));
    quiet->SetVolume(0.05);
    quiet->SetFadeOutStep(0.02f);
    // The volume goes 0.05, 0.03, 0.01; the third update finds less than one step left and
    // releases.
    mManager.Update();
    mManager.Update();
    EXPECT_FALSE(quiet->IsReleased());
    mManager.Update();
    EXPECT_TRUE(quiet->IsReleased());
}

} // namespace
} // namespace Lume
