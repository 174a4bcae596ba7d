/*
 * Checks file helpers that take paths with backslashes and in any letter case, and apply them to a
 * host file system that tells cases apart. Each test builds a small tree in a temporary folder of
 * its own, calls a helper with a differently spelled path and then looks at the result through
 * std::filesystem. The deletion tests also cover links, paths that are no folder, and a subfolder
 * that cannot be emptied.
 */
#include "common/FileUtils.h"

#include "common/HostPath.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace Lume {
namespace {

// The parent folders are created first because opening a file does not create them. The stream is
// a temporary, so the file is closed when the statement ends.
void WriteFile(const fs::path& path, const std::string& text = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(Files, MakeDirsCreatesEveryLevelPrivately)
{
    const Testing::TempFolder root("makedirs");
    // Both kinds of separator are mixed in one path, and both must split levels.
    MakeDirs(root.Path().string() + "/t\\a/b\\c");
    for (const char* level : {"t", "t/a", "t/a/b", "t/a/b/c"}) {
        const fs::path folder = root.Path() / level;
        ASSERT_TRUE(fs::is_directory(folder)) << level;
        // The mask removes the special bits, leaving the nine permission bits to compare with
        // read, write and execute for the owner alone.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << level;
    }
    // Existing levels are reused whatever their case, and repeating is harmless.
    MakeDirs(root.GamePath("T\\A\\B\\d"));
    MakeDirs(root.GamePath("T\\A\\B\\d"));
    EXPECT_TRUE(fs::is_directory(root.Path() / "t/a/b/d"));
    // A folder T beside t would mean that the existing level had not been matched.
    EXPECT_FALSE(fs::exists(root.Path() / "T"));
}

TEST(Files, HostPathResolvesCaseInsensitively)
{
    const Testing::TempFolder root("hostpath");
    WriteFile(root.Path() / "t/a/x.dmo");
    WriteFile(root.Path() / "Mixed/Case.TXT");
    // Two spellings of one name: the first in byte order wins.
    WriteFile(root.Path() / "dup/FILE");
    WriteFile(root.Path() / "dup/file");
    const std::string base = root.Path().string() + "/";
    // An exact spelling beats the byte order, so dup\file finds file although FILE sorts first.
    // From the first level that does not exist, the rest keeps its given spelling: T\New\Sub
    // becomes t/New/Sub. A trailing separator and the parts . and .. are kept, not folded away.
    const struct {
        const char* path;
        const char* host;
    } cases[] = {
        {"T\\A\\X.DMO", "t/a/x.dmo"},
        {"t/a/x.dmo", "t/a/x.dmo"},
        {"mixed\\case.txt", "Mixed/Case.TXT"},
        {"dup\\File", "dup/FILE"},
        {"dup\\file", "dup/file"},
        {"T\\New\\Sub\\F.txt", "t/New/Sub/F.txt"},
        {"T\\A\\", "t/a/"},
        {"t\\.\\A\\..\\A", "t/./a/../a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHostPath(base + c.path), base + c.host) << c.path;
    EXPECT_EQ(ToHostPath("a\\b"), "a/b");
    EXPECT_EQ(ToHostPath(""), "");
}

TEST(Files, FileExistsHonoursWildcardsAndCase)
{
    const Testing::TempFolder root("exists");
    WriteFile(root.Path() / "t/a/x.dmo");
    WriteFile(root.Path() / "t/b[1].txt");
    fs::create_directories(root.Path() / "t/empty");
    // Square brackets are plain characters here, not a set: b1* does not match b[1].txt. The
    // pattern *.* is true for an empty folder but false for a missing one, and a folder named
    // without wildcards counts as existing.
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"t\\A\\*.DMO", true},
        {"t\\A\\X.DMO", true},
        {"t\\a\\?.dmo", true},
        {"t\\a\\*.txt", false},
        {"t\\a\\y.dmo", false},
        {"t\\A", true},
        {"t\\B[1].TXT", true},
        {"t\\b[1]*", true},
        {"t\\b1*", false},
        {"t\\a\\x*.*", true},
        {"t\\a\\x.*", true},
        {"t\\empty\\*.*", true},
        {"t\\missing\\*.*", false},
        {"u\\*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(root.GamePath(c.path)), c.exists) << c.path;
}

TEST(Files, GetFileModTime)
{
    const Testing::TempFolder root("modtime");
    const fs::path file = root.Path() / "Stamp.txt";
    WriteFile(file);
    // The two fields are the access and modification times, in seconds since 1970.
    const utimbuf times{1000000000, 1000000000};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    EXPECT_EQ(GetFileModTime(root.GamePath("stamp.TXT")), 1000000000);
    // Zero stands for a missing file, so a caller cannot tell it from a file stamped at time 0.
    EXPECT_EQ(GetFileModTime(root.GamePath("missing.txt")), 0);
}

TEST(Files, DeleteTreeRemovesEverything)
{
    const Testing::TempFolder root("deltree");
    WriteFile(root.Path() / "tree/a.txt");
    WriteFile(root.Path() / "tree/sub/deeper/b.txt");
    fs::create_directories(root.Path() / "tree/emptysub");
    EXPECT_TRUE(DeleteTree(root.GamePath("TREE")));
    EXPECT_FALSE(fs::exists(root.Path() / "tree"));

    fs::create_directories(root.Path() / "emptyroot");
    // A trailing separator must not keep the folder itself from being removed.
    EXPECT_TRUE(DeleteTree(root.GamePath("emptyroot\\")));
    EXPECT_FALSE(fs::exists(root.Path() / "emptyroot"));
}

TEST(Files, DeleteTreeRefusesWhatIsNoFolder)
{
    const Testing::TempFolder root("deltree-bad");
    WriteFile(root.Path() / "file.txt");
    EXPECT_FALSE(DeleteTree(root.GamePath("missing")));
    EXPECT_FALSE(DeleteTree(root.GamePath("file.txt")));
    EXPECT_TRUE(fs::exists(root.Path() / "file.txt"));
    // The current folder and an empty path are refused too, although the first does name a folder.
    EXPECT_FALSE(DeleteTree("."));
    EXPECT_FALSE(DeleteTree(""));
}

TEST(Files, DeleteTreeNeverFollowsLinks)
{
    const Testing::TempFolder root("deltree-links");
    WriteFile(root.Path() / "keep/precious.txt");
    WriteFile(root.Path() / "tree/a.txt");
    // The links inside the tree point out of it, so following one during the deletion would
    // destroy the file in keep.
    fs::create_directory_symlink(root.Path() / "keep", root.Path() / "tree/dirlink");
    fs::create_symlink(root.Path() / "keep/precious.txt", root.Path() / "tree/filelink");
    fs::create_directory_symlink(root.Path() / "keep", root.Path() / "rootlink");

    EXPECT_FALSE(DeleteTree(root.GamePath("rootlink")));
    // With a trailing separator the system resolves a link to its target folder, so this spelling
    // needs its own check.
    EXPECT_FALSE(DeleteTree(root.GamePath("rootlink\\")));
    EXPECT_TRUE(fs::exists(root.Path() / "rootlink/precious.txt"));

    EXPECT_TRUE(DeleteTree(root.GamePath("tree")));
    // symlink_status looks at the name itself, so a dangling link left in its place would also be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.Path() / "tree")));
    EXPECT_TRUE(fs::exists(root.Path() / "keep/precious.txt"));
}

// DeleteTree(path) as the user the test runs as, or, run by root (who may
// delete from read-only folders), in a child process as the unprivileged user
// "nobody" that owns the folder's contents.
bool DeleteTreeAsUser(const Testing::TempFolder& root, const std::string& path)
{
    if (::geteuid() != 0)
        return DeleteTree(path);
    constexpr uid_t kNobody = 65534;
    // The recursive iterator does not visit its starting folder, so the root is handed over
    // separately.
    EXPECT_EQ(::chown(root.Path().c_str(), kNobody, kNobody), 0);
    // lchown changes a link itself rather than what it points to.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.Path()))
        EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    // Giving up root cannot be undone within a process, so a child does it and the test keeps its
    // rights.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group must change first, because after setuid the process may no longer change it.
        // Exit code 2 means the switch failed, while 1 and 0 carry the result of DeleteTree.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        ::_exit(DeleteTree(path) ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child could not become nobody";
    // A child that crashed or could not switch users counts as false, in addition to the failed
    // expectation above.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(Files, DeleteTreeGoesOnAfterAFailure)
{
    const Testing::TempFolder root("deltree-fail");
    WriteFile(root.Path() / "tree/locked/inside.txt");
    WriteFile(root.Path() / "tree/z.txt");
    // Without write permission the folder can be listed and entered, but inside.txt cannot be
    // removed from it.
    fs::permissions(root.Path() / "tree/locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(DeleteTreeAsUser(root, root.GamePath("tree")));
    // The failure in locked must not stop the removal of its sibling, though the overall result is
    // false.
    EXPECT_FALSE(fs::exists(root.Path() / "tree/z.txt"));
    EXPECT_TRUE(fs::exists(root.Path() / "tree/locked/inside.txt"));
    // Gives write permission back so that the folder's contents can be removed again.
    fs::permissions(root.Path() / "tree/locked", fs::perms::owner_all);
}

TEST(Files, GrantEveryoneFullAccessChangesNothing)
{
    const Testing::TempFolder root("grant");
    // Sets a known starting mode, so that the comparison below does not depend on how the folder
    // was created.
    fs::permissions(root.Path(), fs::perms::owner_all);
    EXPECT_FALSE(GrantEveryoneFullAccess(root.Path().string()));
    EXPECT_EQ(fs::status(root.Path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

} // namespace
} // namespace Lume
