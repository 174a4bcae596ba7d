/*
 * Drives PakTool through real files in a temporary folder, whose root is also the working folder
 * that relative names resolve against. Source trees are packed, listed and unpacked again, and the
 * results are compared byte for byte or read back through PakInterface. PakTool reports success as
 * an empty string and failure as a message, so the refusal tests search that text for the
 * offending name and check that no output was left behind.
 */
#include "pak/PakTool.h"

#include "resources/PakInterface.h"
#include "resources/PakTestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace Lume {
namespace {

class PakToolTest : public Testing::TempFolderTest {
protected:
    // Every regular file below a folder, by relative path, with its bytes.
    std::map<std::string, std::string> Tree(const fs::path& folder) const
    {
        // Keyed by relative path, so two trees compare equal whatever order the directory iterator
        // visits them in. Folders are skipped, so an empty one makes no difference.
        std::map<std::string, std::string> files;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            if (!item.is_regular_file())
                continue;
            std::ifstream in(item.path(), std::ios::binary);
            files[fs::relative(item.path(), folder).string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
};

TEST_F(PakToolTest, CreateListExtractRoundTrip)
{
    std::string binary;
    // 7 shares no factor with 256, so the bytes run through all 256 values, including NUL, CR and
    // LF. The length of 70000 does not fit in 16 bits.
    for (int i = 0; i < 70000; ++i)
        binary += char(i * 7);
    WriteFile("src/Readme.TXT", "top level\r\n");
    WriteFile("src/empty", "");
    WriteFile("src/Sub Folder/Mixed Case.Png", binary);
    WriteFile("src/Sub Folder/deeper/zz.xml", "<z/>");
    WriteFile("src/sub2/Zażółć.txt", "ąę");
    fs::create_directories(mRoot / "src/empty folder");

    ASSERT_EQ(PakTool::CreateArchive("out.pak", "src"), "");
    std::ostringstream listing;
    ASSERT_EQ(PakTool::ListArchive("out.pak", listing), "");
    // Lines are sorted by bytes, which puts capitals before small letters: "Sub Folder\Mixed"
    // precedes "Sub Folder\deeper", and "empty" follows both. Sizes count bytes, so "ąę" is 4 in
    // UTF-8. The empty folder has no line.
    EXPECT_EQ(listing.str(), "Readme.TXT\t11\n"
                             "Sub Folder\\Mixed Case.Png\t70000\n"
                             "Sub Folder\\deeper\\zz.xml\t4\n"
                             "empty\t0\n"
                             "sub2\\Zażółć.txt\t4\n");
    ASSERT_EQ(PakTool::ExtractArchive("out.pak", "back"), "");
    EXPECT_EQ(Tree(mRoot / "back"), Tree(mRoot / "src"));

    // The archive layer reads what the tool wrote.
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("out.pak", "data\\"));
    // The lookup has to ignore case and accept either slash, because both differ here from the
    // stored name and the mount prefix.
    PakFile* file = pak.FOpen("data/sub folder/MIXED CASE.PNG", "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->entry, nullptr);
    std::string read(binary.size(), '\0');
    EXPECT_EQ(pak.FRead(read.data(), 1, read.size(), file), binary.size());
    EXPECT_EQ(read, binary);
    pak.FClose(file);
}

TEST_F(PakToolTest, EntryTimesComeFromModificationTimes)
{
    WriteFile("src/a", "x");
    // A time 400 days back cannot be confused with the moment the archive is made.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(mRoot / "src/a", when);
    ASSERT_EQ(PakTool::CreateArchive("t.pak", "src"), "");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("t.pak", ""));
    PakFindRecord record;
    PakFindData* search = pak.FindFirstFile("a*", &record);
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(record.name, "a");
    const uint64_t fileTime = uint64_t(record.lastWriteTime.high) << 32 | record.lastWriteTime.low;
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(when).time_since_epoch());
    // The stored time counts 100 ns ticks from 1601, and the constant is the distance from there
    // to 1970. One second after 1970 would be 116444736010000000.
    EXPECT_EQ(fileTime, uint64_t(sinceEpoch.count() / 100) + 116444736000000000ull);
    pak.FindClose(search);
}

TEST_F(PakToolTest, CreateRefusesWhatTheFormatCannotHold)
{
    // 200 + 1 + 60 gives 261 bytes, over the limit of 255, while each part alone is short enough
    // for the file system.
    const std::string longFolder(200, 'f');
    const std::string longName(60, 'n');
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::string named;
    } cases[] = {
        {"name over 255 bytes", {longFolder + "/" + longName}, longName},
        {"names equal ignoring case", {"Dir/File.txt", "dir/file.TXT"}, "file.TXT"},
    };
    for (const auto& c : cases) {
        // Files left from the previous case would otherwise be packed again and could cause the
        // refusal themselves.
        fs::remove_all(mRoot / "src");
        for (const std::string& name : c.files)
            WriteFile("src/" + name, "x");
        const std::string error = PakTool::CreateArchive("refused.pak", "src");
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(fs::exists(mRoot / "refused.pak")) << c.what;
    }
    EXPECT_NE(PakTool::CreateArchive("x.pak", "no-such-folder").find("no-such-folder"), std::string::npos);
}

TEST_F(PakToolTest, CreateRefusesTwoGigabytes)
{
    WriteFile("src/small", std::string(200, 's'));
    // A sparse file: nothing close to 2 GiB is written to the disk.
    WriteFile("src/huge", "");
    // "huge" sorts before "small" and fits with 100 bytes to spare, so the 200 bytes of "small"
    // cross the limit and its name must be in the message.
    fs::resize_file(mRoot / "src/huge", PakMaxArchiveSize - 100);
    const std::string error = PakTool::CreateArchive("big.pak", "src");
    EXPECT_NE(error.find("small"), std::string::npos) << "the file that crosses the limit: " << error;
    EXPECT_NE(error.find("2 GiB"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(mRoot / "big.pak"));
}

TEST_F(PakToolTest, ExtractRefusesNamesOutsideTheFolder)
{
    // "a/../b" would still land inside the folder, but any ".." part is refused.
    for (const char* name : {"..\\escape", "a\\..\\..\\escape", "\\root", "/root", "C:\\x", "a/../b", ".."}) {
        WriteArchive("evil.pak", {{"fine.txt", "ok"}, {name, "bad"}});
        const std::string error = PakTool::ExtractArchive("evil.pak", "out/inner");
        EXPECT_NE(error.find(name), std::string::npos) << name << ": " << error;
        // The good entry comes first in the archive, so the absence of even the outer folder shows
        // that all names are checked before anything is written.
        EXPECT_FALSE(fs::exists(mRoot / "out")) << name << ": nothing is written";
    }
    WriteFile("broken.pak", "not an archive");
    EXPECT_NE(PakTool::ExtractArchive("broken.pak", "out").find("broken.pak"), std::string::npos);
    std::ostringstream listing;
    EXPECT_NE(PakTool::ListArchive("missing.pak", listing).find("missing.pak"), std::string::npos);
}

} // namespace
} // namespace Lume
