// The showcase's commands page, written in the timed mode.
#include "TimedPages.h"
#include "pages/CommandsPage.h"

#include "platform/FileContent.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Showcase {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder()
        : mPath(fs::temp_directory_path() / ("lume-commands-page-" + std::to_string(::getpid())))
    {
        fs::remove_all(mPath);
        fs::create_directories(mPath);
    }
    ~TemporaryFolder() { fs::remove_all(mPath); }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

int RunShowcase(const std::string& arguments, const fs::path& log)
{
    const std::string command =
        "\"" LUME_SHOWCASE_PATH "\" " + arguments + " 2> \"" + log.string() + "\" > /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandsPage, TimedModeWritesTheSamePicturesEveryRun)
{
    const TemporaryFolder temporary;
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        const fs::path folder = temporary.Path() / ("run" + std::to_string(run));
        fs::create_directories(folder);
        ASSERT_EQ(RunShowcase("--page commands --at 0,500,1000,2000 --png \"" + (folder / "commands.png").string() +
                                  "\"",
                              folder / "stderr.txt"),
                  0)
            << Testing::FileContent(folder / "stderr.txt");
        std::vector<std::string> pictures;
        for (const char* name : {"commands-0.png", "commands-500.png", "commands-1000.png", "commands-2000.png"}) {
            pictures.push_back(Testing::FileContent(folder / name));
            EXPECT_FALSE(pictures.back().empty()) << name;
        }
        for (size_t i = 1; i < pictures.size(); ++i)
            EXPECT_NE(pictures[i - 1], pictures[i]) << "the commands move things on, picture " << i;
        if (run == 1)
            EXPECT_EQ(pictures, first);
        first = pictures;
    }
}

TEST(CommandsPage, TheBarsFillAndTheMoverArrives)
{
    std::string error;
    const std::unique_ptr<TimedPage> page = MakeCommandsPage(LUME_SAMPLE_DATA_DIR, error);
    ASSERT_NE(page, nullptr) << error;
    // Near the right end of the bar that fills from the left, and where the
    // moved square ends (it starts 120 px to the left).
    std::vector<uint32_t> bar, mover;
    RunTimedPage(*page, {0, 2000}, [&](int, MemoryImage& picture) {
        bar.push_back(picture.GetBits()[350 * picture.GetWidth() + 220]);
        mover.push_back(picture.GetBits()[250 * picture.GetWidth() + 170]);
    });
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_NE(bar[0], bar[1]);
    EXPECT_NE(mover[0], mover[1]);

    const TemporaryFolder empty;
    EXPECT_EQ(MakeCommandsPage(empty.Path().string(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace Lume::Showcase
