// The showcase's trophies page: the same picture on every run, and the rows of
// the scripted profile drawn with their bars and signs.
#include "pages/TrophiesPage.h"

#include "platform/FileContent.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

TEST(TrophiesPage, ShowcaseWritesTheSamePictureEveryRun)
{
    const fs::path folder = fs::current_path() / "trophies_page";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string previous;
    for (int run = 0; run < 2; ++run) {
        const fs::path png = folder / ("trophies" + std::to_string(run) + ".png");
        const std::string command =
            "\"" LUME_SHOWCASE_PATH "\" --page trophies --png \"" + png.string() + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string bytes = Testing::FileContent(png);
        ASSERT_FALSE(bytes.empty());
        if (run == 1) {
            EXPECT_EQ(bytes, previous);
        }
        previous = bytes;
    }
}

TEST(TrophiesPage, RowsShowTheScriptedGame)
{
    std::string error;
    std::shared_ptr<PlayerProfile> profile;
    const std::unique_ptr<MemoryImage> page = RenderTrophiesPage(LUME_SAMPLE_DATA_DIR, error, &profile);
    ASSERT_NE(page, nullptr) << error;
    ASSERT_EQ(profile->mTrophies.size(), 19u);
    const auto trophy = [&](std::size_t id) -> const TrophyBase& {
        return dynamic_cast<const TrophyBase&>(*profile->mTrophies[id]);
    };
    for (std::size_t id = 0; id < 19; ++id) {
        EXPECT_EQ(trophy(id).bFinished, id == 3 || id == 5) << id;
        EXPECT_EQ(trophy(id).bFailed, id == 4) << id;
    }
    EXPECT_EQ(dynamic_cast<const ProgressTrophy&>(trophy(0)).iTotal, 3);
    EXPECT_EQ(dynamic_cast<const TimeEachTrophy&>(trophy(7)).iTotal, 2);
    // The points of the sample PointsMap.xml: trophy 3 is worth 750, trophy 5 1000.
    EXPECT_EQ(trophy(0).iPoints, 500);
    EXPECT_EQ(profile->miPoints, 1750);

    const std::uint32_t* bits = page->GetBits();
    const int width = page->GetWidth();
    const auto at = [&](int x, int y) { return bits[y * width + x]; };
    const auto red = [](std::uint32_t pixel) { return int((pixel >> 16) & 0xFF); };
    const auto green = [](std::uint32_t pixel) { return int((pixel >> 8) & 0xFF); };
    const std::uint32_t background = at(2, 2);
    // Row 0 at 3 of 7: the bar's first 85 of 200 pixels, from x 279 at y 155.
    EXPECT_NE(at(300, 157), background);
    EXPECT_EQ(at(370, 157), background);
    // The signs beside the descriptions, at (650, row top + 120).
    EXPECT_EQ(at(690, 125), background);
    for (const int row : {3, 5})
        EXPECT_GT(green(at(690, row * 150 + 125)), red(at(690, row * 150 + 125))) << row;
    EXPECT_GT(red(at(690, 4 * 150 + 125)), green(at(690, 4 * 150 + 125)));
}

} // namespace
} // namespace Lume::Showcase
