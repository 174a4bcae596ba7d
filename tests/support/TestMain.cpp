// The main of every test executable. Beside running the cases as GoogleTest's
// own main does, it fails a run that ran no case (a filter that matches none,
// an executable whose cases were all left out) and reports a run in which a
// case skipped its checks by an exit status of its own, which ctest shows as
// skipped: a test that checked nothing never passes unseen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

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

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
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
