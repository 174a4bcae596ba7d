/*
 * Checks PlayerProfile: its starting values, its variables stored as text, the current location,
 * completed games, trophies and the wiring of its stats collector, and also the binary form of
 * sNewTrophyInfo. The fixture installs a location list that all profiles share, and resets it
 * together with the active profile after each test. The later tests follow an event from the
 * collector to the profile that owns it, which updates its location and, if it is the active
 * profile, has the host save.
 */
#include "ProfileTestSupport.h"
#include "profiles/NewTrophyInfo.h"
#include "profiles/PlayerProfile.h"
#include "registry/SavedState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <locale>

namespace {

using namespace ProfileTesting;

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() { PlayerProfile::SetLocationList(kLocationNames); }
    // Both settings are static or global and outlive the test. Without the reset the next test in
    // the same process would start with a leftover profile, and some tests expect none at the
    // start.
    ~ProfileTest() override
    {
        SetActiveProfile(nullptr);
        PlayerProfile::SetLocationList(nullptr);
    }

    EventLog events;
    CapturedLog log;
};

TEST_F(ProfileTest, NewProfileHasTheInitialValues)
{
    PlayerProfile profile;
    EXPECT_EQ(profile.mwsName, L"Player");
    EXPECT_EQ(profile.msCurLocation, "None");
    EXPECT_TRUE(profile.GetFullscreen());
    EXPECT_EQ(profile.GetSoundVolume(), 1.0f);
    EXPECT_EQ(profile.GetMusicVolume(), 1.0f);
    EXPECT_EQ(profile.miLastTrophyId, -1);
    EXPECT_EQ(profile.miPoints, 0);
    EXPECT_EQ(profile.mfActiveTime, 0.0f);
    EXPECT_FALSE(profile.GetCustomCursor());
    EXPECT_TRUE(profile.mTrophies.empty());
    EXPECT_TRUE(profile.GetFileBase().empty());
    // The collector exists from construction on, but gets its owner only when
    // RewireStatsListeners() is called.
    ASSERT_NE(profile.GetStatsCollector(), nullptr);
    EXPECT_EQ(profile.GetStatsCollector()->GetOwner(), nullptr);

    profile.AddActiveTime(1.5f);
    profile.AddActiveTime(0.25f);
    // 1.5, 0.25 and their sum are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(profile.mfActiveTime, 1.75f);
}

TEST_F(ProfileTest, ActiveProfileIsASharedCopy)
{
    EXPECT_EQ(GetActiveProfile(), nullptr);
    auto profile = std::make_shared<PlayerProfile>();
    SetActiveProfile(profile);
    // Compares the pointers, so the profile handed back must be the very object that was set, not
    // a duplicate with equal values.
    EXPECT_EQ(GetActiveProfile(), profile);
    SetActiveProfile(nullptr);
    EXPECT_EQ(GetActiveProfile(), nullptr);
}

TEST_F(ProfileTest, NumbersAreStoredAsText)
{
    PlayerProfile profile;
    // All cases write to the same name, each replacing the last, and read the raw text back
    // through GetString().
    struct Case {
        std::function<void(PlayerProfile&)> set;
        const char* text;
    };
    // Floats are written with up to nine significant digits, enough to get the same float back. So
    // 0.1f, which is not exactly a tenth, shows as 0.100000001, while 0.5f is exact and stays
    // short.
    const Case cases[] = {
        {[](PlayerProfile& p) { p.SetInt("v", -5); }, "-5"},
        {[](PlayerProfile& p) { p.SetInt("v", INT32_MIN); }, "-2147483648"},
        {[](PlayerProfile& p) { p.SetBool("v", true); }, "1"},
        {[](PlayerProfile& p) { p.SetBool("v", false); }, "0"},
        {[](PlayerProfile& p) { p.SetFloat("v", 0.5f); }, "0.5"},
        {[](PlayerProfile& p) { p.SetFloat("v", 0.1f); }, "0.100000001"},
    };
    for (const Case& c : cases) {
        c.set(profile);
        EXPECT_EQ(profile.GetString("v", "absent"), c.text);
    }
}

// A number format with a comma as decimal sign, built here so that the test does not depend on
// which locales the system has installed.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(ProfileTest, FloatTextIgnoresTheGlobalLocaleAndRoundTrips)
{
    // The new locale owns the facet and deletes it. The setting applies to the whole process, so
    // the old one is kept for restoring.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    PlayerProfile profile;
    profile.SetFloat("tenth", 0.1f);
    profile.SetFloat("max", FLT_MAX);
    profile.SetFloat("negative", -1234.5f);
    // The values are read back while the comma locale is still in force, so parsing is tested as
    // well as writing.
    const std::string tenthText = profile.GetString("tenth", "");
    const float tenth = profile.GetFloat("tenth", 7.0f);
    const float max = profile.GetFloat("max", 7.0f);
    const float negative = profile.GetFloat("negative", 7.0f);
    // Restored before the checks, so that nothing after this point runs with the comma format.
    std::locale::global(previous);

    EXPECT_EQ(tenthText, "0.100000001");
    EXPECT_EQ(tenth, 0.1f);
    // The text of FLT_MAX must not be rounded up past the float range, or reading it would fail
    // and give the default 7.
    EXPECT_EQ(max, FLT_MAX);
    EXPECT_EQ(negative, -1234.5f);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ProfileTest, ValuesReadBackAndAbsentReadsInsertNothing)
{
    PlayerProfile profile;
    profile.SetInt("i", 42);
    profile.SetBool("b", true);
    profile.SetString("s", "text");
    profile.SetWString("w", L"wide");
    EXPECT_EQ(profile.GetInt("i", 0), 42);
    EXPECT_TRUE(profile.GetBool("b", false));
    EXPECT_EQ(profile.GetString("s", ""), "text");
    EXPECT_EQ(profile.GetWString("w", L""), L"wide");

    // Each default differs from what an empty or zero value would give, so a wrong fallback would
    // be noticed.
    EXPECT_EQ(profile.GetInt("none", 9), 9);
    EXPECT_TRUE(profile.GetBool("none", true));
    EXPECT_EQ(profile.GetFloat("none", 2.5f), 2.5f);
    EXPECT_EQ(profile.GetString("none", "d"), "d");
    EXPECT_EQ(profile.GetWString("none", L"d"), L"d");
    // Three narrow entries (i, b, s) and one wide (w) remain after five reads of an absent name. A
    // read that inserted its default would raise these counts.
    EXPECT_EQ(profile.m_vars.size(), 3u);
    EXPECT_EQ(profile.m_wideStrings.size(), 1u);

    // Wide variables live apart from the narrow ones.
    EXPECT_EQ(profile.GetString("w", "narrow"), "narrow");
    // The name exists among the narrow variables only, so the wide read gives its default, with no
    // log line.
    EXPECT_EQ(profile.GetWString("s", L"wide default"), L"wide default");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ProfileTest, InvalidStoredTextGivesTheDefaultAndOneLogLine)
{
    struct Case {
        const char* text;
        std::function<bool(const PlayerProfile&)> readsDefault;
    };
    // The whole text has to be a valid value: trailing letters, a leading blank, a number too
    // large for 32 bits and an empty text are all refused. For bools the defaults are chosen so
    // that a lenient reading shows up: "true" is read with the default false, and "2" with the
    // default true.
    const Case cases[] = {
        {"12abc", [](const PlayerProfile& p) { return p.GetInt("var", 31) == 31; }},
        {" 5", [](const PlayerProfile& p) { return p.GetInt("var", 31) == 31; }},
        {"99999999999", [](const PlayerProfile& p) { return p.GetInt("var", 31) == 31; }},
        {"", [](const PlayerProfile& p) { return p.GetInt("var", 31) == 31; }},
        {"2", [](const PlayerProfile& p) { return p.GetBool("var", true) == true; }},
        {"true", [](const PlayerProfile& p) { return p.GetBool("var", false) == false; }},
        {"1,5", [](const PlayerProfile& p) { return p.GetFloat("var", 3.0f) == 3.0f; }},
        {"", [](const PlayerProfile& p) { return p.GetFloat("var", 3.0f) == 3.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlayerProfile profile;
        // SetString() writes to the same store the number getters read from, which is how bad text
        // can get in.
        profile.SetString("var", c.text);
        log.Clear();
        EXPECT_TRUE(c.readsDefault(profile));
        // A variable that is present but unreadable is reported once, with its name and its text
        // in quotes. An absent one is not reported at all.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("'var'"), std::string::npos);
        EXPECT_NE(log.Lines()[0].find(std::string("'") + c.text + "'"), std::string::npos);
    }
}

TEST_F(ProfileTest, CurrentLocationTakesOnlyListedNames)
{
    RecordingHost host;
    PlayerProfile profile;
    struct Case {
        const char* name;
        const char* location;
    };
    // The cases run in sequence on one profile. The first three are refused and leave "None": one
    // name is not in the list, one differs in case, one is empty.
    const Case cases[] = {
        {"TRiddleGame", "None"}, {"tlocationa", "None"}, {"", "None"},
        {"TMemoBoard", "TMemoBoard"}, {"TLocationL", "TLocationL"}, {"TLocationA", "TLocationA"},
    };
    for (const Case& c : cases) {
        profile.SetCurrentLocation(c.name);
        EXPECT_EQ(profile.msCurLocation, c.location) << c.name;
    }
    // Not the active profile: nothing is saved.
    EXPECT_EQ(host.saves, 0);
}

TEST_F(ProfileTest, CurrentLocationOfTheActiveProfileSavesOnce)
{
    RecordingHost host;
    auto active = std::make_shared<PlayerProfile>();
    SetActiveProfile(active);
    // A refused name must not cause a save either.
    active->SetCurrentLocation("TRiddleGame");
    EXPECT_EQ(host.saves, 0);
    // A listed name is stored and saved once, which takes the count from 0 to 1.
    active->SetCurrentLocation("TMemoBoard");
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(active->msCurLocation, "TMemoBoard");

    // Not the active profile, so its location changes while the save count stays at 1.
    PlayerProfile other;
    other.SetCurrentLocation("TLocationB");
    EXPECT_EQ(other.msCurLocation, "TLocationB");
    EXPECT_EQ(host.saves, 1);
}

TEST_F(ProfileTest, CurrentLocationWithoutHostOrListDoesNothingHarmful)
{
    // No RecordingHost is created in this test, so the change has to be stored with nobody there
    // to save it.
    auto active = std::make_shared<PlayerProfile>();
    SetActiveProfile(active);
    active->SetCurrentLocation("TLocationB");
    EXPECT_EQ(active->msCurLocation, "TLocationB");

    // With no list no name counts as listed, so the next call is refused and the earlier location
    // stays.
    PlayerProfile::SetLocationList(nullptr);
    active->SetCurrentLocation("TLocationA");
    EXPECT_EQ(active->msCurLocation, "TLocationB");
}

TEST_F(ProfileTest, CompletedGamesKeepDuplicatesAndCompareExactly)
{
    PlayerProfile profile;
    profile.AddCompleted("HOTutorial");
    profile.AddCompleted("HOTutorial");
    // Adding does not look for an existing entry, so the size of this list is not the number of
    // different games.
    EXPECT_EQ(profile.m_completedGames, (std::vector<std::string>{"HOTutorial", "HOTutorial"}));
    EXPECT_TRUE(profile.HasCompleted("HOTutorial"));
    // Letter case and a trailing blank both count as differences.
    EXPECT_FALSE(profile.HasCompleted("hotutorial"));
    EXPECT_FALSE(profile.HasCompleted("HOTutorial "));
}

TEST_F(ProfileTest, TrophiesAreFoundFromTheEndAndAddedOnce)
{
    PlayerProfile profile;
    auto collector = profile.GetStatsCollector();
    // Two trophies share the id 5 so that the direction of the search can be seen.
    auto a = std::make_shared<TestTrophy>(5, events);
    auto b = std::make_shared<TestTrophy>(6, events);
    auto c = std::make_shared<TestTrophy>(5, events);
    EXPECT_EQ(profile.FindTrophyIndex(5), -1);
    profile.AddTrophy(a);
    profile.AddTrophy(b);
    profile.AddTrophy(c);
    // The ids are 5, 6, 5. Searching from the end finds index 2 for id 5, where a search from the
    // front would give 0.
    EXPECT_EQ(profile.FindTrophyIndex(5), 2);
    EXPECT_EQ(profile.FindTrophyIndex(6), 1);
    EXPECT_EQ(profile.FindTrophyIndex(7), -1);
    // AddTrophy() also registers the trophy with the collector, duplicates of an id included.
    ASSERT_EQ(collector->GetListeners().size(), 3u);
    EXPECT_EQ(collector->GetListeners()[2], c);

    // Id 6 is already present, so neither the trophies nor the listeners may grow.
    profile.AddTrophyIfAbsent(std::make_shared<TestTrophy>(6, events));
    EXPECT_EQ(profile.mTrophies.size(), 3u);
    EXPECT_EQ(collector->GetListeners().size(), 3u);

    auto d = std::make_shared<TestTrophy>(8, events);
    profile.AddTrophyIfAbsent(d);
    EXPECT_EQ(profile.mTrophies.back(), d);
    EXPECT_EQ(collector->GetListeners().back(), d);
}

TEST_F(ProfileTest, RewiringListsTheTrophiesInOrderWithTheProfileAsOwner)
{
    PlayerProfile profile;
    auto collector = profile.GetStatsCollector();
    auto stray = std::make_shared<RecordingListener>("stray", events);
    collector->AddListener(stray);
    // Assigning the list directly bypasses AddTrophy(), so the collector knows nothing of these
    // trophies until the rewiring. The ids run 2, 1 to show that the order of the list counts, not
    // that of the ids.
    profile.mTrophies = {std::make_shared<TestTrophy>(2, events), std::make_shared<TestTrophy>(1, events)};
    profile.RewireStatsListeners();
    // Rewiring replaces the listeners instead of adding to them, so the stray one is gone.
    ASSERT_EQ(collector->GetListeners().size(), 2u);
    EXPECT_EQ(collector->GetListeners()[0], profile.mTrophies[0]);
    EXPECT_EQ(collector->GetListeners()[1], profile.mTrophies[1]);
    EXPECT_EQ(collector->GetOwner(), &profile);
}

TEST_F(ProfileTest, DestroyedProfileLeavesItsCollectorWithoutOwner)
{
    std::shared_ptr<GameStatsCollector> collector;
    {
        PlayerProfile profile;
        profile.RewireStatsListeners();
        // This shared pointer keeps the collector alive after the profile has gone.
        collector = profile.GetStatsCollector();
    }
    // The profile has to take itself out as owner when destroyed, or the events raised below would
    // reach a dead object.
    EXPECT_EQ(collector->GetOwner(), nullptr);
    FakeScreen screen{"TLocationA", 1};
    collector->LevelStart(&screen);
    collector->OnObservableFound();
}

TEST_F(ProfileTest, OwnerProfileFollowsTheLocationsAndSaves)
{
    RecordingHost host;
    auto profile = std::make_shared<PlayerProfile>();
    // Makes the profile the owner, so it hears the collector's events. Being the active profile as
    // well is what leads to the save.
    profile->RewireStatsListeners();
    SetActiveProfile(profile);
    auto collector = profile->GetStatsCollector();

    FakeScreen location{"TLocationB", 1};
    FakeScreen minigame{"TRiddleGame", 2};
    collector->LevelStart(&location);
    EXPECT_EQ(profile->msCurLocation, "TLocationB");
    EXPECT_EQ(host.saves, 1);
    // This name is not in the location list, so the profile keeps its location and does not save.
    // Ending the location afterwards changes nothing either.
    collector->LevelStart(&minigame);
    collector->LevelEnd(&location, true);
    EXPECT_EQ(profile->msCurLocation, "TLocationB");
    EXPECT_EQ(host.saves, 1);
}

// The host's save re-wires the listener list while the collector walks it.
TEST_F(ProfileTest, RewiringDuringANotificationIsSafe)
{
    auto profile = std::make_shared<PlayerProfile>();
    auto collector = profile->GetStatsCollector();
    // Observes the first trophy without keeping it alive, to check later that nothing still holds
    // it.
    std::weak_ptr<TestTrophy> firstSeen;
    EventLog replacementEvents;
    for (int id = 0; id < 4; ++id) {
        auto trophy = std::make_shared<TestTrophy>(id, events);
        // The profile is captured weakly because it owns the trophy that owns this callback. A
        // shared pointer would close a ring and neither would ever be freed.
        trophy->onEvent = [weakProfile = std::weak_ptr<PlayerProfile>(profile), &replacementEvents] {
            if (auto p = weakProfile.lock()) {
                // This drops the profile's hold on the trophies, and the rewiring drops the
                // collector's, all while the event is being delivered. The walk must therefore
                // hold the listeners itself until it ends.
                p->mTrophies.clear();
                // The replacement writes to a log of its own, so the count of events below covers
                // only the four original trophies.
                p->mTrophies.push_back(std::make_shared<TestTrophy>(99, replacementEvents));
                p->RewireStatsListeners();
            }
        };
        profile->AddTrophy(trophy);
        if (id == 0)
            firstSeen = trophy;
    }
    profile->RewireStatsListeners();
    FakeScreen screen{"TLocationA", 1};
    collector->LevelStart(&screen);
    // Every listener of the list at the start of the walk heard the event once.
    EXPECT_EQ(events.size(), 4u);
    // Once the walk is over the original trophies must be released, not kept by a leftover copy of
    // the list.
    EXPECT_TRUE(firstSeen.expired());
    // Each of the four callbacks replaces the whole list, so one trophy is left and not four.
    EXPECT_EQ(collector->GetListeners().size(), 1u);
}

TEST(NewTrophyInfoTest, BinaryFormIsTheDelayThenTheName)
{
    const sNewTrophyInfo info{L"Ab", 1.0f};
    EXPECT_EQ(sNewTrophyInfo{}.delay, 1.0f);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Lume::SaveToBytes(bytes, "notice", [&](Lume::BinaryOArchive& ar) { ar << info; }));
    const std::vector<std::uint8_t> expected = {0x00, 0x00, 0x80, 0x3F, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00,
                                                0x00, 0x00, 0x62, 0x00, 0x00, 0x00};
    // Guards the step back from the end in the next check, which would leave the buffer if it were
    // shorter.
    ASSERT_GE(bytes.size(), expected.size());
    // Only the end of the buffer is compared, which leaves whatever the archive writes ahead of
    // the value out of this test.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.end() - static_cast<long>(expected.size())));

    // Starts with a delay of 0 instead of the default 1, so the check on the delay passes only if
    // it was really read.
    sNewTrophyInfo loaded{L"", 0.0f};
    ASSERT_TRUE(Lume::LoadFromBytes(bytes, "notice", [&](Lume::BinaryIArchive& ar) { ar >> loaded; }));
    EXPECT_EQ(loaded.name, info.name);
    EXPECT_EQ(loaded.delay, info.delay);
}

} // namespace
