/*
 * Checks PakInterface from name folding and mounting to streams, UTF-16 text, searches and the
 * published instance. Tests write small archives and loose files into a temporary folder, mount
 * the archives with AddPakFile and open names through the members or the pak_ functions. A handle
 * with a non-null entry reads from an archive, one with a null entry from disk, and many checks
 * rest on that difference. The first PakInterface alive is the one GetPakInterface returns, so
 * tests of the free functions depend on when an instance is built and destroyed.
 */
#include "resources/PakInterface.h"

#include "PakTestFiles.h"
#include "common/Format.h"
#include "common/Log.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <thread>

namespace Lume {
namespace {

using Testing::PakTestEntry;

// unique_ptr calls its deleter only for a non-null pointer, so a failed open can be held without a
// check. Handles from FOpen and from pak_fopen are both closed this way.
struct PakFileCloser {
    void operator()(PakFile* file) const { pak_fclose(file); }
};
using PakFilePtr = std::unique_ptr<PakFile, PakFileCloser>;

// ---------------------------------------------------------------- names

TEST(PakNormalizeName, FoldsSeparatorsCaseAndParentFolders)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Data\\x.png", "DATA\\X.PNG"},
        {"data/X.PNG", "DATA\\X.PNG"},
        {".\\data\\\\x.png", "DATA\\X.PNG"},
        {"./data/x.png", ".\\DATA\\X.PNG"},
        {"A\\B\\..\\C", "A\\C"},
        {"A\\..\\B", "B"},
        {"..\\A", "..\\A"},
        {"../2dGame/data/Game/Entrance/Particles/sign_sparkle.psi",
         "..\\2DGAME\\DATA\\GAME\\ENTRANCE\\PARTICLES\\SIGN_SPARKLE.PSI"},
        {"properties/default.xml", "PROPERTIES\\DEFAULT.XML"},
        {"a\\.\\b", "A\\.\\B"},
        {"A\\B\\..\\\\C", "A\\C"},
        // ".." never removes a ".." or climbs above the start.
        {"..\\..\\A", "..\\..\\A"},
        {"A\\..\\..\\B", "..\\B"},
        // Only a whole ".." component climbs.
        {"A\\..x", "A\\..X"},
        {"A\\B\\..", "A\\"},
        {"D:\\elsewhere\\x", "D:\\ELSEWHERE\\X"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PakInterface::NormalizeName(c.name), c.expected) << c.name;
}

class PakNormalizeInFolder : public Testing::TempFolderTest {};

TEST_F(PakNormalizeInFolder, AbsoluteNamesUnderTheCurrentFolderBecomeRelative)
{
    const std::string current = Platform::CurrentFolder();
    EXPECT_EQ(PakInterface::NormalizeName(current + "/properties/default.xml"), "PROPERTIES\\DEFAULT.XML");
    // The folder prefix must be recognised whatever its case, because keys are upper case and
    // callers may pass a name that was already folded.
    std::string otherCase = current;
    std::transform(otherCase.begin(), otherCase.end(), otherCase.begin(), ::toupper);
    EXPECT_EQ(PakInterface::NormalizeName(otherCase + "\\properties\\default.xml"),
              "PROPERTIES\\DEFAULT.XML");
    // A folder that merely begins with the same letters is not under it.
    EXPECT_EQ(PakInterface::NormalizeName(current + "x/a"), PakInterface::NormalizeName(current) + "X\\A");
    // An absolute name outside the current folder is only folded, and keeps its leading separator.
    EXPECT_EQ(PakInterface::NormalizeName("/elsewhere/x"), "\\ELSEWHERE\\X");
}

// ---------------------------------------------------------------- mounting

class PakMountTest : public Testing::TempFolderTest {
protected:
    // A name that opens from disk gives a handle as well, so the entry pointer has to be tested,
    // not just the handle.
    bool IsArchived(const std::string& name)
    {
        PakFilePtr file(mPak.FOpen(name, "rb"));
        return file && file->entry;
    }
    // Reads at most 4096 bytes in one call, so it suits short content only. With an element size
    // of 1 the returned count is the byte count. The marker text keeps a missing file apart from
    // an empty one, which gives an empty string.
    std::string ReadAll(const std::string& name)
    {
        PakFilePtr file(mPak.FOpen(name, "rb"));
        if (!file)
            return "<missing>";
        std::string bytes(4096, '\0');
        bytes.resize(mPak.FRead(bytes.data(), 1, bytes.size(), file.get()));
        return bytes;
    }

    PakInterface mPak;
};

TEST_F(PakMountTest, EntriesAreFoundUnderPrefixIgnoringCase)
{
    WriteArchive("Props.pak", {{"default.xml", "<x/>"}, {"Localized\\Common.xml", "text"}, {"empty", ""}});
    // The prefix is joined to each entry name as it stands, so it must bring its own separator.
    // The bare entry name is then no longer a key, as the last check shows.
    ASSERT_TRUE(mPak.AddPakFile("Props.pak", "properties\\"));
    EXPECT_EQ(ReadAll("properties\\default.xml"), "<x/>");
    EXPECT_EQ(ReadAll("PROPERTIES/localized/common.XML"), "text");
    EXPECT_EQ(ReadAll("./properties/empty"), "<missing>") << "a leading ./ stays part of the key";
    EXPECT_EQ(ReadAll("properties\\empty"), "");
    EXPECT_FALSE(IsArchived("default.xml"));
}

TEST_F(PakMountTest, TheLaterArchiveWins)
{
    WriteArchive("first.pak", {{"a.txt", "first"}, {"only-first", "1"}});
    WriteArchive("second.pak", {{"A.TXT", "second"}});
    // The prefixes differ in case, and so do the entry names, yet both fold to P\A.TXT. Only that
    // key is replaced; the other entry of the first archive stays reachable.
    ASSERT_TRUE(mPak.AddPakFile("first.pak", "p\\"));
    ASSERT_TRUE(mPak.AddPakFile("second.pak", "P\\"));
    EXPECT_EQ(ReadAll("p\\a.txt"), "second");
    EXPECT_EQ(ReadAll("p\\only-first"), "1");
}

// A song streams from its entry on the mixing thread while the main thread may
// mount an archive that replaces it: the open handle reads on from the bytes it
// opened, and only a new open sees the replacement.
TEST_F(PakMountTest, AnOpenEntryReplacedByALaterArchiveReadsOnFromItsOwnBytes)
{
    WriteArchive("long.pak", {{"x", "0123456789"}});
    WriteArchive("short.pak", {{"x", "ab"}});
    ASSERT_TRUE(mPak.AddPakFile("long.pak", ""));
    PakFilePtr file(mPak.FOpen("x", "rb"));
    ASSERT_TRUE(file && file->entry);
    // Position 8 is valid in the 10-byte entry but lies beyond the 2-byte replacement. Reading 89
    // and then reaching the end shows that the handle kept both its data and its length.
    mPak.FSeek(file.get(), 8, SEEK_SET);
    ASSERT_TRUE(mPak.AddPakFile("short.pak", ""));
    char buffer[16] = {};
    EXPECT_EQ(mPak.FRead(buffer, 1, sizeof buffer, file.get()), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_TRUE(mPak.FEof(file.get()));
    EXPECT_EQ(ReadAll("x"), "ab");

    // The same while the handle is read on another thread, mount after mount.
    std::string song(20000, '\0');
    // The pattern repeats every 23 bytes and reads take 64, so a block fetched from the wrong
    // place would not match.
    for (size_t i = 0; i < song.size(); ++i)
        song[i] = char('a' + i % 23);
    WriteArchive("song.pak", {{"music\\song.ogg", song}});
    for (int i = 0; i < 8; ++i)
        WriteArchive("patch" + std::to_string(i) + ".pak", {{"music\\song.ogg", std::string(10 + i, 'z')}});
    ASSERT_TRUE(mPak.AddPakFile("song.pak", ""));
    PakFilePtr stream(mPak.FOpen("music\\song.ogg", "rb"));
    ASSERT_TRUE(stream && stream->entry);
    // The flag is the only variable both threads touch while the mixer runs. The stream and the
    // heard text belong to the mixer until join, after which the main thread may look at them.
    std::atomic<bool> mounted{false};
    std::string heard;
    std::thread mixer([&] {
        char block[64];
        for (;;) {
            const size_t got = mPak.FRead(block, 1, sizeof block, stream.get());
            heard.append(block, got);
            // At the end of the song the loop either stops, if the mounts are done, or rewinds and
            // starts an empty record. What remains in heard is therefore always one whole pass,
            // which can be compared with the song directly.
            if (got == 0) {
                if (mounted)
                    break;
                mPak.FSeek(stream.get(), 0, SEEK_SET);
                heard.clear();
            }
        }
    });
    // EXPECT is needed here: a failing ASSERT would return while the thread is still joinable, and
    // destroying such a thread ends the program.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(mPak.AddPakFile("patch" + std::to_string(i) + ".pak", ""));
    // Set after the last mount, so the mixer keeps reading for as long as archives are being
    // added. The last patch has 10 + 7 = 17 bytes, the length a fresh open must see below.
    mounted = true;
    mixer.join();
    EXPECT_EQ(heard, song);
    EXPECT_EQ(ReadAll("music\\song.ogg"), std::string(17, 'z'));
}

// The music player decodes its song on the mixing thread while the main loop
// reads other entries of the same archive.
TEST_F(PakMountTest, HandlesAreReadOnDifferentThreadsAtOnce)
{
    std::string first(5000, '\0');
    std::string second(5000, '\0');
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = char('a' + i % 26);
        second[i] = char('0' + i % 10);
    }
    WriteArchive("both.pak", {{"first", first}, {"second", second}});
    ASSERT_TRUE(mPak.AddPakFile("both.pak", ""));
    // Runs on both threads, each with its own handle, buffer and counter, so the interface and its
    // archive are all they share. Failures are counted and left for the main thread to judge after
    // the join.
    const auto readMany = [this](const char* name, const std::string* expected, int* mismatches) {
        PakFilePtr file(mPak.FOpen(name, "rb"));
        std::string bytes(expected->size(), '\0');
        // Each round rewinds and reads 5000 bytes in pieces of 97: 51 full ones and a last one of
        // 53. A round adds at most one mismatch, for a short read, wrong bytes or a position that
        // disagrees with the count.
        for (int round = 0; round < 200; ++round) {
            mPak.FSeek(file.get(), 0, SEEK_SET);
            size_t got = 0;
            while (got < bytes.size()) {
                const size_t step =
                    mPak.FRead(bytes.data() + got, 1, std::min<size_t>(97, bytes.size() - got), file.get());
                // A read of nothing ends the round; without this a failing read would loop for
                // ever.
                if (step == 0)
                    break;
                got += step;
            }
            *mismatches +=
                got != bytes.size() || bytes != *expected || mPak.FTell(file.get()) != int32_t(got);
        }
    };
    int firstMismatches = 0;
    int secondMismatches = 0;
    std::thread other(readMany, "first", &first, &firstMismatches);
    readMany("second", &second, &secondMismatches);
    other.join();
    EXPECT_EQ(firstMismatches, 0);
    EXPECT_EQ(secondMismatches, 0);
}

TEST_F(PakMountTest, AnySingleByteScrambleMounts)
{
    // AddPakFile is not told the key, so it must work for whichever byte the archive was written
    // with. A fresh interface per key keeps the entry of the previous round from answering.
    for (const uint8_t key : {uint8_t(0x00), uint8_t(0x5A), PakObfuscationKey, uint8_t(0xFF)}) {
        PakInterface pak;
        WriteArchive("k.pak", {{"x", "payload"}}, key);
        ASSERT_TRUE(pak.AddPakFile("k.pak", "")) << int(key);
        PakFilePtr file(pak.FOpen("x", "r"));
        ASSERT_TRUE(file && file->entry);
        // The buffer is zeroed and longer than the 7 bytes read, so the text is terminated for the
        // string comparison.
        char bytes[16] = {};
        EXPECT_EQ(pak.FRead(bytes, 1, sizeof bytes, file.get()), 7u);
        EXPECT_STREQ(bytes, "payload");
    }
}

TEST_F(PakMountTest, TheArchiveItselfReadsUnscrambled)
{
    WriteArchive("Self.pak", {{"x", "abc"}});
    ASSERT_TRUE(mPak.AddPakFile("Self.pak", "d\\"));
    // The archive is registered under its own file name without the mount prefix, which applies to
    // its entries alone.
    const std::string whole = ReadAll("self.pak");
    ASSERT_EQ(whole.size(), ReadFile("Self.pak").size());
    // The explicit length of 8 keeps the four zero bytes; without it the string would stop at the
    // first of them.
    EXPECT_EQ(whole.substr(0, 8), std::string("\xC0\x4A\xC0\xBA\0\0\0\0", 8));
    EXPECT_EQ(whole.substr(whole.size() - 3), "abc");
}

TEST_F(PakMountTest, DamagedArchivesRegisterNothing)
{
    const std::string good = Testing::PakArchiveBytes({{"entry.bin", "0123456789"}, {"other", "x"}});
    // The sum is 19, the offset of the first entry's size field: entry.bin has 9 characters.
    const size_t firstSize = 8 + 2 + 9; // header, flags and length, name
    // Overwrites four bytes in little-endian order, scrambled with the same key as the rest, so
    // the reader meets the chosen number and not a broken scramble.
    auto withWord = [&](size_t offset, uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char(uint8_t(value >> (8 * i)) ^ PakObfuscationKey);
        return bytes;
    };
    // Damage inside an entry must be reported with that entry's name. Where none is expected the
    // string is empty, and searching for an empty string always succeeds. Removing the last byte
    // hits the data of the second entry, while the cut at 13 leaves three letters of the first
    // name.
    const struct {
        const char* what;
        std::string bytes;
        const char* entryNamed;
    } cases[] = {
        {"wrong magic", withWord(0, 0xBAC04AC1), ""},
        {"wrong version", withWord(4, 1), ""},
        {"negative size", withWord(firstSize, 0xFFFFFFFF), "entry.bin"},
        {"size past the end", withWord(firstSize, 0x7FFFFFF0), "entry.bin"},
        {"data cut short", good.substr(0, good.size() - 1), "other"},
        {"directory cut inside a record", good.substr(0, 8 + 5), ""},
        {"shorter than the header", good.substr(0, 6), ""},
        {"empty", "", ""},
    };
    std::vector<std::string> lines;
    SetLogHandler([&](const char* format, va_list args) { lines.push_back(VFormatString(format, args)); });
    for (const auto& c : cases) {
        lines.clear();
        PakInterface pak;
        WriteFile("bad.pak", c.bytes);
        EXPECT_FALSE(pak.AddPakFile("bad.pak", "")) << c.what;
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find("bad.pak"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.entryNamed), std::string::npos) << lines[0];
        // No entry may survive a failed mount, not even a sound one that precedes the damage, as
        // when only the second entry's data is short.
        PakFilePtr entry(pak.FOpen("entry.bin", "rb"));
        EXPECT_EQ(entry, nullptr) << c.what;
        // The damaged archive can still be opened as an ordinary disk file, which is why the
        // handle must exist while its entry is null.
        PakFilePtr self(pak.FOpen("bad.pak", "rb"));
        ASSERT_NE(self, nullptr) << c.what;
        EXPECT_EQ(self->entry, nullptr) << c.what << ": the archive's own entry must not stay registered";
    }
    lines.clear();
    EXPECT_FALSE(mPak.AddPakFile("missing.pak", ""));
    EXPECT_TRUE(lines.empty()) << "a missing archive is not reported";
    // The handler refers to a local vector, so it has to go before the test returns.
    SetLogHandler(nullptr);
}

TEST_F(PakMountTest, ADirectoryEndingWithTheFileIsComplete)
{
    // No end flags: the directory ends with the file, and only empty entries fit.
    std::string bytes = Testing::PakArchiveBytes({{"empty", ""}});
    // An empty entry adds no data after the directory, so the last byte of this archive is the end
    // flag itself.
    bytes.pop_back();
    WriteFile("open.pak", bytes);
    ASSERT_TRUE(mPak.AddPakFile("open.pak", ""));
    EXPECT_TRUE(IsArchived("empty"));
}

// ---------------------------------------------------------------- streams

class PakStreamTest : public Testing::TempFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the archive and the loose file are written into the
        // folder it prepares. The loose file has the same ten bytes as the archived one, so both
        // kinds of handle can be held to the same numbers.
        Testing::TempFolderTest::SetUp();
        WriteArchive("s.pak",
                     {{"ten", "0123456789"}, {"crcr", "\r\r"}, {"a-cr-b", "a\rb"}, {"lines", "ab\r\nc"}});
        ASSERT_TRUE(mPak.AddPakFile("s.pak", ""));
        WriteFile("loose-ten", "0123456789");
    }
    PakFilePtr Open(const std::string& name, const char* mode = "rb")
    {
        PakFilePtr file(pak_fopen(name, mode));
        // A failed ASSERT can't be used in a function that returns a value, so the failure is
        // recorded and the null handle is still returned.
        EXPECT_NE(file, nullptr) << name;
        return file;
    }

    // While a test runs this is the published instance, so names opened with pak_fopen can find
    // the entries mounted here.
    PakInterface mPak;
};

TEST_F(PakStreamTest, SeekClampsAndCountsBackFromTheEnd)
{
    // A SEEK_END offset is subtracted from the size: 3 gives 10 - 3 = 7, and -3 gives 13, clamped
    // to 10. An unknown origin leaves the position alone and still returns 0. The LONG_MIN and
    // LONG_MAX rows would overflow if the sum were formed before clamping.
    const struct {
        int32_t from;
        long offset;
        int origin;
        int32_t expected;
    } cases[] = {
        {0, 3, SEEK_END, 7},         {0, -3, SEEK_END, 10},
        {0, 20, SEEK_SET, 10},       {2, -5, SEEK_CUR, 0},
        {4, 3, SEEK_CUR, 7},         {0, -1, SEEK_SET, 0},
        {0, 11, SEEK_END, 0},        {5, 0, 7, 5},
        {5, LONG_MIN, SEEK_END, 10}, {5, LONG_MAX, SEEK_CUR, 10},
        {5, LONG_MIN, SEEK_CUR, 0},
    };
    for (const char* name : {"ten", "loose-ten"}) {
        PakFilePtr file = Open(name);
        ASSERT_EQ(file->entry != nullptr, std::string(name) == "ten");
        for (const auto& c : cases) {
            if (!file->entry && c.origin != SEEK_END)
                continue; // Plain files keep the C rules apart from origin 2.
            ASSERT_EQ(pak_fseek(file.get(), c.from, SEEK_SET), 0);
            EXPECT_EQ(pak_fseek(file.get(), c.offset, c.origin), 0);
            EXPECT_EQ(pak_ftell(file.get()), c.expected)
                << name << ": from " << c.from << " offset " << c.offset << " origin " << c.origin;
        }
    }
}

TEST_F(PakStreamTest, ReadCountsWholeElementsOnly)
{
    PakFilePtr file = Open("ten");
    pak_fseek(file.get(), 8, SEEK_SET);
    char buffer[12] = "xxxxxxxxxxx";
    // Two bytes remain, too few for one element of 4, so the count is 0. They are copied all the
    // same and the position moves to the end; the x after them shows that nothing further was
    // written.
    EXPECT_EQ(pak_fread(buffer, 4, 3, file.get()), 0u);
    EXPECT_EQ(std::string(buffer, 3), "89x");
    EXPECT_EQ(pak_ftell(file.get()), 10);
    EXPECT_EQ(pak_fread(buffer, 0, 3, file.get()), 0u);

    pak_fseek(file.get(), 0, SEEK_SET);
    EXPECT_EQ(pak_fread(buffer, 2, 2, file.get()), 2u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(pak_fread(buffer, 4, 1, file.get()), 1u);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(pak_fgetc(file.get()), '8');
    EXPECT_FALSE(pak_feof(file.get()));
    EXPECT_EQ(pak_fgetc(file.get()), '9');
    EXPECT_TRUE(pak_feof(file.get())) << "true right after the last byte";
    EXPECT_EQ(pak_fgetc(file.get()), EOF);
}

TEST_F(PakStreamTest, CharacterReadsDropCarriageReturns)
{
    PakFilePtr crcr = Open("crcr");
    // Both bytes are skipped within one call, which then finds the end; the caller never sees a
    // carriage return.
    EXPECT_EQ(pak_fgetc(crcr.get()), EOF);

    PakFilePtr mixed = Open("a-cr-b");
    EXPECT_EQ(pak_fgetc(mixed.get()), 'a');
    EXPECT_EQ(pak_fgetc(mixed.get()), 'b');
    EXPECT_EQ(pak_fgetc(mixed.get()), EOF);

    PakFilePtr lines = Open("lines");
    char buffer[16];
    // The line feed is kept and the carriage return dropped. A last line without a line feed is
    // still returned, and null comes only when nothing is left to read.
    ASSERT_NE(mPak.FGetS(buffer, sizeof buffer, lines.get()), nullptr);
    EXPECT_STREQ(buffer, "ab\n");
    ASSERT_NE(mPak.FGetS(buffer, sizeof buffer, lines.get()), nullptr);
    EXPECT_STREQ(buffer, "c");
    EXPECT_EQ(mPak.FGetS(buffer, sizeof buffer, lines.get()), nullptr);

    PakFilePtr shortBuffer = Open("ten");
    // The limit includes the terminator, so a size of 4 takes three characters.
    EXPECT_EQ(mPak.FGetS(buffer, 4, shortBuffer.get()), buffer);
    EXPECT_STREQ(buffer, "012");
}

TEST_F(PakStreamTest, UnGetCStepsBackWithoutChangingTheEntry)
{
    PakFilePtr file = Open("ten");
    // At the start there is nothing to step back over: the character is returned but the position
    // stays 0. From 5 it moves to 4, and the next read gives the entry's own 4, not the x passed
    // in.
    EXPECT_EQ(mPak.UnGetC('x', file.get()), 'x');
    EXPECT_EQ(pak_ftell(file.get()), 0);
    pak_fseek(file.get(), 5, SEEK_SET);
    EXPECT_EQ(mPak.UnGetC('x', file.get()), 'x');
    EXPECT_EQ(pak_fgetc(file.get()), '4');
}

TEST_F(PakStreamTest, ModesOtherThanReadingGoToDisk)
{
    // The mode letters are matched without regard to case, and text or binary makes no difference
    // to the choice of the archive.
    for (const char* mode : {"r", "RB", "rT"}) {
        PakFilePtr file = Open("TEN", mode);
        EXPECT_NE(file->entry, nullptr) << mode;
    }
    {
        // Writing bypasses the archive although it holds an entry of this name, and creates a new
        // file in the folder. The read modes are tried before this, while the name exists in the
        // archive alone.
        PakFilePtr file = Open("ten", "wb");
        ASSERT_EQ(file->entry, nullptr);
        EXPECT_NE(file->stream, nullptr);
    }
    EXPECT_TRUE(std::filesystem::exists(mRoot / "ten"));
    EXPECT_EQ(pak_fopen("not-anywhere", "rb"), nullptr);
}

TEST_F(PakStreamTest, LooseFilesAreFoundIgnoringCase)
{
    WriteFile("Sub Folder/Mixed.Txt", "hello");
    PakFilePtr file = Open("sub folder\\MIXED.TXT");
    char buffer[8] = {};
    EXPECT_EQ(pak_fread(buffer, 1, 5, file.get()), 5u);
    EXPECT_STREQ(buffer, "hello");
}

// ---------------------------------------------------------------- UTF-16

class PakUtf16Test : public Testing::TempFolderTest {
protected:
    // Writes code units as bytes in the chosen order: FEFF becomes FE FF when big-endian and FF FE
    // when little-endian, which is how a reader can tell the two apart.
    static std::string Units(std::initializer_list<uint16_t> units, bool bigEndian)
    {
        std::string bytes;
        for (const uint16_t unit : units) {
            const char low = char(unit & 0xFF);
            const char high = char(unit >> 8);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    }
    // The value FFFF serves as the end mark, so a file that contained that unit would appear to
    // stop there.
    static std::vector<wchar_t> ReadAll(PakFile* file)
    {
        std::vector<wchar_t> read;
        for (wchar_t c = pak_fgetwc(file); c != 0xFFFF; c = pak_fgetwc(file))
            read.push_back(c);
        return read;
    }
};

TEST_F(PakUtf16Test, ByteOrderIsChosenPerFile)
{
    PakInterface pak;
    WriteArchive("u.pak", {{"le", Units({0xFEFF, 'A', 'B'}, false)},
                           {"be", Units({0xFEFF, 'C', 'D'}, true)},
                           {"plain", Units({'E'}, false)}});
    ASSERT_TRUE(pak.AddPakFile("u.pak", ""));
    PakFilePtr le(pak_fopen("le", "rb"));
    PakFilePtr be(pak_fopen("be", "rb"));
    // Reads alternate between the two files on purpose: a byte order kept in one shared place
    // would be wrong for one of them. The signature is consumed and not returned, and a file
    // without one is read as little-endian.
    EXPECT_EQ(pak_fgetwc(le.get()), L'A');
    EXPECT_EQ(pak_fgetwc(be.get()), L'C');
    EXPECT_EQ(pak_fgetwc(le.get()), L'B');
    EXPECT_EQ(pak_fgetwc(be.get()), L'D');
    EXPECT_EQ(pak_fgetwc(le.get()), wchar_t(0xFFFF));
    PakFilePtr plain(pak_fopen("plain", "rb"));
    EXPECT_EQ(pak_fgetwc(plain.get()), L'E');
}

TEST_F(PakUtf16Test, SurrogatesAndSpecialUnits)
{
    // A pair is combined as 10000 + (3D << 10) + 200 = 1F600, in hexadecimal. A lone trail unit
    // passes through unchanged, but a lead without its trail ends the reading, even with more text
    // behind it. So does a single leftover byte.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<wchar_t> expected;
    } cases[] = {
        {"pair", Units({0xD83D, 0xDE00, 'x'}, false), {wchar_t(0x1F600), L'x'}},
        {"pair, big-endian", Units({0xFEFF, 0xD83D, 0xDE00}, true), {wchar_t(0x1F600)}},
        {"near the surrogates",
         Units({0xFFFD, 0xF800, 0xDC00}, false),
         {wchar_t(0xFFFD), wchar_t(0xF800), wchar_t(0xDC00)}},
        {"lead at the end", Units({'a', 0xD800}, false), {L'a'}},
        {"lead without trail", Units({0xD800, 'b', 'c'}, false), {}},
        {"odd byte left", Units({'a'}, false) + "z", {L'a'}},
        {"signature only at the start", Units({'a', 0xFEFF}, false), {L'a', wchar_t(0xFEFF)}},
    };
    for (const bool withInstance : {true, false}) {
        std::unique_ptr<PakInterface> pak = withInstance ? std::make_unique<PakInterface>() : nullptr;
        for (const auto& c : cases) {
            // Both files are rewritten for every case. The interface lives through all of them, so
            // the archive is mounted again each time and its newest entry replaces the earlier
            // one.
            WriteFile("loose.txt", c.bytes);
            WriteArchive("u.pak", {{"archived.txt", c.bytes}});
            if (pak) {
                ASSERT_TRUE(pak->AddPakFile("u.pak", ""));
            }
            for (const char* name : {"loose.txt", "archived.txt"}) {
                // Without an instance there is no archive to search, so only the loose file is
                // read.
                if (!pak && std::string(name) == "archived.txt")
                    continue;
                PakFilePtr file(pak_fopen(name, "rb"));
                ASSERT_NE(file, nullptr);
                EXPECT_EQ(ReadAll(file.get()), c.expected) << c.what << " in " << name;
            }
        }
    }
}

// ---------------------------------------------------------------- search

class PakSearchTest : public Testing::TempFolderTest {
protected:
    void SetUp() override
    {
        Testing::TempFolderTest::SetUp();
        WriteArchive(
            "Properties.pak",
            {{"default.xml", "12345"}, {"Localized\\Common.xml", "1"}, {"notes.txt", "1"}, {"B.XML", "1"}});
        ASSERT_TRUE(mPak.AddPakFile("Properties.pak", "properties\\"));
        // The archive prefix and a real folder share one name, so a search must merge both.
        // Writing a file inside Folder.xml makes that name a directory that also matches *.xml.
        WriteFile("properties/disk.xml", "on disk");
        WriteFile("properties/Folder.xml/inside", "");
    }
    std::vector<std::string> FindAll(const std::string& pattern,
                                     std::vector<PakFindRecord>* records = nullptr)
    {
        std::vector<std::string> names;
        PakFindRecord record;
        PakFindData* search = mPak.FindFirstFile(pattern, &record);
        if (!search)
            return names;
        // FindFirstFile has already filled the record, so it is stored before the next one is
        // asked for. A null search means no match and needs no closing.
        do {
            names.push_back(record.name);
            if (records)
                records->push_back(record);
        } while (mPak.FindNextFile(search, &record));
        EXPECT_TRUE(mPak.FindClose(search));
        return names;
    }

    PakInterface mPak;
};

TEST_F(PakSearchTest, ArchiveEntriesInKeyOrderThenDiskFiles)
{
    std::vector<PakFindRecord> records;
    // Archive entries are ordered by their full upper-case key, so Localized\Common.xml follows
    // default.xml although only its last part is reported. The wildcard crosses folder separators
    // for entries, but not on disk, where inside Folder.xml nothing is listed.
    EXPECT_EQ(FindAll("properties/*.xml", &records),
              (std::vector<std::string>{"B.XML", "default.xml", "Common.xml", "Folder.xml", "disk.xml"}));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].sizeLow, 5u);
    EXPECT_EQ(records[1].lastWriteTime.low, 0x11223344u);
    EXPECT_EQ(records[1].creationTime.high, 0x01D00000u);
    EXPECT_EQ(records[1].attributes, 0u);
    EXPECT_EQ(records[3].attributes, PakAttributeDirectory);
    EXPECT_EQ(records[4].sizeLow, 7u);
    EXPECT_EQ(records[4].attributes, PakAttributeNormal);
}

TEST_F(PakSearchTest, PatternForms)
{
    // Properties.pak appears twice for the bare star: once as the entry the archive registers for
    // itself, once as the file on disk. A pattern without a star finds disk files only, so
    // default.xml, which exists just in the archive, gives nothing.
    const struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"*",
         {"Properties.pak", "B.XML", "default.xml", "Common.xml", "notes.txt", "Properties.pak",
          "properties"}},
        {"properties\\*.*", {"B.XML", "default.xml", "Common.xml", "notes.txt", "Folder.xml", "disk.xml"}},
        {"PROPERTIES\\*.XML", {"B.XML", "default.xml", "Common.xml", "Folder.xml", "disk.xml"}},
        {"properties\\localized\\*", {"Common.xml"}},
        {"properties\\d*", {"default.xml", "disk.xml"}},
        {"properties\\default.xml", {}},
        {"properties\\disk.xml", {"disk.xml"}},
        {"properties\\d?sk.XML", {"disk.xml"}},
        {"nowhere\\*", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAll(c.pattern), c.expected) << c.pattern;
}

TEST_F(PakSearchTest, DirectoryAttributeWhenTheSuffixSpansAFolder)
{
    std::vector<PakFindRecord> records;
    EXPECT_EQ(FindAll("properties\\*\\common.xml", &records), std::vector<std::string>{"Common.xml"});
    ASSERT_EQ(records.size(), 1u);
    // The text after the star contains a separator here, and the entry is then marked as a
    // directory. The same entry found through *.xml has no such mark.
    EXPECT_EQ(records[0].attributes, PakAttributeDirectory);
}

// ---------------------------------------------------------------- instance

class PakInstanceTest : public Testing::TempFolderTest {};

TEST_F(PakInstanceTest, PublishedFromConstructionToDestruction)
{
    EXPECT_EQ(GetPakInterface(), nullptr);
    {
        PakInterface first;
        EXPECT_EQ(GetPakInterface(), &first);
        {
            PakInterface second;
            // The second instance neither takes over when it is built nor clears the pointer when
            // it goes; only the end of the first one does that.
            EXPECT_EQ(GetPakInterface(), &first) << "only the first instance is published";
        }
        EXPECT_EQ(GetPakInterface(), &first);
    }
    EXPECT_EQ(GetPakInterface(), nullptr);
}

TEST_F(PakInstanceTest, WrappersWithoutAnInstanceUseTheDisk)
{
    WriteFile("Data/Loose.bin", "0123456789");
    ASSERT_EQ(GetPakInterface(), nullptr);
    PakFilePtr file(pak_fopen("data\\loose.bin", "rb"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->entry, nullptr);
    // Even without an instance the offset counts back from the end, so 3 leads to 10 - 3 = 7 and
    // the last three bytes follow.
    EXPECT_EQ(pak_fseek(file.get(), 3, SEEK_END), 0);
    EXPECT_EQ(pak_ftell(file.get()), 7);
    char buffer[4] = {};
    EXPECT_EQ(pak_fread(buffer, 1, 3, file.get()), 3u);
    EXPECT_STREQ(buffer, "789");
    // The read past the end comes before the end check, because a C stream reports its end only
    // once a read has failed.
    EXPECT_EQ(pak_fgetc(file.get()), EOF);
    EXPECT_TRUE(pak_feof(file.get()));
    // release gives up ownership, so the handle is closed once, here, where the result can be
    // checked.
    EXPECT_EQ(pak_fclose(file.release()), 0);
    EXPECT_EQ(pak_fopen("missing", "rb"), nullptr);
}

} // namespace
} // namespace Lume
