/*
 * Tests the settings store, a tree of keys with typed values, in its memory and file forms.
 * Behaviour the two share runs as a parameterised suite, where the file store is reopened so that
 * values have to come back from disk; the file store's own tests cover permissions, damaged files,
 * failed saves and batching. The fixture points XDG_CONFIG_HOME at a temporary folder and collects
 * log lines, so a store has to be made inside a test body to use that folder. Many checks rest on
 * the exact number of log lines, so tests that provoke several problems clear the log between
 * them.
 */
#include "platform/SettingsStore.h"

#include "platform/Log.h"
#include "common/TempFolder.h"
#include "platform/FileContent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace Lume::Platform {
namespace {

using Testing::FileContent;
using Testing::TempFolder;

// Takes the length from the view, so zero bytes inside the text are kept.
std::vector<uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Every test gets its own $XDG_CONFIG_HOME and collects the log lines.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture() : mHome("settings")
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copies the old value before setenv, which may invalidate the pointer getenv returned.
        mOldHome = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", mHome.Path().c_str(), 1);
        // The sink captures this fixture, so the destructor has to put the old sink back before
        // mLog goes away.
        mOldSink = SetLogSink([this](std::string_view line) { mLog.emplace_back(line); });
    }
    ~SettingsFixture() override
    {
        SetLogSink(mOldSink);
        if (mOldHome)
            setenv("XDG_CONFIG_HOME", mOldHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // Each level of the key path becomes a folder below the config home, so "Maker\Product" ends
    // in Maker/Product/settings.conf.
    fs::path SettingsFile() const { return mHome.Path() / "Maker" / "Product" / "settings.conf"; }

    TempFolder mHome;
    std::vector<std::string> mLog;

private:
    // Empty when the variable was not set at all, which differs from being set to empty text; the
    // destructor then unsets it rather than leaving an empty value behind.
    std::optional<std::string> mOldHome;
    LogSink mOldSink;
};

// The shared behaviour runs against both stores. For the file store, "reopen"
// makes a fresh store on the same file, so values must survive on disk.
struct StoreKind {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores,
    // as GoogleTest demands.
    const char* name;
    std::function<std::unique_ptr<SettingsStore>(std::string_view keyPath)> make;
};

const StoreKind kStoreKinds[] = {
    {"Memory", [](std::string_view key) { return std::make_unique<MemorySettingsStore>(key); }},
    {"File", [](std::string_view key) { return std::make_unique<FileSettingsStore>(key); }},
};

// Takes the parameter through WithParamInterface because SettingsFixture already derives from
// Test; TestWithParam would bring in a second Test base.
class SettingsStoreTest : public SettingsFixture, public ::testing::WithParamInterface<StoreKind> {
protected:
    std::unique_ptr<SettingsStore> Make(std::string_view keyPath = "Maker\\Product")
    {
        return GetParam().make(keyPath);
    }
    // The memory store cannot be reopened; it is read where it was written.
    const SettingsStore& Reopened(std::unique_ptr<SettingsStore>& store)
    {
        // The new store is built before the assignment destroys the old one, so it can only find
        // what each write had already saved. It uses the default key path, so this suits only
        // tests that called Make() without one.
        if (dynamic_cast<FileSettingsStore*>(store.get()))
            store = Make();
        return *store;
    }
};

TEST_P(SettingsStoreTest, EachTypeRoundTrips)
{
    struct Case {
        const char* path;
        SettingValue value;
    };
    // Lays the number out lowest byte first, the order the raw value has: 85 becomes 55 00 00 00
    // in hex and -1 becomes four ff bytes.
    const auto integer = [](uint32_t bits) {
        return SettingValue{SettingType::Integer,
                            {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)}};
    };
    const Case cases[] = {
        {"Plain", {SettingType::Text, Bytes("C:\\Games\\Profile 1")}},
        {"Awkward", {SettingType::Text, Bytes(std::string("quote\" hash# eq= \n\r\t\0\x7f\xc5\x82", 21))}},
        {"Empty text", {SettingType::Text, {}}},
        {"Blob", {SettingType::Binary, {0x00, 0xff, 0x10, 0x7f}}},
        {"EmptyBlob", {SettingType::Binary, {}}},
        {"MusicVolume", integer(85)},
        {"PreferredX", integer(uint32_t(-1))},
        {"Min", integer(0x80000000u)},
        {"Max", integer(0x7fffffffu)},
        {"Sub\\Key\\Odd%name=[x]", {SettingType::Text, Bytes("deep")}},
    };
    auto store = Make();
    // Writes all values before reading any, so a later write that damaged an earlier value would
    // show.
    for (const Case& c : cases)
        ASSERT_TRUE(store->Write(c.path, c.value)) << c.path;
    const SettingsStore& reader = Reopened(store);
    for (const Case& c : cases) {
        SettingValue value;
        ASSERT_TRUE(reader.Read(c.path, value)) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }

    // The typed readers must agree with the raw bytes, including the sign: the bits 0x80000000
    // come back as INT32_MIN.
    int32_t number = 0;
    ASSERT_TRUE(reader.ReadInteger("PreferredX", number));
    EXPECT_EQ(number, -1);
    ASSERT_TRUE(reader.ReadInteger("Min", number));
    EXPECT_EQ(number, INT32_MIN);
    std::string text;
    ASSERT_TRUE(reader.ReadText("Plain", text));
    EXPECT_EQ(text, "C:\\Games\\Profile 1");
    std::vector<uint8_t> data;
    ASSERT_TRUE(reader.ReadData("Blob", data));
    EXPECT_EQ(data, (std::vector<uint8_t>{0x00, 0xff, 0x10, 0x7f}));
}

TEST_P(SettingsStoreTest, TypedReadOfAnotherTypeFailsAndKeepsTheOutput)
{
    auto store = Make();
    ASSERT_TRUE(store->WriteText("Text", "words"));
    // Four bytes, the size of an integer, so ReadInteger below has to refuse it for its type and
    // not for its length.
    ASSERT_TRUE(store->WriteData("Data", {1, 2, 3, 4}));
    ASSERT_TRUE(store->WriteInteger("Number", 7));

    for (const char* path : {"Data", "Number", "Missing"}) {
        // Callers can preset a default and read over it: a failed read leaves the output
        // untouched, whether the value is missing or has another type.
        std::string text = "default";
        EXPECT_FALSE(store->ReadText(path, text)) << path;
        EXPECT_EQ(text, "default");
    }
    for (const char* path : {"Text", "Data", "Missing"}) {
        int32_t number = 42;
        EXPECT_FALSE(store->ReadInteger(path, number)) << path;
        EXPECT_EQ(number, 42);
    }
    for (const char* path : {"Text", "Number", "Missing"}) {
        std::vector<uint8_t> data{9};
        EXPECT_FALSE(store->ReadData(path, data)) << path;
        EXPECT_EQ(data, std::vector<uint8_t>{9});
    }
    // An integer value must be exactly four bytes.
    EXPECT_FALSE(store->Write("Short", {SettingType::Integer, {1, 2}}));
    EXPECT_FALSE(store->Write("Odd", {SettingType(2), {}}));
}

TEST_P(SettingsStoreTest, TextLongerThanTheReadBufferFailsATextRead)
{
    auto store = Make();
    // The limit itself still fits and one byte more does not. Only the text read enforces it: the
    // longer value can be written, and the raw Read at the end returns it.
    ASSERT_TRUE(store->WriteText("Fits", std::string(SettingsStore::kMaxTextBytes, 'a')));
    ASSERT_TRUE(store->WriteText("TooLong", std::string(SettingsStore::kMaxTextBytes + 1, 'a')));
    std::string text = "default";
    EXPECT_TRUE(store->ReadText("Fits", text));
    EXPECT_EQ(text.size(), SettingsStore::kMaxTextBytes);
    text = "default";
    EXPECT_FALSE(store->ReadText("TooLong", text));
    EXPECT_EQ(text, "default");
    SettingValue raw;
    EXPECT_TRUE(store->Read("TooLong", raw));
}

TEST_P(SettingsStoreTest, BackslashesAddressSubKeys)
{
    auto store = Make();
    ASSERT_TRUE(store->WriteInteger("Top", 1));
    ASSERT_TRUE(store->WriteText("Test3D\\RuntimeError", "lost device"));
    ASSERT_TRUE(store->WriteInteger("A\\B\\C", 3));
    ASSERT_TRUE(store->WriteInteger("A\\Other\\D", 4));

    const SettingsStore& reader = Reopened(store);
    int32_t number = 0;
    EXPECT_TRUE(reader.ReadInteger("A\\B\\C", number));
    EXPECT_EQ(number, 3);
    EXPECT_FALSE(reader.ReadInteger("C", number)) << "a sub-key's value is not in the top key";
    EXPECT_FALSE(reader.ReadInteger("A\\C", number));
    EXPECT_TRUE(reader.ReadInteger("a\\b\\c", number)) << "names ignore case";
    std::string text;
    EXPECT_TRUE(reader.ReadText("Test3D\\RuntimeError", text));
    EXPECT_EQ(text, "lost device");

    // SubKeys lists only the direct children and replaces what the vector held. The value "Top" is
    // not listed, and "A" comes before "Test3D" although it was written later.
    std::vector<std::string> names;
    EXPECT_TRUE(reader.SubKeys("", names));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Test3D"}));
    EXPECT_TRUE(reader.SubKeys("A", names));
    EXPECT_EQ(names, (std::vector<std::string>{"B", "Other"}));
    EXPECT_TRUE(reader.SubKeys("A\\B\\", names)) << "a trailing backslash is dropped";
    // An existing key without sub-keys answers true with an empty list, while a missing key
    // answers false; callers can tell the two apart.
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(reader.SubKeys("Missing", names));
}

TEST_P(SettingsStoreTest, EraseRemovesValuesAndEmptyKeys)
{
    auto store = Make();
    ASSERT_TRUE(store->WriteInteger("Is3D", 1));
    ASSERT_TRUE(store->WriteInteger("A\\B\\C", 3));
    EXPECT_TRUE(store->EraseValue("Is3D"));
    EXPECT_FALSE(store->EraseValue("Is3D"));
    EXPECT_FALSE(store->EraseKey("A")) << "a key with sub-keys stays";
    // Erasing a key takes its values along, here C. Its parent A stays as an empty key, even
    // across a reopen.
    EXPECT_TRUE(store->EraseKey("A\\B"));
    EXPECT_FALSE(store->EraseKey("A\\B"));

    const SettingsStore& reader = Reopened(store);
    int32_t number = 0;
    EXPECT_FALSE(reader.ReadInteger("Is3D", number));
    EXPECT_FALSE(reader.ReadInteger("A\\B\\C", number));
    std::vector<std::string> names;
    EXPECT_TRUE(reader.SubKeys("A", names));
    EXPECT_TRUE(names.empty());
}

TEST_P(SettingsStoreTest, EmptyKeyPathDisablesTheStore)
{
    // A trailing backslash is dropped, so "\" comes down to the empty path as well.
    for (const char* keyPath : {"", "\\"}) {
        auto store = Make(keyPath);
        EXPECT_FALSE(store->IsEnabled());
        EXPECT_FALSE(store->WriteInteger("InProgress", 1));
        int32_t number = 0;
        EXPECT_FALSE(store->ReadInteger("InProgress", number));
        EXPECT_FALSE(store->EraseValue("InProgress"));
        std::vector<std::string> names;
        EXPECT_FALSE(store->SubKeys("", names));
    }
    // A disabled store leaves no trace: no file or folder, and no log line either, as an empty
    // path is not reported as an error.
    EXPECT_TRUE(fs::is_empty(mHome.Path()));
    EXPECT_TRUE(mLog.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreTest, ::testing::ValuesIn(kStoreKinds),
                         [](const auto& info) { return std::string(info.param.name); });

using FileSettingsStoreTest = SettingsFixture;

TEST_F(FileSettingsStoreTest, FileIsPrivateAndBelowTheConfigHome)
{
    // Ends in a backslash on purpose: the path must come out the same as without it.
    FileSettingsStore store("Maker\\Product\\");
    EXPECT_EQ(store.Path(), SettingsFile().string());
    EXPECT_FALSE(fs::exists(SettingsFile())) << "reading alone writes nothing";
    ASSERT_TRUE(store.WriteInteger("MusicVolume", 85));
    // Masking with perms::all drops the file type and compares every permission bit, so any access
    // for group or others fails the test: 0600 for the file and 0700 for its folder.
    EXPECT_EQ(fs::status(SettingsFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(SettingsFile().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(FileContent(SettingsFile()).find("MusicVolume = int32 85"), std::string::npos) << FileContent(SettingsFile());
}

TEST_F(FileSettingsStoreTest, KeyLevelsThatCannotBeFoldersDisableTheStore)
{
    // Levels that are dots or hold a slash would name another folder than the key says. Unlike an
    // empty path, each is logged once, hence four lines; the refused write adds none.
    for (const char* keyPath : {"Maker\\..", "..\\Product", "Maker/Product", "."}) {
        FileSettingsStore store(keyPath);
        EXPECT_FALSE(store.IsEnabled()) << keyPath;
        EXPECT_FALSE(store.WriteInteger("Muted", 0)) << keyPath;
    }
    EXPECT_TRUE(fs::is_empty(mHome.Path()));
    EXPECT_EQ(mLog.size(), 4u);
}

TEST_F(FileSettingsStoreTest, UnparseableFileIsMovedAsideAndTheStoreStartsEmpty)
{
    struct Case {
        const char* content;
        int line;
        // Only a piece of the message, looked up in the log line, so the wording around it is free
        // to change.
        const char* problem;
    };
    // A single bad line condemns the whole file. 4294967296 is 2^32, one more than 32 bits can
    // hold, and names that differ only in case, such as [A] and [a], count as the same.
    const Case cases[] = {
        {"MusicVolume = int32 85\n", 1, "before the first [key]"},
        {"[]\nMusicVolume = int32 eighty\n", 2, "not a 32-bit number"},
        {"[]\nBig = int32 4294967296\n", 2, "not a 32-bit number"},
        {"# comment\n\n[]\nText = text \"open\n", 4, "double quotes"},
        {"[]\nText = text \"a\"b\"\n", 2, "must be escaped"},
        {"[]\nText = text \"\\q\"\n", 2, "unknown escape"},
        {"[]\nText = text \"\\x4\"\n", 2, "two hex digits"},
        {"[]\nBlob = binary abc\n", 2, "odd number"},
        {"[]\nBlob = binary zz\n", 2, "not a hex digit"},
        {"[]\nX = float 1.5\n", 2, "unknown value type"},
        {"[]\nX = int32 1\nx = int32 2\n", 3, "appears twice"},
        {"[A]\n[a]\n", 2, "appears twice"},
        {"[A\\\\B]\n", 1, "empty level"},
        {"[Open\n", 1, "must end with ']'"},
        {"[]\nno equals sign\n", 2, "expected name = type value"},
        {"[]\nBad%zzname = int32 1\n", 2, "two hex digits"},
    };
    // The test writes the file itself before any store exists, so it has to make the folders too.
    fs::create_directories(SettingsFile().parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The temporary stream closes at the end of this statement, so the whole content is on
        // disk before the store reads it. It also truncates the file that the previous round's
        // write left.
        std::ofstream(SettingsFile(), std::ios::binary) << c.content;
        mLog.clear();

        FileSettingsStore store("Maker\\Product");
        EXPECT_TRUE(store.IsEnabled());
        std::vector<std::string> names;
        // False for the top key means that not even that exists, so nothing read before the bad
        // line was kept.
        EXPECT_FALSE(store.SubKeys("", names)) << "the store starts empty";

        const fs::path aside = SettingsFile().string() + ".bad";
        EXPECT_FALSE(fs::exists(SettingsFile()));
        EXPECT_EQ(FileContent(aside), c.content) << "the damaged file is kept";
        ASSERT_EQ(mLog.size(), 1u);
        const std::string where = "\"" + SettingsFile().string() + "\" line " + std::to_string(c.line) + ":";
        EXPECT_NE(mLog[0].find(where), std::string::npos) << mLog[0];
        EXPECT_NE(mLog[0].find(c.problem), std::string::npos) << mLog[0];
        EXPECT_NE(mLog[0].find(aside.string()), std::string::npos) << mLog[0];

        EXPECT_TRUE(store.WriteInteger("Muted", 1)) << "a fresh file replaces the damaged one";
        // Otherwise the next case would find the name taken and its file would go to another one.
        fs::remove(aside);
    }
}

TEST_F(FileSettingsStoreTest, AnEarlierDamagedFileIsNotOverwritten)
{
    fs::create_directories(SettingsFile().parent_path());
    // The first free name is used: with ".bad" taken, the second damaged file goes to ".bad2" and
    // both stay readable.
    const std::string bad = SettingsFile().string() + ".bad";
    std::ofstream(bad) << "first";
    std::ofstream(SettingsFile()) << "second";
    FileSettingsStore store("Maker\\Product");
    EXPECT_EQ(FileContent(bad), "first");
    EXPECT_EQ(FileContent(bad + "2"), "second");
}

TEST_F(FileSettingsStoreTest, WriteThatCannotBeSavedChangesNothing)
{
    FileSettingsStore store("Maker\\Product");
    // Saves once while the folder is usable, so there is an old value to fall back on when the
    // next save fails.
    ASSERT_TRUE(store.WriteInteger("Muted", 0));
    // A file where the settings folder should be makes every save fail.
    fs::remove_all(mHome.Path() / "Maker");
    std::ofstream(mHome.Path() / "Maker") << "in the way";

    EXPECT_FALSE(store.WriteInteger("Muted", 1));
    EXPECT_FALSE(store.WriteInteger("New", 1));
    int32_t number = -1;
    // A write that cannot be saved is undone in memory as well: the old 0 is still there and "New"
    // never appears, matching the false the caller got.
    EXPECT_TRUE(store.ReadInteger("Muted", number));
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(store.ReadInteger("New", number));
    ASSERT_FALSE(mLog.empty());
    EXPECT_NE(mLog.back().find((mHome.Path() / "Maker" / "Product").string()), std::string::npos) << mLog.back();
}

// A pipe, a device or a folder where the file should be counts as damaged:
// it is set aside with one log line and never opened, so start-up cannot wait
// on a pipe nobody writes to.
TEST_F(FileSettingsStoreTest, SomethingOtherThanAFileIsSetAsideWithoutOpeningIt)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // Each of these can trip a plain open and read: a pipe blocks until a writer comes, /dev/zero
    // never ends, and a folder has no content to read.
    const Case cases[] = {
        {"named pipe", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
        {"folder", [](const fs::path& path) { fs::create_directory(path); }},
    };
    fs::create_directories(SettingsFile().parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(SettingsFile());
        mLog.clear();

        // Should the store open the pipe after all, a writer comes after two
        // seconds and lets it go on, so the test fails rather than hangs.
        std::mutex lock;
        std::condition_variable done;
        bool constructed = false;
        std::thread rescuer([&] {
            std::unique_lock<std::mutex> guard(lock);
            // Returns false only if two seconds pass while the store is still being built;
            // otherwise the rescuer leaves without touching the file.
            if (!done.wait_for(guard, std::chrono::seconds(2), [&] { return constructed; })) {
                // O_NONBLOCK keeps the rescuer itself from hanging: with no reader on the pipe the
                // open fails at once. With a reader waiting it succeeds, and the close then gives
                // that reader an end of file.
                const int fd = open(SettingsFile().c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    close(fd);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        // Optional so that construction falls inside the timed stretch while the store lives on
        // for the checks after it.
        std::optional<FileSettingsStore> store;
        store.emplace("Maker\\Product");
        const auto took = std::chrono::steady_clock::now() - start;
        {
            // Set under the lock so the rescuer cannot test the flag, miss the change and then
            // sleep through the notification.
            std::lock_guard<std::mutex> guard(lock);
            constructed = true;
        }
        done.notify_all();
        // Joins before the first ASSERT, because leaving the test with a joinable thread would end
        // the whole program.
        rescuer.join();

        // A rescued store would need at least two seconds, so one second separates a store that
        // never waited from one that was let go.
        EXPECT_LT(took, std::chrono::seconds(1));
        ASSERT_EQ(mLog.size(), 1u);
        EXPECT_NE(mLog[0].find("is not a regular file"), std::string::npos) << mLog[0];
        // symlink_status looks at the link itself; following it would find /dev/zero and say
        // nothing about the settings path.
        EXPECT_FALSE(fs::exists(fs::symlink_status(SettingsFile())));
        const fs::path aside = SettingsFile().string() + ".bad";
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
        EXPECT_NE(mLog[0].find(aside.string()), std::string::npos) << mLog[0];

        EXPECT_TRUE(store->WriteInteger("Muted", 1)) << "a fresh file takes its place";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(SettingsFile())));
        store.reset();
        // Both names must be free for the next case: mkfifo, create_symlink and a fresh ".bad"
        // each need their path unused.
        fs::remove_all(aside);
        fs::remove(SettingsFile());
    }
}

// A batching store writes its file at Flush, all changes at once, and when it
// is destroyed; a folder that cannot take the file is reported once.
TEST_F(FileSettingsStoreTest, BatchedChangesReachTheFileTogether)
{
    {
        // The inner scope ends the store without a flush after its last write, which leaves the
        // saving to the destructor.
        FileSettingsStore store("Maker\\Product");
        store.SetBatching(true);
        for (int i = 0; i < 19; ++i)
            ASSERT_TRUE(store.WriteInteger("Value" + std::to_string(i), i));
        EXPECT_FALSE(fs::exists(SettingsFile())) << "nothing is written before the flush";
        EXPECT_TRUE(store.Flush());
        EXPECT_NE(FileContent(SettingsFile()).find("Value18 = int32 18"), std::string::npos);
        ASSERT_TRUE(store.WriteText("Last", "kept"));
    }
    EXPECT_NE(FileContent(SettingsFile()).find("Last = text \"kept\""), std::string::npos)
        << "the destroyed store kept its last batch";

    fs::remove_all(mHome.Path() / "Maker");
    std::ofstream(mHome.Path() / "Maker") << "in the way";
    mLog.clear();
    FileSettingsStore store("Maker\\Product");
    store.SetBatching(true);
    // While batching, writes succeed in memory even though the folder is unusable; only Flush
    // reports the failure. Five failed flushes still give one log line.
    for (int pass = 0; pass < 5; ++pass) {
        for (int i = 0; i < 19; ++i)
            EXPECT_TRUE(store.WriteInteger("Value" + std::to_string(i), pass));
        EXPECT_FALSE(store.Flush());
    }
    // A failed flush does not leave its changes pending, so true here means nothing new to save,
    // not that the values are on disk. Another write is needed before the store tries again.
    EXPECT_TRUE(store.Flush()) << "nothing changed since the failed flush";
    int32_t number = -1;
    EXPECT_TRUE(store.ReadInteger("Value3", number));
    EXPECT_EQ(number, 4) << "the values stay in memory";
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_NE(mLog[0].find((mHome.Path() / "Maker" / "Product").string()), std::string::npos) << mLog[0];
}

} // namespace
} // namespace Lume::Platform
