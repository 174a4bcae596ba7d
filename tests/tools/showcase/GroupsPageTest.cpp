// The showcase's groups page: the background loader run on the built archives,
// the same picture on every run, and what the run reports.
#include "platform/FileContent.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

TEST(GroupsPage, ShowcaseWritesTheSamePictureEveryRunAndReportsTheUnload)
{
    // Below the test's working folder, which is in the build tree.
    const fs::path folder = fs::current_path() / "groups_page";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string previous;
    for (int run = 0; run < 2; ++run) {
        const fs::path png = folder / ("groups" + std::to_string(run) + ".png");
        const fs::path out = folder / ("out" + std::to_string(run) + ".txt");
        const std::string command = "\"" LUME_SHOWCASE_PATH "\" --page groups --png \"" + png.string() + "\" > \"" +
                                    out.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string text = Testing::FileContent(out);
        EXPECT_NE(text.find("shown for 69 resources; loaded in the background: CampGame\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("69 of 69 CampGame image records lost their images"), std::string::npos) << text;
        EXPECT_NE(text.find("\"Loading ended\" came 1 time\n"), std::string::npos) << text;
        const std::string bytes = Testing::FileContent(png);
        ASSERT_FALSE(bytes.empty());
        if (run == 1)
            EXPECT_EQ(bytes, previous);
        previous = bytes;
    }
}

} // namespace
} // namespace Lume::Showcase
