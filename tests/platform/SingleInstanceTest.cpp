#include "platform/SingleInstance.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace Lume::Platform {
namespace {

using Testing::TempFolder;

constexpr const char* kName = "Product";

// Child exit codes: which step of a later instance went wrong.
enum ChildResult { kRaised = 0, kWasFirst = 10, kRaiseFailed = 11, kForkFailed = 12 };

int ExitCodeOf(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return kForkFailed;
    return WEXITSTATUS(status);
}

// Another process starting the program: it must find the lock taken, ask the
// first instance to come forward, and end.
int RunLaterInstance(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        SingleInstance later(kName, folder);
        if (later.IsFirst())
            _exit(kWasFirst);
        _exit(later.RequestRaise() ? kRaised : kRaiseFailed);
    }
    return ExitCodeOf(child);
}

TEST(SingleInstanceTest, LaterInstanceAsksTheFirstToComeForward)
{
    TempFolder folder("instance");
    SingleInstance first(kName, folder.Path().string());
    ASSERT_TRUE(first.IsFirst());
    EXPECT_FALSE(first.TakeRaiseRequest());

    EXPECT_EQ(RunLaterInstance(folder.Path().string()), kRaised);
    EXPECT_EQ(RunLaterInstance(folder.Path().string()), kRaised);
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_FALSE(first.TakeRaiseRequest()) << "requests are taken once";
}

TEST(SingleInstanceTest, OtherNamesAndFoldersDoNotCollide)
{
    TempFolder folder("instance");
    TempFolder otherFolder("instance-other");
    SingleInstance first(kName, folder.Path().string());
    SingleInstance otherName("OtherProduct", folder.Path().string());
    SingleInstance otherPlace(kName, otherFolder.Path().string());
    EXPECT_TRUE(first.IsFirst());
    EXPECT_TRUE(otherName.IsFirst());
    EXPECT_TRUE(otherPlace.IsFirst());
}

// A first instance that dies without cleaning up must not block the next start.
TEST(SingleInstanceTest, LockOfADeadInstanceIsFree)
{
    TempFolder folder("instance");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        SingleInstance first(kName, folder.Path().string());
        const char state = first.IsFirst() ? 'F' : 'S';
        (void)!write(ready[1], &state, 1);
        // Killed before the destructor runs, as by a crash.
        pause();
        _exit(0);
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'F');
    {
        SingleInstance blocked(kName, folder.Path().string());
        EXPECT_FALSE(blocked.IsFirst());
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    SingleInstance next(kName, folder.Path().string());
    ASSERT_TRUE(next.IsFirst());
    EXPECT_EQ(RunLaterInstance(folder.Path().string()), kRaised);
    EXPECT_TRUE(next.TakeRaiseRequest());
}

} // namespace
} // namespace Lume::Platform
