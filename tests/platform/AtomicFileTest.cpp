#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

#include "common/TempFolder.h"
#include "platform/FileContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace Lume::Platform {
namespace {

using Testing::FileContent;
using Testing::TempFolder;

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Only the named files may be left in the folder: no temporary files.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned PermissionsOf(const std::string& path)
{
    return unsigned(fs::status(path).permissions() & fs::perms::all);
}

TEST(AtomicFileTest, WritesContentWithTheRequestedMode)
{
    struct Case {
        unsigned requested;
        unsigned expected;
    };
    // Player files are never made writable by everyone, whatever is asked.
    const Case cases[] = {{0600, 0600}, {0644, 0644}, {0666, 0664}, {0400, 0400}};
    TempFolder folder("atomic");
    for (const Case& c : cases) {
        const std::string path = (folder.Path() / ("file-" + std::to_string(c.requested))).string();
        const std::string content("bytes\0with a zero", 17);
        const AtomicWriteResult result = WriteFileAtomically(path, content, c.requested);
        ASSERT_TRUE(result) << result.message;
        EXPECT_EQ(FileContent(path), content);
        EXPECT_EQ(PermissionsOf(path), c.expected) << std::oct << c.requested;
    }
}

TEST(AtomicFileTest, ReplacesTheOldFileAndLeavesNoTemporaryFile)
{
    // Flushed to disk or not, the file is replaced the same way.
    for (const auto write : {&WriteFileAtomically, &WriteFileAtomicallyWithoutFlush}) {
        TempFolder folder("atomic");
        const std::string path = (folder.Path() / "Stats.dat").string();
        WriteFile(path, "old content that is longer than the new one");
        ASSERT_TRUE(write(path, "new", 0600));
        EXPECT_EQ(FileContent(path), "new");
        ASSERT_TRUE(write(path, "", 0600));
        EXPECT_EQ(FileContent(path), "");
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"Stats.dat"});
    }
}

TEST(AtomicFileTest, MissingFolderNamesTheFileAndTheReason)
{
    TempFolder folder("atomic");
    const std::string path = (folder.Path() / "no such folder/Profile_01.xml").string();
    const AtomicWriteResult result = WriteFileAtomically(path, "data");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(std::strerror(ENOENT)), std::string::npos) << result.message;
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

TEST(AtomicFileTest, FailedRenameRemovesTheTemporaryFile)
{
    TempFolder folder("atomic");
    // A non-empty folder where the file should go cannot be renamed over.
    const std::string path = (folder.Path() / "taken").string();
    fs::create_directories(path);
    WriteFile((folder.Path() / "taken/inside").string(), "kept");
    const AtomicWriteResult result = WriteFileAtomically(path, "data");
    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find("renaming"), std::string::npos) << result.message;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(FileContent((folder.Path() / "taken/inside").string()), "kept");
}

// Runs in a child process: exits with the errno reported by the failed write,
// or 0 when the failure was not reported with the file's name.
[[noreturn]] void WriteWithFileSizeLimit(const std::string& path, rlim_t limitBytes, size_t writeBytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limitBytes, limitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    const AtomicWriteResult result = WriteFileAtomically(path, std::string(writeBytes, 'x'));
    const bool named = result.message.find(path) != std::string::npos;
    std::_Exit(named ? result.error : 0);
}

// A write cut short by a full disk must leave the old file whole. The file-size
// limit makes write() fail part-way, as a full disk would; it is set in a child
// process so that it cannot affect other tests.
TEST(AtomicFileDeathTest, FailedWriteKeepsTheOldFile)
{
    TempFolder folder("atomic");
    const std::string path = (folder.Path() / "Profile_01.locsave").string();
    const std::string oldContent = "the old save";
    WriteFile(path, oldContent);

    EXPECT_EXIT(WriteWithFileSizeLimit(path, 4096, 64 * 1024), ::testing::ExitedWithCode(EFBIG), "");

    EXPECT_EQ(FileContent(path), oldContent);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"Profile_01.locsave"});
}

// A damaged file is kept beside a fresh one: each under the first free
// ".bad" name, none over an older one, each move logged once with the problem.
TEST(AtomicFileTest, StaleTemporaryFilesOfTheWritesAreRemovedAndNothingElse)
{
    TempFolder folder("atomic-stale");
    const fs::path root = folder.Path();
    // What a write interrupted between creating and renaming leaves, and names that only look alike.
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {".Profile_01.xml.tmp-a1B2c3", true},
        {".Profile_01.locsave.tmp-ZZZZZZ", true},
        {".statistics.tmp-000000", true},
        {"Profile_01.xml", false},
        {"Profile_01.xml.tmp-a1B2c3", false},   // not hidden
        {".Profile_01.xml.tmp-a1B2c", false},   // five characters
        {".Profile_01.xml.tmp-a1B2c34", false}, // seven characters
        {".Profile_01.xml.tmp-a1B-c3", false},
        {".tmp-a1B2c3", false},                 // no file name
        {".Profile_01.xml.bak-a1B2c3", false},
    };
    for (const Case& c : cases)
        WriteFile((root / c.name).string(), "half");
    // A folder of the pattern is not a file the writes made.
    fs::create_directory(root / ".folder.tmp-abcdef");
    // Nor is a link, whose target stays.
    fs::create_symlink(root / "Profile_01.xml", root / ".link.tmp-abcdef");

    EXPECT_EQ(RemoveStaleTemporaryFiles(root.string()), 3);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(root / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(root / ".folder.tmp-abcdef"));
    EXPECT_TRUE(fs::is_symlink(root / ".link.tmp-abcdef"));
    EXPECT_EQ(RemoveStaleTemporaryFiles((root / "missing").string()), 0);

    // A real write's temporary file has the removed pattern.
    const std::string path = (root / "Profile_02.xml").string();
    ASSERT_TRUE(WriteFileAtomically(path, "profile"));
    EXPECT_EQ(RemoveStaleTemporaryFiles(root.string()), 0) << "finished writes leave nothing";
}

TEST(MoveFileAsideTest, EachDamagedFileGetsTheNextFreeNameAndOneLogLine)
{
    TempFolder folder("aside");
    const std::string path = (folder.Path() / "Profile_01.locsave").string();
    std::vector<std::string> lines;
    const LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    for (const std::string expected : {".bad", ".bad2", ".bad3"}) {
        WriteFile(path, "damaged" + expected);
        lines.clear();
        EXPECT_EQ(MoveFileAside(path, "bad state"), path + expected);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(FileContent(path + expected), "damaged" + expected);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "bad state; moved it to \"" + path + expected + "\"");
    }
    EXPECT_EQ(FileContent(path + ".bad"), "damaged.bad") << "the oldest stays as it was";

    lines.clear();
    EXPECT_EQ(MoveFileAside(path, "bad state"), "") << "nothing to move";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot move it aside"), std::string::npos) << lines[0];
    SetLogSink(previous);
}

} // namespace
} // namespace Lume::Platform
