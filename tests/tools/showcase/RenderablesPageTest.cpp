// The showcase's renderables page, run by the timed mode and drawn directly.
#include "TimedPages.h"
#include "pages/RenderablesPage.h"

#include "app/common/TempFolder.h"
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

int RunShowcase(const std::string& arguments, const fs::path& log)
{
    const std::string command =
        "\"" LUME_SHOWCASE_PATH "\" " + arguments + " 2> \"" + log.string() + "\" > /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderablesPage, TimedModeWritesTheSamePicturesEveryRun)
{
    const Testing::TempFolder temp("renderables-page");
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        const fs::path folder = temp.Path() / ("run" + std::to_string(run));
        fs::create_directories(folder);
        ASSERT_EQ(RunShowcase("--page renderables --at 0,250,1000 --png \"" + (folder / "r.png").string() + "\"",
                              folder / "stderr.txt"),
                  0)
            << Testing::FileContent(folder / "stderr.txt");
        std::vector<std::string> pictures;
        for (const char* name : {"r-0.png", "r-250.png", "r-1000.png"}) {
            pictures.push_back(Testing::FileContent(folder / name));
            EXPECT_FALSE(pictures.back().empty()) << name;
        }
        EXPECT_NE(pictures[0], pictures[1]) << "the page moves";
        EXPECT_NE(pictures[1], pictures[2]);
        if (run == 1) {
            EXPECT_EQ(pictures, first) << "byte-identical over two runs";
        }
        first = pictures;
    }
}

TEST(RenderablesPage, MissingArchivesAreNamed)
{
    std::string error;
    const Testing::TempFolder empty("renderables-no-data");
    EXPECT_EQ(MakeRenderablesPage(empty.Path().string(), error), nullptr);
    EXPECT_EQ(error, "missing " + (empty.Path() / "2dGame/data/Game.pak").string());
}

} // namespace
} // namespace Lume::Showcase
