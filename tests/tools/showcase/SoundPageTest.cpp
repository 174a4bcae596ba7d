// The showcase's sound page: the tone panned hard left is silent on the right,
// an octave up plays half as long, and the files come out the same every run.
#include "pages/SoundPage.h"

#include "common/TempFolder.h"
#include "platform/FileContent.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

// The reference points into mix.segments, so the mix has to outlive it. An unknown label throws,
// which googletest reports as a failed test.
const SoundPageSegment& FindSegment(const SoundPageMix& mix, const std::string& label)
{
    for (const SoundPageSegment& segment : mix.segments)
        if (segment.label == label)
            return segment;
    throw std::runtime_error("no segment " + label);
}

// The largest magnitude of one channel over a segment.
int Peak(const SoundPageMix& mix, const SoundPageSegment& segment, int channel)
{
    int peak = 0;
    // Samples alternate left and right: frame f has channel 0 at 2f and channel 1 at 2f + 1. A
    // segment without frames gives 0.
    for (int frame = segment.firstFrame; frame < segment.firstFrame + segment.frameCount; ++frame)
        peak = std::max(peak, std::abs(int(mix.samples[size_t(frame) * 2 + size_t(channel)])));
    return peak;
}

TEST(SoundPage, PanPitchAndFadeShowInTheMix)
{
    const SoundPageMix mix = RenderSoundPage();
    const SoundPageSegment& left = FindSegment(mix, "PAN -10000");
    EXPECT_GT(Peak(mix, left, 0), 10000);
    // The far side must be exactly 0, not merely quiet.
    EXPECT_EQ(Peak(mix, left, 1), 0);
    const SoundPageSegment& right = FindSegment(mix, "PAN +10000");
    EXPECT_EQ(Peak(mix, right, 0), 0);
    EXPECT_GT(Peak(mix, right, 1), 10000);

    const SoundPageSegment& normal = FindSegment(mix, "PITCH 0");
    EXPECT_EQ(normal.frameCount, 22050) << "half a second";
    // An octave up halves 22050 frames to exactly 11025.
    EXPECT_EQ(FindSegment(mix, "PITCH +12").frameCount * 2, normal.frameCount);
    // An octave down should come near 44100 frames; it may fall short by less than 441, one update
    // of 10 ms, so more than 43659 is asked.
    EXPECT_GT(FindSegment(mix, "PITCH -12").frameCount, 2 * normal.frameCount - 441);
    // 101 updates of 441 frames make 44541, a little over a second.
    EXPECT_EQ(FindSegment(mix, "FADE 0.01").frameCount, 101 * 441) << "released at the 101st update";
}

TEST(SoundPage, SampleSoundsFromGamePakAreHeard)
{
    const SoundPageMix mix = RenderSoundPage(LUME_SAMPLE_DATA_DIR);
    // Both channels are checked, so each of these sounds has to be heard on either side.
    for (const char* label : {"CLICK", "CHIME", "BEEP"}) {
        const SoundPageSegment& segment = FindSegment(mix, label);
        EXPECT_GT(segment.frameCount, 0) << label;
        EXPECT_GT(Peak(mix, segment, 0), 1000) << label;
        EXPECT_GT(Peak(mix, segment, 1), 1000) << label;
    }
    // The chime lasts a second, played at 44,100 Hz.
    EXPECT_NEAR(FindSegment(mix, "CHIME").frameCount, 44100, 441);
}

TEST(SoundPage, ShowcaseWritesTheSameFilesEveryRun)
{
    const Testing::TempFolder folder("sound-page");
    std::string previousPng;
    std::string previousWav;
    for (int run = 0; run < 2; ++run) {
        const fs::path png = folder.Path() / ("sound" + std::to_string(run) + ".png");
        const fs::path wav = folder.Path() / ("sound" + std::to_string(run) + ".wav");
        const std::string command = "\"" LUME_SHOWCASE_PATH "\" --page sound --png \"" + png.string() +
                                    "\" --wav \"" + wav.string() + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string pngBytes = Testing::FileContent(png);
        const std::string wavBytes = Testing::FileContent(wav);
        ASSERT_FALSE(pngBytes.empty());
        // The header takes 44 bytes; a file of just that size would hold no sound.
        ASSERT_GT(wavBytes.size(), 44u);
        if (run == 1) {
            EXPECT_EQ(pngBytes, previousPng);
            EXPECT_EQ(wavBytes, previousWav);
        }
        previousPng = pngBytes;
        previousWav = wavBytes;
    }
    // The showcase finds Game.pak beside itself, so its mix holds the sample sounds too.
    const SoundPageMix mix = RenderSoundPage(LUME_SAMPLE_DATA_DIR);
    // Bytes 4 to 7 hold a size and are skipped between the two tags.
    EXPECT_EQ(previousWav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(previousWav.compare(8, 8, "WAVEfmt "), 0);
    // Each sample takes 2 bytes after the header. The size has to be right before memcmp reads
    // that many bytes from the file's text. WAV samples are little-endian, so they match the mix
    // in memory on a machine of that byte order.
    ASSERT_EQ(previousWav.size(), 44 + mix.samples.size() * 2);
    EXPECT_EQ(std::memcmp(previousWav.data() + 44, mix.samples.data(), mix.samples.size() * 2), 0)
        << "the WAV holds the mix";
}

} // namespace
} // namespace Lume::Showcase
