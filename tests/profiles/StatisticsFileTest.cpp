// The run-wide statistics file: written at the end of a run, read at the start;
// a damaged one is deleted so that the next save writes a fresh one, and a
// failed save leaves the old one.
#include "ProfileTestSupport.h"
#include "common/PathUtils.h"
#include "common/TempFolder.h"
#include "profiles/ProfileFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ProfileTesting;

// Binary mode keeps each byte as it is on disk, so two files can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes nothing and reports ENOSPC. The words "injected failure" are what the failed-save test
// looks for in the log.
Lume::Platform::AtomicWriteResult FailingWriter(const std::string& path, std::string_view, unsigned)
{
    return {ENOSPC, "cannot write \"" + path + "\": injected failure"};
}

class StatisticsFileTest : public ::testing::Test {
protected:
    // The folder member is built before this body runs, so its path can be used here.
    StatisticsFileTest() { Lume::SetAppDataFolder(folder.Path().string()); }
    ~StatisticsFileTest() override
    {
        // Runs after each test, passed or failed, so the failing writer does not carry over to the
        // next one.
        SetProfileFileWriter(nullptr);
        Lume::SetAppDataFolder("");
    }

    fs::path Stats() const { return folder.Path() / "Stats.dat"; }

    Lume::Testing::TempFolder folder{"statistics"};
    CapturedLog log;
    TStatistics statistics;
};

TEST_F(StatisticsFileTest, TheFirstRunHasNoFileAndTheSaveWritesTheGoldenBytes)
{
    EXPECT_EQ(StatisticsPath(), Stats().string());
    // A missing file is an ordinary first run: the load answers false, creates nothing and logs
    // nothing.
    EXPECT_FALSE(LoadStatistics(statistics));
    EXPECT_FALSE(fs::exists(Stats()));
    EXPECT_TRUE(log.Lines().empty());

    ASSERT_TRUE(SaveStatistics(statistics));
    // Regenerate with: build-dev/tools/profile_golden --fixtures tests/fixtures/profiles
    const fs::path golden = fs::path(LUME_FIXTURES_DIR) / "profiles" / "stats-empty.dat";
    EXPECT_EQ(ReadFile(Stats()), ReadFile(golden));
    EXPECT_TRUE(LoadStatistics(statistics));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StatisticsFileTest, ADamagedFileIsDeletedAndWrittenAfresh)
{
    ASSERT_TRUE(SaveStatistics(statistics));
    const std::string good = ReadFile(Stats());
    std::string wrongSignature = good;
    // The length stays right and only the byte at index 4 differs, so a check of the size alone
    // would let this one through.
    wrongSignature[4] = 'S';
    for (const std::string& damaged : {good.substr(0, good.size() - 1), std::string("garbage"), wrongSignature}) {
        std::ofstream(Stats(), std::ios::binary | std::ios::trunc) << damaged;
        // Cleared in each round, so the single line expected below belongs to this load.
        log.Clear();
        EXPECT_FALSE(LoadStatistics(statistics));
        EXPECT_FALSE(fs::exists(Stats()));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(Stats().string()), std::string::npos) << log.Lines()[0];
        ASSERT_TRUE(SaveStatistics(statistics));
        // Matching the first save also shows that the refused load left nothing behind in the
        // statistics. It puts a good file in place for the next round too.
        EXPECT_EQ(ReadFile(Stats()), good);
    }
}

TEST_F(StatisticsFileTest, AFailedSaveLogsAndKeepsTheOldFile)
{
    // The content need not be valid, since the test only checks that these bytes survive.
    std::ofstream(Stats(), std::ios::binary) << "old";
    SetProfileFileWriter(&FailingWriter);
    EXPECT_FALSE(SaveStatistics(statistics));
    EXPECT_EQ(ReadFile(Stats()), "old");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("injected failure"), std::string::npos);
}

} // namespace
