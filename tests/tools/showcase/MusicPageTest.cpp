// The showcase's music page: theme A rises over 2 s, holds, and hands over to
// theme B in a 2 s crossfade; the files come out the same every run.
#include "pages/MusicPage.h"

#include "common/TempFolder.h"
#include "platform/FileContent.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

// A hundredth of a second at 44100 frames per second; the page's step counts are multiplied by
// this to get frames.
constexpr int kStepFrames = 441;

// Labels must match in full, so "A" does not find "A FADES IN". The result refers into the mix,
// which has to outlive it; an unknown label throws and so fails the test.
const SoundPageSegment& FindSegment(const SoundPageMix& mix, const std::string& label)
{
    for (const SoundPageSegment& segment : mix.segments)
        if (segment.label == label)
            return segment;
    throw std::runtime_error("no segment " + label);
}

// Root mean square of both channels over frames [first, first + count).
double Rms(const SoundPageMix& mix, int first, int count)
{
    // Samples are interleaved, two to a frame: frames 10 to 12 are samples 20 to 25. Summing in
    // double keeps the squares from overflowing, and count must be above 0 or the division yields
    // no number.
    double sum = 0.0;
    for (size_t i = size_t(first) * 2; i < size_t(first + count) * 2; ++i)
        sum += double(mix.samples[i]) * double(mix.samples[i]);
    return std::sqrt(sum / (2.0 * count));
}

SoundPageMix Render()
{
    SoundPageMix mix;
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so a failed render is recorded
    // here and the mix still goes back to the caller.
    EXPECT_TRUE(RenderMusicPage(LUME_SAMPLE_DATA_DIR, mix, error)) << error;
    return mix;
}

TEST(MusicPage, ThemeARampsUpOverTwoSecondsAndCrossfadesIntoB)
{
    const SoundPageMix mix = Render();
    ASSERT_EQ(mix.segments.size(), 4u);
    const SoundPageSegment& rising = FindSegment(mix, "A FADES IN");
    const SoundPageSegment& held = FindSegment(mix, "A");
    const SoundPageSegment& crossing = FindSegment(mix, "A OUT, B IN");
    const SoundPageSegment& tail = FindSegment(mix, "B");
    EXPECT_EQ(rising.firstFrame, kMusicLeadSteps * kStepFrames);
    EXPECT_EQ(rising.frameCount, kMusicRampSteps * kStepFrames) << "2 s";
    // The 5 s count from the start of the fade-in, not from its end.
    EXPECT_EQ(crossing.firstFrame, rising.firstFrame + kMusicCrossfadeAfterSteps * kStepFrames)
        << "after 5 s";
    EXPECT_EQ(crossing.frameCount, kMusicRampSteps * kStepFrames);
    // The last segment ends exactly where the samples do.
    EXPECT_EQ(int(mix.samples.size() / 2), tail.firstFrame + tail.frameCount);

    // An exact 0.0 requires every sample of the lead to be zero.
    EXPECT_EQ(Rms(mix, 0, rising.firstFrame), 0.0) << "nothing before the fade-in";
    const double fullA = Rms(mix, held.firstFrame, held.frameCount);
    const double fullB = Rms(mix, tail.firstFrame, tail.frameCount);
    // Both levels serve as divisors below, so near silence must be ruled out first.
    EXPECT_GT(fullA, 3000.0);
    EXPECT_GT(fullB, 3000.0);
    // Tenths of a second along the ramp: the level follows the rising volume.
    const int tenth = 10 * kStepFrames;
    for (const int at : {0, 5, 9, 15, 19}) {
        // The ramp is 20 tenths long and the volume is taken at the middle of each: tenth 5 gives
        // 5.5 / 20 = 0.275 of the full level.
        const double expected = (at + 0.5) / 20.0;
        EXPECT_NEAR(Rms(mix, rising.firstFrame + at * tenth, tenth) / fullA, expected, 0.02) << at;
    }
    EXPECT_NEAR(Rms(mix, held.firstFrame, tenth) / fullA, 1.0, 0.02) << "full once the ramp ends";
    // The level of B alone holds from the end of the crossfade on: A has stopped.
    EXPECT_NEAR(Rms(mix, tail.firstFrame, tenth) / fullB, 1.0, 0.02);
    // The last tenth is checked as well as the first, so B neither sinks nor swells up to the end.
    EXPECT_NEAR(Rms(mix, tail.firstFrame + tail.frameCount - tenth, tenth) / fullB, 1.0, 0.02);
}

TEST(MusicPage, WithoutTheSampleDataItSaysWhatIsMissing)
{
    const Testing::TempFolder folder("music-page-empty");
    SoundPageMix mix;
    std::string error;
    EXPECT_FALSE(RenderMusicPage(folder.Path().string(), mix, error));
    EXPECT_NE(error.find("Game.pak"), std::string::npos) << error;
    // A failed render must not leave part of a mix behind.
    EXPECT_TRUE(mix.samples.empty());
}

TEST(MusicPage, ShowcaseWritesTheSameFilesEveryRun)
{
    const Testing::TempFolder folder("music-page");
    std::string previousPng;
    std::string previousWav;
    for (int run = 0; run < 2; ++run) {
        // The run number in the names gives each run its own files, so the second cannot pass by
        // reading what the first left.
        const fs::path png = folder.Path() / ("music" + std::to_string(run) + ".png");
        const fs::path wav = folder.Path() / ("music" + std::to_string(run) + ".wav");
        const std::string command = "\"" LUME_SHOWCASE_PATH "\" --page music --png \"" + png.string() +
                                    "\" --wav \"" + wav.string() + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string pngBytes = Testing::FileContent(png);
        const std::string wavBytes = Testing::FileContent(wav);
        ASSERT_FALSE(pngBytes.empty());
        // A plain PCM WAV header takes 44 bytes; anything beyond it is sample data.
        ASSERT_GT(wavBytes.size(), 44u);
        if (run == 1) {
            EXPECT_EQ(pngBytes, previousPng);
            EXPECT_EQ(wavBytes, previousWav);
        }
        previousPng = pngBytes;
        previousWav = wavBytes;
    }
    const SoundPageMix mix = Render();
    // Two bytes a sample after the header. The size is asserted first so that memcmp stays inside
    // the file's bytes.
    ASSERT_EQ(previousWav.size(), 44 + mix.samples.size() * 2);
    EXPECT_EQ(std::memcmp(previousWav.data() + 44, mix.samples.data(), mix.samples.size() * 2), 0)
        << "the WAV holds the mix";
}

} // namespace
} // namespace Lume::Showcase
