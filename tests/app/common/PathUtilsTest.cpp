/*
 * Checks three path helpers against tables that cover both slash kinds, empty strings and paths
 * without a common root.
 */
#include "app/common/PathUtils.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

TEST(PathUtils, RemoveTrailingSlashDropsOneSeparator)
{
    // One separator goes per call, so two backslashes leave one.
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
    // The flag picks the slash to add; an existing one of either kind stays.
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
    // Leading folders match regardless of case, and each directory left over costs one climb:
    // data/fx/deep/ and data/img/a.png share data, so fx and deep give two. A directory without a
    // final separator ends at its last one, so data\fx counts as data.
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
