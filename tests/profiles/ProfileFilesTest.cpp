// The profile's files: what a save writes and a load brings back, the golden
// bytes, the bases that are refused, and what a failed save or a damaged file
// leaves behind (nothing changed, nothing lost, the previous profile active).
#include "ProfileFixture.h"
#include "ProfileTestSupport.h"
#include "common/PathUtils.h"
#include "common/TempFolder.h"
#include "profiles/ProfileFiles.h"
#include "profiles/TrophyKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ProfileTesting;

// Binary mode keeps the bytes as stored, so contents can be compared exactly. A file that cannot
// be opened reads as an empty string, which is why the tests ask fs::exists separately when a
// file's presence matters.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the whole
    // content is on disk before the next call reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below a folder with its content ("<dir>" for folders).
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // Two snapshots are equal only if the same entries exist with the same bytes, so a stray
    // temporary file, a lost file and a rewritten one all show up in a single comparison. Keys are
    // relative to the folder.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? std::string("<dir>") : ReadFile(entry.path());
    return entries;
}

// Turns a profile into the text of both its documents, in memory. Comparing two such texts
// compares every written field, including those of the trophies, without naming them here.
std::string Record(PlayerProfile& profile)
{
    std::string record;
    std::string wide;
    EXPECT_TRUE(WriteProfileDocuments(profile, record, wide));
    return record + wide;
}

// What the game framework's host does: saves the active profile under its
// base, and counts what the files code asks of the application.
class FileHost : public ProfileHost {
public:
    // The host registers itself for as long as it lives. Tests keep it as a local, so it is gone
    // before the fixture's destructor runs, and a fixture saved before the host is declared is
    // saved with no host at all.
    FileHost() { SetProfileHost(this); }
    ~FileHost() override { SetProfileHost(nullptr); }

    bool SaveActiveProfile() override
    {
        const auto profile = GetActiveProfile();
        // An active profile without a base has no file to go to, so the save reports failure
        // instead of choosing a name.
        return profile && !profile->GetFileBase().empty() && SaveProfileXml(profile->GetFileBase());
    }
    void QueueTrophyNotice(const std::wstring&, std::int32_t) override {}
    void ClearNoticeQueue() override { ++noticeClears; }
    void ReloadNotebook() override { ++notebookReloads; }
    float GetMusicVolume() const override { return musicVolume; }
    void SetMusicVolume(float volume) override { musicVolume = volume; }
    float GetEffectsVolume() const override { return effectsVolume; }
    void SetEffectsVolume(float volume) override { effectsVolume = volume; }
    bool GetWindowed() const override { return windowed; }
    void SetWindowed(bool value) override
    {
        windowed = value;
        // Counts calls rather than changes, so a test can tell a load that left the window mode
        // alone from one that set the same value again.
        ++windowedCalls;
    }
    bool GetCustomCursors() const override { return customCursors; }
    void SetCustomCursors(bool enabled) override { customCursors = enabled; }

    int noticeClears = 0;
    int notebookReloads = 0;
    int windowedCalls = 0;
    // These four defaults equal the settings in the fixture profile (0.75, 0.3, not fullscreen,
    // custom cursors on). A save takes the host's settings, so with the defaults the fixture's own
    // values are what gets written.
    float musicVolume = 0.75f;
    float effectsVolume = 0.3f;
    bool windowed = true;
    bool customCursors = true;
};

int gWrites = 0;
// Outlives a single test, so a test that uses RecordingWriter has to clear it first.
std::vector<std::string> gWrittenPaths;

// Reports an I/O error without touching the disk, so whatever a test then finds in the folder was
// there before the save.
Lume::Platform::AtomicWriteResult FailingWriter(const std::string& path, std::string_view, unsigned)
{
    ++gWrites;
    return {EIO, "cannot write \"" + path + "\": injected failure"};
}

// Notes the path and then does the real atomic write, so the save goes on to its next file and the
// list holds the paths in the order they were asked for.
Lume::Platform::AtomicWriteResult RecordingWriter(const std::string& path, std::string_view bytes, unsigned mode)
{
    gWrittenPaths.push_back(path);
    return Lume::Platform::WriteFileAtomically(path, bytes, mode);
}

// A decimal comma, as some players' locales have it.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};
// Wide streams look up their own numpunct facet, so the narrow one alone would leave wide number
// output with a point.
struct WideCommaNumbers : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
};

// Gives each test its own data folder and captured log. The active profile, the file writer and
// the data folder setting are shared by the whole process, so the destructor puts them back;
// without that, one test's profile or failing writer would reach the next.
class ProfileFilesTest : public ::testing::Test {
protected:
    ProfileFilesTest()
    {
        // The members are built before this body runs, so root already exists when Data() asks for
        // its path.
        fs::create_directories(Data());
        Lume::SetAppDataFolder(Data().string());
        workingFolder = fs::current_path();
    }
    ~ProfileFilesTest() override
    {
        // The check runs for every test of this fixture, so a file operation that changes the
        // working folder fails whichever test it happened in.
        EXPECT_EQ(fs::current_path(), workingFolder) << "the working folder is never changed";
        SetActiveProfile(nullptr);
        SetProfileFileWriter(nullptr);
        Lume::SetAppDataFolder("");
    }

    // One level below the temporary folder, so that a path climbing out with ".." still lands
    // inside root, where a snapshot of root can see it.
    fs::path Data() const { return root.Path() / "data"; }
    fs::path File(const std::string& name) const { return Data() / name; }

    // The fixture profile, saved as base and then made inactive.
    std::shared_ptr<PlayerProfile> SaveFixture(const std::string& base)
    {
        auto profile = ProfileFixture::MakeProfile();
        // SaveProfileXml takes only a base and saves whichever profile is active, so the fixture
        // has to be made active first.
        SetActiveProfile(profile);
        EXPECT_TRUE(SaveProfileXml(base));
        // Drops any profile a test had made active before the call; such a test must set it again.
        // The returned object stays usable for comparison.
        SetActiveProfile(nullptr);
        return profile;
    }

    Lume::Testing::TempFolder root{"profiles"};
    fs::path workingFolder;
    CapturedLog log;
};

// Makes the round trip through real files: save the fixture, load it over another active profile,
// then compare fields, trophy classes and finally the complete written form.
TEST_F(ProfileFilesTest, ASavedProfileComesBackWithEverySavedField)
{
    FileHost host;
    host.windowed = true;
    const auto saved = SaveFixture("Profile_03");
    EXPECT_EQ(saved->GetFileBase(), "Profile_03");
    EXPECT_TRUE(fs::exists(File("Profile_03.xml")));
    EXPECT_TRUE(fs::exists(File("Profile_03_wide_strings.xml")));
    // Only the owner may read and write the record. The mask limits the comparison to the ordinary
    // permission bits.
    EXPECT_EQ(fs::status(File("Profile_03.xml")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A separate empty profile is active before the load, so the identity checks below prove that
    // a new object was made, neither this one refilled nor the saved one handed back.
    auto previous = std::make_shared<PlayerProfile>();
    SetActiveProfile(previous);
    ASSERT_TRUE(LoadProfileXml("Profile_03"));
    const auto loaded = GetActiveProfile();
    ASSERT_NE(loaded, previous);
    ASSERT_NE(loaded, saved);

    EXPECT_EQ(loaded->GetFileBase(), "Profile_03");
    EXPECT_EQ(loaded->mwsName, L"Zo\u00eb \u0141ucja");
    EXPECT_EQ(loaded->mfActiveTime, saved->mfActiveTime);
    EXPECT_EQ(loaded->miPoints, saved->miPoints);
    EXPECT_EQ(loaded->msCurLocation, "TLocationB");
    EXPECT_EQ(loaded->mbFullscreen, !host.windowed) << "the save took the application's settings";
    EXPECT_EQ(loaded->mfSoundVolume, 0.3f);
    EXPECT_EQ(loaded->mfMusicVolume, 0.75f);
    EXPECT_TRUE(loaded->m_customCursor);
    EXPECT_EQ(loaded->m_completedGames, saved->m_completedGames);
    EXPECT_EQ(loaded->m_vars, saved->m_vars);
    EXPECT_EQ(loaded->m_wideStrings, saved->m_wideStrings);
    // Both special characters lie beyond U+FFFF and take four bytes in UTF-8, so a conversion
    // limited to 16 bits would lose them.
    EXPECT_EQ(loaded->GetWString("NOTEBOOK_NOTE_2_CONTENT", L""), L"Mapa \U0001F5FA i \U00010348");
    // This must stop the test on failure, since the loop below indexes both lists up to 18.
    ASSERT_EQ(loaded->mTrophies.size(), 19u);
    for (std::size_t i = 0; i < 19; ++i) {
        const Trophy& loadedTrophy = *loaded->mTrophies[i];
        const Trophy& savedTrophy = *saved->mTrophies[i];
        // For a reference to a polymorphic class typeid gives the class of the object itself, so a
        // trophy restored as another kind is reported with its index.
        EXPECT_EQ(typeid(loadedTrophy), typeid(savedTrophy)) << i;
    }
    EXPECT_EQ(Record(*loaded), Record(*saved)) << "every trophy field came back";

    // The loaded profile owns its collector, and its trophies hear the game.
    const auto collector = loaded->GetStatsCollector();
    EXPECT_EQ(collector->GetOwner(), loaded.get());
    // The cast to a reference throws if the first trophy is of another kind, which fails the test.
    // Comparing with the count taken beforehand makes the check independent of the fixture's
    // starting value.
    auto& arch = dynamic_cast<ArchTrophy&>(*loaded->mTrophies[0]);
    const std::int32_t before = arch.iTotal;
    FakeScreen screen("TLocationA", 1);
    // The event goes through the loaded profile's own collector, so the count rises only if the
    // load connected the trophies to it.
    collector->LevelStart(&screen);
    collector->OnObservableFound();
    EXPECT_EQ(arch.iTotal, before + 1);
}

TEST_F(ProfileFilesTest, TheFixtureProfileIsWrittenAsTheGoldenFiles)
{
    // Regenerate with: build-dev/tools/profile_golden --fixtures tests/fixtures/profiles
    const fs::path golden = fs::path(LUME_FIXTURES_DIR) / "profiles";
    // The decimal comma becomes the global locale before the documents are written. New streams
    // take up the global locale, so number output that relied on it would give "3,000000119e-01"
    // and miss the golden bytes. The locale object owns the two facets and deletes them.
    const std::locale previous = std::locale::global(
        std::locale(std::locale(std::locale::classic(), new CommaNumbers), new WideCommaNumbers));
    std::string record;
    std::string wide;
    const bool written = WriteProfileDocuments(*ProfileFixture::MakeProfile(), record, wide);
    // Put back before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // keep the comma for the tests that follow.
    std::locale::global(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(record, ReadFile(golden / "profile-19trophies.xml"));
    EXPECT_EQ(wide, ReadFile(golden / "profile-19trophies_wide_strings.xml"));
    // The float nearest to 0.3 is 0.30000001192..., hence these digits. Ten significant digits are
    // more than the nine a float needs to come back unchanged.
    EXPECT_NE(record.find("<mfSoundVolume>3.000000119e-01</mfSoundVolume>"), std::string::npos);
    EXPECT_NE(wide.find("<first>NOTEBOOK_NOTE_1_CONTENT</first>"), std::string::npos);

    const auto profile = ProfileFixture::MakeProfile();
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    auto fresh = std::make_shared<PlayerProfile>();
    // The text just compared with the golden file is also read back, so the golden form is known
    // to be accepted by the reader and not only produced by the writer.
    EXPECT_TRUE(ReadProfileRecord(bytes, "golden", *fresh));
}

// Tries each refused base with all four operations and demands that the disk, the active profile,
// its base and the notice queue stay as they were.
TEST_F(ProfileFilesTest, BasesThatAreNotPlainFileNamesAreRefusedByEveryOperation)
{
    // A profile next to the data folder, which "../Profile_01" would reach.
    SaveFixture("Profile_01");
    // With real files at the place "../Profile_01" leads to, a load or delete that followed the
    // path would succeed and be noticed, rather than fail just because nothing is there.
    fs::copy(File("Profile_01.xml"), root.Path() / "Profile_01.xml");
    fs::copy(File("Profile_01_wide_strings.xml"), root.Path() / "Profile_01_wide_strings.xml");
    // With this folder present, "a/b" leads to a place where a file could be created, so the
    // refusal has to come from the base itself.
    fs::create_directories(Data() / "a");
    const auto before = Snapshot(root.Path());
    FileHost host;
    const auto active = ProfileFixture::MakeProfile();
    SetActiveProfile(active);

    for (const std::string base : {"", "a/b", "a\\b", ".", "..", "../Profile_01", "/Profile_01"}) {
        SCOPED_TRACE(base);
        log.Clear();
        EXPECT_FALSE(SaveProfileXml(base));
        EXPECT_FALSE(LoadProfileXml(base));
        EXPECT_FALSE(DeleteProfileFiles(base));
        std::wstring name;
        EXPECT_FALSE(ReadStoredProfileName(base, name));
        // An empty base is refused without a word. The others log one line for each of save, load,
        // delete and reading the name, which makes four.
        EXPECT_EQ(log.Lines().size(), base.empty() ? 0u : 4u) << "one line per operation";
        EXPECT_EQ(Snapshot(root.Path()), before);
        EXPECT_EQ(GetActiveProfile(), active);
        EXPECT_EQ(host.noticeClears, 0);
        // The fixture starts without a base, so a refused save that still stored its argument in
        // the profile would show here.
        EXPECT_EQ(active->GetFileBase(), "");
    }
}

TEST_F(ProfileFilesTest, SavingWithoutAnActiveProfileWritesNothing)
{
    EXPECT_FALSE(SaveProfileXml("Profile_01"));
    EXPECT_TRUE(fs::is_empty(Data()));
}

// The order matters when a save breaks off: if the wide file cannot be written, the record has not
// been touched yet.
TEST_F(ProfileFilesTest, TheWideFileIsWrittenFirst)
{
    SetProfileFileWriter(&RecordingWriter);
    // Paths recorded by an earlier test would otherwise shift the two entries checked below.
    gWrittenPaths.clear();
    SaveFixture("Profile_01");
    ASSERT_EQ(gWrittenPaths.size(), 2u);
    EXPECT_EQ(gWrittenPaths[0], File("Profile_01_wide_strings.xml").string());
    EXPECT_EQ(gWrittenPaths[1], File("Profile_01.xml").string());
}

// The reader refuses a text holding a NUL character; the writer never writes
// one: the save fails and the old files stay.
TEST_F(ProfileFilesTest, ATextHoldingANulCharacterIsNeverWritten)
{
    FileHost host;
    SaveFixture("Profile_01");
    const auto before = Snapshot(Data());
    // One change puts the character into a text of the record, the other into the name, which
    // lives in the wide file. The lengths 11 and 4 are given because a string built from the bare
    // literal would end at the NUL, as "TLoc" and "Zo", and hold nothing forbidden.
    const std::function<void(PlayerProfile&)> changes[] = {
        [](PlayerProfile& profile) { profile.msCurLocation = std::string("TLoc\0ationB", 11); },
        [](PlayerProfile& profile) { profile.mwsName = std::wstring(L"Zo\0e", 4); },
    };
    for (const auto& change : changes) {
        const auto profile = ProfileFixture::MakeProfile();
        change(*profile);
        SetActiveProfile(profile);
        EXPECT_FALSE(SaveProfileXml("Profile_01"));
        EXPECT_EQ(Snapshot(Data()), before);
    }
}

// Fails the save in two ways, with a writer that refuses at once and with a real write that cannot
// finish. Both times the folder, the profile's base and the notebook must stay as they were.
TEST_F(ProfileFilesTest, AFailedSaveLeavesTheOldFilesAndTheProfileAsTheyWere)
{
    FileHost host;
    SaveFixture("Profile_01");
    const auto before = Snapshot(Data());
    auto profile = std::make_shared<PlayerProfile>();
    // Differs from the base being saved to, so a save that took over the new base before it had
    // succeeded would be caught.
    profile->SetFileBase("Profile_07");
    SetActiveProfile(profile);
    // Reset here so that only a reload caused by the failing saves would be counted.
    host.notebookReloads = 0;

    // Injected: the durable write fails at once.
    SetProfileFileWriter(&FailingWriter);
    log.Clear();
    EXPECT_FALSE(SaveProfileXml("Profile_01"));
    EXPECT_EQ(Snapshot(Data()), before);
    EXPECT_EQ(profile->GetFileBase(), "Profile_07");
    EXPECT_EQ(host.notebookReloads, 0);
    ASSERT_FALSE(log.Lines().empty());
    // The wide file is written first, so it is the one the failure names.
    EXPECT_EQ(log.Lines()[0], "Save failed - wide strings\n");

    // Real: a folder stands where the wide file goes, so its rename fails.
    SetProfileFileWriter(nullptr);
    fs::remove(File("Profile_01_wide_strings.xml"));
    // Renaming a file over an existing folder fails, and the entry inside keeps the folder from
    // being empty. The write thus gets as far as the rename before it fails.
    fs::create_directories(File("Profile_01_wide_strings.xml") / "in-the-way");
    // Taken anew because the folder now differs from the first snapshot. A temporary file left by
    // the failed rename would appear as an extra entry.
    const auto blocked = Snapshot(Data());
    EXPECT_FALSE(SaveProfileXml("Profile_01"));
    EXPECT_EQ(Snapshot(Data()), blocked) << "no temporary file is left";
    EXPECT_EQ(profile->GetFileBase(), "Profile_07");
    EXPECT_EQ(host.notebookReloads, 0);
}

TEST_F(ProfileFilesTest, LoadingAppliesTheStoredSettingsAndSwitchesTheModeOnlyWhenItDiffers)
{
    SaveFixture("Profile_01"); // windowed, since the fixture's flag is taken from no host
    FileHost host;
    // Every setting but the window mode starts out different from the stored one, so the checks
    // after the load can pass only if the load applied them.
    host.musicVolume = 1.0f;
    host.effectsVolume = 1.0f;
    host.customCursors = false;
    host.windowed = true;
    ASSERT_TRUE(LoadProfileXml("Profile_01"));
    EXPECT_EQ(host.musicVolume, 0.75f);
    EXPECT_EQ(host.effectsVolume, 0.3f);
    EXPECT_TRUE(host.customCursors);
    EXPECT_EQ(host.windowedCalls, 0) << "stored windowed, running windowed";
    EXPECT_EQ(host.notebookReloads, 1);
    EXPECT_EQ(host.noticeClears, 1);

    // Now the application runs fullscreen while the profile is stored as windowed, so exactly one
    // switch is expected. The counter was 0 until here and is not reset.
    host.windowed = false;
    ASSERT_TRUE(LoadProfileXml("Profile_01"));
    EXPECT_EQ(host.windowedCalls, 1);
    EXPECT_TRUE(host.windowed);
}

TEST_F(ProfileFilesTest, MissingFilesFailQuietlyOrWithTheirName)
{
    FileHost host;
    const auto active = std::make_shared<PlayerProfile>();
    SetActiveProfile(active);
    EXPECT_FALSE(LoadProfileXml("Profile_01"));
    // With no record file there is nothing to report: the load fails without a log line and leaves
    // the notice queue alone.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(host.noticeClears, 0);

    SaveFixture("Profile_02");
    // SaveFixture left no profile active, so the one to be kept is set again.
    SetActiveProfile(active);
    fs::remove(File("Profile_02_wide_strings.xml"));
    log.Clear();
    EXPECT_FALSE(LoadProfileXml("Profile_02"));
    EXPECT_EQ(GetActiveProfile(), active);
    // The record exists this time, so the load gets as far as clearing the notices before the
    // missing wide file stops it. The count includes the first load, which cleared nothing.
    EXPECT_EQ(host.noticeClears, 1);
    ASSERT_FALSE(log.Lines().empty());
    // The first line names the file at fault and the last one sums up which half of the load
    // failed.
    EXPECT_NE(log.Lines()[0].find("Profile_02_wide_strings.xml"), std::string::npos);
    EXPECT_EQ(log.Lines().back(), "Load failed - wide strings\n");
    std::wstring name;
    EXPECT_FALSE(ReadStoredProfileName("Profile_02", name));
}

TEST_F(ProfileFilesTest, ReadingTheNameReadsOnlyTheName)
{
    SaveFixture("Profile_04");
    // Whatever follows the name is not read.
    std::string wide = ReadFile(File("Profile_04_wide_strings.xml"));
    // Seven is the length of "</name>", so the file ends right after the name with its outer
    // elements still open. A full load refuses a file cut like this, while reading the name has to
    // stop before it notices.
    wide.resize(wide.find("</name>") + 7);
    WriteFile(File("Profile_04_wide_strings.xml"), wide);
    std::wstring name;
    ASSERT_TRUE(ReadStoredProfileName("Profile_04", name));
    EXPECT_EQ(name, L"Zo\u00eb \u0141ucja");
}

// One way of damaging a saved profile. The change receives the intact text of one file and returns
// the damaged one; wide tells which file that is and so which failure message to expect, and what
// names the case in the test output.
struct Damage {
    const char* what;
    bool wide;
    std::function<std::string(std::string)> change;
};

// Replaces the first occurrence only. A pattern that is not found is reported and the text
// returned as it was, so a damage that no longer fits the file format shows up by its pattern
// instead of by an exception.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Loads the same profile once per damage, with only one of its two files damaged at a time. Each
// load must fail with the expected two log lines and leave the active profile, its collector and
// the damaged file untouched.
TEST_F(ProfileFilesTest, DamagedFilesFailCleanlyAndLeaveEverythingAsItWas)
{
    SaveFixture("Profile_01");
    const std::string record = ReadFile(File("Profile_01.xml"));
    const std::string wide = ReadFile(File("Profile_01_wide_strings.xml"));
    // Some values need explaining. 4000000000 is above the largest signed 32-bit number but fits
    // an unsigned one. The 17 MiB cases append 17 << 20 = 17825792 spaces behind the closing
    // element, where nothing is read, so it is the size that gets them refused. Dropping \xab from
    // "Zo\xc3\xab" leaves a UTF-8 lead byte without its second byte.
    std::vector<Damage> damages = {
        {"unknown class id", false,
         [](std::string text) { return Replace(text, "class_id=\"7\" class_name=\"AAFATrophy\"", "class_id=\"99\" class_name=\"AAFATrophy\""); }},
        {"reference to an object of another class", false,
         [](std::string text) {
             // A known class (AAFATrophy) naming the first object, an ArchTrophy.
             return Replace(text,
                            "<px class_id=\"8\" class_name=\"SlidersTrophy\" tracking_level=\"1\" version=\"0\" "
                            "object_id=\"_4\">",
                            "<px class_id_reference=\"7\" object_id_reference=\"_0\">");
         }},
        {"huge count", false, [](std::string text) { return Replace(text, "<count>19</count>", "<count>4000000000</count>"); }},
        {"bool 2", false,
         [](std::string text) { return Replace(text, "<mbFullscreen>0</mbFullscreen>", "<mbFullscreen>2</mbFullscreen>"); }},
        {"null trophy", false,
         [](std::string text) {
             // Searching from the back finds the last trophy's element; the 5 takes in "</px>"
             // itself. Class id -1 is how the Boost archive format writes a null pointer, and
             // since the element is replaced rather than removed, the count of 19 still holds.
             const std::size_t start = text.rfind("<px ");
             const std::size_t end = text.find("</px>", start) + 5;
             return text.replace(start, end - start, "<px class_id=\"-1\"></px>");
         }},
        // Closing elements longer than the field's name once read past it.
        {"long closing element", false,
         [](std::string text) {
             return Replace(text, "</mbFullscreen>", "</mbFullscreenAndMuchMoreThanTheFieldsName>");
         }},
        {"other closing element", false,
         [](std::string text) { return Replace(text, "</mbFullscreen>", "</mbFullscreeX>"); }},
        {"long closing element in the wide file", true,
         [](std::string text) { return Replace(text, "</first>", "</firstAndMuchMoreThanTheFieldsName>"); }},
        {"17 MiB record", false, [](std::string text) { return text + std::string(17 << 20, ' '); }},
        {"17 MiB wide file", true, [](std::string text) { return text + std::string(17 << 20, ' '); }},
        {"huge wide count", true, [](std::string text) { return Replace(text, "<count>2</count>", "<count>4000000000</count>"); }},
        {"bad UTF-8", true, [](std::string text) { return Replace(text, "Zo\xc3\xab", "Zo\xc3"); }},
        // XML 1.0 allows no NUL character, neither as a byte nor as a reference.
        {"NUL byte in a text", false,
         [](std::string text) { return Replace(text, "TLocationB", std::string("TLoc\0ationB", 11)); }},
        {"NUL reference in a text", false,
         [](std::string text) { return Replace(text, "TLocationB", "TLoc&#0;ationB"); }},
        {"NUL byte in the wide name", true,
         [](std::string text) { return Replace(text, "Zo\xc3\xab", std::string("Zo\0", 3)); }},
        {"NUL reference in the wide name", true,
         [](std::string text) { return Replace(text, "Zo\xc3\xab", "Zo&#0;"); }},
    };
    // Cut anywhere before the end of the closing element (what follows it is not read).
    const std::string closing = "</boost_serialization>";
    // Starts with an empty file and goes on in steps of ten bytes. The bound is exclusive, so the
    // longest cut still lacks part of the closing element: were its end at byte 95, the cuts would
    // run from 0 to 90. The length is captured by value because the change runs after this loop
    // has ended.
    for (std::size_t length = 0; length < record.rfind(closing) + closing.size(); length += 10)
        damages.push_back({"record cut", false, [length](std::string text) { return text.substr(0, length); }});
    for (std::size_t length = 0; length < wide.rfind(closing) + closing.size(); length += 10)
        damages.push_back({"wide file cut", true, [length](std::string text) { return text.substr(0, length); }});

    FileHost host;
    const auto active = ProfileFixture::MakeProfile();
    // Another base than the one loaded, so a failed load that had already renamed the active
    // profile would be seen.
    active->SetFileBase("Profile_05");
    SetActiveProfile(active);
    const std::string activeRecord = Record(*active);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const fs::path damaged = File(damage.wide ? "Profile_01_wide_strings.xml" : "Profile_01.xml");
        const std::string bytes = damage.change(damage.wide ? wide : record);
        WriteFile(damaged, bytes);
        // The log and both counters start afresh for each damage, since the checks below expect
        // exact numbers for a single load.
        log.Clear();
        host.noticeClears = 0;
        host.notebookReloads = 0;

        EXPECT_FALSE(LoadProfileXml("Profile_01"));
        EXPECT_EQ(GetActiveProfile(), active);
        EXPECT_EQ(Record(*active), activeRecord);
        EXPECT_EQ(active->GetFileBase(), "Profile_05");
        // A load that had begun to build its new profile must not have taken the collector away
        // from the active one.
        EXPECT_EQ(active->GetStatsCollector()->GetOwner(), active.get());
        // The notice queue is cleared even by a load that fails later on, whereas the notebook is
        // reloaded only by one that succeeds.
        EXPECT_EQ(host.noticeClears, 1);
        EXPECT_EQ(host.notebookReloads, 0);
        EXPECT_EQ(ReadFile(damaged), bytes) << "the damaged file stays where it is";
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_NE(log.Lines()[0].find(damaged.string()), std::string::npos) << log.Lines()[0];
        EXPECT_EQ(log.Lines()[1], damage.wide ? "Load failed - wide strings\n" : "Load failed\n");
        // Puts the intact bytes back, so the next case starts with one damage and not two.
        WriteFile(damaged, damage.wide ? wide : record);
    }
    // Shows that the saved files were loadable all along and the failures above came from the
    // damage.
    EXPECT_TRUE(LoadProfileXml("Profile_01")) << "the undamaged files load";
}

// A reset clears the variables, the current location and the location's state file, and keeps
// name, points, time, completed games, texts and trophies. It is run first with a failing writer
// and then with the real one.
TEST_F(ProfileFilesTest, ResettingTheGameKeepsTheRecordButNotTheProgress)
{
    FileHost host;
    const auto profile = ProfileFixture::MakeProfile();
    SetActiveProfile(profile);
    ASSERT_TRUE(SaveProfileXml("Profile_02"));
    WriteFile(File("Profile_02.locsave"), "state");
    const std::string oldRecord = ReadFile(File("Profile_02.xml"));

    // A failed save loses nothing of the old files.
    SetProfileFileWriter(&FailingWriter);
    EXPECT_FALSE(profile->ResetGameProgress());
    EXPECT_EQ(ReadFile(File("Profile_02.xml")), oldRecord);
    EXPECT_TRUE(fs::exists(File("Profile_02_wide_strings.xml")));
    // The state file may go only once the new record has been saved; otherwise the old record
    // would be left pointing at a location without its state.
    EXPECT_EQ(ReadFile(File("Profile_02.locsave")), "state") << "the old profile's location keeps its state";
    SetProfileFileWriter(nullptr);

    // The failed attempt may already have cleared the profile in memory, so progress is set up
    // again to give the second reset something to remove.
    profile->SetInt("NOTEBOOK_NOTE_1_LOC", 3);
    profile->msCurLocation = "TLocationB";
    WriteFile(File("Profile_02.locsave"), "state");
    ASSERT_TRUE(profile->ResetGameProgress());
    EXPECT_TRUE(profile->m_vars.empty());
    EXPECT_EQ(profile->msCurLocation, "");
    EXPECT_FALSE(fs::exists(File("Profile_02.locsave")));

    // With no profile active, what is checked below can only have come from the files.
    SetActiveProfile(nullptr);
    ASSERT_TRUE(LoadProfileXml("Profile_02"));
    const auto loaded = GetActiveProfile();
    const auto original = ProfileFixture::MakeProfile();
    EXPECT_TRUE(loaded->m_vars.empty());
    EXPECT_EQ(loaded->msCurLocation, "");
    EXPECT_EQ(loaded->mwsName, original->mwsName);
    EXPECT_EQ(loaded->miPoints, original->miPoints);
    EXPECT_EQ(loaded->mfActiveTime, original->mfActiveTime);
    EXPECT_EQ(loaded->m_completedGames, original->m_completedGames);
    EXPECT_EQ(loaded->m_wideStrings, original->m_wideStrings);
    EXPECT_EQ(loaded->mTrophies.size(), 19u);
}

// The order is location state, wide file, record. Each step that fails ends the deletion, so the
// record outlives every other file and the deletion can be tried again.
TEST_F(ProfileFilesTest, DeletingRemovesTheThreeFilesRecordLast)
{
    SaveFixture("Profile_06");
    WriteFile(File("Profile_06.locsave"), "state");
    EXPECT_TRUE(DeleteProfileFiles("Profile_06"));
    EXPECT_TRUE(fs::is_empty(Data()));
    EXPECT_TRUE(DeleteProfileFiles("Profile_06")) << "missing files are fine";

    // A location state that cannot be deleted keeps the rest, the record included.
    SaveFixture("Profile_06");
    // A plain remove cannot delete a folder that has something in it, so this blocks the first of
    // the three steps.
    fs::create_directories(File("Profile_06.locsave") / "in-the-way");
    log.Clear();
    EXPECT_FALSE(DeleteProfileFiles("Profile_06"));
    EXPECT_TRUE(fs::exists(File("Profile_06.xml")));
    EXPECT_TRUE(fs::exists(File("Profile_06_wide_strings.xml")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Profile_06.locsave"), std::string::npos);

    // A wide file that cannot be deleted keeps the record.
    fs::remove_all(File("Profile_06.locsave"));
    fs::remove(File("Profile_06_wide_strings.xml"));
    // The same block, now at the second step: the location state is out of the way and only the
    // record comes after it.
    fs::create_directories(File("Profile_06_wide_strings.xml") / "in-the-way");
    EXPECT_FALSE(DeleteProfileFiles("Profile_06"));
    EXPECT_TRUE(fs::exists(File("Profile_06.xml")));
}

} // namespace
