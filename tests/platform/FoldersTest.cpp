/*
 * Checks where the data and executable folders are found. The data tests steer the lookup through
 * XDG_DATA_HOME, which belongs to the whole process, so the fixture saves it before each test and
 * puts it back afterwards.
 */
#include "platform/Folders.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace Lume::Platform {
namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied at once, since a later setenv may invalidate the pointer from getenv. The flag
        // beside it tells an unset variable from an empty one, which TearDown restores
        // differently.
        mOldDataHome = old ? old : "";
        mHadDataHome = old != nullptr;
    }
    void TearDown() override
    {
        if (mHadDataHome)
            setenv("XDG_DATA_HOME", mOldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    const Testing::TempFolder mFolder{"folders"};
    const fs::path& mRoot = mFolder.Path();
    std::string mOldDataHome;
    bool mHadDataHome = false;
};

TEST_F(FoldersTest, ApplicationDataFolderIsPrivate)
{
    setenv("XDG_DATA_HOME", mRoot.c_str(), 1);
    const std::string folder = ApplicationDataFolder("Maker", "Product");
    EXPECT_EQ(folder, (mRoot / "Maker" / "Product").string());
    const auto perms = fs::status(folder).permissions();
    // Masked to all permission bits, the mode must be exactly 0700: nothing for group or others.
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FoldersTest, UnwritableDataFolderNamesTheFolder)
{
    // A plain file in the way fails for every user, root included.
    const fs::path blocker = mRoot / "blocker";
    { std::ofstream(blocker) << "x"; }
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    try {
        ApplicationDataFolder("Maker", "Product");
        // Reached only when nothing was thrown.
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find((blocker / "Maker" / "Product").string()), std::string::npos)
            << error.what();
    }
}

TEST_F(FoldersTest, RelativeXdgValueIsIgnored)
{
    setenv("XDG_DATA_HOME", "relative/path", 1);
    // A leading slash shows that "relative/path" was not used as the base.
    EXPECT_EQ(UserDataHome().front(), '/');
}

TEST(Folders, ExecutableFolderHoldsTheTestBinary)
{
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(fs::path(exe).parent_path().string(), ExecutableFolder());
    EXPECT_TRUE(fs::exists(exe));
}

} // namespace
} // namespace Lume::Platform
