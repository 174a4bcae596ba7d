// The notebook's data: the game's table of chapters and locations, the
// discovered and completed flags, the notes, and how both live in the active
// player profile.
#include "objects/NotebookInfo.h"

#include "profiles/PlayerProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lume::NotebookInfo;
using Names = std::vector<std::string>;
using Texts = std::vector<std::wstring>;

// A notebook with the game's table and an active empty profile.
class NotebookInfoTest : public ::testing::Test {
protected:
    // The notebook gets its table but is not loaded, so each test starts with no flags and no
    // notes, and what it later finds in the profile was put there by the test.
    NotebookInfoTest()
    {
        Lume::FillNotebookTable(mNotebook);
        mProfile = std::make_shared<PlayerProfile>();
        SetActiveProfile(mProfile);
    }
    // The active profile is shared by the whole program, so it is taken away again before the next
    // test.
    ~NotebookInfoTest() override { SetActiveProfile(nullptr); }

    NotebookInfo mNotebook;
    // Held here as well, so a test can still read what was stored after another profile, or none,
    // has become active.
    std::shared_ptr<PlayerProfile> mProfile;
};

// Throws on an unknown code, so a misspelt one fails the test at once and there is no made-up
// entry to return.
const Lume::sNotebookLocation& LocationNamed(const NotebookInfo& notebook, const std::string& code)
{
    for (const Lume::sNotebookLocation& location : notebook.GetLocations())
        if (location.msName == code)
            return location;
    throw std::runtime_error("no location " + code);
}

TEST_F(NotebookInfoTest, TheTableHoldsEightChaptersAndTwentyFiveLocationsInOrder)
{
    EXPECT_EQ(mNotebook.GetChapters(), (Names{"1", "2", "3", "4", "5", "6", "7", "8"}));
    ASSERT_EQ(mNotebook.GetLocations().size(), 25u);
    // At least one location from each of the eight chapters, and one code outside the table, for
    // which the chapter is an empty string.
    const struct {
        const char* code;
        const char* chapter;
    } cases[] = {{"A", "1"},  {"B", "1"},  {"D3", "2"}, {"E5", "3"}, {"G2", "4"},
                 {"H1", "5"}, {"I3", "6"}, {"K3", "7"}, {"L", "8"},  {"Z", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(mNotebook.GetLocationChapter(c.code), c.chapter) << c.code;
    // The indices count through the whole table and not within the chapter: A and B take 0 and 1,
    // so chapter 2 begins with C at 2.
    EXPECT_EQ(mNotebook.GetChapterLocationIndices("2"), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_TRUE(mNotebook.GetChapterLocationIndices("9").empty());
    for (const Lume::sNotebookLocation& location : mNotebook.GetLocations())
        EXPECT_FALSE(location.mbDiscovered || location.mbCompleted) << location.msName;
}

// The two flags do not act alike: completing sets only its own flag, while discovering also clears
// completion. A location that should have both must therefore be discovered first and completed
// second.
TEST_F(NotebookInfoTest, DiscoveringClearsCompletionAndBothFlagsGoToTheProfile)
{
    mNotebook.SetLocationCompleted("D2");
    EXPECT_FALSE(LocationNamed(mNotebook, "D2").mbDiscovered) << "completing leaves discovery alone";
    EXPECT_TRUE(LocationNamed(mNotebook, "D2").mbCompleted);
    EXPECT_TRUE(mProfile->GetBool("NOTEBOOK_LOC_COMPL_D2", false));

    mNotebook.SetLocationDiscovered("D2");
    EXPECT_TRUE(LocationNamed(mNotebook, "D2").mbDiscovered);
    EXPECT_FALSE(LocationNamed(mNotebook, "D2").mbCompleted);
    EXPECT_TRUE(mProfile->GetBool("NOTEBOOK_LOC_DISCOV_D2", false));
    EXPECT_EQ(mNotebook.GetLocationChapter("D2"), "2");

    // Unknown codes change nothing and store nothing.
    const std::size_t variables = mProfile->m_vars.size();
    mNotebook.SetLocationDiscovered("D9");
    // Codes are compared with their case, so "d2" is as unknown as "D9", which the table does not
    // hold.
    mNotebook.SetLocationCompleted("d2");
    EXPECT_EQ(mProfile->m_vars.size(), variables);
    EXPECT_EQ(mNotebook.GetDiscoveredLocations(), (Names{"D2"}));
}

TEST_F(NotebookInfoTest, ChapterAndLocationListsFollowTheFlags)
{
    for (const char* code : {"A", "C", "D1"})
        mNotebook.SetLocationDiscovered(code);
    mNotebook.SetLocationCompleted("C");
    mNotebook.SetLocationCompleted("B");  // completed but never discovered

    // C and D1 both lie in chapter 2, which is still listed once.
    EXPECT_EQ(mNotebook.GetDiscoveredChapters(), (Names{"1", "2"}));
    EXPECT_EQ(mNotebook.GetDiscoveredLocations(), (Names{"A", "C", "D1"}));
    // The completed lists ask for both flags. B is completed but was not discovered, so it is left
    // out here and chapter 1 has nothing completed.
    EXPECT_EQ(mNotebook.GetCompletedLocations(), (Names{"C"}));
    EXPECT_EQ(mNotebook.GetDiscoveredLocationsOfChapter("2"), (Names{"C", "D1"}));
    EXPECT_EQ(mNotebook.GetCompletedLocationsOfChapter("2"), (Names{"C"}));
    EXPECT_TRUE(mNotebook.GetCompletedLocationsOfChapter("1").empty());
    EXPECT_TRUE(mNotebook.GetDiscoveredLocationsOfChapter("nine").empty());
}

// The name alone decides whether a note is new. The second TRACE_FOOT is dropped although its
// type, location and text differ, and it uses up no position, so OBS_TREE is stored at 1 and not
// at 2.
TEST_F(NotebookInfoTest, ANameIsKeptOnceAndDistinctNotesTakeTheNextProfilePositions)
{
    mNotebook.AddNote(2, "C", "TRACE_FOOT", L"A footprint");
    mNotebook.AddNote(4, "A", "TRACE_FOOT", L"Another text under the same name");
    mNotebook.AddNote(4, "D1", "OBS_TREE", L"A tree");

    ASSERT_EQ(mNotebook.GetNotes().size(), 2u);
    EXPECT_EQ(mNotebook.GetNotes()[0].mContent, L"A footprint");
    EXPECT_EQ(mNotebook.GetNotes()[0].miLocation, 2);
    const struct {
        int position;
        int type, location;
        const char* name;
        const wchar_t* content;
    } stored[] = {{0, 2, 2, "TRACE_FOOT", L"A footprint"}, {1, 4, 3, "OBS_TREE", L"A tree"}};
    for (const auto& s : stored) {
        const std::string key = "NOTEBOOK_NOTE_" + std::to_string(s.position) + "_";
        // The default -9 is none of the expected values, so a key that was not stored cannot pass.
        EXPECT_EQ(mProfile->GetInt(key + "TYPE", -9), s.type) << key;
        EXPECT_EQ(mProfile->GetInt(key + "LOC", -9), s.location) << key;
        EXPECT_EQ(mProfile->GetString(key + "NAME", ""), s.name) << key;
        EXPECT_EQ(mProfile->GetWString(key + "CONTENT", L""), s.content) << key;
    }
    EXPECT_EQ(mProfile->GetString("NOTEBOOK_NOTE_2_NAME", "none"), "none");
}

TEST_F(NotebookInfoTest, LoadingReadsFlagsAndStopsTheNotesAtTheFirstMissingName)
{
    // These belong to the first profile and must be gone after the load below, which replaces the
    // notebook's flags and notes and does not add to them.
    mNotebook.SetLocationDiscovered("A");
    mNotebook.AddNote(1, "A", "LETTER", L"letter");

    // Another profile becomes active; it has a gap at note position 1.
    auto other = std::make_shared<PlayerProfile>();
    other->SetBool("NOTEBOOK_LOC_DISCOV_E2", true);
    other->SetBool("NOTEBOOK_LOC_COMPL_E2", true);
    other->SetString("NOTEBOOK_NOTE_0_NAME", "OBS_ONE");
    other->SetInt("NOTEBOOK_NOTE_0_TYPE", 4);
    other->SetInt("NOTEBOOK_NOTE_0_LOC", 7);
    other->SetWString("NOTEBOOK_NOTE_0_CONTENT", L"one");
    // Position 1 has no name, so reading stops there and this note is not reached, although it is
    // stored.
    other->SetString("NOTEBOOK_NOTE_2_NAME", "OBS_THREE");
    SetActiveProfile(other);

    mNotebook.LoadFromProfile();
    EXPECT_EQ(mNotebook.GetDiscoveredLocations(), (Names{"E2"}));
    EXPECT_EQ(mNotebook.GetCompletedLocations(), (Names{"E2"}));
    ASSERT_EQ(mNotebook.GetNotes().size(), 1u);
    EXPECT_EQ(mNotebook.GetNotes()[0].msName, "OBS_ONE");
    EXPECT_EQ(mNotebook.GetNotes()[0].miType, 4);
    EXPECT_EQ(mNotebook.GetNotes()[0].miLocation, 7);
    EXPECT_EQ(mNotebook.GetNotes()[0].mContent, L"one");

    // Type and location default to 0, the content to "empty".
    other->SetString("NOTEBOOK_NOTE_1_NAME", "BARE");
    // With position 1 filled, the same profile gives three notes. OBS_ONE, already in memory from
    // the first load, is not doubled.
    mNotebook.LoadFromProfile();
    ASSERT_EQ(mNotebook.GetNotes().size(), 3u);
    EXPECT_EQ(mNotebook.GetNotes()[1].miType, 0);
    EXPECT_EQ(mNotebook.GetNotes()[1].miLocation, 0);
    EXPECT_EQ(mNotebook.GetNotes()[1].mContent, L"empty");
    EXPECT_EQ(mNotebook.GetNotes()[2].msName, "OBS_THREE");
}

TEST_F(NotebookInfoTest, NoteQueriesSelectByTypeMaskChapterAndLocation)
{
    // Starts with an entry in it to show that a query empties the list it is given, even when it
    // finds no notes.
    Names names{"stale"};
    std::string code = "x", name = "y";
    std::int32_t type = -1;
    EXPECT_FALSE(mNotebook.GetLastNote(code, name, type));
    EXPECT_TRUE(mNotebook.CollectNotesByType(7, names).empty());
    EXPECT_TRUE(names.empty());

    // The types are single bits and a query takes a mask of them: 1 for the letter, 2 for the
    // traces and 4 for the observation. Mask 7 selects all of them, while 6 is 2 + 4 and leaves
    // out the letter.
    mNotebook.AddNote(1, "A", "LETTER", L"letter");
    mNotebook.AddNote(2, "C", "TRACE", L"trace");
    mNotebook.AddNote(4, "D2", "OBS", L"observation");
    mNotebook.AddNote(2, "E1", "TRACE_E", L"trace in 3");

    // Initializers in braces are evaluated from left to right, so the copy of names in each row is
    // taken after that row's query has filled it and before the next one runs.
    const struct {
        const char* what;
        Texts texts;
        Names names;
    } cases[] = {
        {"by type 6", mNotebook.CollectNotesByType(6, names), names},
        {"chapter 2, all", mNotebook.CollectNotes("2", 7, names), names},
        {"chapter 2, traces", mNotebook.CollectNotes("2", 2, names), names},
        {"unknown chapter", mNotebook.CollectNotes("0", 7, names), names},
        {"location D2", mNotebook.CollectNotesOfLocation("D2", 7, names), names},
        {"location D2, letters", mNotebook.CollectNotesOfLocation("D2", 1, names), names},
        {"unknown location", mNotebook.CollectNotesOfLocation("Q", 7, names), names},
    };
    // Matched to the cases by index, so a row added to one table needs its partner at the same
    // place in the other. E1 lies in chapter 3, which is why its trace is missing from the chapter
    // 2 rows.
    const struct {
        Texts texts;
        Names names;
    } expected[] = {
        {{L"trace", L"observation", L"trace in 3"}, {"TRACE", "OBS", "TRACE_E"}},
        {{L"trace", L"observation"}, {"TRACE", "OBS"}},
        {{L"trace"}, {"TRACE"}},
        {{}, {}},
        {{L"observation"}, {"OBS"}},
        {{}, {}},
        {{}, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].texts, expected[i].texts) << cases[i].what;
        EXPECT_EQ(cases[i].names, expected[i].names) << cases[i].what;
    }

    // The last note is the one added last, whatever its chapter or type.
    ASSERT_TRUE(mNotebook.GetLastNote(code, name, type));
    EXPECT_EQ(code, "E1");
    EXPECT_EQ(name, "TRACE_E");
    EXPECT_EQ(type, 2);
}

TEST_F(NotebookInfoTest, ANoteOutsideTheTableIsKeptButBelongsToNoChapter)
{
    mNotebook.AddNote(2, "NOWHERE", "LOST", L"lost");
    ASSERT_EQ(mNotebook.GetNotes().size(), 1u);
    // An unknown code is kept as index -1, and the profile stores the same number. The note can
    // still be found by its type, but no chapter or location query returns it.
    EXPECT_EQ(mNotebook.GetNotes()[0].miLocation, -1);
    EXPECT_EQ(mProfile->GetInt("NOTEBOOK_NOTE_0_LOC", 0), -1);

    Names names;
    EXPECT_EQ(mNotebook.CollectNotesByType(2, names), (Texts{L"lost"}));
    for (const auto& chapter : mNotebook.GetChapters())
        EXPECT_TRUE(mNotebook.CollectNotes(chapter, 7, names).empty()) << chapter;
    // Starts as "x", so the empty result below must have been written by the call.
    std::string code = "x", name;
    std::int32_t type = 0;
    ASSERT_TRUE(mNotebook.GetLastNote(code, name, type));
    EXPECT_EQ(code, "");
    EXPECT_EQ(name, "LOST");

    // A profile naming a location past the table loads and is treated alike.
    mProfile->SetInt("NOTEBOOK_NOTE_0_LOC", 9999);
    mNotebook.LoadFromProfile();
    ASSERT_TRUE(mNotebook.GetLastNote(code, name, type));
    EXPECT_EQ(code, "");
    EXPECT_TRUE(mNotebook.CollectNotesOfLocation("A", 7, names).empty());
}

TEST_F(NotebookInfoTest, WithoutAProfileTheNotebookChangesInMemoryOnly)
{
    // Stored at position 0 while the profile is active. The next note would take position 1, which
    // is the one checked at the end.
    mNotebook.AddNote(4, "A", "KEPT", L"kept");
    SetActiveProfile(nullptr);

    mNotebook.SetLocationDiscovered("B");
    mNotebook.SetLocationCompleted("B");
    mNotebook.AddNote(2, "B", "IN_MEMORY", L"memory");
    EXPECT_EQ(mNotebook.GetCompletedLocations(), (Names{"B"}));
    EXPECT_EQ(mNotebook.GetNotes().size(), 2u);

    // Without a profile the load leaves flags and notes as they are; it does not clear them first.
    mNotebook.LoadFromProfile();
    EXPECT_EQ(mNotebook.GetCompletedLocations(), (Names{"B"})) << "nothing to load from";
    EXPECT_EQ(mNotebook.GetNotes().size(), 2u);

    // The profile was only made inactive and the fixture still holds it, so it can show that
    // neither the flag nor the second note reached it.
    EXPECT_FALSE(mProfile->GetBool("NOTEBOOK_LOC_DISCOV_B", false));
    EXPECT_EQ(mProfile->GetString("NOTEBOOK_NOTE_1_NAME", "none"), "none");
}

} // namespace
