// The road "play, quit, come back" on the whole game, for every location class
// and for every moment a desktop session may end at. A first start plays into
// a location and quits, so that its state is saved; later starts take the
// state up again by Play, use the bar and end by the window's close button or
// by SIGTERM; each start must read the state once, log no error and never
// leave a state file that an unread location wrote.
#include "locations/support/PlaythroughScript.h"
#include "locations/support/RoadRun.h"

#include "screens/MenuWidget.h"
#include "scene/Fader.h"
#include "widgets/ButtonEx.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// --- Every location class: play, close, come back -------------------------------------------

struct RoadCase {
    const char* location;
    // What the profile has behind it, as one that played up to the location.
    RoadStrings completed;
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
        ExpectCleanStart(mRun, "the first start", 0, {kRoadNoStateFile});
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
        EXPECT_EQ(mRun.Count(kRoadStateRead), loads);
        EXPECT_EQ(mRun->HoverBarButtons(), 12);
        const std::size_t stacksBefore = mRun->Screens().size();
        // At least the notebook and the pause menu's five: its settings, its
        // leave question and its continue.
        EXPECT_GE(mRun->ClickBarButtons(), 6);
        mRun->OpenAndCloseNotebook();
        mRun->OpenAndClosePauseMenu();
        const RoadStrings stacks(mRun->Screens().begin() + std::ptrdiff_t(stacksBefore), mRun->Screens().end());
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
            const RoadStrings items = BarItems(left);
            mRun->Terminate(10000);
            const RoadStrings allowed =
                logout.next == std::string("TLocationG") ? RoadStrings{} : RoadStrings{kRoadClassMismatch};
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
        ExpectCleanStart(mRun, "the start ended", 0, {kRoadNoStateFile});
        mRun.Start();
        mRun.PlayInto("TLocationA");
        ExpectCleanStart(mRun, "the next start", 0, {kRoadNoStateFile});
        mRun->Stop();
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << mRun->TopScreenName() << "\nlast log lines:"
               << mRun->LogTail(40) << "\nscreens: " << ::testing::PrintToString(mRun->Screens());
    }
}

} // namespace
} // namespace Lume::Testing
