// The showcase's cutscene page: the sample cutscene played from its first
// frame to its last, and a file given on the command line that does not load.
#include "pages/CutscenePage.h"
#include "TimedPages.h"

#include "common/TempFolder.h"
#include "platform/FileContent.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<uint32_t>;

constexpr uint32_t kBlack = 0xFF000000u;

// The pixels of the rectangle that are not the black background.
int Lit(const Pixels& picture, int left, int top, int width, int height)
{
    int lit = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (picture[size_t(y) * kCutscenePageWidth + x] != kBlack)
                ++lit;
    return lit;
}

TEST(CutscenePage, TheSampleCutscenePlaysItsFramesInTurn)
{
    std::map<int, Pixels> at;
    {
        std::string error;
        const std::unique_ptr<TimedPage> page = MakeCutscenePage(LUME_SAMPLE_DATA_DIR, error);
        ASSERT_NE(page, nullptr) << error;
        RunTimedPage(*page, {0, 1500, 3000, 5200, 6500}, [&](int ms, MemoryImage& picture) {
            ASSERT_EQ(picture.GetWidth(), kCutscenePageWidth);
            ASSERT_EQ(picture.GetHeight(), kCutscenePageHeight);
            at[ms].assign(picture.GetBits(), picture.GetBits() + kCutscenePageWidth * kCutscenePageHeight);
        });
    }
    ASSERT_EQ(at.size(), 5u);
    // At the start everything of the first frame is still faded out or waiting.
    EXPECT_EQ(Lit(at[0], 0, 0, kCutscenePageWidth, kCutscenePageHeight), 0);
    // First frame: the card on the left, the animated cells on the right, the title above.
    EXPECT_GT(Lit(at[1500], 252, 352, 96, 64), 3000);
    EXPECT_GT(Lit(at[1500], 668, 352, 64, 64), 2000);
    EXPECT_GT(Lit(at[1500], 300, 100, 424, 40), 100);
    // Second frame: the clip's disc left of the centre and its text; the card is gone.
    EXPECT_GT(Lit(at[3000], 380, 355, 50, 50), 2000);
    EXPECT_EQ(Lit(at[3000], 252, 352, 96, 64), 0);
    // Third frame: the turned checker at the centre, the clip gone.
    EXPECT_GT(Lit(at[5200], 500, 340, 90, 90), 1000);
    EXPECT_EQ(Lit(at[5200], 370, 350, 40, 70), 0);
    // Last frame: the block fading in at the centre, the checker gone.
    EXPECT_GT(Lit(at[6500], 480, 352, 64, 64), 1000);
    EXPECT_NE(at[6500], at[5200]);

    const Testing::TempFolder empty("cutscene-page-empty");
    std::string error;
    EXPECT_EQ(MakeCutscenePage(empty.Path().string(), error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(CutscenePage, AFileThatDoesNotLoadPrintsItsLogLineAndStaysBlack)
{
    const Testing::TempFolder temp("cutscene-page-bad");
    const fs::path file = temp.Path() / "bad.xml";
    std::ofstream(file) << "<scene>\n<frame/>\n</scene>\n";
    const fs::path log = temp.Path() / "stderr.txt";
    const std::string command = "\"" LUME_SHOWCASE_PATH "\" --page cutscene --cutscene \"" + file.string() +
                                "\" --png \"" + (temp.Path() / "bad.png").string() + "\" 2> \"" + log.string() +
                                "\" > /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string printed = Testing::FileContent(log);
    EXPECT_NE(printed.find("Oczekiwałem sekcji 'cutscene' a dostałem 'scene'"), std::string::npos) << printed;
    EXPECT_FALSE(Testing::FileContent(temp.Path() / "bad.png").empty());
}

} // namespace
} // namespace Lume::Showcase
