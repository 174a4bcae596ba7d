// Runs the crash probe: a real fault, the report process it starts, and what
// they leave behind.

#include "app/DemoFile.h"
#include "common/TempFolder.h"
#include "platform/FileContent.h"

#include "ReadDemoFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Lume {
namespace {

struct ProbeRun {
    int probeStatus = 0;
    // Exit statuses of the processes the probe left to us.
    std::vector<int> orphanStatuses;
};

// The probe's children come to this process when the probe dies, so they can
// be waited for; a run that does not end within a minute fails the test.
ProbeRun RunProbe(const std::string& folder, bool record)
{
    ProbeRun run;
    EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t probe = fork();
    if (probe == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        execl(CRASH_PROBE_PATH, CRASH_PROBE_PATH, folder.c_str(), record ? "record" : nullptr, nullptr);
        _exit(121);
    }
    EXPECT_GT(probe, 0);
    for (int waited = 0; waited < 6000; ++waited) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended == probe)
            run.probeStatus = status;
        else if (ended > 0)
            run.orphanStatuses.push_back(status);
        else if (ended < 0)
            break;
        else
            usleep(10000);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process was left running";
    return run;
}

TEST(CrashProbe, FaultLeavesAReportAndNoProcess)
{
    Testing::TempFolder folder("crashprobe");
    const ProbeRun run = RunProbe(folder.Path().string(), false);
    ASSERT_TRUE(WIFSIGNALED(run.probeStatus));
    EXPECT_EQ(WTERMSIG(run.probeStatus), SIGSEGV);
    ASSERT_EQ(run.orphanStatuses.size(), 1u);
    EXPECT_TRUE(WIFEXITED(run.orphanStatuses[0]) && WEXITSTATUS(run.orphanStatuses[0]) == 0);

    const std::string report = Testing::FileContent(folder.Path() / "crash.txt");
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    EXPECT_NE(report.find("\r\nModule: crash_probe\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" Lume::CrashOnPurpose()+"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nProduct: Crash Probe\r\n"), std::string::npos) << report;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "lumeapp.dmo"));
}

TEST(CrashProbe, RecordingIsFinishedWithAnIdleRecord)
{
    Testing::TempFolder folder("crashdemo");
    const ProbeRun run = RunProbe(folder.Path().string(), true);
    EXPECT_TRUE(WIFSIGNALED(run.probeStatus) && WTERMSIG(run.probeStatus) == SIGSEGV);

    const std::string bytes = Testing::FileContent(folder.Path() / "lumeapp.dmo");
    // The player's own loader takes the finished file.
    DemoFileContents loaded;
    std::string error;
    EXPECT_TRUE(DecodeDemoFile(bytes, "1.0", loaded, error)) << error;
    EXPECT_EQ(loaded.demoLength, 5);

    Testing::ReadDemo demo;
    ASSERT_TRUE(Testing::ReadDemoFile(bytes, demo));
    EXPECT_EQ(demo.seed, 77u);
    EXPECT_EQ(demo.productVersion, "1.0");
    EXPECT_EQ(demo.markerBlock, std::string(4, '\0'));
    EXPECT_EQ(demo.length, 5);
    // The key record at step 2, then the idle record three steps later.
    const int expected[][2] = {{4, 2}, {1, 0}, {5, 3}, {8, 0x41}, {4, 3}, {1, 0}, {5, 31}};
    for (const auto& field : expected)
        EXPECT_EQ(demo.stream.ReadBits(field[0], false), field[1]);
    EXPECT_EQ(demo.stream.ReadBits(8, false), 0);
}

} // namespace
} // namespace Lume
