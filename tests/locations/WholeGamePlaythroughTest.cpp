// The whole game in one application: from the splashes and the title screen,
// a new profile and Play, through every location's script in the story's
// order (scripts/WholeGame.txt) to the credits and the main menu beneath
// them. A stretch no script reaches yet is crossed by the location's own
// hand-over; the script names it.
#include "locations/support/PlaythroughInput.h"
#include "locations/support/PlaythroughScript.h"
#include "locations/support/WholeGameRecording.h"

#include "app/GameScreenSize.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "common/Crc32.h"
#include "game/TakeUseGamesBase.h"
#include "graphics/BlitKernels.h"
#include "platform/SdlRenderDevice.h"
#include "graphics/DDInterface.h"
#include "graphics/D3DInterface.h"
#include "locations/LocationBase.h"
#include "locations/LocationPart.h"
#include "minigames/MemoBoard.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"
#include "support/AppTestSupport.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// The locations in the story's order, each arriving once.
constexpr const char* kWholeGameLocations[] = {"TLocationA", "TLocationB", "TLocationD", "TLocationE",
                                               "TLocationF", "TLocationG", "TLocationH", "TLocationI",
                                               "TLocationJ", "TLocationK", "TLocationL"};

// The screens of the story in its order, as the whole game's replay must see
// them arrive ("AddedToManager - CLASS"): each location and the minigames the
// story opens in it, one row a location.
// clang-format off
constexpr const char* kWholeGameStory[] = {
    "TLocationA", "TRotateGame",
    // C's memory board is played by its solver on to D (WholeGame-opening.txt).
    "TLocationB", "SlidersMinigame", "TMemoBoard",
    "TLocationD", "TRiddleGame", "TwoMatchingMinigame", "TMinigameWheels2D",
    "TLocationE", "TwoMatchingMinigame", "HiddenMatchingElements", "SlidersMinigame",
    "TLocationF", "TRiddleGame", "TwoMatchingMinigame", "TLabirynth",
    "TLocationG", "TRiddleGame",
    "TLocationH", "TH1OrderGame", "TRotateGame", "HiddenMatchingElements", "SlidersMinigame", "TrapMiniGame",
    "TLocationI", "TrapMiniGame", "SlidersMinigame", "TRotateGame", "HiddenMatchingElements",
    "TLocationJ", "TLabirynth",
    "TLocationK", "TwoMatchingMinigame", "SlidersMinigame", "TMinigameWheels2D",
    "TLocationL", "TRotateGame", "TrapMiniGame",
};
// clang-format on

// The hidden-object lists of the story, by their location and the scene they
// are shown in: each is shown while the whole game is played.
constexpr const char* kWholeGameLists[] = {
    "TLocationA SceneA_HO",  "TLocationB SceneB_HO",   "TLocationD SceneD3",   "TLocationE SceneE4",
    "TLocationE SceneE5",    "TLocationF SceneF1",     "TLocationG SceneG2",   "TLocationH SceneH3",
    "TLocationI SceneI3_HO", "TLocationI SceneI3_HO2", "TLocationJ SceneJ_HO",
};

// A run of the whole game: crossings by hand-over, and the trophy pop-ups that
// only a long run earns closed as they come.
void PrepareWholeGameRun(Playthrough& run)
{
    run.mHandOver = &WholeGameHandOver;
    run.mCloseTrophyPopUps = true;
}

// The finished game: the active profile stands nowhere, has no variables
// and keeps its won trophies.
void ExpectTheProfileStartsOverWithItsTrophies()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->msCurLocation, "");
    EXPECT_TRUE(profile->m_vars.empty()) << ::testing::PrintToString(profile->m_vars);
    EXPECT_TRUE(std::any_of(profile->mTrophies.begin(), profile->mTrophies.end(), [](const auto& trophy) {
        const auto* base = dynamic_cast<const TrophyBase*>(trophy.get());
        return base != nullptr && base->bFinished;
    }));
}

// The screens that are not the story's own places.
bool WholeGameIsStoryScreen(const std::string& name)
{
    return name != "TMenuScreen" && name != "Cutscene" && name != "TTrophyRoom" && name != "Widget";
}

// Where the game time of a run goes: each change of the top screen with its
// update, printed at the end as the updates each screen stayed on top, in
// order, and summed by screen.
class WholeGameTimeLog {
public:
    void Note(Playthrough& step)
    {
        const std::string top = step.TopScreenName();
        if (mStretches.empty() || mStretches.back().second != top)
            mStretches.emplace_back(step.UpdateCount(), top);
    }

    std::string Report(int lastUpdate) const
    {
        std::ostringstream out;
        std::vector<std::pair<std::string, int>> sums;
        out << "updates on top, in order (10 ms each):\n";
        for (std::size_t i = 0; i < mStretches.size(); ++i) {
            const int end = i + 1 < mStretches.size() ? mStretches[i + 1].first : lastUpdate;
            const std::string& name = mStretches[i].second;
            const int updates = end - mStretches[i].first;
            if (updates >= 100)
                out << "  " << mStretches[i].first << ' ' << name << ' ' << updates << '\n';
            auto sum = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == name; });
            if (sum == sums.end())
                sums.emplace_back(name, updates);
            else
                sum->second += updates;
        }
        std::sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        out << "summed by screen:\n";
        for (const auto& [name, updates] : sums)
            out << "  " << name << ' ' << updates << '\n';
        out << "in all " << lastUpdate << " updates\n";
        return out.str();
    }

private:
    std::vector<std::pair<int, std::string>> mStretches;
};

class WholeGamePlaythroughTest : public ::testing::Test {
protected:
    WholeGamePlaythroughTest() { PrepareWholeGameRun(mRun); }

    // The top screen's bar by place, for a failing step: the scripts click
    // the bar's places.
    std::string Bar() const
    {
        auto* game = dynamic_cast<TakeUseGamesBase*>(mRun.TopGameScreen());
        if (game == nullptr || !game->GetInventory())
            return "\nno bar";
        std::string bar = "\npop-ups closed " + std::to_string(mRun.mTrophyPopUpsClosed) +
                          ", boxes they dropped " + std::to_string(mRun.mBoxesDroppedForTrophies) +
                          ", held items they put back " + std::to_string(mRun.mItemsRetakenForTrophies) +
                          "\nbar:";
        for (int place = 0; place < Inventory::kPlaceCount; ++place) {
            bar += " [";
            for (const std::shared_ptr<Item>& item : game->GetInventory()->GetGroup(place).mItems)
                bar += item->GetName() + " ";
            bar += "]";
        }
        return bar;
    }

    // The positions of the log lines holding text, in order.
    std::vector<std::size_t> LinesWith(const std::string& text) const
    {
        std::vector<std::size_t> at;
        const std::vector<std::string> lines = mRun.LogLines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                at.push_back(i);
        return at;
    }

    // The game started and the script run; false (with the failure added) when a step failed.
    bool Play(const std::string& script)
    {
        try {
            mRun.Start();
        } catch (const PlaythroughError& error) {
            ADD_FAILURE() << error.what() << "\ntop screen: " << mRun.TopScreenName();
            return false;
        }
        return RunScriptOrFail(mRun, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / script, [this] { return Bar(); });
    }

    // The first count locations of the story each arrived once, in order;
    // all but the last of them (or all, when allEnded) ended their level once.
    void ExpectArrivedInOrder(std::size_t count, bool allEnded) const
    {
        std::size_t previous = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string location = kWholeGameLocations[i];
            const std::vector<std::size_t> arrivals = LinesWith("AddedToManager - " + location);
            ASSERT_EQ(arrivals.size(), 1u) << location;
            EXPECT_GT(arrivals[0], previous) << location << " after the one before it";
            previous = arrivals[0];
            const std::size_t ends = allEnded || i + 1 < count ? 1u : 0u;
            EXPECT_EQ(LinesWith("LevelEnd on '" + location + "'").size(), ends) << location;
        }
        for (std::size_t i = count; i < std::size(kWholeGameLocations); ++i)
            EXPECT_TRUE(LinesWith(std::string("AddedToManager - ") + kWholeGameLocations[i]).empty())
                << kWholeGameLocations[i];
        EXPECT_TRUE(LinesWith("Nie mogę załadować").empty());
    }

    Playthrough mRun{"playthrough-whole", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

// The opening (run by CI): A and B played by their scripts in one run from
// the title screen, B to its hand-over to the memory board of C, whose game
// is played from the crystal's quest through its three stages to its exit,
// which leads on to D.
TEST_F(WholeGamePlaythroughTest, TheOpeningPlaysAAndBFromTheTitleScreenAndTheMemoryBoardOnToD)
{
    ASSERT_TRUE(Play("WholeGame-opening.txt"));
    EXPECT_EQ(mRun.TopScreenName(), "TLocationD");
    ExpectArrivedInOrder(3, false);
    // The board came once, after B had ended and before D.
    const std::vector<std::size_t> board = LinesWith("AddedToManager - TMemoBoard");
    ASSERT_EQ(board.size(), 1u);
    const std::vector<std::size_t> bEnded = LinesWith("LevelEnd on 'TLocationB'");
    const std::vector<std::size_t> dArrived = LinesWith("AddedToManager - TLocationD");
    ASSERT_EQ(bEnded.size(), 1u);
    ASSERT_EQ(dArrived.size(), 1u);
    EXPECT_GT(board[0], bEnded[0]);
    EXPECT_LT(board[0], dArrived[0]);
    // D came by the board's exit, not by a hand-over.
    EXPECT_TRUE(std::none_of(mRun.Events().begin(), mRun.Events().end(), [](const PlaythroughEvent& event) {
        return event.kind == PlaythroughEvent::Kind::HandOver;
    }));
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->mwsName, L"Ann");
    EXPECT_EQ(profile->msCurLocation, "TLocationD");
    for (const char* done :
         {"Trophy", "TRotateGame", "TLocationA", "SlidersMinigame", TMemoBoard::kTutorialName})
        EXPECT_TRUE(profile->HasCompleted(done)) << done;
    // The board's game was won: its three stages and the crystal.
    EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyEnded, false));
    EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyCrystal, false));
    EXPECT_FALSE(profile->GetBool(TMemoBoard::kKeyInGame, true));
}

// The whole game, played by hand (its run under the sanitizers takes about ten
// minutes, too long for CI): --gtest_also_run_disabled_tests
// --gtest_filter=WholeGamePlaythroughTest.*. The recording target plays the same.
TEST_F(WholeGamePlaythroughTest, DISABLED_TheLocationScriptsPlayTheGameFromTheTitleScreenToTheCredits)
{
    WholeGameTimeLog times;
    mRun.mAfterStep = [&times](Playthrough& step) { times.Note(step); };
    const bool played = Play("WholeGame.txt");
    std::cout << times.Report(mRun.UpdateCount());
    ASSERT_TRUE(played);
    // The script ends by the menu's quit road: the menu alone was on top
    // when the window closed.
    EXPECT_TRUE(mRun.App().mbShutdown);
    std::vector<std::string> stacks = mRun.Screens();
    std::erase(stacks, std::string());
    ASSERT_FALSE(stacks.empty());
    EXPECT_EQ(stacks.back(), "TMenuScreen") << ::testing::PrintToString(mRun.Screens());
    ExpectArrivedInOrder(std::size(kWholeGameLocations), true);

    // The finished game: the same profile starts over with its won trophies.
    ExpectTheProfileStartsOverWithItsTrophies();
}

// --- The committed demo ------------------------------------------------------------

// The committed recording of the whole game and its checksum file.
const fs::path kWholeGameDemo = fs::path(LUME_PLAYTHROUGH_RECORDING_DIR) / "whole-game.dmo";
const fs::path kWholeGameCrc = fs::path(LUME_PLAYTHROUGH_RECORDING_DIR) / "whole-game.crc";

// What a failing replay tells the developer to do.
constexpr const char* kWholeGameRerecord =
    "A change that alters a frame, the game's timing or the sample data needs a new recording: run "
    "`ninja -C build-release record_playthrough` in a Release build (any build records the same demo, a "
    "Release one in minutes) and commit tests/data/playthrough/whole-game.dmo and whole-game.crc with the "
    "change.";

// The words with which the game logs a fault: an error, a warning, a load or a
// look-up that failed (part of the loaders' lines are in Polish). Compared
// with the line in lower case.
constexpr const char* kWholeGameFaultWords[] = {
    "error", "warning", "fail", "cannot", "can't", "couldn't", "could not", "not found", "unknown",
    "invalid", "missing", "błąd", "nie mog", "nie można", "nieznan", "brak ",
};

// The fault lines a replay of the sample game may log, each with its reason.
struct WholeGameAcceptedLine {
    const char* part;
    const char* reason;
};
constexpr WholeGameAcceptedLine kWholeGameAcceptedLog[] = {
    {"Error : LevelRemove called on non-indexed level 'TMenuScreen' !",
     "the main menu never starts a level, and removing a screen that did not logs this whenever the menu goes"},
    {"Nie mogę wczytać : Nie moglem otworzyć pliku 'Profile_01.locsave'",
     "a new profile has no location state yet: the first location's arrival reports the file it could not open"},
    {"ERROR : próba załadowania stanu z '",
     "the profile keeps one location state: the next location's arrival finds the last one's and refuses it"},
    // An item made at run time draws in the clip of its name; the sample scenes give each one such a clip.
    {"Nie mogłem dodać delegata '_root.BlackRuby'",
     "location D makes several black rubies of one name and one clip holds one of them at a time: the next "
     "one's delegate finds the clip taken"},
    {"Nie mogłem dodać delegata '_root.Wheel'",
     "location D makes several wheels of one name and one clip holds one of them at a time: the next one's "
     "delegate finds the clip taken"},
    {"Nie mogłem dodać delegata '_root.Statute'",
     "location H's three chests each give a statue of one name and one clip holds one of them at a time: the "
     "next one's delegate finds the clip taken"},
    {"Nie mogłem przenieść przedmiotu '",
     "an item made on screen that the inventory does not take at once floats into it instead, logged as it goes"},
};

// Whether a log line reports a fault.
bool WholeGameLogLineIsFault(const std::string& line)
{
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return std::any_of(std::begin(kWholeGameFaultWords), std::end(kWholeGameFaultWords),
                       [&lower](const char* word) { return lower.find(word) != std::string::npos; });
}

// The fault lines of a log that the accepted list does not name.
std::vector<std::string> WholeGameUnacceptedFaults(const std::vector<std::string>& lines)
{
    std::vector<std::string> faults;
    for (const std::string& line : lines)
        if (WholeGameLogLineIsFault(line) &&
            std::none_of(std::begin(kWholeGameAcceptedLog), std::end(kWholeGameAcceptedLog),
                         [&line](const WholeGameAcceptedLine& accepted) {
                             return line.find(accepted.part) != std::string::npos;
                         }))
            faults.push_back(line);
    return faults;
}

// Game time from an arrival to its review picture: the arrival's own frame is
// the fade's black.
constexpr int kWholeGameReviewUpdates = 150;

// whole-game.crc holds the CRC32 of the sample font's sheet the recording
// drew its texts with ("font CRC": tools/fontsheet draws it at build time from
// the system's DejaVu Sans, so another FreeType or DejaVu draws other frames),
// then the recording's events in order, one a line:
//   UPDATE CLASS CRC     a frame drawn at the demo marker of CLASS's arrival,
//                        the CRC32 of its pixels
//   UPDATE - CRC         the same for the frame drawn every 100th update
//   UPDATE ~             a frame the script drew, its pixels not checked
//   UPDATE > CLASS       the top location handed over to CLASS
//   UPDATE save CRC      the state saved, the CRC32 of the saved file
// A replay draws every listed frame at its update: drawing moves some of what
// the screens show (a menu's panel slides only while drawn, particles move),
// so a frame left out would change the ones after it; the unchecked ones it
// draws without their pixels. Lines starting with '#' are comments.
std::string WholeGameCrcText(uint32_t fontSheet, const std::vector<PlaythroughEvent>& events,
                             const std::map<std::size_t, std::string>& markers)
{
    std::ostringstream text;
    text << "# The whole game's recorded events (tests/locations/WholeGamePlaythroughTest.cpp):\n"
            "# UPDATE CLASS CRC (a frame at CLASS's arrival marker), UPDATE - CRC (every 100th\n"
            "# update's frame), UPDATE ~ (a frame not checked), UPDATE > CLASS (a hand-over),\n"
            "# UPDATE save CRC. Written by record_playthrough.\n"
         << "font " << fontSheet << '\n';
    for (std::size_t i = 0; i < events.size(); ++i) {
        const PlaythroughEvent& event = events[i];
        text << event.update << ' ';
        switch (event.kind) {
        case PlaythroughEvent::Kind::Frame: {
            const auto marker = markers.find(i);
            text << (marker != markers.end() ? marker->second : "-") << ' ' << event.crc;
            break;
        }
        case PlaythroughEvent::Kind::UncheckedFrame:
            text << '~';
            break;
        case PlaythroughEvent::Kind::HandOver:
            text << "> " << event.next;
            break;
        case PlaythroughEvent::Kind::Save:
            text << "save " << event.crc;
            break;
        }
        text << '\n';
    }
    return text.str();
}

// The CRC32 of a file's bytes; 0 when it cannot be read.
uint32_t WholeGameFileCrc(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? 0 : CRC32Update(bytes.size(), 0, bytes.data());
}

// The sample font's sheet in the built sample data.
uint32_t WholeGameFontSheetCrc()
{
    return WholeGameFileCrc(fs::path(LUME_SAMPLE_DATA_DIR) / "2dGame/data/Game/Fonts/Sample.png");
}

// The checksum file read back as written, and each malformed line refused
// with its file and line.
TEST(WholeGameCrcFile, ReadsWhatTheRecorderWritesAndNamesTheLineOfABadOne)
{
    const TempFolder folder("whole-game-crc");
    const fs::path file = folder.Path() / "whole-game.crc";
    const std::vector<PlaythroughEvent> events = {
        {PlaythroughEvent::Kind::Frame, 120, 7, {}, {}},
        {PlaythroughEvent::Kind::Frame, 120, 4294967295u, {}, {}},
        {PlaythroughEvent::Kind::UncheckedFrame, 121, 0, {}, {}},
        {PlaythroughEvent::Kind::HandOver, 300, 0, {}, "TLocationD"},
        {PlaythroughEvent::Kind::Save, 300, 99, {}, {}},
        {PlaythroughEvent::Kind::Frame, 301, 0, {}, {}},
    };
    std::ofstream(file, std::ios::binary)
        << WholeGameCrcText(3000000000u, events, {{1, "TLocationA"}, {5, "TLocationD"}});
    uint32_t font = 0;
    std::vector<WholeGameCrcLine> lines;
    std::string error;
    ASSERT_TRUE(ReadWholeGameCrc(file, font, lines, error)) << error;
    EXPECT_EQ(font, 3000000000u);
    ASSERT_EQ(lines.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(lines[i].event, events[i]) << "line " << i;
    EXPECT_EQ(lines[0].marker, "");
    EXPECT_EQ(lines[1].marker, "TLocationA");
    EXPECT_EQ(lines[4].marker, "");
    EXPECT_EQ(lines[5].marker, "TLocationD");

    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad bad[] = {
        {"font 1\n12 - 5\n12 -\n", ":3: not 'UPDATE WHAT VALUE' nor 'UPDATE ~'"},
        {"font 1\n12 - 5 6\n", ":2: not 'UPDATE WHAT VALUE' nor 'UPDATE ~'"},
        {"font 1\n12 ~ 5\n", ":2: not 'UPDATE WHAT VALUE' nor 'UPDATE ~'"},
        {"# a comment\nx - 5\nfont 1\n", ":2: not 'UPDATE WHAT VALUE' nor 'UPDATE ~'"},
        {"-3 - 5\nfont 1\n", ":1: not 'UPDATE WHAT VALUE' nor 'UPDATE ~'"},
        {"12 TLocationA five\nfont 1\n", ":1: not a CRC32 'five'"},
        {"12 - -5\nfont 1\n", ":1: not a CRC32 '-5'"},
        {"12 save 4294967296\nfont 1\n", ":1: not a CRC32 '4294967296'"},
        {"font 1\n12 - 5\n\n11 - 5\n", ":4: update before the line above"},
        {"font 1\nfont 2\n", ":2: not one 'font CRC'"},
        {"font x\n", ":1: not one 'font CRC'"},
        {"12 - 5\n", ": no 'font CRC' line"},
    };
    for (const Bad& one : bad) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << one.text;
        lines.clear();
        EXPECT_FALSE(ReadWholeGameCrc(file, font, lines, error)) << one.text;
        EXPECT_NE(error.find(file.string() + one.error), std::string::npos) << one.text << " gave " << error;
    }
    EXPECT_FALSE(ReadWholeGameCrc(folder.Path() / "missing.crc", font, lines, error));
    EXPECT_NE(error.find("missing.crc: cannot be read"), std::string::npos) << error;
}

TEST(WholeGameLog, FaultLinesOffTheAcceptedListAreReported)
{
    struct Case {
        const char* line;
        bool reported;
    };
    const Case cases[] = {
        {"AddedToManager - TLocationA", false},
        {"LevelEvent : LevelStart on 'TLocationA'", false},
        {"Error : LevelRemove called on non-indexed level 'TMenuScreen' !", false},
        {"Error : LevelRemove called on non-indexed level 'TLocationA' !", true},
        {"ERROR : load sandbox closed with table entry 23 still held", true},
        {"Nie mogłem umieścić przedmiotu 'ChestKey' na ekranie !", true},
        {"Nie mogłem dodać delegata '_root.Wheel' ", false},
        {"Nie mogłem dodać delegata '_root.ResetButton' ", true},
        {"Saving boost::function failed - There is no function info", true},
        {"Particle file not founded: particles\\x.psi", true},
        {"Warning: a song without a play list", true},
        {"Could not find image IMAGE_MENU_BAR_I", true},
        {"Błąd wczytywania pliku", true},
    };
    std::vector<std::string> lines;
    std::vector<std::string> reported;
    for (const Case& one : cases) {
        lines.push_back(one.line);
        if (one.reported)
            reported.push_back(one.line);
    }
    EXPECT_EQ(WholeGameUnacceptedFaults(lines), reported);
    for (const WholeGameAcceptedLine& accepted : kWholeGameAcceptedLog)
        EXPECT_GT(std::string(accepted.reason).size(), 20u) << accepted.part << ": every accepted line says why";
}

// The recording that the target record_playthrough makes (never run by CI):
// the whole game under "-record" on fresh temporary folders, a demo marker
// named after the class at every location's and minigame's arrival, a review
// picture of each 1.5 s later in LUME_RECORD_PICTURES (else the build tree's
// playthrough/whole-game), a frame drawn every 100th update. Only a run whose
// every step was done writes whole-game.dmo and whole-game.crc into
// tests/data/playthrough.
TEST(WholeGameRecording, DISABLED_RecordTheWholeGame)
{
    const char* given = std::getenv("LUME_RECORD_PICTURES");
    const fs::path pictures = given != nullptr && *given != '\0'
                                  ? fs::path(given)
                                  : fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "whole-game";
    fs::create_directories(pictures);
    Playthrough run{"record-whole", LUME_SAMPLE_DATA_DIR, pictures};
    PrepareWholeGameRun(run);
    const fs::path demo = run.Folder() / "whole-game.dmo";
    run.RecordDemo(demo);
    // Frames drawn at a marker, by their place in the events.
    std::map<std::size_t, std::string> markers;
    // The frames whose CRCs a replay checks, by their place: the recorder's
    // own (the markers', the review pictures', every 100th update's); the
    // script's other frames are listed unchecked.
    std::set<std::size_t> checked;
    // An arrival: a story screen in a new stack that the stack before did not
    // hold (a screen's address can be taken again by a later one, its name not).
    std::size_t stacksSeen = 0;
    std::string previousStack;
    std::string review;
    int reviewAt = 0;
    int hundreds = 0;
    const auto afterStep = [&](Playthrough& step) {
        const int update = step.UpdateCount();
        std::string arrival;
        for (const std::vector<std::string>& stacks = step.Screens(); stacksSeen < stacks.size();
             ++stacksSeen) {
            const std::string& stack = stacks[stacksSeen];
            const std::string before = " " + previousStack + " ";
            std::size_t start = 0;
            while (start <= stack.size()) {
                const std::size_t end = std::min(stack.find(" > ", start), stack.size());
                const std::string name = stack.substr(start, end - start);
                if (!name.empty() && WholeGameIsStoryScreen(name) &&
                    before.find(" " + name + " ") == std::string::npos)
                    arrival = name;
                start = end + 3;
            }
            previousStack = stack;
        }
        if (!arrival.empty()) {
            step.App().AddDemoMarker(arrival);
            step.DrawnFrameCrc();
            markers[step.Events().size() - 1] = arrival;
            checked.insert(step.Events().size() - 1);
            review = arrival;
            reviewAt = update + kWholeGameReviewUpdates;
        } else if (!review.empty() && update >= reviewAt) {
            step.Screenshot(std::to_string(update) + "-" + review);
            checked.insert(step.Events().size() - 1);
            review.clear();
        } else if (update / 100 > hundreds) {
            step.DrawnFrameCrc();
            checked.insert(step.Events().size() - 1);
        }
        hundreds = update / 100;
    };
    try {
        // The start-up runs as the replay's own start does: the recording's
        // frames begin at the main menu.
        run.Start();
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << run.TopScreenName();
    }
    previousStack = run.Screens().empty() ? std::string() : run.Screens().back();
    stacksSeen = run.Screens().size();
    hundreds = run.UpdateCount() / 100;
    run.mAfterStep = afterStep;
    ASSERT_TRUE(RunScriptOrFail(run, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "WholeGame.txt"));
    run.mAfterStep = nullptr;
    // The replay fails on a fault line of the game's log off the accepted list:
    // the recorder names them at once.
    std::vector<std::string> logged;
    std::ifstream logFile(run.AppDataFolder() / "LogFile.txt");
    for (std::string line; std::getline(logFile, line);)
        logged.push_back(line);
    for (const std::string& fault : WholeGameUnacceptedFaults(logged))
        std::cout << "LogFile.txt: " << fault << '\n';
    std::vector<PlaythroughEvent> events = run.Events();
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == PlaythroughEvent::Kind::Frame && !checked.contains(i))
            events[i] = {PlaythroughEvent::Kind::UncheckedFrame, events[i].update, 0, {}, {}};
    run.Stop();
    ASSERT_TRUE(fs::exists(demo));
    // LUME_RECORD_FOLDER takes the files elsewhere (to compare two builds' recordings).
    const char* elsewhere = std::getenv("LUME_RECORD_FOLDER");
    const fs::path folder =
        elsewhere != nullptr && *elsewhere != '\0' ? fs::path(elsewhere) : kWholeGameDemo.parent_path();
    fs::create_directories(folder);
    fs::copy_file(demo, folder / "whole-game.dmo", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "whole-game.crc", std::ios::binary)
        << WholeGameCrcText(WholeGameFontSheetCrc(), events, markers);
    std::cout << "whole-game.dmo: " << fs::file_size(folder / "whole-game.dmo") << " bytes, " << events.size()
              << " frames and hand-overs, " << markers.size() << " markers, pictures in " << pictures << '\n';
}

// How a frame drawn on the 3-D device agrees with the same frame drawn in
// software. A pixel agrees where each colour channel is within kChannels of the
// software pixel's, or, at an edge that lies a pixel off, where each picture
// has a pixel within kChannels of the other's in the 3 x 3 around it.
// kChannels is A4R4G4B4's quantisation (the coarsest texture format the game's
// pictures get); what SDL's software renderer cannot filter (smoothed
// stretches, turns and faders) may stay outside it, on at most kMostOff of a
// frame's pixels. Headless the arrivals' frames keep to 0.23 %: the screen's
// last column and row, which the software frames leave unpainted (black) and
// the device covers with the backdrop's edge.
struct DeviceFrameAgreement {
    static constexpr int kChannels = 17;
    static constexpr double kMostOff = 0.01;
    int64_t pixels = 0;
    int64_t off = 0;
    double Share() const { return pixels > 0 ? double(off) / double(pixels) : 0.0; }
};

DeviceFrameAgreement CompareDeviceFrame(const uint32_t* software, const uint32_t* device, int width, int height)
{
    const auto near = [](uint32_t a, uint32_t b) {
        const auto channel = [&](int shift) {
            return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        };
        return channel(16) <= DeviceFrameAgreement::kChannels && channel(8) <= DeviceFrameAgreement::kChannels &&
               channel(0) <= DeviceFrameAgreement::kChannels;
    };
    const auto nearAround = [&](const uint32_t* picture, int x, int y, uint32_t value) {
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx)
                if (near(picture[std::size_t(ny) * std::size_t(width) + std::size_t(nx)], value))
                    return true;
        return false;
    };
    DeviceFrameAgreement agreement;
    agreement.pixels = int64_t(width) * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (near(software[at], device[at]))
                continue;
            if (!nearAround(device, x, y, software[at]) || !nearAround(software, x, y, device[at]))
                ++agreement.off;
        }
    return agreement;
}

// A replay of the committed demo on empty temporary folders; the frames it
// draws are checked against whole-game.crc as they come, and the first that
// differs stops it.
class WholeGameReplay : public ::testing::Test {
protected:
    // Plays the demo to its end; false (with the failure added) when it could not.
    bool Replay()
    {
        std::vector<WholeGameCrcLine> lines;
        std::string error;
        uint32_t fontSheet = 0;
        if (!ReadWholeGameCrc(kWholeGameCrc, fontSheet, lines, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The frames' texts are drawn with a font sheet made at build time
        // from the system's own font: where it differs, every frame with a text
        // would, so the frames are drawn at their updates but their CRCs not
        // compared; the rest of the replay is checked all the same.
        const bool compareFrames = fontSheet == WholeGameFontSheetCrc();
        mFramesCompared = compareFrames;
        std::vector<PlaythroughEvent> recorded;
        std::vector<std::size_t> frames;
        for (const WholeGameCrcLine& line : lines) {
            if (line.event.kind == PlaythroughEvent::Kind::Frame)
                frames.push_back(recorded.size());
            recorded.push_back(line.event);
        }
        mRecorded = recorded;
        if (mOnTheDevice)
            for (const WholeGameCrcLine& line : lines)
                if (!line.marker.empty())
                    mRun.mAlsoInSoftwareAt.insert(line.event.update);
        // Hand-overs are the driver's own calls, not input: the replay repeats
        // them; the trophy pop-ups' closing clicks are input, in the demo.
        mRun.mHandOver = &WholeGameHandOver;
        mRun.PlayDemo(kWholeGameDemo);
        std::size_t drawn = 0;
        mRun.mAfterStep = [this](Playthrough& run) { CheckTheListsShown(run.UpdateCount()); };
        mRun.mAfterFrame = [&](Playthrough&, const PlaythroughEvent& frame, MemoryImage& image) {
            if (drawn >= frames.size())
                throw PlaythroughError("a frame at update " + std::to_string(frame.update) +
                                       " that whole-game.crc does not list");
            const std::size_t at = frames[drawn++];
            const PlaythroughEvent& want = recorded[at];
            if (mOnTheDevice) {
                CheckTheDevice(frame.update);
                if (!lines[at].marker.empty())
                    CompareWithTheDevice(frame.update, image);
            }
            if ((frame.crc == want.crc || !compareFrames || mOnTheDevice) && frame.update == want.update)
                return;
            std::string marker = "the start";
            for (std::size_t i = at + 1; i-- > 0;)
                if (!lines[i].marker.empty()) {
                    marker = "the marker " + lines[i].marker + " at update " +
                             std::to_string(lines[i].event.update);
                    break;
                }
            const fs::path picture = fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "whole-game-replay" /
                                     (std::to_string(frame.update) + ".png");
            fs::create_directories(picture.parent_path());
            WriteFramePng(picture, image);
            throw PlaythroughError("the frame at update " + std::to_string(frame.update) + " (after " +
                                   marker + ", whole-game.crc:" + std::to_string(lines[at].fileLine) +
                                   ") has CRC " + std::to_string(frame.crc) + ", whole-game.crc has " +
                                   std::to_string(want.crc) + "; the replay's frame is " + picture.string() +
                                   ".\n" + kWholeGameRerecord);
        };
        try {
            mRun.Start();
            if (mOnTheDevice) {
                std::string why;
                if (!mRun.SwitchToDevicePath(why)) {
                    ADD_FAILURE() << "the device path could not start: " << why;
                    return false;
                }
                mReadBacksBefore = ReadBacks();
            }
            mRun.Replay(recorded);
        } catch (const PlaythroughError& error) {
            mRun.mAfterStep = nullptr;
            mRun.mAfterFrame = nullptr;
            ADD_FAILURE() << error.what() << "\ntop screen: " << mRun.TopScreenName()
                          << "\nlast log lines:" << mRun.LogTail(20);
            return false;
        }
        mRun.mAfterStep = nullptr;
        mRun.mAfterFrame = nullptr;
        return true;
    }

    // The test reports itself skipped when the frames' CRCs could not be compared.
    void SkipWhenFramesNotCompared()
    {
        if (!mFramesCompared)
            GTEST_SKIP() << "The sample font's sheet (Fonts/Sample.png, drawn at build time by tools/fontsheet "
                            "from the system's DejaVu Sans) differs from the one the demo was recorded with: "
                            "the frames' CRCs are not compared on this system.";
    }

    // Everything but the frames' pixels: the whole stream read, the hand-overs and
    // saves at their updates with their bytes, the story's screens in order, no
    // fault logged off the accepted list, the loop ended by the menu's quit road.
    void ExpectTheWholeStory()
    {
        PlaythroughApp& app = mRun.App();
        // The whole stream was read: no record went unread or stopped the replay.
        EXPECT_FALSE(app.mbDemoStopped);
        EXPECT_EQ(mRun.UpdateCount(), app.miDemoLength);
        const std::vector<std::string> lines = mRun.LogLines();
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Demo playback stopped") != std::string::npos;
        }));
        // The hand-overs and saves came at their updates with the same bytes.
        std::vector<PlaythroughEvent> made;
        const auto notFrame = [](const PlaythroughEvent& event) {
            return event.kind == PlaythroughEvent::Kind::Save || event.kind == PlaythroughEvent::Kind::HandOver;
        };
        for (const PlaythroughEvent& event : mRun.Events())
            if (notFrame(event))
                made.push_back(event);
        std::vector<PlaythroughEvent> wanted;
        for (const PlaythroughEvent& event : mRecorded)
            if (notFrame(event))
                wanted.push_back(event);
        ASSERT_EQ(made.size(), wanted.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].update, wanted[i].update);
            EXPECT_EQ(made[i].next, wanted[i].next);
            EXPECT_EQ(made[i].crc, wanted[i].crc) << "the state saved at update " << made[i].update;
        }

        // The story's screens arrived in its order.
        std::vector<std::string> arrivals;
        for (const std::string& line : lines)
            if (const std::size_t at = line.find("AddedToManager - "); at != std::string::npos)
                arrivals.push_back(line.substr(at + 17));
        std::size_t next = 0;
        for (const char* screen : kWholeGameStory) {
            const auto found =
                std::find_if(arrivals.begin() + std::ptrdiff_t(next), arrivals.end(),
                             [screen](const std::string& arrival) { return arrival.rfind(screen, 0) == 0; });
            ASSERT_NE(found, arrivals.end())
                << screen << " after " << (next > 0 ? arrivals[next - 1] : "the start")
                << "\narrivals: " << ::testing::PrintToString(arrivals);
            next = std::size_t(found - arrivals.begin()) + 1;
        }

        // The game's own log (LogFile.txt in its data folder) reports no fault off
        // the accepted list.
        std::vector<std::string> logged;
        std::ifstream logFile(mRun.AppDataFolder() / "LogFile.txt");
        EXPECT_TRUE(logFile.is_open()) << mRun.AppDataFolder() / "LogFile.txt";
        for (std::string line; std::getline(logFile, line);)
            logged.push_back(line);
        EXPECT_FALSE(logged.empty());
        const std::vector<std::string> faults = WholeGameUnacceptedFaults(logged);
        // Each fault is named with the location and the screen that had arrived last before it.
        std::string named;
        std::size_t shown = 0;
        std::string location = "the start", screen = "the start";
        for (const std::string& line : logged) {
            if (const std::size_t at = line.find("AddedToManager - "); at != std::string::npos) {
                screen = line.substr(at + 17);
                if (screen.rfind("TLocation", 0) == 0 || screen.rfind("TMemoBoard", 0) == 0)
                    location = screen;
            } else if (shown < 40 && !WholeGameUnacceptedFaults({line}).empty()) {
                named += "  " + line + "  (in " + location + ", last arrival " + screen + ")\n";
                ++shown;
            }
        }
        EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines in LogFile.txt, the first ones:\n" << named;

        // Every location's hidden-object list was shown, each entry on the screen.
        EXPECT_EQ(mListsShown, std::set<std::string>(std::begin(kWholeGameLists), std::end(kWholeGameLists)));

        // The loop ended by the menu's quit road, the menu alone on top.
        EXPECT_TRUE(app.mbShutdown);
        std::vector<std::string> stacks = mRun.Screens();
        std::erase(stacks, std::string());
        ASSERT_FALSE(stacks.empty());
        EXPECT_EQ(stacks.back(), "TMenuScreen");
    }

    // Every hidden-object list the top screen runs in its current scene after
    // the update (its names shown, or to be shown once the bar has turned to
    // it) has each entry wholly on the screen, at the place of its clip; the
    // lists are noted by their location and scene.
    void CheckTheListsShown(int update)
    {
        const auto* top = dynamic_cast<TakeUseGamesBase*>(mRun.TopGameScreen());
        if (top == nullptr || top->GetCurrentSubGame() == nullptr || !top->GetCurrentSubGame()->mScene)
            return;
        const std::shared_ptr<Scene>& scene = top->GetCurrentSubGame()->mScene;
        for (const std::weak_ptr<HiddenObjectsList>& weak : top->GetHiddenObjectsLists()) {
            const std::shared_ptr<HiddenObjectsList> list = weak.lock();
            if (!list || !list->IsRunning() || list->GetScene() != scene)
                continue;
            const std::wstring& sceneName = scene->GetName();
            const std::string shown = top->GetTypeName() + " " + std::string(sceneName.begin(), sceneName.end());
            mListsShown.insert(shown);
            const std::shared_ptr<ClipBase> clip = ClipHolding(scene->GetRoot(), list);
            if (!clip)
                throw PlaythroughError("at update " + std::to_string(update) + " the list of " + shown +
                                       " stands in no clip of its scene");
            const LumeVector2 place = clip->GetWorldPosition();
            for (int i = 0; i < int(list->GetTypes().size()); ++i) {
                TRect<int> entry = list->GetEntryRect(i);
                entry.mX += int(place.x);
                entry.mY += int(place.y);
                if (entry.mX >= 0 && entry.mY >= 0 && entry.mX + entry.mWidth <= kGameScreenWidth &&
                    entry.mY + entry.mHeight <= kGameScreenHeight)
                    continue;
                const std::wstring& name = list->GetTypes()[std::size_t(i)].mText;
                throw PlaythroughError("at update " + std::to_string(update) + " the list of " + shown +
                                       " shows \"" + std::string(name.begin(), name.end()) + "\" at (" +
                                       std::to_string(entry.mX) + ", " + std::to_string(entry.mY) + ") " +
                                       std::to_string(entry.mWidth) + " x " + std::to_string(entry.mHeight) +
                                       ", not wholly on the 1024 x 768 screen");
            }
        }
    }

    // The clip of the tree that draws the list, itself or through a location's
    // placeholder; null when none does.
    static std::shared_ptr<ClipBase> ClipHolding(const std::shared_ptr<ClipBase>& clip,
                                                 const std::shared_ptr<HiddenObjectsList>& list)
    {
        if (!clip)
            return nullptr;
        const std::shared_ptr<Lume::TClipContent> content = clip->GetContent();
        const auto* part = dynamic_cast<const LocationPart*>(content.get());
        if (content == list || (part != nullptr && part->GetPart() == list))
            return clip;
        for (int child = 0; child < clip->GetChildCount(); ++child)
            if (std::shared_ptr<ClipBase> found = ClipHolding(clip->GetChild(child), list))
                return found;
        return nullptr;
    }

    // The target read-backs the display's device has made.
    int ReadBacks()
    {
        const DDInterface* display = mRun.App().mpDisplay.get();
        auto* device = display ? dynamic_cast<Platform::SdlRenderDevice*>(display->mRenderDevice.get()) : nullptr;
        return device ? device->Script().calls[int(Platform::DeviceCall::ReadTarget)] : 0;
    }

    // A frame drawn on the device: still the device's, with no failed call and
    // nothing read back.
    void CheckTheDevice(int update)
    {
        const DDInterface* display = mRun.App().mpDisplay.get();
        const std::string at = "at update " + std::to_string(update);
        if (!display || !display->Is3D() || !display->mD3DInterface)
            throw PlaythroughError("the display left the device path " + at);
        if (!display->mD3DInterface->mLastError.empty())
            throw PlaythroughError("the device failed " + at + ": " + display->mD3DInterface->mLastError);
        if (ReadBacks() != mReadBacksBefore)
            throw PlaythroughError("the device's target was read back " + at);
        ++mDeviceFrames;
    }

    // The frame just drawn on the device (its target read back here, the one
    // read-back the check above allows) against the same frame in software.
    void CompareWithTheDevice(int update, MemoryImage& software)
    {
        const DDInterface& display = *mRun.App().mpDisplay;
        auto& device = dynamic_cast<Platform::SdlRenderDevice&>(*display.mRenderDevice);
        const int width = software.GetWidth();
        const int height = software.GetHeight();
        mDevicePixels.resize(std::size_t(width) * std::size_t(height));
        if (device.ReadTarget(display.mDrawSurface->Target(), {0, 0, width, height}, mDevicePixels.data(),
                              width * 4) != Platform::DeviceResult::Ok)
            throw PlaythroughError("the device's target could not be read at update " + std::to_string(update) +
                                   ": " + device.LastError());
        mReadBacksBefore = ReadBacks();
        const DeviceFrameAgreement agreement =
            CompareDeviceFrame(software.GetBits(), mDevicePixels.data(), width, height);
        ++mFramesComparedWithTheDevice;
        mDeviceOff += agreement.off;
        mDeviceCompared += agreement.pixels;
        if (agreement.Share() > mWorstDeviceShare) {
            mWorstDeviceShare = agreement.Share();
            mWorstDeviceUpdate = update;
        }
        if (agreement.Share() <= DeviceFrameAgreement::kMostOff)
            return;
        const fs::path folder = fs::path(LUME_PLAYTHROUGH_OUTPUT_DIR) / "whole-game-replay";
        fs::create_directories(folder);
        const fs::path softwarePicture = folder / (std::to_string(update) + "-software.png");
        const fs::path devicePicture = folder / (std::to_string(update) + "-device.png");
        WriteFramePng(softwarePicture, software);
        MemoryImage picture;
        picture.Create(width, height);
        std::copy(mDevicePixels.begin(), mDevicePixels.end(), picture.GetBits());
        picture.BitsChanged();
        WriteFramePng(devicePicture, picture);
        char share[96];
        std::snprintf(share, sizeof share, "%.2f %% of its pixels off the software frame's (at most %.2f %% may be)",
                      100.0 * agreement.Share(), 100.0 * DeviceFrameAgreement::kMostOff);
        throw PlaythroughError("the frame at update " + std::to_string(update) + " drawn on the device has " +
                               share + ": " + softwarePicture.string() + ", " + devicePicture.string());
    }

    std::vector<PlaythroughEvent> mRecorded;
    std::set<std::string> mListsShown;
    bool mFramesCompared = true;
    int mReadBacksBefore = 0;
    int mDeviceFrames = 0;
    std::vector<uint32_t> mDevicePixels;
    int mFramesComparedWithTheDevice = 0;
    int64_t mDeviceOff = 0;
    int64_t mDeviceCompared = 0;
    double mWorstDeviceShare = 0.0;
    int mWorstDeviceUpdate = -1;
    // Set before Replay: the frames are drawn through the display's 3-D device.
    bool mOnTheDevice = false;
    Playthrough mRun{"replay-whole", LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR};
};

// CI's ctest playthrough_replay (tests/locations/CMakeLists.txt), disabled
// among the executable's own cases: the committed demo played to its end.
TEST_F(WholeGameReplay, DISABLED_TheCommittedDemoPlaysTheWholeGameWithItsFrames)
{
    ASSERT_TRUE(Replay());
    ExpectTheWholeStory();
    if (HasFatalFailure())
        return;
    ExpectTheProfileStartsOverWithItsTrophies();
    SkipWhenFramesNotCompared();
}

// CI's ctest playthrough_replay_device: the committed demo played to its end with
// its checked frames drawn through the display's 3-D device (headless: SDL's
// software renderer) and presented, nothing read back by the drawing. The game
// itself draws otherwise in 3-D mode (particles placed to the sub-pixel, pictures
// loaded with their 3-D flags), so even its software frames are not the
// recording's; instead each arrival's frame is drawn in software too, in the
// same mode, and the device's picture compared with it (DeviceFrameAgreement).
TEST_F(WholeGameReplay, DISABLED_TheCommittedDemoPlaysTheWholeGameOnTheDevicePath)
{
    mOnTheDevice = true;
    ASSERT_TRUE(Replay());
    ExpectTheWholeStory();
    EXPECT_GT(mDeviceFrames, 0);
    EXPECT_GT(mDeviceCompared, 0);
    const DDInterface* display = mRun.App().mpDisplay.get();
    const std::string drawer =
        display && display->mRenderDevice ? display->mRenderDevice->Identity().description : "no device";
    std::printf("%d frames drawn and presented on the device (%s), none read back by the drawing; %d of them "
                "also in software: %.3f %% of their pixels off, the most %.2f %% at update %d\n",
                mDeviceFrames, drawer.c_str(), mFramesComparedWithTheDevice,
                100.0 * double(mDeviceOff) / double(std::max<int64_t>(mDeviceCompared, 1)),
                100.0 * mWorstDeviceShare, mWorstDeviceUpdate);
}

// Run by hand (a replay's length): the frames depend neither on the vector
// instruction set the processor offers nor on the system's fonts. The same
// replay with the blits' scalar code, the vector code held to the baseline
// instruction set, and a font configuration that finds no font at all.
TEST_F(WholeGameReplay, DISABLED_TheFramesDependOnNoInstructionSetNorSystemFont)
{
    const fs::path config = mRun.Folder() / "no-fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    SetBlitPath(BlitPath::kScalar);
    hwy::SetSupportedTargetsForTest(HWY_STATIC_TARGET);
    EXPECT_TRUE(Replay());
    hwy::SetSupportedTargetsForTest(0);
    SetBlitPath(BlitPath::kFastest);
    ::unsetenv("FONTCONFIG_FILE");
}

} // namespace
} // namespace Lume::Testing
