// The location state file of the active profile: saved, loaded, refused,
// damaged and moved aside, with the profile first and the working folder kept.

#include "game/LocationStateHarness.h"
#include "game/TakeUseGamesBase.h"
#include "game/TestLocation.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using FileBytes = std::vector<std::uint8_t>;

// File names without their folders, in the order the two writers below were asked for them. It is
// a global because the writer is set as a plain function, which has no state of its own to record
// in.
std::vector<std::string> gWrites;

// Records the name before it refuses, so a test can see which writes were tried and in what order
// although nothing reaches the disk.
Platform::AtomicWriteResult RefusingWriter(const std::string& path, std::string_view, unsigned)
{
    gWrites.push_back(std::filesystem::path(path).filename().string());
    return {EACCES, "cannot write \"" + path + "\": Permission denied"};
}

// Records the name and then does the real atomic write, so the files a test reads back are there
// as after a normal save.
Platform::AtomicWriteResult CountingWriter(const std::string& path, std::string_view bytes, unsigned mode)
{
    gWrites.push_back(std::filesystem::path(path).filename().string());
    return Platform::WriteFileAtomically(path, bytes, mode);
}

FileBytes ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const FileBytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The logged lines but the destructor lines of the screens a read makes and drops.
std::vector<std::string> Lines(const CapturedLog& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
        if (line != "Gamebase destructor")
            lines.push_back(line);
    return lines;
}

// The destructor body runs before the base harness is taken down, so the folder check sees what
// the test itself left behind.
class LocationStateFileTest : public TakeUseTest {
protected:
    LocationStateFileTest()
    {
        mSavedMembers = true;
        gWrites.clear();
        mFolder = std::filesystem::current_path();
    }
    ~LocationStateFileTest() override
    {
        // The writer outlives the fixture, so without this reset a refusing or counting writer
        // would still be in place for the next test.
        SetProfileFileWriter(nullptr);
        EXPECT_EQ(std::filesystem::current_path(), mFolder) << "the working folder";
    }

    // Each call makes a new, empty profile object, even for a base used before. What carries over
    // from an earlier call with the same base is only what lies in its files.
    static std::shared_ptr<PlayerProfile> UseProfile(const std::string& base)
    {
        auto profile = std::make_shared<PlayerProfile>();
        profile->SetFileBase(base);
        SetActiveProfile(profile);
        return profile;
    }

    static std::string StatePath(const std::string& base) { return ProfilePath(base, ".locsave"); }

    // Takes the state in memory without touching the profile's files. The tests compare two of
    // these to prove that a load changed nothing or restored everything.
    static FileBytes Save(TakeUseGamesBase& location)
    {
        FileBytes bytes;
        EXPECT_TRUE(location.SaveStateToBytes(bytes));
        return bytes;
    }

    std::filesystem::path mFolder;
};

// With no profile there is no file name to build, so both calls return false after one message
// each. The log is compared unfiltered, which also shows that no screen was made and dropped on
// the way.
TEST_F(LocationStateFileTest, WithoutAProfileNothingIsOpenedOrWritten)
{
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    SetProfileFileWriter(&CountingWriter);
    CapturedLog log;
    EXPECT_FALSE(location->SaveLocationState());
    EXPECT_FALSE(location->LoadLocationState());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Nie mogę zapisać : brak aktywnego profilu !",
                                                     "Nie mogę wczytać : brak aktywnego profilu !"}));
    EXPECT_TRUE(gWrites.empty());
}

// The first round uses real writes to fix the order, the second refuses every write to show that
// the state is still tried after the profile has failed.
TEST_F(LocationStateFileTest, TheProfileIsSavedFirstEvenWhenItsSaveFails)
{
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    UseProfile("Profile_01");
    SetProfileFileWriter(&CountingWriter);
    ASSERT_TRUE(location->SaveLocationState());
    ASSERT_FALSE(gWrites.empty());
    EXPECT_EQ(gWrites.back(), "Profile_01.locsave");
    const auto record = std::find(gWrites.begin(), gWrites.end(), "Profile_01.xml");
    ASSERT_NE(record, gWrites.end());
    // The last entry is already known to be the state file, so any smaller index lies before it.
    // With two writes, the profile at 0 and the state at 1, this checks 0 < 1.
    EXPECT_LT(record - gWrites.begin(), long(gWrites.size()) - 1) << "the profile before the state";

    // The profile's own save failing does not stop the state: it still comes after.
    gWrites.clear();
    SetProfileFileWriter(&RefusingWriter);
    CapturedLog log;
    EXPECT_FALSE(location->SaveLocationState());
    // At least two attempts are needed here: if the failed profile save ended the whole save, the
    // state file would not be in the list.
    ASSERT_GE(gWrites.size(), 2u);
    EXPECT_NE(gWrites.front(), "Profile_01.locsave");
    EXPECT_EQ(gWrites.back(), "Profile_01.locsave");
}

TEST_F(LocationStateFileTest, ASavedStateLoadsBackWithEveryReferenceOnTheLiveObjects)
{
    UseProfile("Profile_01");
    FileBytes saved;
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        // A held item makes the state carry a reference to an object inside a sub-scene, which the
        // load then has to connect to the new location's own hammer.
        LocationStateHarness::HoldHammer(*location);
        CapturedLog log;
        ASSERT_TRUE(location->SaveLocationState());
        EXPECT_EQ(Lines(log).back(), "Zapisano stan gry!");
        saved = Save(*location);
        // The old screen leaves the window here, and the end of the block gives up the test's own
        // reference, before the location that will load the file is made.
        DropLocation();
    }
    // The file holds exactly the bytes of SaveStateToBytes, with nothing added before or after
    // them.
    EXPECT_EQ(ReadAll(StatePath("Profile_01")), saved);

    const std::shared_ptr<TestLocation> fresh = PushLocation(true);
    CapturedLog log;
    EXPECT_TRUE(fresh->LoadLocationState());
    EXPECT_EQ(Lines(log), std::vector<std::string>{"Wczytano stan gry!"});
    EXPECT_EQ(GetPendingFixupCount(), 0);
    ASSERT_NE(fresh->GetHeldItem(), nullptr);
    EXPECT_EQ(fresh->GetHeldItem()->GetName(), "Hammer");
    // The bar and the screen, each held by two saved fields, are the live ones.
    EXPECT_EQ(fresh->mBar, fresh->GetMenu());
    EXPECT_EQ(fresh->GetSharedThis().get(), fresh.get());
    // Saving again after the load must give the same bytes, which catches a lost or changed field
    // that the checks above do not name.
    EXPECT_EQ(Save(*fresh), saved);
}

TEST_F(LocationStateFileTest, AnotherClassesStateIsRefusedAndTheFileKept)
{
    UseProfile("Profile_01");
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        ASSERT_TRUE(location->SaveLocationState());
        DropLocation();
    }
    const FileBytes file = ReadAll(StatePath("Profile_01"));
    const std::shared_ptr<TestLocation> other =
        PushMadeLocation(std::make_shared<TestOtherLocation>(&mApp), false);
    const FileBytes before = Save(*other);
    CapturedLog log;
    EXPECT_FALSE(other->LoadLocationState());
    // The closing line is logged after a refusal too, so it does not prove that a state was taken
    // over; the return value tells that.
    EXPECT_EQ(Lines(log),
              (std::vector<std::string>{
                  "ERROR : próba załadowania stanu z 'TestLocation' do klasy 'TestOtherLocation' !",
                  "Wczytano stan gry!"}));
    EXPECT_EQ(Save(*other), before);
    // Unlike a damaged file, a readable file of another class stays under its own name and is not
    // moved to ".bad".
    EXPECT_EQ(ReadAll(StatePath("Profile_01")), file);
    EXPECT_EQ(GetPendingFixupCount(), 0);
}

TEST_F(LocationStateFileTest, TwoProfilesKeepTwoFilesAndADeletedProfileLosesItsOwn)
{
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    UseProfile("Profile_01");
    ASSERT_TRUE(location->SaveLocationState());
    const FileBytes first = ReadAll(StatePath("Profile_01"));
    // Changes the state between the two saves. Without it both files could hold the same bytes and
    // a mix-up of the two would go unnoticed.
    location->SetCurrentSubGameByIndex(1);
    UseProfile("Profile_02");
    ASSERT_TRUE(location->SaveLocationState());
    const FileBytes second = ReadAll(StatePath("Profile_02"));
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadAll(StatePath("Profile_01")), first) << "the other profile's file is untouched";

    // Deleting the profile's files takes the state file with them, so a new profile under the same
    // base does not find the old game.
    ASSERT_TRUE(DeleteProfileFiles("Profile_01"));
    EXPECT_FALSE(std::filesystem::exists(StatePath("Profile_01")));
    EXPECT_EQ(ReadAll(StatePath("Profile_02")), second);
    UseProfile("Profile_01");
    CapturedLog log;
    EXPECT_FALSE(location->LoadLocationState());
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Nie mogę wczytać : Nie moglem otworzyć pliku 'Profile_01.locsave'"});
    EXPECT_EQ(GetPendingFixupCount(), 0);
}

TEST_F(LocationStateFileTest, ADamagedFileIsMovedAsideAndTheScreenKept)
{
    UseProfile("Profile_01");
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    ASSERT_TRUE(location->SaveLocationState());
    const FileBytes good = ReadAll(StatePath("Profile_01"));
    const std::string name = "TestLocation";
    const auto text = std::search(good.begin(), good.end(), name.begin(), name.end());
    // The position is used for arithmetic below, so the test stops here if the class name is not
    // in the file.
    ASSERT_NE(text, good.end());
    FileBytes badLength = good;
    // The four bytes right before the text are its length. Set to FF they claim far more text than
    // the file holds, and the load must refuse that.
    std::fill_n(badLength.begin() + (text - good.begin()) - 4, 4, std::uint8_t{0xFF});

    std::vector<std::pair<std::string, FileBytes>> cases;
    // From an empty file to one that lacks a single byte: a good file of 900 bytes would be cut at
    // 0, 7, 300, 450 and 899.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{7}, good.size() / 3, good.size() / 2, good.size() - 1})
        cases.emplace_back("cut at " + std::to_string(size),
                           FileBytes(good.begin(), good.begin() + long(size)));
    cases.emplace_back("a string length FF FF FF FF", badLength);

    // The live screen now differs from the saved file, so a load that took over some fields before
    // it met the damage would show up against the bytes kept in "before".
    location->SetCurrentSubGameByIndex(1);
    const FileBytes before = Save(*location);
    const std::string path = StatePath("Profile_01");
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteAll(path, bytes);
        CapturedLog log;
        EXPECT_FALSE(location->LoadLocationState());
        const std::vector<std::string> lines = Lines(log);
        // The move aside is logged by the platform layer, outside this log.
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // line begins with the file's name.
        EXPECT_EQ(lines[0].rfind("Profile_01.locsave: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(" at byte "), std::string::npos) << lines[0];
        EXPECT_EQ(GetPendingFixupCount(), 0);
        EXPECT_EQ(Save(*location), before);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ReadAll(path + ".bad"), bytes);
        // Removed so that the next case cannot pass its check on the copy this one left behind.
        std::filesystem::remove(path + ".bad");

        ASSERT_TRUE(location->SaveLocationState());
        EXPECT_EQ(ReadAll(path), before) << "the next save writes a fresh file";
    }
}

TEST_F(LocationStateFileTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    UseProfile("Profile_01");
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    ASSERT_TRUE(location->SaveLocationState());
    const std::string path = StatePath("Profile_01");
    const FileBytes old = ReadAll(path);
    // Makes the state differ from the file on disk, so a save that got through would be seen in
    // the bytes compared at the end.
    location->SetCurrentSubGameByIndex(1);
    const auto folderFiles = [&] {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to make two listings
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> files = folderFiles();

    {
        SCOPED_TRACE("the durable write fails");
        SetProfileFileWriter(&RefusingWriter);
        CapturedLog log;
        EXPECT_FALSE(location->SaveLocationState());
        const std::vector<std::string> lines = Lines(log);
        // The line is searched for among the others because the profile's own refused save may log
        // lines of its own first.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Nie mogę zapisać : Nie moglem otworzyć pliku 'Profile_01.locsave'"),
                  lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Zapisano stan gry!"), lines.end());
        // Brings the normal writer back, so the next failure can come only from the state and not
        // from the write.
        SetProfileFileWriter(nullptr);
    }
    {
        SCOPED_TRACE("the state cannot be written: too many objects in a sub-scene");
        auto& objects = (*location->GetSubGames())[0]->mObjects;
        // The resize below copies the first object, and front() on an empty list is undefined.
        ASSERT_FALSE(objects.empty());
        const auto kept = objects;
        // One object over the limit is enough for a refusal. The extra entries repeat the first
        // object, so no new ones have to be made.
        objects.resize(TakeUseGamesBase::kMaxSavedSubGameObjects + 1, objects.front());
        CapturedLog log;
        EXPECT_FALSE(location->SaveLocationState());
        const std::vector<std::string> lines = Lines(log);
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Zapisano stan gry!"), lines.end());
        // Restores the real list before the location is taken down with the repeated entries in
        // it.
        objects = kept;
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(folderFiles(), files) << "no temporary file";
}

} // namespace
} // namespace Lume::Testing
