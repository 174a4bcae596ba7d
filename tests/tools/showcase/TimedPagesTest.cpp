// The timed pages run by the showcase program: each writes one picture per
// requested time, every picture differs from the one before, and a second run
// writes the same bytes.
#include "common/TempFolder.h"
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

// Runs the program through the shell, with its standard error kept in the log and its standard
// output dropped. The arguments are pasted into the command as they are, so a caller has to quote
// any path it passes in them.
int RunShowcase(const std::string& arguments, const fs::path& log)
{
    const std::string command =
        "\"" LUME_SHOWCASE_PATH "\" " + arguments + " 2> \"" + log.string() + "\" > /dev/null";
    const int status = std::system(command.c_str());
    // std::system gives back a wait status, not an exit code. A run that did not exit normally,
    // for example one killed by a signal, becomes -1 and so can't pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TimedRun {
    const char* page;
    const char* png;
    std::vector<int> times;
};

class TimedPagesTest : public testing::TestWithParam<TimedRun> {};

TEST_P(TimedPagesTest, WriteTheSamePicturesEveryRun)
{
    const TimedRun& run = GetParam();
    // The expected names come from the stem: "r.png" at 250 ms is looked up as "r-250.png".
    const std::string base = fs::path(run.png).stem().string();
    std::string at;
    // Joins the times with commas and no leading one, so {0, 250, 1000} becomes "0,250,1000".
    for (const int ms : run.times)
        at += (at.empty() ? "" : ",") + std::to_string(ms);

    const Testing::TempFolder temp(std::string(run.page) + "-page");
    std::vector<std::string> first;
    for (int pass = 0; pass < 2; ++pass) {
        const fs::path folder = temp.Path() / ("run" + std::to_string(pass));
        fs::create_directories(folder);
        // A failed run ends the test here, with its error output as the message, before missing
        // pictures can add failures of their own.
        ASSERT_EQ(RunShowcase(std::string("--page ") + run.page + " --at " + at + " --png \"" +
                                  (folder / run.png).string() + "\"",
                              folder / "stderr.txt"),
                  0)
            << Testing::FileContent(folder / "stderr.txt");
        std::vector<std::string> pictures;
        for (const int ms : run.times) {
            const std::string name = base + "-" + std::to_string(ms) + ".png";
            pictures.push_back(Testing::FileContent(folder / name));
            EXPECT_FALSE(pictures.back().empty()) << name;
        }
        // Only neighbours are compared, so a page may come back to an earlier picture later on.
        for (size_t i = 1; i < pictures.size(); ++i)
            EXPECT_NE(pictures[i - 1], pictures[i]) << "the page moves on, picture " << i;
        // The first pass has nothing to compare with; it fills the list that the second is held
        // against.
        if (pass == 1) {
            EXPECT_EQ(pictures, first) << "byte-identical over two runs";
        }
        first = pictures;
    }
}

// The page name becomes the end of each test's name, so it has to be unique here and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pages, TimedPagesTest,
                         testing::Values(TimedRun{"commands", "commands.png", {0, 500, 1000, 2000}},
                                         TimedRun{"paths", "paths.png", {0, 500, 1500, 3000}},
                                         TimedRun{"renderables", "r.png", {0, 250, 1000}},
                                         TimedRun{"clips", "clips.png", {0, 500, 1000, 2000}},
                                         TimedRun{"scene", "scene.png", {0, 100, 250}},
                                         TimedRun{"overlays", "overlays.png", {0, 250, 500, 1000}},
                                         TimedRun{"cutscene", "cutscene.png", {0, 1500, 3000, 5200, 6500}}),
                         [](const testing::TestParamInfo<TimedRun>& info) { return std::string(info.param.page); });

} // namespace
} // namespace Lume::Showcase
