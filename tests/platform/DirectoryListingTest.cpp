/*
 * Checks wildcard matching on its own through a table, then directory listing and file mapping
 * against a small folder that the fixture fills anew for each test.
 */
#include "platform/DirectoryListing.h"
#include "platform/FileSystem.h"
#include "platform/MappedFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace Lume::Platform {
namespace {

TEST(MatchesWildcardNoCase, StarAndQuestionMarkOnly)
{
    // The pattern "*abd" on "abcabd" needs a second try: the star first stops before "abc", fails
    // at c against d, and must then take in three more characters. In "x[1]*" the brackets stand
    // for themselves; read as a set they would match "x1" and not this name.
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"default.xml", "*.XML", true},
        {"default.xml", "*", true},
        {"", "*", true},
        {"default.xml", "D*", true},
        {"default.xml", "*.png", false},
        {"a.b.c", "*.c", true},
        {"disk.xml", "d?sk.xml", true},
        {"dsk.xml", "d?sk.xml", false},
        {"abcabd", "*abd", true},
        {"abc", "abc*", true},
        {"ab", "abc*", false},
        {"x[1].png", "x[1]*", true},
        {"Mixed.TXT", "mixed.txt", true},
        {"mixed.txt", "mixed.tx", false},
        {"aXbXc", "a*b*c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcardNoCase(c.pattern, c.name), c.matches) << c.name << " ~ " << c.pattern;
}

class PlatformFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(mRoot / "Sub");
        // Each stream is a temporary, closed at the end of its statement, so the sizes are on disk
        // before a test looks.
        std::ofstream(mRoot / "b.XML") << "12345";
        std::ofstream(mRoot / "a.xml") << "";
        std::ofstream(mRoot / "c.txt") << "x";
    }

    const Testing::TempFolder mFolder{"platform-files"};
    // Refers into mFolder, which must stay declared first because members are initialised in
    // declaration order.
    const fs::path& mRoot = mFolder.Path();
};

TEST_F(PlatformFilesTest, ListsMatchesSortedWithKindAndSize)
{
    const std::vector<DirectoryEntry> xml = ListDirectory(mRoot.string(), "*.xml");
    ASSERT_EQ(xml.size(), 2u);
    EXPECT_EQ(xml[0].name, "a.xml");
    EXPECT_EQ(xml[1].name, "b.XML");
    EXPECT_EQ(xml[1].size, 5u);
    EXPECT_TRUE(xml[1].isRegularFile);
    EXPECT_GT(xml[1].modifiedSeconds, 0);

    const std::vector<DirectoryEntry> all = ListDirectory(mRoot.string(), "*");
    ASSERT_EQ(all.size(), 4u) << "\".\" and \"..\" are left out";
    EXPECT_EQ(all[0].name, "Sub");
    EXPECT_TRUE(all[0].isDirectory);
    EXPECT_FALSE(all[0].isRegularFile);

    EXPECT_TRUE(ListDirectory((mRoot / "missing").string(), "*").empty());
}

TEST_F(PlatformFilesTest, MapsWholeFilesReadOnly)
{
    std::unique_ptr<MappedFile> file = MappedFile::Open((mRoot / "b.XML").string());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Size(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->Data()), 5), "12345");

    // POSIX mmap refuses a length of zero, so an empty file needs its own path to give an object
    // of size 0 and not null.
    std::unique_ptr<MappedFile> empty = MappedFile::Open((mRoot / "a.xml").string());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Size(), 0u);

    std::string error;
    EXPECT_EQ(MappedFile::Open((mRoot / "missing").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The string still holds the previous failure's text, so the comparison below also shows that
    // it is replaced.
    EXPECT_EQ(MappedFile::Open((mRoot / "Sub").string(), &error), nullptr);
    EXPECT_EQ(error, "not a regular file");
}

} // namespace
} // namespace Lume::Platform
