/*
 * Drives the headless audio device by hand and compares the samples it collected with those a
 * counting callback handed out. After Open and SetPaused(false), frames are pulled either directly
 * with Render or by elapsed time with RenderDue, and the result is read from Samples. As the
 * counter gives 1, 2, 3 and so on, silence shows as zeros and a lost or reordered block as a break
 * in the sequence.
 */
#include "platform/HeadlessAudioDevice.h"

#include "platform/Clock.h"
#include "platform/HeadlessBackend.h"

#include <gtest/gtest.h>

namespace Lume::Platform {
namespace {

// Writes a rising count so that order and block boundaries show in the output.
struct Counter {
    int16_t next = 1;
    int channels = 2;
    std::vector<int> blocks;
    void operator()(int16_t* samples, int frames)
    {
        blocks.push_back(frames);
        // A frame holds one sample per channel, so a stereo block of 2 frames takes 4 values.
        for (int i = 0; i < frames * channels; ++i)
            samples[i] = next++;
    }
};

TEST(HeadlessAudioDevice, PullsTheCallbackIntoTheBuffer)
{
    HeadlessAudioDevice device;
    Counter counter;
    // The counter is captured by reference; passed by value, a copy would do the counting and
    // blocks would stay empty here.
    ASSERT_TRUE(device.Open({22050, 2}, [&](int16_t* s, int f) { counter(s, f); }));
    EXPECT_EQ(device.Format().sampleRate, 22050);
    device.SetPaused(false);
    device.Render(5, 2);
    // Five frames in blocks of at most two: the last block is the remainder, not a padded one.
    EXPECT_EQ(counter.blocks, (std::vector<int>{2, 2, 1}));
    ASSERT_EQ(device.Samples().size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(device.Samples()[size_t(i)], i + 1);
}

TEST(HeadlessAudioDevice, SilentWhilePausedOrClosed)
{
    HeadlessAudioDevice device;
    Counter counter;
    counter.channels = 1;
    ASSERT_TRUE(device.Open({44100, 1}, [&](int16_t* s, int f) { counter(s, f); }));
    // Devices open paused.
    device.Render(3);
    device.SetPaused(false);
    device.Render(2);
    device.SetPaused(true);
    device.Render(1);
    device.Close();
    device.Render(1);
    // Three zeros from before the start, 1 and 2 while running, one zero paused and one zero
    // closed.
    EXPECT_EQ(device.Samples(), (std::vector<int16_t>{0, 0, 0, 1, 2, 0, 0}));
    EXPECT_FALSE(device.IsOpen());
}

TEST(HeadlessAudioDevice, RefusesBadFormats)
{
    HeadlessAudioDevice device;
    const AudioCallback silent = [](int16_t*, int) {};
    EXPECT_FALSE(device.Open({0, 2}, silent));
    EXPECT_FALSE(device.Open({44100, 0}, silent));
    EXPECT_FALSE(device.Open({44100, 2}, nullptr));
    EXPECT_FALSE(device.IsOpen());
}

TEST(HeadlessAudioDevice, RenderDueFollowsTheClock)
{
    // Sixteen milliseconds before the 32-bit tick count wraps to zero, so the twenty steps below
    // cross the wrap.
    FakeClock clock(0xFFFFFFF0u);
    ScopedClock useClock(clock);
    HeadlessAudioDevice device;
    Counter counter;
    counter.channels = 1;
    ASSERT_TRUE(device.Open({22050, 1}, [&](int16_t* s, int f) { counter(s, f); }));
    device.SetPaused(false);
    device.RenderDue();
    EXPECT_TRUE(device.Samples().empty()) << "nothing is due at the opening";
    // 22.05 frames a millisecond: the fractions add up instead of getting lost.
    for (int ms = 0; ms < 20; ++ms) {
        clock.Advance(1);
        device.RenderDue();
    }
    // 20 x 22.05 = 441; cutting each step down to 22 frames would give 440.
    EXPECT_EQ(device.Samples().size(), 441u) << "across the wrap of the ticks";
    clock.Advance(60000);
    device.RenderDue();
    EXPECT_EQ(device.Samples().size(), 441u + 10 * 22050) << "at most ten seconds at once";
}

TEST(HeadlessAudioDevice, KeepsOnlyTheNewestFramesWhenCapped)
{
    // The cap counts frames, not samples: 3 stereo frames keep the last 6 of the 10 samples.
    HeadlessAudioDevice device(3);
    Counter counter;
    ASSERT_TRUE(device.Open({44100, 2}, [&](int16_t* s, int f) { counter(s, f); }));
    device.SetPaused(false);
    device.Render(5, 2);
    EXPECT_EQ(device.Samples(), (std::vector<int16_t>{5, 6, 7, 8, 9, 10}));

    // The backend's devices keep the last ten seconds.
    HeadlessBackend backend;
    auto fromBackend = backend.CreateAudioDevice();
    ASSERT_TRUE(fromBackend->Open({44100, 1}, [](int16_t*, int) {}));
    auto& headless = static_cast<HeadlessAudioDevice&>(*fromBackend);
    // Still paused, so this is silence, which counts towards the cap like sound does.
    headless.Render(11 * 44100, 44100);
    EXPECT_EQ(headless.Samples().size(), size_t(10 * 44100));
}

} // namespace
} // namespace Lume::Platform
