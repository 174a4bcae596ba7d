// The showcase's particles page and the timed mode that writes it at given times.
#include "TimedPages.h"
#include "pages/ParticlesPage.h"

#include "app/AppGlobals.h"
#include "platform/FileContent.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

// Below the test's working folder, which is in the build tree.
fs::path OutputFolder(const std::string& name)
{
    const fs::path folder = fs::current_path() / "particles_page" / name;
    // Pictures of an earlier run are deleted first, so a file found here afterwards was written by
    // this run. Asking twice for one name empties the folder again.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The exit code of the showcase, or -1 when the shell did not exit normally, for example on a
// signal. The arguments go into the shell command as they stand, so callers put their own quotes
// around paths. Stderr lands in the log and stdout is dropped.
int RunShowcase(const std::string& arguments, const fs::path& log)
{
    const std::string command =
        "\"" LUME_SHOWCASE_PATH "\" " + arguments + " 2> \"" + log.string() + "\" > /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ParticlesPage, TimedModeWritesTheSamePicturesEveryRun)
{
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        const fs::path folder = OutputFolder("run" + std::to_string(run));
        // One --png name gives three files: the time goes in before the extension, so
        // particles.png at 1000 becomes particles-1000.png.
        ASSERT_EQ(RunShowcase("--page particles --at 0,1000,2000 --png \"" + (folder / "particles.png").string() +
                                  "\"",
                              folder / "stderr.txt"),
                  0)
            << Testing::FileContent(folder / "stderr.txt");
        std::vector<std::string> pictures;
        for (const char* name : {"particles-0.png", "particles-1000.png", "particles-2000.png"}) {
            pictures.push_back(Testing::FileContent(folder / name));
            EXPECT_FALSE(pictures.back().empty()) << name;
        }
        EXPECT_NE(pictures[0], pictures[1]) << "the effects move";
        EXPECT_NE(pictures[1], pictures[2]);
        // In the second run first still holds the pictures of run 0; it is overwritten after the
        // comparison.
        if (run == 1)
            EXPECT_EQ(pictures, first);
        first = pictures;
    }
}

TEST(ParticlesPage, BadTimeListsAreRefusedByName)
{
    const fs::path folder = OutputFolder("bad");
    for (const std::string list : {"1000,500", "-5", "1.5", "x", "0,,10", "100,100", "99999999999"}) {
        SCOPED_TRACE(list);
        const fs::path log = folder / "stderr.txt";
        // A refused list ends the run with exit code 2, and the message quotes the list as it was
        // given. The shell truncates the log on each run, so the name found there belongs to this
        // list.
        EXPECT_EQ(RunShowcase("--page particles --at " + list + " --png \"" + (folder / "p.png").string() + "\"",
                              log),
                  2);
        EXPECT_NE(Testing::FileContent(log).find("\"" + list + "\""), std::string::npos)
            << Testing::FileContent(log);
    }
    // 1000,500 begins with a good time. That no picture for 1000 exists shows that the list is
    // checked whole before the first one is written.
    EXPECT_FALSE(fs::exists(folder / "p-1000.png"));
}

TEST(ParticlesPage, TimeListsAndPictureNames)
{
    std::vector<int> times;
    EXPECT_TRUE(ParseTimeList("0,250,1000", times));
    EXPECT_EQ(times, (std::vector<int>{0, 250, 1000}));
    // The same vector is passed again: a successful parse replaces the earlier three times and
    // leaves just 7.
    EXPECT_TRUE(ParseTimeList("7", times));
    EXPECT_EQ(times, std::vector<int>{7});
    for (const char* bad : {"", ",", "1,", "+1", " 1", "2,1", "1e3"})
        EXPECT_FALSE(ParseTimeList(bad, times)) << bad;

    EXPECT_EQ(TimedPictureName("out.png", "particles", 250), "out-250.png");
    EXPECT_EQ(TimedPictureName("dir/shot.png", "particles", 0), "dir/shot-0.png");
    EXPECT_EQ(TimedPictureName("", "particles", 1000), "particles-1000.png");
}

// Counts its updates and notes the game clock at each draw.
class CountingPage : public TimedPage {
public:
    void Update(float seconds) override
    {
        EXPECT_EQ(seconds, 0.01f);
        ++mUpdates;
    }
    MemoryImage& Draw() override
    {
        // The run has to set the clock globals before it draws. The three times must agree, so 250
        // ms is also 250.0 and 0.25 s.
        mClock.push_back(gGameTimeMs);
        EXPECT_EQ(gStepMs, 10.0f);
        EXPECT_EQ(gGameTimeMsF, float(gGameTimeMs));
        EXPECT_FLOAT_EQ(gGameTimeSeconds, float(gGameTimeMs) * 0.001f);
        return mPicture;
    }
    int mUpdates = 0;
    std::vector<int> mClock;
    MemoryImage mPicture{nullptr};
};

TEST(ParticlesPage, TimedRunStepsTenMillisecondsAtATime)
{
    CountingPage page;
    std::vector<std::pair<int, int>> written; // time, updates so far
    // 250 ms make 25 updates of 10 ms. The callback gets the three asked times, and the picture
    // for 0 comes before any update.
    RunTimedPage(page, {0, 30, 250}, [&](int ms, MemoryImage&) { written.emplace_back(ms, page.mUpdates); });
    EXPECT_EQ(written, (std::vector<std::pair<int, int>>{{0, 0}, {30, 3}, {250, 25}}));
    // One draw at 0 and one after each of the 25 steps give 26, so the page is also drawn at times
    // nobody asked for.
    EXPECT_EQ(page.mClock.size(), 26u);
    EXPECT_EQ(page.mClock.back(), 250);
}

TEST(ParticlesPage, EffectsAreDrawnInEachColumn)
{
    std::string error;
    const std::unique_ptr<TimedPage> page = MakeParticlesPage(LUME_SAMPLE_DATA_DIR, error);
    ASSERT_NE(page, nullptr) << error;
    for (int step = 0; step < 150; ++step)
        page->Update(0.01f);
    MemoryImage& picture = page->Draw();
    ASSERT_EQ(picture.GetWidth(), kParticlesPageWidth);
    const uint32_t* bits = picture.GetBits();
    const int column = kParticlesPageWidth / 3;
    for (int c = 0; c < 3; ++c) {
        int lit = 0;
        for (int y = 0; y < kParticlesPageHeight; ++y)
            for (int x = c * column; x < (c + 1) * column; ++x) {
                const uint32_t p = bits[y * kParticlesPageWidth + x];
                // The three colour channels must sum to more than 480, an average above 160, so
                // darker pixels do not count as lit.
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 160)
                    ++lit;
            }
        EXPECT_GT(lit, 20) << "column " << c;
    }

    const fs::path empty = OutputFolder("no-data");
    EXPECT_EQ(MakeParticlesPage(empty.string(), error), nullptr);
    EXPECT_EQ(error, "missing " + (empty / "2dGame/data/Game.pak").string());
}

} // namespace
} // namespace Lume::Showcase
