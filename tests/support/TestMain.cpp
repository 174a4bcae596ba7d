// The main of every test executable. Beside running the cases as GoogleTest's
// own main does, it fails a run that ran no case (a filter that matches none,
// an executable whose cases were all left out) and reports a run in which a
// case skipped its checks by an exit status of its own, which ctest shows as
// skipped: a test that checked nothing never passes unseen. A process that ends
// with one of its temporary folders still there (a fixture whose clean-up did
// not run, or something that wrote into the folder after it) fails too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// ctest's SKIP_RETURN_CODE of every test executable (cmake/LumeTargets.cmake).
constexpr int kSkippedExitCode = 77;

std::string SkipMessage(const ::testing::TestResult& result)
{
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.skipped())
            return part.message();
    }
    return {};
}

// A folder that TempFolder (tests/common/TempFolder.h) made for this
// process: "lume-<tag>-<pid>-<number>".
bool IsOwnTempFolder(const std::string& name, const std::string& pid)
{
    if (name.rfind("lume-", 0) != 0)
        return false;
    const size_t dash = name.find_last_of('-');
    if (dash == std::string::npos || dash + 1 == name.size() ||
        name.find_first_not_of("0123456789", dash + 1) != std::string::npos)
        return false;
    const std::string infix = "-" + pid;
    return dash >= infix.size() && name.compare(dash - infix.size(), infix.size(), infix) == 0;
}

// Run at the process's exit, after the objects made during the run are gone.
void FailOnLeftTempFolders()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error)
        return;
    const std::string pid = std::to_string(::getpid());
    std::vector<fs::path> left;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        if (IsOwnTempFolder(it->path().filename().string(), pid))
            left.push_back(it->path());
    }
    if (left.empty())
        return;
    std::cerr << "The test process left its temporary folders:\n";
    for (const fs::path& folder : left) {
        std::cerr << "  " << folder.string() << '\n';
        int shown = 0;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end && shown < 20;
             it.increment(error), ++shown)
            std::cerr << "    " << fs::relative(it->path(), folder, error).string() << '\n';
        fs::remove_all(folder, error);
    }
    std::cerr.flush();
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    std::atexit(FailOnLeftTempFolders);
    const int result = RUN_ALL_TESTS();
    if (GTEST_FLAG_GET(list_tests) || result != 0)
        return result;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 0) {
        std::cerr << "No test case ran: the filter '" << GTEST_FLAG_GET(filter) << "' matches none of the "
                  << unit.total_test_count() << " cases of " << argv[0] << ".\n";
        return 1;
    }
    if (unit.skipped_test_count() == 0)
        return 0;
    std::cerr << unit.skipped_test_count() << " case(s) skipped their checks:\n";
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (test.result()->Skipped())
                std::cerr << "[  SKIPPED ] " << suite.name() << '.' << test.name() << ": "
                          << SkipMessage(*test.result()) << '\n';
        }
    }
    return kSkippedExitCode;
}
