// The player data folders of the quicklook target: one profile standing at the
// location, read as the game reads it; a name that is no location writes nothing.

#include "common/PathUtils.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every file under the folder, as paths relative to it.
std::vector<std::string> QuickLookFiles(const fs::path& folder)
{
    // The iterator's order is unspecified, so callers must not rely on which file comes first.
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    return files;
}

class QuickLookTest : public ::testing::Test {
protected:
    // The active profile and the data folder outlive a test, so both are reset here. A destructor
    // also runs after a failed ASSERT has left the test body early.
    ~QuickLookTest() override
    {
        SetActiveProfile(nullptr);
        Lume::SetAppDataFolder("");
    }
};

TEST_F(QuickLookTest, EachFolderHoldsOneProfileAtItsLocation)
{
    const char* classes[] = {"TLocationA", "TMemoBoard", "TLocationD", "TLocationL"};
    for (const char* className : classes) {
        SCOPED_TRACE(className);
        const fs::path home = fs::path(LUME_QUICKLOOK_DIR) / className;
        const std::vector<std::string> files = QuickLookFiles(home);
        // Must stop the test on failure, since files[0] is read next.
        ASSERT_EQ(files.size(), 2u);
        const fs::path record = home / files[0];
        // Either file may come first. Only its parent folder matters below.
        EXPECT_TRUE(record.filename() == "Profile_01.xml" ||
                    record.filename() == "Profile_01_wide_strings.xml");
        // LoadProfileXml is given just a profile name, so the folder has to be set before it.
        Lume::SetAppDataFolder(record.parent_path().string());
        ASSERT_TRUE(LoadProfileXml("Profile_01"));
        const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->msCurLocation, className);
        EXPECT_EQ(profile->mwsName, L"Quick look");
    }
}

TEST_F(QuickLookTest, ANameThatIsNoLocationIsRefusedAndWritesNothing)
{
    const fs::path home =
        fs::temp_directory_path() / ("lume-quicklook-" + std::to_string(std::random_device()()));
    fs::remove_all(home);
    // An unknown name, a known one in the wrong case, and a known one with text after it: the
    // match must be exact and whole.
    const char* names[] = {"TLocationZ", "tlocationa", "TLocationA extra"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The variable is set for the child process alone. The quotes keep "TLocationA extra" a
        // single argument.
        const std::string command = "env XDG_DATA_HOME='" + home.string() + "' '" + LUME_QUICKLOOK_WRITER +
                                    "' '" + name + "' > /dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0);
        // Not even the data folder itself may be created.
        EXPECT_FALSE(fs::exists(home));
    }
    fs::remove_all(home);
}

} // namespace
