// The showcase's scene page: the sample scene file read by the scene loader
// and drawn, and another file given on the command line.
#include "pages/ScenePage.h"
#include "TimedPages.h"

#include "common/TempFolder.h"
#include "platform/FileContent.h"
#include "support/CapturedLog.h"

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

// The pixels of the rectangle that differ between two pictures.
int Differing(const Pixels& a, const Pixels& b, int left, int top, int width, int height)
{
    int differing = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (a[size_t(y) * kScenePageWidth + x] != b[size_t(y) * kScenePageWidth + x])
                ++differing;
    return differing;
}

TEST(ScenePage, TheSampleSceneLoadsWholeAndMoves)
{
    std::map<int, Pixels> at;
    Testing::CapturedLog log;
    {
        std::string error;
        const std::unique_ptr<TimedPage> page = MakeScenePage(LUME_SAMPLE_DATA_DIR, error);
        ASSERT_NE(page, nullptr) << error;
        RunTimedPage(*page, {0, 250}, [&](int ms, MemoryImage& picture) {
            ASSERT_EQ(picture.GetWidth(), kScenePageWidth);
            ASSERT_EQ(picture.GetHeight(), kScenePageHeight);
            at[ms].assign(picture.GetBits(), picture.GetBits() + kScenePageWidth * kScenePageHeight);
        });
    }
    // The page's owner makes particle systems only: the two game objects stay
    // placeholders and say so.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"nie mogę stworzyć itema - brak wskaznika na GameBase",
                                                     "nie mogę stworzyć itema - brak wskaznika na GameBase"}));
    ASSERT_EQ(at.size(), 2u);
    // The modifiers' row and the fountain move; the tinted card stands still.
    EXPECT_GT(Differing(at[0], at[250], 200, 80, 440, 100), 200);
    EXPECT_GT(Differing(at[0], at[250], 660, 440, 120, 150), 50);
    EXPECT_EQ(Differing(at[0], at[250], 50, 95, 100, 70), 0);

    const Testing::TempFolder empty("scene-page-empty");
    std::string error;
    EXPECT_EQ(MakeScenePage(empty.Path().string(), error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(ScenePage, AFileThatDoesNotLoadPrintsItsLogLine)
{
    const Testing::TempFolder temp("scene-page-bad");
    const fs::path scene = temp.Path() / "bad.xml";
    std::ofstream(scene) << "<scene>\n<variables/>\n</scene>\n";
    const fs::path log = temp.Path() / "stderr.txt";
    const std::string command = "\"" LUME_SHOWCASE_PATH "\" --page scene --scene \"" + scene.string() + "\" --png \"" +
                                (temp.Path() / "bad.png").string() + "\" 2> \"" + log.string() + "\" > /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string printed = Testing::FileContent(log);
    EXPECT_NE(printed.find("Błąd parsowania sceny '" + scene.string() + "' w linii 003 : 'Brak sekcji 'root' w scenie !'"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(Testing::FileContent(temp.Path() / "bad.png").empty());
}

} // namespace
} // namespace Lume::Showcase
