/*
 * Tests the path helpers, which work on text and accept both '/' and '\\' as separators. Most
 * tests run a table of inputs through one helper and name the failing row in the message. A few
 * depend on the process instead: its current folder, the stored application data folder and the
 * location of the executable. Those that change such shared state put it back for the tests that
 * follow.
 */
#include "common/PathUtils.h"

#include "platform/Folders.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace Lume {
namespace {

TEST(Paths, FileNameAndExtension)
{
    // The extension is whatever follows the last dot of the whole path, separators included, so
    // "dir.v2\\file" gives "v2\\file". Without a dot the whole path comes back, as for "noext" and
    // "dir/"; callers can't take an empty result as the sign of a missing extension.
    const struct {
        const char* path;
        const char* name;
        const char* nameWithoutExtension;
        const char* extension;
    } cases[] = {
        {"a/b\\c.txt", "c.txt", "c", "txt"},
        {"a\\b/c.txt", "c.txt", "c", "txt"},
        {"dir.v2\\file", "file", "file", "v2\\file"},
        {"bare.tar.gz", "bare.tar.gz", "bare.tar", "gz"},
        {"noext", "noext", "noext", "noext"},
        {"dir/", "", "", "dir/"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetPathFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileName(c.path, true), c.nameWithoutExtension) << c.path;
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
    }
}

TEST(Paths, FileDir)
{
    // The path is cut at its last separator of either kind, and that separator is kept as written.
    // For "/x" the plain form is empty, just as for a bare file name; only the form with the
    // separator tells the root apart.
    const struct {
        const char* path;
        const char* dir;
        const char* dirWithSeparator;
    } cases[] = {
        {"fonts/main/font.txt", "fonts/main", "fonts/main/"},
        {"a\\b/c.txt", "a\\b", "a\\b/"},
        {"a/b\\c.txt", "a/b", "a/b\\"},
        {"font.txt", "", ""},
        {"/x", "", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileDir(c.path, false), c.dir) << c.path;
        EXPECT_EQ(GetFileDir(c.path, true), c.dirWithSeparator) << c.path;
    }
}

TEST(Paths, ResolveRelativePath)
{
    struct Case {
        const char* path;
        const char* base;
        const char* resolved;
    };
    // Each leading ".." removes one folder from the end of the base: "../../x" on "a/b/c" leaves
    // "a/x". When the base runs out, or itself ends in "..", the rest are kept, so "../../../x" on
    // "a" gives "../../x". A drive or a leading backslash makes the path absolute and the base is
    // ignored. Where both separators occur, the result has backslashes throughout. A leading "./"
    // is dropped, but one further inside stays.
    const Case cases[] = {
        {"..\\img\\a.png", "data\\fonts", "data\\img\\a.png"},
        {"img/a.png", "data\\fonts", "data\\fonts\\img\\a.png"},
        {"C:\\x.png", "data", "C:\\x.png"},
        {"x.png", "D:\\data", "D:\\data\\x.png"},
        {"..\\x.png", "..", "..\\..\\x.png"},
        {"\\abs\\x", "data", "\\abs\\x"},
        {"a\\b/c", "", "a\\b\\c"},
        {"./a/./b", "base/", "base/a/./b"},
        {"../../x", "a/b/c", "a/x"},
        {"../../../x", "a", "../../x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.path, c.base), c.resolved) << c.path << " on " << c.base;
}

TEST(Paths, GetFullPathIsRelativeToTheCurrentFolder)
{
    EXPECT_EQ(GetFullPath("x.png"), GetCurrentDir() + "/x.png");
}

TEST(Paths, SkipParentDirPrefix)
{
    // Just one ".." at the start is skipped, together with the separator after it. A single dot,
    // or dots at the end of a name, are left alone.
    const struct {
        const char* path;
        const char* rest;
    } cases[] = {
        {"..\\data\\x", "data\\x"},
        {"../x", "x"},
        {"..", ""},
        {".\\x", ".\\x"},
        {"x..", "x.."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SkipParentDirPrefix(c.path), c.rest) << c.path;
}

TEST(Paths, AppDataFolderEndsInASeparator)
{
    // A backslash is added unless the path already ends in either separator. An empty folder stays
    // empty, since a lone separator would turn it into a root.
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"/tmp/q", "/tmp/q\\"},
        {"/tmp/q/", "/tmp/q/"},
        {"C:\\q\\", "C:\\q\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SetAppDataFolder(c.given);
        EXPECT_EQ(GetAppDataFolder(), c.stored) << c.given;
    }
    // The folder is kept for the whole process, so it is emptied again for later tests.
    SetAppDataFolder("");
}

TEST(Paths, AppDirIsTheExecutablesFolder)
{
    const std::string dir = GetAppDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    // The closing backslash is cut off first, because the host's file system would take it as part
    // of the folder's name.
    EXPECT_TRUE(fs::equivalent(dir.substr(0, dir.size() - 1), fs::path(Platform::ExecutablePath()).parent_path()));
}

TEST(Paths, LongCurrentDirComesBackWhole)
{
    const Testing::TempFolder root("longdir");
    const fs::path previous = fs::current_path();
    fs::path deep = root.Path();
    while (deep.string().size() <= 300)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    fs::current_path(deep);
    const std::string current = GetCurrentDir();
    // Done before the checks and before root goes out of scope, so the process is not left
    // standing in a deleted folder.
    fs::current_path(previous);
    EXPECT_GT(current.size(), 300u);
    // The texts can be compared directly because TempFolder resolves symbolic links in its base
    // path.
    EXPECT_EQ(current, deep.string());
}

TEST(PathUtils, RemoveTrailingSlashDropsOneSeparator)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"data\\", "data"}, {"data\\\\", "data\\"}, {"/", ""}, {"data/", "data"}, {"data", "data"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveTrailingSlash(c.path), c.expected) << c.path;
}

TEST(PathUtils, AddTrailingSlashKeepsAnExistingSeparator)
{
    // An existing separator is kept even if it is not the kind asked for: "data/" stays so with
    // backslash set.
    const struct {
        const char* path;
        bool backslash;
        const char* expected;
    } cases[] = {
        {"data", true, "data\\"}, {"data", false, "data/"}, {"data/", true, "data/"},
        {"data\\", false, "data\\"}, {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddTrailingSlash(c.path, c.backslash), c.expected) << c.path << " " << c.backslash;
}

TEST(PathUtils, MakeRelativePathClimbsFromTheDirectory)
{
    // The directory counts up to its last separator, so "data\\fx" means "data\\" and needs no
    // climb. The common part ends at a whole folder name: "abc\\" and "abd\\x" share two letters
    // but no folder, hence one "..". Letter case is ignored and a doubled separator counts once.
    // With nothing in common but a different drive, or with an empty directory, the result is
    // empty.
    const struct {
        const char* directory;
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\Game\\fx\\", "C:\\Game\\img\\spark.png", ".\\..\\img\\spark.png"},
        {"c:\\game\\fx\\", "C:\\Game\\fx\\spark.png", ".\\spark.png"},
        {"D:\\", "C:\\x", ""},
        {"a\\b\\", "a\\b\\", ".\\"},
        {"abc\\", "abd\\x", ".\\..\\abd\\x"},
        {"data/fx/deep/", "data/img/a.png", ".\\..\\..\\img/a.png"},
        {"data\\fx\\\\deep\\", "data\\img\\a.png", ".\\..\\..\\img\\a.png"},
        {"data\\fx", "data\\img\\a.png", ".\\img\\a.png"},
        {"", "x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeRelativePath(c.directory, c.path), c.expected) << c.directory << " | " << c.path;
}

} // namespace
} // namespace Lume
