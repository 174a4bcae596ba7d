// The whole game in one application: from the splashes and the title screen,
// a new profile and Play, through every location's script in the story's
// order (scripts/WholeGame.txt) to the credits and the main menu beneath
// them. A stretch no script reaches yet is crossed by the location's own
// hand-over; the script names it.
#include "locations/support/PlaythroughScript.h"

#include "game/TakeUseGamesBase.h"
#include "locations/LocationBase.h"
#include "minigames/MemoBoard.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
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

// The top location's own departure to the named class; the memory board's
// is its exit's way to D.
bool WholeGameHandOver(GamesBase& top, const std::string& next)
{
    if (auto* board = dynamic_cast<TMemoBoard*>(&top)) {
        if (next != TMemoBoard::kNextLocationClass)
            return false;
        board->GoToLocationD();
        return true;
    }
    auto* location = dynamic_cast<LocationBase*>(&top);
    return location != nullptr && location->GoToNextLocation(next);
}

// A run of the whole game: crossings by hand-over, and the trophy pop-ups that
// only a long run earns closed as they come.
void PrepareWholeGameRun(Playthrough& run)
{
    run.mHandOver = &WholeGameHandOver;
    run.mCloseTrophyPopUps = true;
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
// the title screen, B to its hand-over to the memory board of C, which is
// crossed on to D.
TEST_F(WholeGamePlaythroughTest, TheOpeningPlaysAAndBFromTheTitleScreenToTheMemoryBoardAndCrossesToD)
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
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->mwsName, L"Ann");
    EXPECT_EQ(profile->msCurLocation, "TLocationD");
    for (const char* done : {"Trophy", "TRotateGame", "TLocationA", "SlidersMinigame"})
        EXPECT_TRUE(profile->HasCompleted(done)) << done;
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
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->msCurLocation, "");
    EXPECT_TRUE(profile->m_vars.empty()) << ::testing::PrintToString(profile->m_vars);
    EXPECT_TRUE(std::any_of(profile->mTrophies.begin(), profile->mTrophies.end(), [](const auto& trophy) {
        const auto* base = dynamic_cast<const TrophyBase*>(trophy.get());
        return base != nullptr && base->bFinished;
    }));
}

// The recording that the target record_playthrough makes (never run by CI):
// the whole game under "-record" on fresh temporary folders, a demo marker
// named after the class at every location's and minigame's arrival with its
// picture in LUME_RECORD_PICTURES (else the build tree's playthrough/whole-game),
// and the frame's CRC at each marker and every 100th update. Only a run whose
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
    std::ostringstream crcs;
    // An arrival: a story screen in a new stack that the stack before did not
    // hold (a screen's address can be taken again by a later one, its name not).
    std::size_t stacksSeen = 0;
    std::string previousStack;
    int hundreds = 0;
    run.mAfterStep = [&](Playthrough& step) {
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
            uint32_t crc = 0;
            step.Screenshot(std::to_string(update) + "-" + arrival, &crc);
            crcs << update << ' ' << arrival << ' ' << crc << '\n';
        } else if (update / 100 > hundreds) {
            crcs << update << " - " << step.DrawnFrameCrc() << '\n';
        }
        hundreds = update / 100;
    };
    try {
        run.Start();
    } catch (const PlaythroughError& error) {
        FAIL() << error.what() << "\ntop screen: " << run.TopScreenName();
    }
    ASSERT_TRUE(RunScriptOrFail(run, fs::path(LUME_LOCATIONS_SCRIPTS_DIR) / "WholeGame.txt"));
    run.mAfterStep = nullptr;
    run.Stop();
    ASSERT_TRUE(fs::exists(demo));
    const fs::path folder = LUME_PLAYTHROUGH_RECORDING_DIR;
    fs::create_directories(folder);
    fs::copy_file(demo, folder / "whole-game.dmo", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "whole-game.crc", std::ios::binary) << crcs.str();
    std::cout << "whole-game.dmo: " << fs::file_size(folder / "whole-game.dmo") << " bytes, "
              << run.Events().size() << " frames and hand-overs, pictures in " << pictures << '\n';
}

} // namespace
} // namespace Lume::Testing
