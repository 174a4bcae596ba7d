// The showcase's resources page: drawn from the built archives, the same
// picture on every run, and a clear refusal when the data is missing.
#include "pages/ResourcesPage.h"

#include "platform/FileContent.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

// Below the test's working folder, which is in the build tree.
fs::path OutputFolder(const std::string& name)
{
    const fs::path folder = fs::current_path() / "resources_page" / name;
    // Emptied first, so that a picture read later comes from this run.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(ResourcesPage, ShowcaseWritesTheSamePictureEveryRun)
{
    const fs::path folder = OutputFolder("runs");
    std::string previous;
    for (int run = 0; run < 2; ++run) {
        const fs::path png = folder / ("res" + std::to_string(run) + ".png");
        const std::string command =
            "\"" LUME_SHOWCASE_PATH "\" --page resources --png \"" + png.string() + "\" > /dev/null";
        // The raw status is zero just when the shell ended normally with exit code 0.
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string bytes = Testing::FileContent(png);
        ASSERT_FALSE(bytes.empty());
        // There is nothing to compare with until run 0 has filled previous.
        if (run == 1) {
            EXPECT_EQ(bytes, previous);
        }
        previous = bytes;
    }
}

TEST(ResourcesPage, MissingDataIsNamed)
{
    const fs::path empty = OutputFolder("no-data");
    std::string error;
    EXPECT_EQ(RenderResourcesPage(empty.string(), error), nullptr);
    EXPECT_EQ(error, "missing " + (empty / "2dGame/data/Game.pak").string());

    const fs::path log = empty / "stderr.txt";
    // The variable stands before the command, so it reaches this one process and not the test. The
    // log and the picture go into the data folder itself, which still has no Game.pak.
    const std::string command = "LUME_DATA_DIR=\"" + empty.string() + "\" \"" LUME_SHOWCASE_PATH
                                "\" --page resources --png \"" + (empty / "res.png").string() + "\" 2> \"" +
                                log.string() + "\" > /dev/null";
    const int status = std::system(command.c_str());
    // A crash would be a failure of another kind; asking for a normal exit first makes sure that
    // the 1 below is an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Testing::FileContent(log).find("Game.pak"), std::string::npos);
}

TEST(ResourcesPage, PageHoldsTheGroups)
{
    std::string error;
    const std::unique_ptr<MemoryImage> page = RenderResourcesPage(LUME_SAMPLE_DATA_DIR, error);
    ASSERT_NE(page, nullptr) << error;
    EXPECT_EQ(page->GetWidth(), 1280);
    // Integer division comes first: 247 / 5 is 49, and 49 rows of 32 pixels make 1568, so the page
    // must be taller than those rows alone.
    EXPECT_GT(page->GetHeight(), 247 / 5 * 32) << "a row for every five images";
}

} // namespace
} // namespace Lume::Showcase
