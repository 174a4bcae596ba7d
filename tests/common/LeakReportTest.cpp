/*
 * Checks the leak report, the tracker behind it and the rotating trace files, which all write into
 * one application data folder. The fixture points that folder at a temporary one before each test
 * and resets the shared trace files, folder and log handler afterwards. Tests record made-up
 * addresses and then compare the written files with the exact expected text.
 */
#include "common/Log.h"
#include "common/MemoryTracker.h"
#include "common/PathUtils.h"
#include "common/SystemInfo.h"
#include "common/TraceFile.h"

#include "common/Format.h"
#include "common/TempFolder.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Lume {
namespace {

// Binary mode keeps line ends as they were written. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LeakReportTest : public ::testing::Test {
protected:
    void SetUp() override { SetAppDataFolder(mFolder.Path().string() + "/"); }
    void TearDown() override
    {
        ResetTraceFilesForTesting();
        SetAppDataFolder("");
        // The handler set by a test refers to a local string of that test, so it must not outlive
        // it.
        SetLogHandler(nullptr);
    }

    Testing::TempFolder mFolder{"leaks"};
};

TEST_F(LeakReportTest, ReportListsEntriesInAddressOrderWithTheirTotal)
{
    Platform::FakeClock clock;
    clock.SetUnixTime(1700000000);
    // The report's heading contains the current time, so the clock is fixed to make the whole text
    // predictable.
    Platform::ScopedClock useClock(clock);
    std::string logged;
    SetLogHandler([&](const char* format, va_list args) { logged += VFormatString(format, args); });

    // Neighbours in one array have a known address order. The higher one is recorded first, so
    // order of recording would give a different report.
    const char bytes[2] = {};
    MemoryTracker tracker;
    tracker.Record(&bytes[1], 2, "b.cpp", 20);
    tracker.Record(&bytes[0], 5, "a.cpp", 10);
    tracker.Record(&bytes[0], 1, "a.cpp", 11); // replaces the first entry for the address
    const auto reportPath = mFolder.Path() / "mem_leaks.txt";
    tracker.WriteReport(reportPath.string());

    // The replaced entry of 5 bytes is not counted: 1 + 2 makes 3, and whole kilobytes round down
    // to 0.
    const std::string expected = "Memory Leak Report for " + AscTimeText(1700000000) +
                                 "a.cpp(11) : Leak 1 byte\n"
                                 "b.cpp(20) : Leak 2 bytes\n" +
                                 std::string(59, '-') + "\nTotal Unfreed: 3 bytes (0KB)\n\n";
    EXPECT_EQ(ReadFile(reportPath), expected);
    EXPECT_EQ(logged, "\n" + expected);
}

TEST_F(LeakReportTest, ForgetAnswersWhetherTheEntryExistedAndShutdownStopsRecording)
{
    const int objects[3] = {};
    MemoryTracker tracker;
    EXPECT_FALSE(tracker.AnythingTracked());
    tracker.Record(&objects[0], 4, std::string(300, 'f').c_str(), 1);
    EXPECT_TRUE(tracker.AnythingTracked());
    EXPECT_TRUE(tracker.Forget(&objects[0]));
    EXPECT_FALSE(tracker.Forget(&objects[0]));

    tracker.Record(&objects[1], 8, "kept.cpp", 2);
    tracker.Shutdown(); // reports the entry still recorded, then stops
    EXPECT_FALSE(tracker.IsEnabled());
    const std::string report = ReadFile(mFolder.Path() / "mem_leaks.txt");
    EXPECT_NE(report.find("kept.cpp(2) : Leak 8 bytes\n"), std::string::npos);

    tracker.Record(&objects[2], 4, "late.cpp", 3);
    // This address was never forgotten, so false shows that Shutdown dropped the entries it had
    // reported.
    EXPECT_FALSE(tracker.Forget(&objects[1]));
    const auto laterPath = mFolder.Path() / "later.txt";
    tracker.WriteReport(laterPath.string());
    // After Shutdown a report request does not even create the file.
    EXPECT_FALSE(std::filesystem::exists(laterPath));
}

TEST_F(LeakReportTest, TraceFilesAlternateOnceOneHasPassedItsLimit)
{
    // A line end is added to each chunk, so one call writes 40,001 bytes and two make 80,002,
    // which is still within the limit.
    const std::string chunk(40000, 'x');
    const auto trace1 = mFolder.Path() / "trace1.txt";
    const auto trace2 = mFolder.Path() / "trace2.txt";
    for (int i = 0; i < 3; ++i)
        TraceToFile(chunk.c_str()); // 120,003 bytes: file 1 closes after the third
    EXPECT_EQ(std::filesystem::file_size(trace1), 120003u);
    EXPECT_FALSE(std::filesystem::exists(trace2));

    TraceToFileW(L"%ls %d", L"wide", 2);
    // The wide form adds no line end, so this is 6 bytes long and the next chunk continues on the
    // same line.
    EXPECT_EQ(ReadFile(trace2), "wide 2");
    for (int i = 0; i < 3; ++i)
        TraceToFile(chunk.c_str());
    // The 6 bytes already there plus three chunks of 40,001.
    EXPECT_EQ(std::filesystem::file_size(trace2), 120009u);

    TraceToFile("again");
    // Returning to the first file starts it afresh, so its earlier 120,003 bytes are gone.
    EXPECT_EQ(ReadFile(trace1), "again\n");
}

} // namespace
} // namespace Lume
