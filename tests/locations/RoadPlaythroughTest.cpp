// The road "play, quit, come back" on the whole game, for every location class
// and for every moment a desktop session may end at. A first start plays into
// a location and quits, so that its state is saved; later starts take the
// state up again by Play, use the bar and end by the window's close button or
// by SIGTERM; each start must read the state once, log no error and never
// leave a state file that an unread location wrote.
#include "locations/support/PlaythroughInput.h"
#include "locations/support/PlaythroughScript.h"
#include "locations/support/WholeGameRecording.h"

#include "game/GamesBase.h"
#include "game/TakeUseGamesBase.h"
#include "locations/LocationBase.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "screens/MenuWidget.h"
#include "scene/Fader.h"
#include "widgets/ButtonEx.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr const char* kStateRead = "Wczytano stan gry!";
constexpr const char* kNoStateFile = "Nie mogę wczytać : Nie moglem otworzyć pliku";
constexpr const char* kClassMismatch = "ERROR : próba załadowania stanu z '";
constexpr const char* kUnsavedCall = "Saving boost::function failed";
// Logged at every Play from the main menu: the menu entered the window before
// the player's profile (and its statistics) was chosen, so the profile's
// statistics never indexed it, and its removal says so.
constexpr const char* kMenuNotIndexed = "Error : LevelRemove called on non-indexed level 'TMenuScreen' !";
// The verdict of the 3-D capability test, which refuses the headless renderer.
constexpr const char* kNo3D = "3-D test on \"software\": failure reason";

// A line that reports a fault: the game's errors, the load and save
// refusals and the failed saves of bound calls.
bool IsErrorLine(const std::string& line)
{
    for (const char* word : {"ERROR", "Error", "error", "Nie mogę", "failed", "Failed"})
        if (line.find(word) != std::string::npos)
            return true;
    return false;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The driver's run with what each start of the game logged kept apart.
class RoadRun {
public:
    explicit RoadRun(const std::string& tag) : mRun(tag, LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR)
    {
        mRun.mHandOver = &WholeGameHandOver;
        mRun.mCloseTrophyPopUps = true;
    }

    Playthrough& operator*() { return mRun; }
    Playthrough* operator->() { return &mRun; }

    // A new application on the same folders; its log lines begin here.
    void Start()
    {
        mFirstLine = mRun.LogLines().size();
        mRun.Start();
    }
    // The lines of the last start, to now.
    Strings StartLines() const
    {
        const Strings lines = mRun.LogLines();
        return Strings(lines.begin() + std::ptrdiff_t(std::min(mFirstLine, lines.size())), lines.end());
    }
    int Count(const std::string& text) const
    {
        const Strings lines = StartLines();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // The error lines of the last start that none of the allowed texts is part of.
    Strings Errors(const Strings& allowed) const
    {
        Strings errors;
        for (const std::string& line : StartLines())
            if (IsErrorLine(line) && std::none_of(allowed.begin(), allowed.end(), [&line](const std::string& text) {
                    return line.find(text) != std::string::npos;
                }))
                errors.push_back(line);
        return errors;
    }

    fs::path StateFile() const { return mRun.AppDataFolder() / "Profile_01.locsave"; }
    std::string State() const { return ReadBytes(StateFile()); }

    // The player's folders kept under a name, and put back.
    void KeepPlayerFolders(const std::string& name)
    {
        const fs::path kept = mRun.Folder() / ("kept-" + name);
        fs::remove_all(kept);
        fs::create_directories(kept);
        for (const char* folder : {"data", "config"})
            if (fs::exists(mRun.Folder() / folder))
                fs::copy(mRun.Folder() / folder, kept / folder, fs::copy_options::recursive);
    }
    void RestorePlayerFolders(const std::string& name)
    {
        const fs::path kept = mRun.Folder() / ("kept-" + name);
        for (const char* folder : {"data", "config"}) {
            fs::remove_all(mRun.Folder() / folder);
            if (fs::exists(kept / folder))
                fs::copy(kept / folder, mRun.Folder() / folder, fs::copy_options::recursive);
        }
    }

    // The game screen of that class in the stack, covered or not.
    GamesBase* Standing(const std::string& location)
    {
        for (const auto& screen : mRun.App().mScreens)
            if (auto* game = dynamic_cast<GamesBase*>(screen.get()); game != nullptr && game->GetTypeName() == location)
                return game;
        return nullptr;
    }

    // Play pressed, the cutscenes on the way skipped, until the location is
    // on top, set up and has read its state.
    GamesBase* PlayInto(const std::string& location, int limitMs = 60000)
    {
        mRun.Play();
        return ArriveIn(location, limitMs);
    }
    GamesBase* ArriveIn(const std::string& location, int limitMs = 60000)
    {
        GamesBase* arrived = nullptr;
        const GamesBase* skipped = nullptr;
        mRun.WaitUntil(
            [&] {
                if (mRun.TopScreenName() == "Cutscene") {
                    // Each cutscene skipped once, as a player clicks its skip.
                    if (mRun.TopGameScreen() != skipped) {
                        skipped = mRun.TopGameScreen();
                        mRun.SkipCutscene();
                    }
                    return false;
                }
                arrived = mRun.TopGameScreen();
                if (arrived == nullptr || arrived->GetTypeName() != location)
                    return false;
                const auto* set = dynamic_cast<const LocationBase*>(arrived);
                return set == nullptr || (set->GetSetUpCount() > 0 && !set->IsAwaitingSavedState());
            },
            limitMs, location + " on top and set up");
        return arrived;
    }
    // Steps until the top screen takes input, its boxes closed as they come;
    // a tutorial's box that waits for its object's click is left standing.
    void Settle(int boxes = 3)
    {
        mRun.WaitUntilReady(10000);
        for (int box = 0; box < boxes; ++box) {
            mRun.Wait(500, true);
            GamesBase* top = mRun.TopGameScreen();
            if (top == nullptr || !BoxClosePoint(*top))
                break;
            try {
                mRun.CloseBox();
            } catch (const PlaythroughError&) {
                break;
            }
            mRun.WaitUntilReady(10000);
        }
    }

private:
    Playthrough mRun;
    std::size_t mFirstLine = 0;
};

// What a start must show: the loads served, no error beyond the allowed ones,
// and no call saved that no registered function describes.
void ExpectCleanStart(const RoadRun& run, const std::string& start, int loads, const Strings& allowed = {})
{
    SCOPED_TRACE(start);
    EXPECT_EQ(run.Count(kStateRead), loads) << "the state loads";
    EXPECT_EQ(run.Count(kUnsavedCall), 0);
    Strings allowedHere = allowed;
    allowedHere.push_back(kMenuNotIndexed);
    allowedHere.push_back(kNo3D);
    EXPECT_EQ(run.Errors(allowedHere), Strings{});
}

// --- Every location class: play, close, come back -------------------------------------------

struct RoadCase {
    const char* location;
    // What the profile has behind it, as one that played up to the location.
    Strings completed;
    // The memory board keeps no state of its own.
    bool savesState = true;
    // The first start's play after the arrival, before the bar takes clicks
    // (the camp's tutorials lock it).
    const char* firstScript = nullptr;
};

void PrintTo(const RoadCase& road, std::ostream* out)
{
    *out << road.location;
}

class LocationRoadTest : public ::testing::TestWithParam<RoadCase> {
protected:
    RoadRun mRun{"road"};
};

// A first start plays into the location and closes the window; a second one
// closes it right after Play, while the location still stands unread under its
// loading screen; a third reads the state, passes over and clicks every button
// of the bar, opens and closes the notebook and the pause menu and closes the
// window in play; a fourth reads what the third saved and ends by SIGTERM.
TEST_P(LocationRoadTest, PlayQuitAndComeBack)
{
    const RoadCase& road = GetParam();
    const std::string location = road.location;
    const int loads = road.savesState ? 1 : 0;
    try {
        mRun.Start();
        const std::shared_ptr<PlayerProfile> profile = mRun->NewProfileAt("Road", location);
        for (const std::string& done : road.completed)
            profile->AddCompleted(done);
        mRun.PlayInto(location);
        if (road.firstScript != nullptr)
            mRun->RunScript(fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / road.firstScript);
        mRun.Settle();
        mRun->CloseWindow();
        ExpectCleanStart(mRun, "the first start", 0, {kNoStateFile});
        const std::string first = mRun.State();
        if (road.savesState)
            ASSERT_NE(first.find(location), std::string::npos) << "the first start saved " << location;

        // Closed while the location waits for its state under the loading screen.
        mRun.Start();
        mRun->Play();
        mRun->WaitUntil(
            [&] {
                const GamesBase* standing = mRun.Standing(location);
                return standing != nullptr && (standing->IsAwaitingSavedState() || !road.savesState);
            },
            60000, location + " arrived");
        mRun->CloseWindow(60000);
        ExpectCleanStart(mRun, "closed right after Play", loads);
        const std::string early = mRun.State();
        if (road.savesState) {
            EXPECT_NE(early.find(location), std::string::npos);
            EXPECT_GE(early.size(), first.size() * 9 / 10) << "the read state was saved, not an unread one";
        }

        // Read back, the bar tried, closed in play.
        mRun.Start();
        mRun.PlayInto(location);
        mRun.Settle();
        EXPECT_EQ(mRun.Count(kStateRead), loads);
        EXPECT_EQ(mRun->HoverBarButtons(), 12);
        const std::size_t stacksBefore = mRun->Screens().size();
        // At least the notebook and the pause menu's five: its settings, its
        // leave question and its continue.
        EXPECT_GE(mRun->ClickBarButtons(), 6);
        mRun->OpenAndCloseNotebook();
        mRun->OpenAndClosePauseMenu();
        const Strings stacks(mRun->Screens().begin() + std::ptrdiff_t(stacksBefore), mRun->Screens().end());
        const auto opened = [&stacks](const std::string& screen) {
            return std::count_if(stacks.begin(), stacks.end(), [&screen](const std::string& stack) {
                return stack.size() > screen.size() && stack.ends_with("> " + screen);
            });
        };
        EXPECT_EQ(opened("NotebookScreen"), 2) << ::testing::PrintToString(stacks);
        mRun->CloseWindow();
        ExpectCleanStart(mRun, "the bar tried, closed in play", loads);
        const std::string played = mRun.State();
        if (road.savesState)
            EXPECT_GE(played.size(), first.size() * 9 / 10);

        // Read back once more, and left by the end of the desktop session.
        mRun.Start();
        mRun.PlayInto(location);
        mRun.Settle();
        mRun->Terminate(10000);
        ExpectCleanStart(mRun, "the last start, ended by SIGTERM", loads);
        if (road.savesState)
            EXPECT_GE(mRun.State().size(), first.size() * 9 / 10);
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun->TopScreenName() << "\nlast log lines:"
               << mRun->LogTail(40) << "\nscreens: " << ::testing::PrintToString(mRun->Screens());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLocationClass, LocationRoadTest,
    ::testing::Values(RoadCase{"TLocationA", {}, true, "TLocationA-tutorial.txt"}, RoadCase{"TLocationB", {"Trophy"}},
                      RoadCase{"TMemoBoard", {"Trophy"}, false}, RoadCase{"TLocationD", {"Trophy"}},
                      RoadCase{"TLocationE", {"Trophy"}}, RoadCase{"TLocationF", {"Trophy"}},
                      RoadCase{"TLocationG", {"Trophy"}}, RoadCase{"TLocationH", {"Trophy"}},
                      RoadCase{"TLocationI", {"Trophy", "HOTutorial"}},
                      RoadCase{"TLocationJ", {"Trophy", "HOTutorial", "TLabirynth"}},
                      RoadCase{"TLocationK", {"Trophy"}}, RoadCase{"TLocationL", {"Trophy", "TRotateGame"}}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.location); });

// --- Every moment a desktop session may end at -------------------------------------------

// The item names in the bar of a location.
Strings BarItems(const GamesBase* screen)
{
    Strings names;
    const auto* location = dynamic_cast<const TakeUseGamesBase*>(screen);
    if (location == nullptr || !location->GetInventory())
        return names;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            names.push_back(item->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

struct LogoutCase {
    const char* moment;
    // From the main menu of a start on the played dungeon to the moment.
    std::function<void(RoadRun&)> road;
    // The loads the start served before its end.
    int loads = 1;
    // The state file must stay as it was (the location had not read it).
    bool stateStands = false;
    // The location the next start continues in, when not the dungeon; the
    // state file still holds the dungeon's then.
    const char* next = "TLocationG";
};

void PrintTo(const LogoutCase& logout, std::ostream* out)
{
    *out << logout.moment;
}

// The dungeon (G) played into by a new profile and left by the window's close
// button: the state every moment's start takes up by Play.
class LogoutRoadTest : public ::testing::Test {
protected:
    RoadRun mRun{"road-logout"};
};

// SIGTERM at each moment of a continued game, then a new start: it continues
// where the player was, reads the state once, logs no error (after a
// hand-over, the previous location's state refused by its class name), and the
// state file is never one that an unread location wrote.
TEST_F(LogoutRoadTest, EveryMomentContinuesWhereThePlayerWas)
{
    const auto awaiting = [](RoadRun& run, bool underCover) {
        run->Play();
        run->WaitUntil(
            [&] {
                const GamesBase* dungeon = run.Standing("TLocationG");
                return dungeon != nullptr && dungeon->IsAwaitingSavedState() &&
                       (run->TopGameScreen() != dungeon) == underCover;
            },
            60000, underCover ? "the dungeon unread under the loading screen" : "the dungeon unread on top");
    };
    const auto inDungeon = [](RoadRun& run) {
        run.PlayInto("TLocationG");
        run.Settle();
    };
    const std::vector<LogoutCase> cases = {
        {"at the main menu", [](RoadRun&) {}, 0, true},
        {"under the loading screen, the state unread", [&](RoadRun& run) { awaiting(run, true); }, 0, true},
        {"the loading screen gone, the state unread", [&](RoadRun& run) { awaiting(run, false); }, 0, true},
        {"during the arrival fade",
         [](RoadRun& run) {
             run->Play();
             run->WaitUntil(
                 [&] {
                     const GamesBase* top = run->TopGameScreen();
                     return top != nullptr && top->GetTypeName() == "TLocationG" && !top->IsAwaitingSavedState() &&
                            top->GetScreenFader() && top->GetScreenFader()->mVisible;
                 },
                 60000, "the dungeon's arrival fade");
         }},
        {"in the location", inDungeon},
        {"with a minigame open",
         [&](RoadRun& run) {
             inDungeon(run);
             run->WaitForObjectToTakeClick("Riddle", 3000);
             run->ClickObject("Riddle");
             run->WaitUntil([&] { return run->TopScreenName() == "TRiddleGame"; }, 5000, "the riddle");
         }},
        {"with the notebook open",
         [&](RoadRun& run) {
             inDungeon(run);
             run->WaitForObjectToTakeClick("Riddle", 3000);
             run->ClickObject("Riddle");
             run->WaitUntil([&] { return run->TopScreenName() == "TRiddleGame"; }, 5000, "the riddle");
             run->SolveMinigame();
             run->WaitUntil([&] { return run->TopScreenName() == "TLocationG"; }, 20000, "the dungeon again");
             run->WaitForItemLanded("Crank", 5000);
             const auto* bar = dynamic_cast<TMenuWidget*>(run->TopGameScreen()->GetMenu().get());
             ASSERT_NE(bar, nullptr);
             run->WaitUntilReady(5000);
             const ScreenPoint note = WidgetCentre(*bar->GetNoteButton());
             run->ClickAt(note.x, note.y);
             run->WaitUntil([&] { return run->TopScreenName() == "NotebookScreen"; }, 5000, "the notebook");
         }},
        {"just after travelling on",
         [&](RoadRun& run) {
             inDungeon(run);
             run->HandOverTo("TLocationH");
             run->WaitUntil([&] { return run.Standing("TLocationH") != nullptr; }, 60000, "the cave's arrival");
         },
         1, false, "TLocationH"},
    };

    try {
        mRun.Start();
        mRun->NewProfileAt("Road", "TLocationG")->AddCompleted("Trophy");
        mRun.PlayInto("TLocationG");
        mRun.Settle();
        mRun->CloseWindow();
        mRun.KeepPlayerFolders("played");
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\nlast log lines:" << mRun->LogTail(40);
    }
    const std::string played = mRun.State();
    ASSERT_NE(played.find("TLocationG"), std::string::npos);

    for (const LogoutCase& logout : cases) {
        SCOPED_TRACE(logout.moment);
        try {
            mRun.RestorePlayerFolders("played");
            mRun.Start();
            logout.road(mRun);
            const GamesBase* left = mRun.Standing(logout.next);
            const Strings items = BarItems(left);
            mRun->Terminate(10000);
            const Strings allowed = logout.next == std::string("TLocationG") ? Strings{} : Strings{kClassMismatch};
            ExpectCleanStart(mRun, "the start ended", logout.loads);
            const std::string state = mRun.State();
            if (logout.stateStands)
                EXPECT_EQ(state, played) << "the state file stands";
            EXPECT_NE(state.find("TLocationG"), std::string::npos) << "the dungeon's state";
            EXPECT_GE(state.size(), played.size() * 9 / 10);

            mRun.Start();
            const GamesBase* back = mRun.PlayInto(logout.next);
            ExpectCleanStart(mRun, "the next start", 1, allowed);
            if (!items.empty())
                EXPECT_EQ(BarItems(back), items) << "the bar as it was";
            mRun->Stop();
        } catch (const PlaythroughError& error) {
            ADD_FAILURE() << error.what() << "\ntop screen: " << mRun->TopScreenName() << "\nlast log lines:"
                          << mRun->LogTail(40) << "\nscreens: " << ::testing::PrintToString(mRun->Screens());
        }
    }
}

// SIGTERM while the opening cutscene of a new game plays over the camp: the
// next start plays the cutscene again and arrives in the camp with no error.
TEST_F(LogoutRoadTest, DuringTheOpeningCutsceneTheNextStartArrivesAgain)
{
    try {
        mRun.Start();
        mRun->NewProfileAt("Road", "TLocationA");
        mRun->Play();
        mRun->WaitUntil([&] { return mRun->TopScreenName() == "Cutscene"; }, 60000, "the opening cutscene");
        mRun->Wait(500);
        mRun->Terminate(10000);
        ExpectCleanStart(mRun, "the start ended", 0, {kNoStateFile});
        mRun.Start();
        mRun.PlayInto("TLocationA");
        ExpectCleanStart(mRun, "the next start", 0, {kNoStateFile});
        mRun->Stop();
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun->TopScreenName() << "\nlast log lines:"
               << mRun->LogTail(40) << "\nscreens: " << ::testing::PrintToString(mRun->Screens());
    }
}

} // namespace
} // namespace Lume::Testing
