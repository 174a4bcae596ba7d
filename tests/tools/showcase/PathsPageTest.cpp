// The showcase's paths page, run in the timed mode.
#include "TimedPages.h"
#include "pages/PathsPage.h"

#include "app/common/TempFolder.h"
#include "platform/FileContent.h"
#include "scene/SimplePhysic.h"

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

TEST(PathsPage, TimedModeWritesTheSamePicturesEveryRun)
{
    const Testing::TempFolder temp("paths-page");
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        const fs::path folder = temp.Path() / ("run" + std::to_string(run));
        fs::create_directories(folder);
        ASSERT_EQ(RunShowcase("--page paths --at 0,500,1500,3000 --png \"" + (folder / "paths.png").string() + "\"",
                              folder / "stderr.txt"),
                  0)
            << Testing::FileContent(folder / "stderr.txt");
        std::vector<std::string> pictures;
        for (const char* name : {"paths-0.png", "paths-500.png", "paths-1500.png", "paths-3000.png"}) {
            pictures.push_back(Testing::FileContent(folder / name));
            EXPECT_FALSE(pictures.back().empty()) << name;
        }
        for (size_t i = 1; i < pictures.size(); ++i)
            EXPECT_NE(pictures[i - 1], pictures[i]) << "the sprites move, " << i;
        if (run == 1) {
            EXPECT_EQ(pictures, first) << "byte-identical over two runs";
        }
        first = pictures;
    }
}

// The pixels that differ from the first picture, in a rectangle.
int Changed(const MemoryImage& now, const std::vector<uint32_t>& before, int left, int top, int width, int height)
{
    int changed = 0;
    const uint32_t* bits = const_cast<MemoryImage&>(now).GetBits();
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (bits[y * kPathsPageWidth + x] != before[size_t(y) * kPathsPageWidth + x])
                ++changed;
    return changed;
}

TEST(PathsPage, EveryPanelMovesAndTheSharedFloorComesBack)
{
    const float floorY = TSimplePhysic::GetFloorY();
    {
        std::string error;
        const std::unique_ptr<TimedPage> page = MakePathsPage(LUME_SAMPLE_DATA_DIR, error);
        ASSERT_NE(page, nullptr) << error;
        MemoryImage& picture = page->Draw();
        ASSERT_EQ(picture.GetWidth(), kPathsPageWidth);
        ASSERT_EQ(picture.GetHeight(), kPathsPageHeight);
        const std::vector<uint32_t> start(picture.GetBits(), picture.GetBits() + kPathsPageWidth * kPathsPageHeight);
        for (int step = 0; step < 150; ++step)
            page->Update(0.01f);
        page->Draw();
        const int quarter = kPathsPageWidth / 4;
        for (int panel = 0; panel < 4; ++panel)
            EXPECT_GT(Changed(picture, start, panel * quarter, 0, quarter, 276), 50) << "top panel " << panel;
        EXPECT_GT(Changed(picture, start, 0, 276, 480, 276), 50) << "falling bodies";
        EXPECT_GT(Changed(picture, start, 480, 276, 240, 276), 50) << "transform commands";
        EXPECT_GT(Changed(picture, start, 720, 276, 240, 276), 50) << "fader";
    }
    EXPECT_EQ(TSimplePhysic::GetFloorY(), floorY);

    const Testing::TempFolder empty("paths-page-empty");
    std::string error;
    EXPECT_EQ(MakePathsPage(empty.Path().string(), error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

} // namespace
} // namespace Lume::Showcase
